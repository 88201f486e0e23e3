/*
 * Loads preset folders into the active pane and clears its recent locations, through single shared
 * action objects.
 */
#include "Tovra/Actions/Navigation/FolderShortcutActions.h"

#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"

namespace tovra {

void Internal::FolderShortcutAction::apply(const ActionContext& context) const {
    // The folder function runs at each use, not when the action is built, and only when there is a
    // model to load into.
    if (const auto model = activeModel(context))
        model->load(m_folder());
}

const std::shared_ptr<OpenConfigurationFolderAction>& OpenConfigurationFolderAction::shared() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const auto action =
        std::make_shared<OpenConfigurationFolderAction>([] { return NodraFile::configurationDirectory(); });
    return action;
}

const std::shared_ptr<OpenPluginsFolderAction>& OpenPluginsFolderAction::shared() {
    static const auto action =
        std::make_shared<OpenPluginsFolderAction>([] { return NodraFile::pluginsDirectory(); });
    return action;
}

const std::shared_ptr<ClearRecentLocationsAction>& ClearRecentLocationsAction::shared() {
    static const auto action = std::make_shared<ClearRecentLocationsAction>();
    return action;
}

void ClearRecentLocationsAction::apply(const ActionContext& context) const {
    // The history belongs to PaneControllerImpl, so with no pane, or another kind of pane, the
    // cast gives null and nothing happens.
    if (const auto pane = std::dynamic_pointer_cast<PaneControllerImpl>(context.activePane))
        pane->recentLocations().clear();
}

} // namespace tovra
