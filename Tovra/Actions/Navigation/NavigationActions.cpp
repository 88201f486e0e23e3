/*
 * Moves the active pane to another folder, either upwards or through its history. GoUpAction works
 * from the model's current folder and crosses from a nested file system to the one around it;
 * BackAction and ForwardAction take their target from the pane's own history through historyOf().
 * Where there is no target, the pane stays as it is.
 */
#include "Tovra/Actions/Navigation/NavigationActions.h"

#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Panes/PaneHistory.h"
#include "Tovra/Panes/PaneWithHistory.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

namespace tovra {

namespace {

// Null both without an active pane and for a pane that keeps no history, since dynamic_cast passes
// a null pointer through. The history belongs to the pane, so the pointer must not outlive it.
PaneHistory* historyOf(const ActionContext& context) {
    const auto* pane = dynamic_cast<const PaneWithHistory*>(context.activePane.get());
    return pane ? &pane->recentLocations() : nullptr;
}

} // namespace

bool GoUpAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto folder = model ? model->folder() : std::nullopt;
    if (!folder)
        return false;
    const auto& fileSystem = folder->fileSystem();
    return folder->path() != fileSystem->root().path() || fileSystem->parent().has_value();
}

void GoUpAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto folder = model ? model->folder() : std::nullopt;
    if (!folder)
        return;
    // From "/a/b" this loads "/a" and passes "b" as the name to select.
    if (const auto parent = folder->parent()) {
        model->load(*parent, folder->path().name());
        return;
    }
    // At the root of a file system opened from "/home/x.zip", this loads "/home" and passes
    // "x.zip".
    const auto opener = folder->fileSystem()->parent();
    if (!opener)
        return;
    if (const auto openerFolder = opener->parent())
        model->load(*openerFolder, opener->path().name());
}

void BackAction::apply(const ActionContext& context) const {
    if (auto* history = historyOf(context))
        if (const auto folder = history->back())
            context.activePane->model()->load(*folder);
}

void ForwardAction::apply(const ActionContext& context) const {
    if (auto* history = historyOf(context))
        if (const auto folder = history->forward())
            context.activePane->model()->load(*folder);
}

} // namespace tovra
