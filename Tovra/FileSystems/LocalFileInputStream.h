#pragma once

#include "Tovra/FileSystems/LocalSystemCalls.h"
#include "TovraApi/FileModel/FileInputStream.h"

namespace tovra {

// Reads an open descriptor, which it owns. A failing close is ignored: nothing read can be lost by it.
class LocalFileInputStream final : public FileInputStream {
public:
    LocalFileInputStream(int fd, std::shared_ptr<const LocalSystemCalls> calls = LocalSystemCalls::standard())
        : m_fd(fd), m_calls(std::move(calls)) {}
    ~LocalFileInputStream() override { close(); }
    LocalFileInputStream(const LocalFileInputStream&) = delete;
    LocalFileInputStream& operator=(const LocalFileInputStream&) = delete;

    // One read(2); an empty target gives 0 without a call.
    std::int64_t read(std::span<std::uint8_t> target) override;
    void close() noexcept override;
    int nativeHandle() const override { return m_fd; }

private:
    int m_fd;
    std::shared_ptr<const LocalSystemCalls> m_calls;
};

} // namespace tovra
