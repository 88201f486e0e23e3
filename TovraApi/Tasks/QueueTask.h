#pragma once

#include "TovraApi/Tasks/AsyncTaskContext.h"

#include <memory>

namespace tovra {

// One task in the queue.
class QueueTask {
public:
    virtual ~QueueTask() = default;
    virtual std::shared_ptr<AsyncTaskContext> context() const = 0;
};

} // namespace tovra
