#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

#include <chrono>
#include <memory>

namespace platform {

// Counts outstanding work; notify items run on their queue once the count drops to zero.
class DispatchGroup {
public:
    DispatchGroup();

    void enter();
    void leave();

    // Runs item on queue when nothing is outstanding (at once if nothing is outstanding now).
    void notify(DispatchQueue& queue, WorkItem item);

    // Blocks until nothing is outstanding; false on timeout.
    bool wait(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

    // Runs item on queue as part of the group.
    void async(DispatchQueue& queue, WorkItem item);

private:
    struct State;
    std::shared_ptr<State> m_state; // shared so copies of the group refer to the same count
};

} // namespace platform
