#include "Tovra/Tasks/QueueTaskImpl.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/Tasks/AsyncTaskQueueImpl.h"

namespace tovra {

std::shared_ptr<QueueTaskImpl> QueueTaskImpl::make(std::vector<AsyncTaskRunOption> options,
                                                   std::weak_ptr<AsyncTaskQueueImpl> queue,
                                                   std::unique_ptr<AnyAsyncTask> task) {
    std::shared_ptr<QueueTaskImpl> self(
        new QueueTaskImpl(std::move(options), std::move(queue), std::move(task)));
    self->m_context = std::make_shared<AsyncTaskContextImpl>([weak = std::weak_ptr<QueueTaskImpl>(self)] {
        if (const auto task = weak.lock())
            task->report();
    });
    return self;
}

QueueTaskImpl::QueueTaskImpl(std::vector<AsyncTaskRunOption> options, std::weak_ptr<AsyncTaskQueueImpl> queue,
                             std::unique_ptr<AnyAsyncTask> task)
    : m_options(std::move(options)), m_queue(std::move(queue)), m_task(std::move(task)) {}

void QueueTaskImpl::prepare() {
    m_task->prepare(*m_context);
}

QueueTaskResult QueueTaskImpl::step() {
    return convert(m_task->run(*m_context));
}

QueueTaskResult QueueTaskImpl::abortStep() {
    if (!m_task->hasState())
        return QueueTaskResult::failure({});
    m_task->finish();
    return failureWithCompletion();
}

QueueTaskResult QueueTaskImpl::failureWithCompletion() {
    return QueueTaskResult::failure([self = shared_from_this()] { self->m_task->complete(); });
}

QueueTaskResult QueueTaskImpl::convert(AnyAsyncTask::Step step) {
    switch (step) {
    case AnyAsyncTask::Step::pause:
        if (m_context->phase() == AsyncTaskPhase::aborted) {
            // The state the step went on to will never be continued; the one it started from is released.
            m_task->finishStepStart();
            return failureWithCompletion();
        }
        return QueueTaskResult::pause();
    case AnyAsyncTask::Step::error:
        return QueueTaskResult::error([self = shared_from_this()] { return self->answerError(); });
    case AnyAsyncTask::Step::abort:
        m_task->finish();
        return failureWithCompletion();
    case AnyAsyncTask::Step::success:
        return QueueTaskResult::success([self = shared_from_this()] { self->m_task->complete(); });
    }
    return failureWithCompletion();
}

QueueTaskResult QueueTaskImpl::answerError() {
    // Held for the call: the answer may bring a new error that replaces it.
    const auto error = m_task->error();
    const auto step = m_task->resolve(error->fix());
    if (step == AnyAsyncTask::Step::pause)
        return QueueTaskResult::rerun();
    // finish() may wait on the disk: the queue runs it off the main thread.
    if (step == AnyAsyncTask::Step::abort && m_task->hasState())
        return QueueTaskResult::abort();
    return convert(step);
}

void QueueTaskImpl::report() {
    if (!platform::MainQueue::isMainThread()) {
        // A report on its way reads the values when it runs: the writes until then need no other.
        if (!m_reportAsked.exchange(true))
            platform::mainQueue().async([self = shared_from_this()] { self->report(); });
        return;
    }
    const auto now = platform::MainTimers::shared().now();
    if (m_lastReportTime && now - *m_lastReportTime < reportInterval) {
        // An asked report stays asked: the deferred one answers it.
        if (!m_reportDeferred) {
            m_reportDeferred = true;
            platform::runAfter(reportDelay, [self = shared_from_this()] {
                self->m_reportDeferred = false;
                self->report();
            });
        }
        return;
    }
    m_reportAsked = false;
    m_lastReportTime = now;
    if (const auto queue = m_queue.lock())
        queue->notifyTaskChanged(*this);
}

} // namespace tovra
