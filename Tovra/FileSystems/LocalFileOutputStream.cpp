/*
 * Writes whole buffers to a descriptor and gives it up once: close() and the destructor both swap
 * it for -1, so a stream closed explicitly is not closed again when destroyed.
 */
#include "Tovra/FileSystems/LocalFileOutputStream.h"

#include "TovraApi/Errors/POSIXErrors.h"

#include <cerrno>
#include <utility>

namespace tovra {

LocalFileOutputStream::~LocalFileOutputStream() {
    if (m_fd >= 0)
        m_calls->close(std::exchange(m_fd, -1));
}

void LocalFileOutputStream::write(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        const ssize_t count = m_calls->write(m_fd, data.data(), data.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw TovraError::fromErrno();
        }
        if (count == 0) // a write that takes nothing would repeat for ever
            throw POSIXErrors::of<EIO>();
        // With 10 bytes given and 4 taken, the next call gets the last 6.
        data = data.subspan(static_cast<std::size_t>(count));
    }
}

void LocalFileOutputStream::close() {
    if (m_fd < 0)
        return;
    if (m_calls->close(std::exchange(m_fd, -1)) != 0)
        throw TovraError::fromErrno();
}

} // namespace tovra
