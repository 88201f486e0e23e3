/*
 * Runs queued tasks step by step on a background queue and decides on the main queue what follows
 * each step. submitTask() and resume() lead through schedule() to start(), which dispatches a
 * step; its result returns to handleResult(), which removes the task, pauses it, asks the user or
 * dispatches again. The task list, the listeners and the flags have no lock, so they rely on being
 * used from the main thread. Questions to the user are asked one at a time, and abortAll() closes
 * the queue for good.
 */
#include "Tovra/Tasks/AsyncTaskQueueImpl.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Sound/CanberraSoundPlayer.h"
#include "Platform/Sound/SoundLibrary.h"
#include "Tovra/Config/BehaviorConfiguration.h"
#include "Tovra/Tasks/ApplicationActivity.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Util/Fatal.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tovra {

namespace {

// Set for its scope, cleared however the scope ends, so that a fix() that throws never holds later
// errors back for good.
struct ScopedFlag {
    bool& flag;
    explicit ScopedFlag(bool& flag) : flag(flag) { flag = true; }
    ~ScopedFlag() { flag = false; }
};

} // namespace

// The queue must be owned by a shared_ptr: submitTask() hands out weak_from_this() and dispatch()
// calls shared_from_this().
std::shared_ptr<AsyncTaskQueueImpl> AsyncTaskQueueImpl::make(std::int64_t maxRunningTasks,
                                                             Services services) {
    return std::shared_ptr<AsyncTaskQueueImpl>(new AsyncTaskQueueImpl(maxRunningTasks, std::move(services)));
}

std::shared_ptr<AsyncTaskQueueImpl> AsyncTaskQueueImpl::make(std::int64_t maxRunningTasks) {
    return make(maxRunningTasks, Services());
}

AsyncTaskQueueImpl::AsyncTaskQueueImpl(std::int64_t maxRunningTasks, Services services)
    : m_maxRunningTasks(maxRunningTasks), m_services(std::move(services)) {
    // Each service left empty gets the real one here, so the other methods use them without
    // testing for null.
    if (!m_services.background)
        m_services.background = &platform::globalQueue();
    if (!m_services.soundPlayer)
        m_services.soundPlayer = platform::CanberraSoundPlayer::shared();
    if (!m_services.soundNamed)
        m_services.soundNamed = [](const std::string& name) { return platform::soundNamed(name); };
    if (!m_services.configuration)
        m_services.configuration = [] { return config(); };
    if (!m_services.activity)
        m_services.activity = ApplicationActivity::qt();
}

// Counts the running phase only, whereas schedule() also counts tasks in error against the limit.
std::int64_t AsyncTaskQueueImpl::activeCount() const {
    return std::count_if(m_tasks.begin(), m_tasks.end(), [](const TaskPtr& task) {
        return task->contextImpl()->phase() == AsyncTaskPhase::running;
    });
}

// An index out of range throws std::out_of_range; a negative one does too, since the cast turns it
// into a huge value.
std::shared_ptr<QueueTask> AsyncTaskQueueImpl::at(std::int64_t index) const {
    return m_tasks.at(static_cast<std::size_t>(index));
}

void AsyncTaskQueueImpl::addListener(std::shared_ptr<AsyncTaskListener> listener) {
    m_listeners.push_back(std::move(listener));
}

// Removes every entry of this listener: one added twice is called twice, but a single removal ends
// both.
void AsyncTaskQueueImpl::removeListener(const std::shared_ptr<AsyncTaskListener>& listener) {
    std::erase(m_listeners, listener);
}

AsyncTaskQueueImpl::TaskPtr AsyncTaskQueueImpl::own(const std::shared_ptr<QueueTask>& task) const {
    auto own = std::dynamic_pointer_cast<QueueTaskImpl>(task);
    if (!own)
        fatalError("a task queue was handed a task it did not make");
    return own;
}

bool AsyncTaskQueueImpl::contains(const QueueTaskImpl& task) const {
    return std::any_of(m_tasks.begin(), m_tasks.end(),
                       [&](const TaskPtr& each) { return each.get() == &task; });
}

void AsyncTaskQueueImpl::submitTask(std::unique_ptr<AnyAsyncTask> anyTask,
                                    std::vector<AsyncTaskRunOption> options) {
    // Looked up before the options are moved into the task.
    const bool immediately =
        std::find(options.begin(), options.end(), AsyncTaskRunOption::runImmediately()) != options.end();
    auto task = QueueTaskImpl::make(std::move(options), weak_from_this(), std::move(anyTask));
    task->prepare();
    m_tasks.push_back(task);
    // A closed queue still takes the task into its list, but gives it only its abort step, so that
    // it ends through handleResult() like the others.
    if (m_closed) {
        setPhase(task, AsyncTaskPhase::aborted);
        dispatch(task, [task] { return task->abortStep(); });
        return;
    }
    // start() does not look at m_maxRunningTasks, so an immediate task may exceed the limit.
    if (immediately)
        start(task);
    else
        scheduleOrNotify();
}

