#pragma once

#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "TovraApi/Tasks/AsyncTaskListener.h"

#include <QPointer>
#include <chrono>
#include <memory>

namespace tovra {

class AsyncTaskQueue;

// Shows the task queue's progress in a main window's progress bar: hidden while the queue is empty,
// otherwise the sum of the progress of its running, paused and failed tasks (pending and aborted ones
// count nothing), clamped to 1, or the animated indeterminate stripes when any of those tasks cannot tell.
// A change of a task updates the bar at once; a change of the task list 0.05 s later, and while such an
// update is pending nothing else updates the bar. Clicks on the bar are the window's. Main thread.
class TaskProgressIndicator final : public AsyncTaskListener,
                                    public std::enable_shared_from_this<TaskProgressIndicator> {
public:
    static constexpr auto listChangeDelay = std::chrono::milliseconds(50);

    // What the bar shows for a queue.
    struct Summary {
        bool hidden = true;
        bool indeterminate = false;
        double progress = 0;

        bool operator==(const Summary&) const = default;
    };
    static Summary summarize(const AsyncTaskQueue& queue);

    // Listens to the queue and shows its current state. The bar is not owned.
    static std::shared_ptr<TaskProgressIndicator> attach(std::shared_ptr<AsyncTaskQueue> queue,
                                                         GoodProgressBar* bar);
    // Stops listening (the window closes); a pending update is dropped.
    void detach();

    void taskChanged(std::int64_t index) override;
    void queueChanged() override;

    // Brings the bar in line with the queue now.
    void update();
    bool isUpdatePending() const { return m_pending.isValid(); }

    TaskProgressIndicator(std::shared_ptr<AsyncTaskQueue> queue, GoodProgressBar* bar);

private:
    std::shared_ptr<AsyncTaskQueue> m_queue;
    QPointer<GoodProgressBar> m_bar;
    platform::TimerHandle m_pending;
};

} // namespace tovra
