#pragma once

#include "Tovra/Actions/Menus/ContextMenuActionBase.h"

namespace tovra {

// "core.context.menu.folder": the menu of commands for the folder the active pane shows.
class ShowContextMenuForCurrentFolderAction final : public ContextMenuActionBase {
public:
    using ContextMenuActionBase::ContextMenuActionBase;

    std::string id() const override { return "core.context.menu.folder"; }
    std::optional<std::string> deprecatedId() const override { return "core.context.menu.here"; }
    std::string name() const override { return "Context Menu for Folder"; }
    // A folder in the active pane.
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;

    std::unique_ptr<QMenu> buildMenu(const ActionContext& context) const override;
};

} // namespace tovra
