#pragma once

#include "Platform/Sound/Sound.h"
#include "Tovra/Tasks/QueueTaskImpl.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DispatchQueue;
class SoundPlayer;
} // namespace platform

namespace tovra {

class ApplicationActivity;
class Configuration;

// The application's task queue. Keeps tasks in submission order and starts a pending one while fewer
// than maxRunningTasks are running or waiting for an answer to an error; runImmediately starts a task
// at once. Steps run on a background queue, their results are applied on the main thread. Everything
// but the steps runs on the main thread.
//
// A task's error is answered by one modal dialog at a time: errors that arrive while a dialog is open
// (its modal loop keeps the main queue running) wait in arrival order, their tasks in phase error.
class AsyncTaskQueueImpl final : public AsyncTaskQueue,
                                 public std::enable_shared_from_this<AsyncTaskQueueImpl> {
public:
    // What the queue uses of the world; each empty member takes the application's own.
    struct Services {
        // Where steps run: the global queue.
        platform::DispatchQueue* background = nullptr;
        // The process's libcanberra player.
        std::shared_ptr<platform::SoundPlayer> soundPlayer;
        // platform::soundNamed.
        std::function<std::optional<platform::Sound>(const std::string& name)> soundNamed;
        // config().
        std::function<std::shared_ptr<Configuration>()> configuration;
        // The Qt application's state.
        std::shared_ptr<ApplicationActivity> activity;
    };

    static std::shared_ptr<AsyncTaskQueueImpl> make(std::int64_t maxRunningTasks, Services services);
    static std::shared_ptr<AsyncTaskQueueImpl> make(std::int64_t maxRunningTasks = 1);

    std::int64_t count() const override { return static_cast<std::int64_t>(m_tasks.size()); }
    std::int64_t activeCount() const override;
    std::shared_ptr<QueueTask> at(std::int64_t index) const override;
    void addListener(std::shared_ptr<AsyncTaskListener> listener) override;
    void removeListener(const std::shared_ptr<AsyncTaskListener>& listener) override;
    void pause(const std::shared_ptr<QueueTask>& task) override;
    void resume(const std::shared_ptr<QueueTask>& task) override;
    void abort(const std::shared_ptr<QueueTask>& task) override;
    // The quit: every task ends as an abort, pending ones and those waiting on an error question too, and so
    // does every task submitted later; an error of a step still under way asks nothing. A running step stops
    // at its next shouldContinue check.
    void abortAll();

    // Calls taskChanged() with the task's index while it is in the queue.
    void notifyTaskChanged(const QueueTaskImpl& task);

    // The sound of the first notification option that names one.
    std::optional<platform::Sound> completionSound(const std::vector<AsyncTaskRunOption>& options) const;
    // What "completionSoundCondition" says for the application's current state.
    bool isCompletionSoundAllowed() const;

protected:
    void submitTask(std::unique_ptr<AnyAsyncTask> task, std::vector<AsyncTaskRunOption> options) override;

private:
    using TaskPtr = std::shared_ptr<QueueTaskImpl>;

    AsyncTaskQueueImpl(std::int64_t maxRunningTasks, Services services);

    TaskPtr own(const std::shared_ptr<QueueTask>& task) const;
    bool contains(const QueueTaskImpl& task) const;
    bool schedule();
    void scheduleOrNotify();
    void start(const TaskPtr& task);
    void dispatch(const TaskPtr& task, std::function<QueueTaskResult()> work);
    void handleResult(const TaskPtr& task, QueueTaskResult result);
    void answer(const TaskPtr& task, const std::function<QueueTaskResult()>& fix);
    void answerWaitingErrors();
    void setPhase(const TaskPtr& task, AsyncTaskPhase phase);
    void notifyQueueChanged();

    const std::int64_t m_maxRunningTasks;
    Services m_services;
    std::vector<TaskPtr> m_tasks;
    std::vector<std::shared_ptr<AsyncTaskListener>> m_listeners;
    // A fix() is running; its modal loop may apply other results meanwhile.
    bool m_answering = false;
    bool m_answeringWaitingErrors = false;
    // abortAll() was called.
    bool m_closed = false;
    struct WaitingError {
        TaskPtr task;
        std::function<QueueTaskResult()> fix;
    };
    std::deque<WaitingError> m_waitingErrors;
};

} // namespace tovra
