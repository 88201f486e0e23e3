#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>

class QMenu;

namespace tovra {

class File;
class SmartMenu;
class WeakActionContext;

// "core.hierarchy": pops up a filterable menu of the active pane's folder (or "src") and every folder above
// it, then the folders above the file that holds its file system (an archive), after a separator. A choice
// loads into the pane that was active, when it still exists.
class HierarchyAction final : public Action {
public:
    static const std::shared_ptr<HierarchyAction>& shared();

    std::string id() const override { return "core.hierarchy"; }
    std::string name() const override { return "Hierarchy"; }
    ActionParameters parameters() const override;
    // A folder in the active pane, or "src".
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // The menu apply() shows, with its keys; null without a folder.
    static std::unique_ptr<SmartMenu> makeMenu(const ActionContext& context);
    // Appends the items of folder and, recursively, of the folders above its file system's parent file.
    static void addHierarchyItems(const WeakActionContext& context, const File& folder, QMenu& menu);
};

} // namespace tovra
