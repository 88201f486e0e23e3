#pragma once

#include "TovraApi/Tasks/AnyAsyncTask.h"
#include "TovraApi/Tasks/AsyncTask.h"
#include "TovraApi/Tasks/AsyncTaskListener.h"
#include "TovraApi/Tasks/AsyncTaskRunOption.h"
#include "TovraApi/Tasks/QueueTask.h"
#include "TovraApi/Util/Countable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tovra {

// The application's queue of tasks; count() is the number of tasks in it. Called on the main thread.
class AsyncTaskQueue : public Countable {
public:
    // Tasks whose phase is running.
    virtual std::int64_t activeCount() const = 0;
    // The task at index, 0 to count() - 1, in the order of submission.
    virtual std::shared_ptr<QueueTask> at(std::int64_t index) const = 0;
    std::shared_ptr<QueueTask> operator[](std::int64_t index) const { return at(index); }

    virtual void addListener(std::shared_ptr<AsyncTaskListener> listener) = 0;
    // By identity.
    virtual void removeListener(const std::shared_ptr<AsyncTaskListener>& listener) = 0;

    // Prepares the task at once, appends it and starts it from initialState when its turn comes. The
    // completion callable is called once when the task ends: with the result after success, with nothing
    // after an abort.
    template <AsyncTask Task>
    void submit(Task task, typename Task::State initialState, std::vector<AsyncTaskRunOption> options,
                std::function<void(std::optional<typename Task::Result>)> completionHandler) {
        submitTask(std::make_unique<AnyAsyncTask>(std::move(task), std::move(initialState),
                                                  std::move(completionHandler)),
                   std::move(options));
    }
    template <AsyncTask Task>
    void submit(Task task, typename Task::State initialState,
                std::function<void(std::optional<typename Task::Result>)> completionHandler) {
        submit(std::move(task), std::move(initialState), {}, std::move(completionHandler));
    }
    // Nothing is called back.
    template <AsyncTask Task>
    void submit(Task task, typename Task::State initialState, std::vector<AsyncTaskRunOption> options) {
        submit(std::move(task), std::move(initialState), std::move(options),
               [](std::optional<typename Task::Result>) {});
    }

    // A pending or running task becomes paused; a running step stops at its next shouldContinue check.
    virtual void pause(const std::shared_ptr<QueueTask>& task) = 0;
    // A paused task whose step has returned becomes pending again.
    virtual void resume(const std::shared_ptr<QueueTask>& task) = 0;
    // A running or paused task becomes aborted and ends without a result.
    virtual void abort(const std::shared_ptr<QueueTask>& task) = 0;

protected:
    // What every submit() comes to; the implementation calls task->prepare() before it returns.
    virtual void submitTask(std::unique_ptr<AnyAsyncTask> task, std::vector<AsyncTaskRunOption> options) = 0;
};

} // namespace tovra
