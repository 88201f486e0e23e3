/*
 * Condenses a task queue into one summary and applies it to a progress bar. Queue notifications
 * lead to update, either directly or through a delayed timer, and update rereads the whole queue
 * each time. No notification carries data that must be kept, so several can be merged into one
 * update.
 */
#include "Tovra/Shell/TaskProgressIndicator.h"

#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/Tasks/QueueTask.h"

#include <algorithm>

namespace tovra {

TaskProgressIndicator::Summary TaskProgressIndicator::summarize(const AsyncTaskQueue& queue) {
    Summary summary;
    const auto count = queue.count();
    if (count == 0)
        return summary;
    summary.hidden = false;
    double sum = 0;
    for (std::int64_t index = 0; index < count; ++index) {
        const auto task = queue.at(index);
        const auto context = task ? task->context() : nullptr;
        // A task without a context adds nothing, but it still counts towards showing the bar.
        if (!context)
            continue;
        const auto phase = context->phase();
        if (phase != AsyncTaskPhase::running && phase != AsyncTaskPhase::paused &&
            phase != AsyncTaskPhase::error)
            continue;
        const auto progress = context->progress();
        if (progress.kind() == AsyncTaskProgress::Kind::indeterminate)
            summary.indeterminate = true;
        else
            sum += progress.value();
    }
    // Progress is summed, not averaged: tasks at 0.3 and 0.4 show 0.7.
    summary.progress = summary.indeterminate ? 0 : std::clamp(sum, 0.0, 1.0);
    return summary;
}

std::shared_ptr<TaskProgressIndicator> TaskProgressIndicator::attach(std::shared_ptr<AsyncTaskQueue> queue,
                                                                     GoodProgressBar* bar) {
    auto indicator = std::make_shared<TaskProgressIndicator>(std::move(queue), bar);
    // Registration needs a shared_ptr to the indicator, so it happens here and not in the
    // constructor.
    indicator->m_queue->addListener(indicator);
    indicator->update();
    return indicator;
}

TaskProgressIndicator::TaskProgressIndicator(std::shared_ptr<AsyncTaskQueue> queue, GoodProgressBar* bar)
    : m_queue(std::move(queue)), m_bar(bar) {}

void TaskProgressIndicator::detach() {
    m_pending.cancel();
    m_pending = {};
    // shared_from_this requires that a shared_ptr still owns the indicator when detach is called.
    m_queue->removeListener(shared_from_this());
}

void TaskProgressIndicator::taskChanged(std::int64_t) {
    if (!isUpdatePending())
        update();
}

void TaskProgressIndicator::queueChanged() {
    // Later changes do not restart the timer, so a steady stream of them cannot postpone the
    // update forever.
    if (isUpdatePending())
        return;
    m_pending = platform::runAfter(listChangeDelay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            // Cleared first, so that the indicator no longer counts as pending while it updates.
            self->m_pending = {};
            self->update();
        }
    });
}

void TaskProgressIndicator::update() {
    if (!m_bar)
        return;
    const Summary summary = summarize(*m_queue);
    if (summary.hidden) {
        m_bar->setVisible(false);
        return;
    }
    // isHidden stays false when only the parent window is hidden, unlike a negated isVisible.
    if (m_bar->isHidden())
        m_bar->setVisible(true);
    if (summary.indeterminate) {
        if (!m_bar->isIndeterminate()) {
            m_bar->setIndeterminate(true);
            m_bar->update();
        }
        // A running animation is left alone, so repeated updates do not restart the stripes.
        if (!m_bar->isAnimating())
            m_bar->startAnimation();
        return;
    }
    if (m_bar->isIndeterminate()) {
        if (m_bar->isAnimating()) {
            m_bar->stopAnimation();
            m_bar->setShift(0);
        }
        m_bar->setIndeterminate(false);
    }
    m_bar->setProgress(summary.progress);
    m_bar->update();
}

} // namespace tovra
