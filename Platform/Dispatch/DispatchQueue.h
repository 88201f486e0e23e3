#pragma once

#include <functional>
#include <string>

namespace platform {

using WorkItem = std::function<void()>;

// A place to run work items. Implementations decide the thread and the concurrency.
class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;

    virtual void async(WorkItem item) = 0;

    // Runs the item on the queue and waits for it. Never call it for a queue from that queue's own thread.
    void sync(WorkItem item);

    virtual std::string label() const = 0;
};

// Runs an item. An exception that escapes it is logged and goes no further, so one failing item cannot
// stop a queue.
void runWorkItem(const WorkItem& item) noexcept;

// The main queue (see MainQueue.h) and the global concurrent queue of default quality of service.
DispatchQueue& mainQueue();
DispatchQueue& globalQueue();

} // namespace platform
