#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

#include <memory>

namespace platform {

// Reader-writer queue: plain items run concurrently on the target queue; a barrier item waits until every
// item submitted before it has finished, runs alone, and holds back the items submitted after it.
class ConcurrentQueue final : public DispatchQueue {
public:
    explicit ConcurrentQueue(std::string label, DispatchQueue& target = globalQueue());
    ~ConcurrentQueue() override;

    void async(WorkItem item) override;
    void asyncBarrier(WorkItem item);
    void syncBarrier(WorkItem item);
    std::string label() const override;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
