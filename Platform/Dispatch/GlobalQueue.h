#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

#include <memory>

namespace platform {

// A pool of threads that runs items concurrently, starting them in submission order.
//
// Items may block on file I/O: when every thread is busy and work is waiting, the pool grows up to
// maxThreads; threads above the base count leave after they have been idle for a while.
class ThreadPool final : public DispatchQueue {
public:
    ThreadPool(std::string label, unsigned baseThreads, unsigned maxThreads);
    ~ThreadPool() override; // waits for queued items, then joins

    void async(WorkItem item) override;
    std::string label() const override;

    unsigned threadCount() const;

    // The global concurrent queue: base 2 × cores (at least 4), growing to 64 threads. Lives for the process.
    static ThreadPool& global();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
