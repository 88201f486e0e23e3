#pragma once

#include "TovraApi/Core/Extension.h"

#include <memory>

namespace tovra {

class Action;
class ActionContext;

// Observes every action a window runs.
class ActionHandler : public Extension {
public:
    ExtensionType extensionType() const override { return extensionTypeOf<ActionHandler>(); }

    // Asked before an applicable action is applied; the action runs only when every handler answers true
    // (asking stops at the first false).
    virtual bool shouldApply(const std::shared_ptr<Action>& action, const ActionContext& context) = 0;
    // The action answered that it is not applicable in the context.
    virtual void actionInapplicable(const std::shared_ptr<Action>&, const ActionContext&) {}
    virtual void actionApplied(const std::shared_ptr<Action>& action, const ActionContext& context) = 0;
};

} // namespace tovra
