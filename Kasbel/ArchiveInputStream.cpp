/*
 * Passes reads to the shared reader; close empties the callback before calling it, so repeats do
 * nothing.
 */
#include "Kasbel/ArchiveInputStream.h"

#include "Kasbel/Archive.h"

namespace kasbel {

std::int64_t ArchiveInputStream::read(std::span<std::uint8_t> target) {
    return m_archive->read(target);
}

void ArchiveInputStream::close() noexcept {
    if (auto release = std::exchange(m_release, nullptr))
        release();
}

} // namespace kasbel
