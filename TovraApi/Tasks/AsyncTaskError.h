#pragma once

#include <any>

namespace tovra {

// A failure of a task step that needs a decision, usually the user's (abort, retry, skip, apply to
// all). The queue calls fix() on the main thread; it must give an AsyncTaskResult of the failed task's
// own type, with which the task goes on.
class AsyncTaskError {
public:
    virtual ~AsyncTaskError() = default;
    virtual std::any fix() = 0;
};

} // namespace tovra
