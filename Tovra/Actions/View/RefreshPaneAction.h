#pragma once

#include "Tovra/Actions/View/TreeViewActions.h"
#include "TovraApi/UI/Action.h"

#include <memory>

namespace tovra {

// "core.refresh": reloads the active pane's list by force, and says so in its status line once the list
// was read again. A flattened view, which does not follow the disk, is flattened again.
class RefreshPaneAction final : public Action {
public:
    // Rebuilds flattened views through flatten.
    explicit RefreshPaneAction(std::shared_ptr<const FlattenAction> flatten)
        : m_flatten(std::move(flatten)) {}
    static const std::shared_ptr<RefreshPaneAction>& shared();

    std::string id() const override { return "core.refresh"; }
    std::string name() const override { return "Refresh"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    std::shared_ptr<const FlattenAction> m_flatten;
};

} // namespace tovra
