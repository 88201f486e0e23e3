#pragma once

#include <cstddef>

namespace platform {

// Asks the kernel to back the memory of a large array with 2 MB pages as it is first written: a fault per
// 2 MB instead of one per 4 KB page, which on some machines costs more than filling the page. Only the
// whole 2 MB pages inside [data, data + bytes) are affected, so neighbouring allocations are not; ranges
// below kHugePageAdviceMinimum are left alone. Advice only: it changes no contents, and failure is
// ignored.
void adviseHugePages(const void* data, std::size_t bytes);

inline constexpr std::size_t kHugePageAdviceMinimum = std::size_t(8) << 20;

} // namespace platform
