#pragma once

#include <cstdint>

namespace tovra {

// Follows the task queue; called on the main thread.
class AsyncTaskListener {
public:
    virtual ~AsyncTaskListener() = default;

    // The phase, title, subtitle, progress or item progress of the task at index changed.
    virtual void taskChanged(std::int64_t index) = 0;
    // Tasks were added, removed or resumed.
    virtual void queueChanged() = 0;
};

} // namespace tovra
