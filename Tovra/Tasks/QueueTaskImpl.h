#pragma once

#include "Tovra/Tasks/AsyncTaskContextImpl.h"
#include "TovraApi/Tasks/AnyAsyncTask.h"
#include "TovraApi/Tasks/AsyncTaskRunOption.h"
#include "TovraApi/Tasks/QueueTask.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tovra {

class AsyncTaskQueueImpl;

// What the queue does next with a task after one of its steps.
struct QueueTaskResult {
    enum class Kind {
        success, // finished with a result; completionHandler hands it to the submitter
        failure, // ended without a result; completionHandler (if any) tells the submitter
        error,   // fix asks the user on the main thread and gives the next result
        pause,   // stopped with a state to go on from
        rerun,   // run the next step at once
        abort,   // an answer gave up: the kept state is finished on the background queue, then failure
    };

    Kind kind;
    std::function<void()> completionHandler;
    std::function<QueueTaskResult()> fix;

    static QueueTaskResult success(std::function<void()> handler) {
        return {Kind::success, std::move(handler), {}};
    }
    static QueueTaskResult failure(std::function<void()> handler) {
        return {Kind::failure, std::move(handler), {}};
    }
    static QueueTaskResult error(std::function<QueueTaskResult()> fix) {
        return {Kind::error, {}, std::move(fix)};
    }
    static QueueTaskResult pause() { return {Kind::pause, {}, {}}; }
    static QueueTaskResult rerun() { return {Kind::rerun, {}, {}}; }
    static QueueTaskResult abort() { return {Kind::abort, {}, {}}; }
};

// What the queue needs of a queued task.
class InternalQueueTask : public QueueTask {
public:
    virtual const std::shared_ptr<AsyncTaskContextImpl>& contextImpl() const = 0;
    virtual const std::vector<AsyncTaskRunOption>& options() const = 0;
    // One step of the task, on a background thread.
    virtual QueueTaskResult step() = 0;
    // Ends a task whose step has returned, on a background thread: finishes its state, if any.
    virtual QueueTaskResult abortStep() = 0;
};

// One submitted task: the task with its kept state, its options and its context. The queue starts at
// most one step of it at a time, and hands a step's result to the main thread before it starts the next,
// so the kept state is never touched by two threads at once.
//
// Every write to the context asks for a report to the queue's listeners: at most one per 51 ms, the
// rest folded into one deferred report. Writes from other threads ask the main thread once until it
// reports, not once each.
class QueueTaskImpl final : public InternalQueueTask, public std::enable_shared_from_this<QueueTaskImpl> {
public:
    static std::shared_ptr<QueueTaskImpl> make(std::vector<AsyncTaskRunOption> options,
                                               std::weak_ptr<AsyncTaskQueueImpl> queue,
                                               std::unique_ptr<AnyAsyncTask> task);

    std::shared_ptr<AsyncTaskContext> context() const override { return m_context; }
    const std::shared_ptr<AsyncTaskContextImpl>& contextImpl() const override { return m_context; }
    const std::vector<AsyncTaskRunOption>& options() const override { return m_options; }

    // The task's prepare(), on the submitting thread.
    void prepare();
    QueueTaskResult step() override;
    QueueTaskResult abortStep() override;

    // Tells the queue's listeners about this task now or a little later; from any thread.
    void report();

    // Reports closer together are folded; the deferred one comes after reportDelay.
    static constexpr std::chrono::milliseconds reportInterval{51};
    static constexpr std::chrono::milliseconds reportDelay{60};

private:
    QueueTaskResult convert(AnyAsyncTask::Step step);
    QueueTaskResult answerError();
    QueueTaskResult failureWithCompletion();

    QueueTaskImpl(std::vector<AsyncTaskRunOption> options, std::weak_ptr<AsyncTaskQueueImpl> queue,
                  std::unique_ptr<AnyAsyncTask> task);

    const std::vector<AsyncTaskRunOption> m_options;
    const std::weak_ptr<AsyncTaskQueueImpl> m_queue;
    const std::unique_ptr<AnyAsyncTask> m_task;
    std::shared_ptr<AsyncTaskContextImpl> m_context;
    // Main thread only.
    std::optional<std::chrono::steady_clock::time_point> m_lastReportTime;
    bool m_reportDeferred = false;
    // A write of another thread asked the main thread for a report that has not been made yet.
    std::atomic<bool> m_reportAsked = false;
};

} // namespace tovra
