#pragma once

#include "TovraApi/UI/Action.h"

namespace tovra {

// "core.refresh": reloads the active pane's list by force and says so in its status line.
class RefreshPaneAction final : public Action {
public:
    static const std::shared_ptr<RefreshPaneAction>& shared();

    std::string id() const override { return "core.refresh"; }
    std::string name() const override { return "Refresh"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

} // namespace tovra
