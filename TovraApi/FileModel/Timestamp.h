#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace tovra {

// Whole seconds since 1970-01-01 00:00 UTC, truncated toward zero (-1.5 s gives -1): the unit of the
// dates of FileInfo.
inline std::int64_t timestamp(std::chrono::system_clock::time_point date) {
    return std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
}

inline std::int64_t timestamp(const struct timespec& date) {
    // tv_nsec is never negative, so a negative time with a fraction is one second nearer zero.
    return static_cast<std::int64_t>(date.tv_sec) + (date.tv_sec < 0 && date.tv_nsec > 0 ? 1 : 0);
}

} // namespace tovra
