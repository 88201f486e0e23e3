#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

#include <chrono>
#include <memory>

namespace platform {

class BlockingScope;

// A pool of threads that runs items concurrently, starting them in submission order.
//
// The base threads are for work that keeps a processor busy. An item that is about to wait (on the disk,
// the network, another process or other items) says so with a BlockingScope: while it waits, the pool may
// start another thread for the work behind it, up to maxThreads; threads above the base count leave after
// they have been idle for a while. Work that waits without saying so holds its thread.
class ThreadPool final : public DispatchQueue {
public:
    ThreadPool(std::string label, unsigned baseThreads, unsigned maxThreads);
    ~ThreadPool() override; // waits for queued items, then joins

    void async(WorkItem item) override;
    std::string label() const override;

    unsigned threadCount() const;

    // Waits until no item is queued or running, or until the deadline; returns whether the pool got there.
    // Items that the ones running queue in turn count.
    bool waitForIdle(std::chrono::steady_clock::time_point deadline);

    // The global concurrent queue: one base thread per core (at least 2), growing to 64 threads for work
    // that waits. Lives for the process.
    static ThreadPool& global();

private:
    friend class BlockingScope;
    struct State;
    std::shared_ptr<State> m_state;
};

// Marks the current thread as waiting for its lifetime, when it is a pool's thread (elsewhere it does
// nothing): the pool then counts it out of its base, so that work queued behind it still starts. Scopes
// nest. DispatchQueue::sync() and DispatchGroup::wait() open one themselves.
class BlockingScope {
public:
    BlockingScope();
    ~BlockingScope();
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;

private:
    ThreadPool::State* m_pool;
};

} // namespace platform