// Starts at most one task, the first pending one in list order. A task in error keeps its slot
// while its question is open; paused and aborted tasks hold none. With the phases running, error,
// pending, pending, two slots are taken: a limit of 2 starts nothing, a limit of 3 starts the
// third task.
bool AsyncTaskQueueImpl::schedule() {
    TaskPtr next;
    std::int64_t active = 0;
    for (const auto& task : m_tasks) {
        const auto phase = task->contextImpl()->phase();
        if (phase == AsyncTaskPhase::pending && !next)
            next = task;
        else if (phase == AsyncTaskPhase::running || phase == AsyncTaskPhase::error)
            ++active;
    }
    if (!next || active >= m_maxRunningTasks)
        return false;
    start(next);
    return true;
}

// start() announces the change itself, so listeners need telling here only when nothing was
// started.
void AsyncTaskQueueImpl::scheduleOrNotify() {
    if (!schedule())
        notifyQueueChanged();
}

void AsyncTaskQueueImpl::start(const TaskPtr& task) {
    const auto phase = task->contextImpl()->phase();
    // The error phase is accepted because a rerun that answers a question arrives while the task
    // is still in that phase.
    if (phase != AsyncTaskPhase::pending && phase != AsyncTaskPhase::error) {
        // Aborted while its error was being answered: it ends as an abort.
        dispatch(task, [task] { return task->abortStep(); });
        return;
    }
    setPhase(task, AsyncTaskPhase::running);
    notifyQueueChanged();
    dispatch(task, [task] { return task->step(); });
}

// The task counts as running from here until its result is applied, so that neither resume() nor
// abort() starts more work for it while the result is on its way.
void AsyncTaskQueueImpl::dispatch(const TaskPtr& task, std::function<QueueTaskResult()> work) {
    task->contextImpl()->setRunning(true);
    // The captured pointers keep the queue and the task alive until the result has been handled,
    // even if everyone else lets go of them.
    m_services.background->async([self = shared_from_this(), task, work = std::move(work)] {
        auto result = [&] {
            const platform::BlockingScope step; // file operations, and questions the main thread answers
            return work();
        }();
        platform::mainQueue().async([self, task, result = std::move(result)] {
            // Cleared before the result is handled, because handleResult() may dispatch again and
            // set the flag; clearing it afterwards would mark that new step as idle.
            task->contextImpl()->setRunning(false);
            self->handleResult(task, result);
        });
    });
}

// Decides what follows a step or an answered question. A task leaves the list only through success
// or failure; the other results keep it there, waiting or with more work dispatched.
void AsyncTaskQueueImpl::handleResult(const TaskPtr& task, QueueTaskResult result) {
    using Kind = QueueTaskResult::Kind;
    switch (result.kind) {
    case Kind::success:
        if (const auto sound = completionSound(task->options()); sound && isCompletionSoundAllowed())
            m_services.soundPlayer->play(*sound);
        [[fallthrough]];
    case Kind::failure:
        // The phase changes before the completion handler runs, so a task submitted by the handler
        // no longer finds this one holding a slot. The task is still in the list during the
        // handler and is erased before the next one is scheduled.
        setPhase(task, AsyncTaskPhase::paused);
        if (result.completionHandler)
            result.completionHandler();
        std::erase(m_tasks, task);
        scheduleOrNotify();
        return;
    case Kind::error:
        if (m_closed) {
            setPhase(task, AsyncTaskPhase::aborted);
            dispatch(task, [task] { return task->abortStep(); });
            return;
        }
        setPhase(task, AsyncTaskPhase::error);
        // fix() may run a modal loop in which results of other tasks arrive. Their errors wait
        // here, so a second question never opens on top of the first.
        if (m_answering) {
            m_waitingErrors.push_back({task, std::move(result.fix)});
            return;
        }
        answer(task, result.fix);
        answerWaitingErrors();
        return;
    case Kind::pause:
        if (task->contextImpl()->phase() == AsyncTaskPhase::aborted) {
            // Aborted after the step had returned: the state it kept is finished now.
            dispatch(task, [task] { return task->abortStep(); });
            return;
        }
        // The task stays paused until resume() makes it pending again; meanwhile its slot can go
        // to another task.
        setPhase(task, AsyncTaskPhase::paused);
        scheduleOrNotify();
        return;
    case Kind::rerun:
        start(task);
        return;
    case Kind::abort:
        dispatch(task, [task] { return task->abortStep(); });
        return;
    }
}

// m_answering covers fix() alone and is cleared before the result is handled. Otherwise an error
// returned by fix() would join the waiting ones instead of being asked at once.
void AsyncTaskQueueImpl::answer(const TaskPtr& task, const std::function<QueueTaskResult()>& fix) {
    QueueTaskResult next = [&] {
        const ScopedFlag answering(m_answering);
        return fix();
    }();
    handleResult(task, std::move(next));
}

// Asks the waiting questions in order of arrival. Handling an answer can lead back here through
// another error; the inner call returns at once and the outer loop goes on with the rest.
void AsyncTaskQueueImpl::answerWaitingErrors() {
    if (m_answeringWaitingErrors)
        return;
    const ScopedFlag answeringWaitingErrors(m_answeringWaitingErrors);
    while (!m_answering && !m_waitingErrors.empty()) {
        // Taken out of the list before it is asked, because during the question new errors may be
        // added or abortAll() may empty the list.
        auto waiting = std::move(m_waitingErrors.front());
        m_waitingErrors.pop_front();
        answer(waiting.task, waiting.fix);
    }
}

