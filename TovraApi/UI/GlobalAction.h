#pragma once

#include "TovraApi/UI/Action.h"

namespace tovra {

// An action that needs no window or pane (about box, new window, documentation …): it ignores the context.
class GlobalAction : public virtual Action {
public:
    virtual bool isApplicable() const { return true; }
    virtual void apply() const = 0;

    bool isApplicable(const ActionContext&) const override { return isApplicable(); }
    void apply(const ActionContext&) const override { apply(); }
};

} // namespace tovra
