/*
 * Provides the blocking form of async(), the guard that queues run items through, and access to
 * the two shared queues. sync() carries an exception from the item back to its caller, whereas
 * runWorkItem() logs it.
 */
#include "Platform/Dispatch/DispatchQueue.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"

#include <cassert>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace platform {

void DispatchQueue::sync(WorkItem item) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr failure;
    async([&] {
        try {
            item();
        } catch (...) {
            failure = std::current_exception();
        }
        // The item uses sync()'s locals by reference. Notifying under the lock keeps the waiter
        // from returning and destroying them while notify_one() still runs.
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_one();
    });
    const BlockingScope waiting;
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
    if (failure)
        std::rethrow_exception(failure);
}

void runWorkItem(const WorkItem& item) noexcept {
    try {
        item();
    } catch (const std::exception& e) {
        logError(std::string("Uncaught exception in a work item: ") + e.what());
    } catch (...) {
        logError("Uncaught exception in a work item");
    }
}

DispatchQueue& mainQueue() {
    return MainQueue::shared();
}

DispatchQueue& globalQueue() {
    return ThreadPool::global();
}

} // namespace platform
