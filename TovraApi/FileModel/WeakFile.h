#pragma once

#include "TovraApi/FileModel/File.h"

#include <memory>
#include <optional>

namespace tovra {

// Remembers a file without keeping its file system alive; the attached data is dropped.
class WeakFile {
public:
    WeakFile(const std::shared_ptr<FileSystem>& fileSystem, Path path)
        : m_fileSystem(fileSystem), m_path(std::move(path)) {}
    explicit WeakFile(const File& file) : m_fileSystem(file.fileSystem()), m_path(file.path()) {}

    // Empty once the file system is gone.
    std::shared_ptr<FileSystem> fileSystem() const { return m_fileSystem.lock(); }
    const Path& path() const { return m_path; }

    // The file system's own file for the path (with what it attaches now), or none once the file system
    // is gone.
    std::optional<File> toFile() const;

private:
    std::weak_ptr<FileSystem> m_fileSystem;
    Path m_path;
};

} // namespace tovra
