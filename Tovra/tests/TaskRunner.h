#pragma once

#include "TovraApi/Tasks/AnyAsyncTask.h"
#include "TovraApi/tests/support/TestAsyncTaskContext.h"

#include <any>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tovra::test {

// A test context that also counts the reads of its phase (every shouldContinue() check), so that a test
// can pause or abort a task at its k-th check.
class TaskRunnerContext final : public AsyncTaskContext {
public:
    // Called before the phase is read, with the number of reads so far (from 1).
    std::function<void(std::size_t check)> onCheck;
    std::size_t checks = 0;

    AsyncTaskPhase phase() const override {
        ++const_cast<TaskRunnerContext*>(this)->checks;
        if (onCheck)
            onCheck(checks);
        return m_context.phase();
    }
    void setPhase(AsyncTaskPhase phase) { m_context.setPhase(phase); }
    std::string title() const override { return m_context.title(); }
    void setTitle(std::string title) override { m_context.setTitle(std::move(title)); }
    std::string subtitle() const override { return m_context.subtitle(); }
    void setSubtitle(std::string subtitle) override { m_context.setSubtitle(std::move(subtitle)); }
    AsyncTaskProgress progress() const override { return m_context.progress(); }
    void setProgress(AsyncTaskProgress progress) override { m_context.setProgress(progress); }
    AsyncTaskProgress itemProgress() const override { return m_context.itemProgress(); }
    void setItemProgress(AsyncTaskProgress progress) override { m_context.setItemProgress(progress); }
    // The phase without counting a check.
    AsyncTaskPhase currentPhase() const { return m_context.phase(); }

private:
    TestAsyncTaskContext m_context;
};

// Runs a task synchronously as the queue would: prepare, then step after step on the calling thread.
// Tests pause or abort it at chosen moments through the context (for instance from a file system's call
// hook); a paused task is resumed at once unless onPause says otherwise; errors are settled through
// their fix(), that is through the presenters a test installs.
class TaskRunner {
public:
    TaskRunnerContext context;
    // Called when a step paused while the context was paused; the task resumes after it returns.
    std::function<void()> onPause;
    std::size_t steps = 0;
    std::size_t pauses = 0;
    std::size_t errors = 0;
    bool aborted = false;

    template <AsyncTask Task>
    std::optional<typename Task::Result> run(Task task, typename Task::State state,
                                             std::size_t maxSteps = 1000000) {
        std::optional<typename Task::Result> result;
        AnyAsyncTask any(std::move(task), std::move(state),
                         [&](std::optional<typename Task::Result> value) { result = std::move(value); });
        aborted = false;
        any.prepare(context);
        for (;;) {
            if (++steps > maxSteps)
                throw std::runtime_error("the task did not end");
            auto step = any.run(context);
            while (step == AnyAsyncTask::Step::error) {
                ++errors;
                step = any.resolve(any.error()->fix());
            }
            if (step == AnyAsyncTask::Step::pause) {
                if (context.currentPhase() == AsyncTaskPhase::aborted) {
                    any.finishStepStart();
                    any.complete();
                    aborted = true;
                    return result;
                }
                if (context.currentPhase() == AsyncTaskPhase::paused) {
                    ++pauses;
                    if (onPause)
                        onPause();
                    context.setPhase(AsyncTaskPhase::running);
                }
                continue;
            }
            if (step == AnyAsyncTask::Step::abort) {
                any.finish();
                aborted = true;
            }
            any.complete();
            return result;
        }
    }
};

} // namespace tovra::test
