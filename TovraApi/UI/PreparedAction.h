#pragma once

#include "TovraApi/UI/ActionContext.h"

#include <memory>

namespace tovra {

class Action;

// An action bound to a context.
struct PreparedAction {
    std::shared_ptr<Action> action;
    ActionContext context;

    // Runs the action through the context's window, which applies it only when it is applicable there.
    void run() const;
};

} // namespace tovra