// Changes the phase only and does not interrupt a step under way. Until the result of that step is
// applied isRunning() stays true, and resume() ignores the task.
void AsyncTaskQueueImpl::pause(const std::shared_ptr<QueueTask>& queueTask) {
    const auto task = own(queueTask);
    const auto phase = task->contextImpl()->phase();
    if (phase == AsyncTaskPhase::running || phase == AsyncTaskPhase::pending)
        setPhase(task, AsyncTaskPhase::paused);
}

// The task goes back to pending and is not started directly, so the limit still holds and a
// pending task earlier in the list goes first.
void AsyncTaskQueueImpl::resume(const std::shared_ptr<QueueTask>& queueTask) {
    const auto task = own(queueTask);
    const auto& context = task->contextImpl();
    if (!contains(*task) || context->phase() != AsyncTaskPhase::paused || context->isRunning())
        return;
    setPhase(task, AsyncTaskPhase::pending);
    scheduleOrNotify();
}

// Acts only on a running or paused task of this queue; in any other phase the call does nothing.
void AsyncTaskQueueImpl::abort(const std::shared_ptr<QueueTask>& queueTask) {
    const auto task = own(queueTask);
    const auto& context = task->contextImpl();
    const auto phase = context->phase();
    if (!contains(*task) || (phase != AsyncTaskPhase::running && phase != AsyncTaskPhase::paused))
        return;
    setPhase(task, AsyncTaskPhase::aborted);
    // A step still under way ends the task when its result arrives.
    if (phase == AsyncTaskPhase::paused && !context->isRunning())
        dispatch(task, [task] { return task->abortStep(); });
}

void AsyncTaskQueueImpl::abortAll() {
    // Set before the loop and not reset by any method here: errors arriving later are not asked,
    // and tasks submitted later are aborted.
    m_closed = true;
    // Their questions are never asked.
    const auto waiting = std::exchange(m_waitingErrors, {});
    // Loops over a copy, since setPhase() notifies and a listener that changes the list would
    // otherwise invalidate the iteration.
    for (const auto& task : std::vector(m_tasks)) {
        const auto& context = task->contextImpl();
        const auto phase = context->phase();
        if (phase == AsyncTaskPhase::aborted)
            continue;
        setPhase(task, AsyncTaskPhase::aborted);
        // A task in error that is not among the waiting ones has its question open now. If A is
        // being asked while B waits, B gets its abort step here, and A ends when its answer comes
        // back through handleResult().
        const bool answeredNow = phase == AsyncTaskPhase::error &&
                                 std::none_of(waiting.begin(), waiting.end(),
                                              [&](const WaitingError& each) { return each.task == task; });
        // A step under way, or the question being answered now, ends the task when its result arrives.
        if (!context->isRunning() && !answeredNow)
            dispatch(task, [task] { return task->abortStep(); });
    }
    notifyQueueChanged();
}

// The context's own setPhase() does not call the change listener, so it is told here, after the
// new phase is in place.
void AsyncTaskQueueImpl::setPhase(const TaskPtr& task, AsyncTaskPhase phase) {
    task->contextImpl()->setPhase(phase);
    task->contextImpl()->notifyChange();
}

void AsyncTaskQueueImpl::notifyTaskChanged(const QueueTaskImpl& task) {
    const auto found = std::find_if(m_tasks.begin(), m_tasks.end(),
                                    [&](const TaskPtr& each) { return each.get() == &task; });
    // A task outside the list, such as one already erased, has no index to report.
    if (found == m_tasks.end())
        return;
    const auto index = static_cast<std::int64_t>(found - m_tasks.begin());
    // The copy lets a listener add or remove listeners during the call without disturbing the
    // loop.
    const auto listeners = m_listeners;
    for (const auto& listener : listeners)
        listener->taskChanged(index);
}

void AsyncTaskQueueImpl::notifyQueueChanged() {
    const auto listeners = m_listeners;
    for (const auto& listener : listeners)
        listener->queueChanged();
}

// The first notification option that names a sound decides; later ones are not looked at.
std::optional<platform::Sound>
AsyncTaskQueueImpl::completionSound(const std::vector<AsyncTaskRunOption>& options) const {
    for (const auto& option : options) {
        if (option.kind() == AsyncTaskRunOption::Kind::notification && option.soundName())
            return m_services.soundNamed(*option.soundName());
    }
    return std::nullopt;
}

// The condition is read anew for each completed task, so a changed setting applies to the next
// one. An unknown value means no sound.
bool AsyncTaskQueueImpl::isCompletionSoundAllowed() const {
    const auto condition = m_services.configuration()->get(BehaviorConfiguration::completionSoundCondition());
    if (condition == "always")
        return true;
    if (condition == "foregroundOnly")
        return m_services.activity->isActive();
    if (condition == "backgroundOnly")
        return !m_services.activity->isActive();
    return false;
}

} // namespace tovra
