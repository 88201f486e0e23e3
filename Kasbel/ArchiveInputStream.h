#pragma once

#include "TovraApi/FileModel/FileInputStream.h"

#include <functional>
#include <memory>

namespace kasbel {

class Archive;

// Streams the entry its reader is positioned on; closing hands the reader back once.
class ArchiveInputStream final : public tovra::FileInputStream {
public:
    ArchiveInputStream(std::shared_ptr<Archive> archive, std::function<void()> release)
        : m_archive(std::move(archive)), m_release(std::move(release)) {}
    ~ArchiveInputStream() override { close(); }

    std::int64_t read(std::span<std::uint8_t> target) override;
    void close() noexcept override;

private:
    std::shared_ptr<Archive> m_archive;
    std::function<void()> m_release;
};

} // namespace kasbel
