#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

#include <memory>

namespace platform {

// Runs its items one at a time, in order, on a target queue (the global queue by default).
// Items still queued when the queue goes away still run.
class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(std::string label, DispatchQueue& target = globalQueue());
    ~SerialQueue() override;

    void async(WorkItem item) override;
    std::string label() const override;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
