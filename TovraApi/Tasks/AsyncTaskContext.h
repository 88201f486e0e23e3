#pragma once

#include "TovraApi/Tasks/AsyncTaskPhase.h"
#include "TovraApi/Tasks/AsyncTaskProgress.h"

#include <string>

namespace tovra {

// What a running task reports into, shared by identity between the task, the queue and the interface.
// Every property may be read and written from any thread; implementations make each access atomic.
class AsyncTaskContext {
public:
    virtual ~AsyncTaskContext() = default;

    virtual AsyncTaskPhase phase() const = 0;
    virtual std::string title() const = 0;
    virtual void setTitle(std::string title) = 0;
    virtual std::string subtitle() const = 0;
    virtual void setSubtitle(std::string subtitle) = 0;
    // The whole task.
    virtual AsyncTaskProgress progress() const = 0;
    virtual void setProgress(AsyncTaskProgress progress) = 0;
    // The current item, for instance one large file.
    virtual AsyncTaskProgress itemProgress() const = 0;
    virtual void setItemProgress(AsyncTaskProgress progress) = 0;

    // False once the task was paused or aborted: a step checks it between items and then returns pause
    // with the state to go on from.
    bool shouldContinue() const {
        const auto current = phase();
        return current != AsyncTaskPhase::paused && current != AsyncTaskPhase::aborted;
    }
};

} // namespace tovra
