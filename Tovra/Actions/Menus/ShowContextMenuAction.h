#pragma once

#include "Tovra/Actions/Menus/ContextMenuActionBase.h"

namespace tovra {

// "core.context.menu": the menu of commands for the active files (the selection, else the cursor row).
class ShowContextMenuAction final : public ContextMenuActionBase {
public:
    using ContextMenuActionBase::ContextMenuActionBase;

    std::string id() const override { return "core.context.menu"; }
    std::string name() const override { return "Show Context Menu"; }
    std::string shortName() const override { return "Context Menu"; }
    // A cursor row in the active pane.
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;

    std::unique_ptr<QMenu> buildMenu(const ActionContext& context) const override;
};

} // namespace tovra
