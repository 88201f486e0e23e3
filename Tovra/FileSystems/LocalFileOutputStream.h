#pragma once

#include "Tovra/FileSystems/LocalSystemCalls.h"
#include "TovraApi/FileModel/FileOutputStream.h"

namespace tovra {

// Writes to an open descriptor, which it owns.
class LocalFileOutputStream final : public FileOutputStream {
public:
    LocalFileOutputStream(int fd,
                          std::shared_ptr<const LocalSystemCalls> calls = LocalSystemCalls::standard())
        : m_fd(fd), m_calls(std::move(calls)) {}
    // A stream dropped without close() closes its descriptor and cannot report a failure.
    ~LocalFileOutputStream() override;
    LocalFileOutputStream(const LocalFileOutputStream&) = delete;
    LocalFileOutputStream& operator=(const LocalFileOutputStream&) = delete;

    // Writes every byte, calling write(2) again for what a call did not take.
    void write(std::span<const std::uint8_t> data) override;
    // Throws the POSIX error of a failing close(2): the file system may report there that the data did
    // not reach the disk. The descriptor is released either way.
    void close() override;
    int nativeHandle() const override { return m_fd; }

private:
    int m_fd;
    std::shared_ptr<const LocalSystemCalls> m_calls;
};

} // namespace tovra
