/*
 * Holds items in submission order and passes them to a target queue as soon as the barrier rules
 * allow. Both submitting an item and finishing one update the counts under the mutex, collect what
 * may start now, and post it after unlocking. Posted items share ownership of the state, so work
 * already queued still runs after the ConcurrentQueue is destroyed; the target is not owned and
 * must outlive that work.
 */
#include "Platform/Dispatch/ConcurrentQueue.h"

#include <deque>
#include <mutex>

namespace platform {

struct ConcurrentQueue::State : std::enable_shared_from_this<ConcurrentQueue::State> {
    struct Entry {
        WorkItem item;
        bool barrier;
    };

    std::string label;
    DispatchQueue* target = nullptr;
    std::mutex mutex;
    std::deque<Entry> entries;
    // Items handed to the target and not yet finished, whether or not they have begun. It is zero
    // whenever barrierRunning is true.
    unsigned running = 0;
    bool barrierRunning = false;

    // Starts what may start now. Called with the mutex held; returns the items to hand to the target.
    std::vector<Entry> takeStartable() {
        std::vector<Entry> start;
        while (!entries.empty() && !barrierRunning) {
            if (entries.front().barrier) {
                // With A and B running and barrier C then D queued, C stops the loop and D stays
                // behind it. When running falls from 2 to 0, C starts alone; D starts once C
                // finishes.
                if (running > 0)
                    break;
                barrierRunning = true;
            } else {
                ++running;
            }
            start.push_back(std::move(entries.front()));
            entries.pop_front();
        }
        return start;
    }

    void submit(std::vector<Entry> start) {
        for (auto& entry : start) {
            target->async([self = shared_from_this(), item = std::move(entry.item), barrier = entry.barrier] {
                // runWorkItem() lets no exception out, so finished() is reached even when the item
                // throws; otherwise the queue would stall at the next barrier.
                runWorkItem(item);
                self->finished(barrier);
            });
        }
    }

    void finished(bool barrier) {
        std::vector<Entry> start;
        {
            std::lock_guard lock(mutex);
            if (barrier)
                barrierRunning = false;
            else
                --running;
            start = takeStartable();
        }
        // Posted without the mutex, because a target that ran the item inline would come back into
        // finished() and lock it again.
        submit(std::move(start));
    }

    void enqueue(WorkItem item, bool barrier) {
        std::vector<Entry> start;
        {
            std::lock_guard lock(mutex);
            entries.push_back({std::move(item), barrier});
            start = takeStartable();
        }
        submit(std::move(start));
    }
};

ConcurrentQueue::ConcurrentQueue(std::string label, DispatchQueue& target)
    : m_state(std::make_shared<State>()) {
    m_state->label = std::move(label);
    m_state->target = &target;
}

ConcurrentQueue::~ConcurrentQueue() = default;

void ConcurrentQueue::async(WorkItem item) {
    m_state->enqueue(std::move(item), false);
}

void ConcurrentQueue::asyncBarrier(WorkItem item) {
    m_state->enqueue(std::move(item), true);
}

void ConcurrentQueue::syncBarrier(WorkItem item) {
    // Same waiting as sync(), with the item as a barrier.
    struct BarrierView final : DispatchQueue {
        ConcurrentQueue& queue;
        explicit BarrierView(ConcurrentQueue& q) : queue(q) {}
        void async(WorkItem i) override { queue.asyncBarrier(std::move(i)); }
        std::string label() const override { return queue.label(); }
    } view(*this);
    // sync() posts through the view's async(), which makes the item a barrier. The view can live
    // on the stack because sync() returns only after the item has run. Called from an item of this
    // same queue, it would deadlock: the barrier waits for that item to finish.
    view.sync(std::move(item));
}

std::string ConcurrentQueue::label() const {
    return m_state->label;
}

} // namespace platform
