#pragma once

#include "TovraApi/FileModel/FileSystemProvider.h"
#include "TovraApi/FileModel/LocalFileSystem.h"

namespace tovra {

// "core.local": a local file is stored as its path bytes, exactly, whatever the bytes are.
class LocalFileSystemProvider final : public FileSystemProvider {
public:
    explicit LocalFileSystemProvider(std::shared_ptr<LocalFileSystem> fileSystem)
        : m_fileSystem(std::move(fileSystem)) {}

    std::string id() const override { return "core.local"; }
    std::optional<std::vector<std::uint8_t>> serialize(const File& file) override;
    // The file, without metadata, at any absolute path the bytes hold that has no zero byte; none
    // otherwise.
    std::optional<File> deserialize(std::span<const std::uint8_t> data) override;

private:
    std::shared_ptr<LocalFileSystem> m_fileSystem;
};

} // namespace tovra
