/*
 * Tracks unfinished work with a count that copies of a group share, and releases waiters and
 * queued notifications when it reaches zero. Each enter() needs one leave(); async() pairs them
 * around an item.
 */
#include "Platform/Dispatch/DispatchGroup.h"

#include "Platform/Dispatch/GlobalQueue.h"

#include <cassert>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable empty;
    long outstanding = 0;
    std::vector<std::pair<DispatchQueue*, WorkItem>> notifications;
};

DispatchGroup::DispatchGroup() : m_state(std::make_shared<State>()) {}

void DispatchGroup::enter() {
    std::lock_guard lock(m_state->mutex);
    ++m_state->outstanding;
}

void DispatchGroup::leave() {
    std::vector<std::pair<DispatchQueue*, WorkItem>> due;
    {
        std::lock_guard lock(m_state->mutex);
        assert(m_state->outstanding > 0 && "DispatchGroup::leave without enter");
        if (--m_state->outstanding > 0)
            return;
        // Taking the list under the lock makes each notification fire once. Posting after
        // unlocking lets a queue's async() call back into the group.
        due.swap(m_state->notifications);
    }
    m_state->empty.notify_all();
    for (auto& [queue, item] : due)
        queue->async(std::move(item));
}

void DispatchGroup::notify(DispatchQueue& queue, WorkItem item) {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->outstanding > 0) {
            // Only the queue's address is kept, so the queue must live until the count reaches
            // zero.
            m_state->notifications.emplace_back(&queue, std::move(item));
            return;
        }
    }
    queue.async(std::move(item));
}

bool DispatchGroup::wait(std::chrono::milliseconds timeout) {
    const BlockingScope waiting;
    std::unique_lock lock(m_state->mutex);
    auto done = [&] { return m_state->outstanding == 0; };
    // wait_for() adds the timeout to the current time, which would overflow for max(), so that
    // value waits without a deadline.
    if (timeout == std::chrono::milliseconds::max()) {
        m_state->empty.wait(lock, done);
        return true;
    }
    return m_state->empty.wait_for(lock, timeout, done);
}

void DispatchGroup::async(DispatchQueue& queue, WorkItem item) {
    // Entered before posting, so that a wait() right after this call cannot see zero while the
    // item is still queued.
    enter();
    queue.async([group = *this, item = std::move(item)]() mutable {
        runWorkItem(item);
        group.leave();
    });
}

} // namespace platform
