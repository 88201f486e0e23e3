/*
 * Advises huge pages for the whole 2 MiB pages inside a large range.
 */
#include "Platform/Memory/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

void adviseHugePages(const void* data, std::size_t bytes) {
    if (!data || bytes < kHugePageAdviceMinimum)
        return;
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Start rounds up and end down: 8 MiB starting at 3 MiB gives 4 to 10 MiB.
    const auto first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const auto last = (start + bytes) & ~(kHugePage - 1);
    if (last <= first)
        return;
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace platform
