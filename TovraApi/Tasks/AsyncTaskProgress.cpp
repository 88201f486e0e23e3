/*
 * Turns an item count into a determinate progress fraction, with the signed overload delegating to
 * the unsigned one.
 */
#include "TovraApi/Tasks/AsyncTaskProgress.h"

#include <algorithm>

namespace tovra {

AsyncTaskProgress AsyncTaskProgress::item(std::uint64_t index, std::uint64_t count) {
    if (count == 0)
        return determinate(0.0);
    return determinate(std::min(static_cast<double>(index) / static_cast<double>(count), 1.0));
}

AsyncTaskProgress AsyncTaskProgress::item(std::int64_t index, std::int64_t count) {
    // Clamping must precede the cast: -1 would otherwise wrap to a huge index and show 1.0.
    return item(static_cast<std::uint64_t>(std::max<std::int64_t>(index, 0)),
                static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)));
}

} // namespace tovra
