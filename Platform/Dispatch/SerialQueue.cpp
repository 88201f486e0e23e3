/*
 * Runs items in turn on a target queue that may itself run things in parallel. async() posts a
 * single drain to the target when none is scheduled, and that drain works off the deque, including
 * items added meanwhile. The posted drain shares ownership of State, so it can outlive the
 * SerialQueue.
 */
#include "Platform/Dispatch/SerialQueue.h"

#include <deque>
#include <mutex>

namespace platform {

struct SerialQueue::State : std::enable_shared_from_this<SerialQueue::State> {
    std::string label;
    // Not owned: it must live as long as async() may be called.
    DispatchQueue* target = nullptr;
    std::mutex mutex;
    std::deque<WorkItem> items;
    bool scheduled = false; // a drain is on the target queue or running

    // Runs the queued items in order; one drain at a time keeps the items serial.
    void drain() {
        for (;;) {
            WorkItem item;
            {
                std::lock_guard lock(mutex);
                if (items.empty()) {
                    // Cleared under the lock that found the deque empty, so an async() right after
                    // posts a new drain and no item is stranded.
                    scheduled = false;
                    return;
                }
                item = std::move(items.front());
                items.pop_front();
            }
            runWorkItem(item);
        }
    }
};

SerialQueue::SerialQueue(std::string label, DispatchQueue& target) : m_state(std::make_shared<State>()) {
    m_state->label = std::move(label);
    m_state->target = &target;
}

SerialQueue::~SerialQueue() = default;

void SerialQueue::async(WorkItem item) {
    bool schedule = false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->items.push_back(std::move(item));
        if (!m_state->scheduled)
            schedule = m_state->scheduled = true;
    }
    if (schedule)
        m_state->target->async([state = m_state] { state->drain(); });
}

std::string SerialQueue::label() const {
    return m_state->label;
}

} // namespace platform
