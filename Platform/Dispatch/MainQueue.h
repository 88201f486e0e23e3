#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// FIFO queue whose items run on the main thread only.
//
// Posting appends to the queue and then asks the installed poster to wake the main thread; the main
// thread runs drain(). The application installs a poster over its event loop (see PlatformQt);
// without one, items wait until someone on the main thread calls drain() or runUntil(), which is what
// tests do.
class MainQueue final : public DispatchQueue {
public:
    // Called from any thread after an item was queued; must arrange that drain() runs on the main thread.
    using Poster = std::function<void()>;

    static MainQueue& shared();

    void async(WorkItem item) override;
    std::string label() const override { return "main"; }

    // Records the calling thread as the main thread. Called once at start-up, before any posting.
    static void recordMainThread();
    static bool isMainThread();

    void installPoster(Poster poster);

    // Runs the items queued so far (and those they queue in turn) on the calling thread, which must be the
    // main thread. Returns the number of items run.
    std::size_t drain();

    // Drains repeatedly until the predicate holds or the timeout passes; waits for posts in between.
    // Returns whether the predicate held.
    bool runUntil(const std::function<bool()>& predicate,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

    std::size_t pendingCount() const;

private:
    MainQueue();
    struct State;
    std::unique_ptr<State> m_state;
};

// Runs item at once on the main thread; from any other thread queues it on the main queue.
void runOnMainThread(WorkItem item);

} // namespace platform
