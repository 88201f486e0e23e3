/*
 * Reads with plain read(2), repeating only calls that a signal interrupted, and gives the
 * descriptor up once: close() swaps it for -1, so the destructor's later close() does nothing.
 */
#include "Tovra/FileSystems/LocalFileInputStream.h"

#include "TovraApi/Errors/TovraError.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace tovra {

std::int64_t LocalFileInputStream::read(std::span<std::uint8_t> target) {
    if (target.empty())
        return 0;
    for (;;) {
        const ssize_t count = ::read(m_fd, target.data(), target.size());
        if (count >= 0)
            return count;
        if (errno != EINTR)
            throw TovraError::fromErrno();
    }
}

void LocalFileInputStream::close() noexcept {
    if (m_fd >= 0)
        m_calls->close(std::exchange(m_fd, -1));
}

} // namespace tovra
