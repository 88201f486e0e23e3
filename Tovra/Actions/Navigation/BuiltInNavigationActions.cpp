/*
 * Puts the navigation actions into one list, in a fixed order. Some are newly made on each call,
 * while others come from their class's shared function, which lets other code refer to the same
 * action without searching the list. Of the environment only the configuration is used, and only
 * by the unmount and eject actions.
 */
#include "Tovra/Actions/Navigation/BuiltInNavigationActions.h"

#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "Tovra/Actions/Navigation/EjectActions.h"
#include "Tovra/Actions/Navigation/FavoritesAction.h"
#include "Tovra/Actions/Navigation/FolderShortcutActions.h"
#include "Tovra/Actions/Navigation/GoToPathAction.h"
#include "Tovra/Actions/Navigation/HierarchyAction.h"
#include "Tovra/Actions/Navigation/NavigateToOriginalFileActions.h"
#include "Tovra/Actions/Navigation/NavigationActions.h"
#include "Tovra/Actions/Navigation/RecentLocationsAction.h"
#include "Tovra/Actions/Navigation/VolumesAction.h"
#include "TovraApi/Configuration/Configuration.h"

namespace tovra {

std::vector<std::shared_ptr<Action>> builtInNavigationActions(const BuiltInActionEnvironment& environment) {
    // The unmount and eject entries each get their own EjectVolume, built from the same
    // configuration, so neither depends on the other or on its place in the list.
    return {std::make_shared<GoUpAction>(),
            std::make_shared<BackAction>(),
            std::make_shared<ForwardAction>(),
            GoToPathAction::shared(),
            OpenConfigurationFolderAction::shared(),
            OpenPluginsFolderAction::shared(),
            ClearRecentLocationsAction::shared(),
            std::make_shared<FavoritesAction>(),
            std::make_shared<AddToFavoritesAction>(),
            std::make_shared<RecentLocationsAction>(),
            std::make_shared<VolumesAction>(),
            std::make_shared<UnmountAction>(
                EjectVolume(EjectVolume::standardEnvironment(environment.configuration))),
            std::make_shared<EjectAction>(
                EjectVolume(EjectVolume::standardEnvironment(environment.configuration))),
            HierarchyAction::shared(),
            NavigateToOriginalFileAction::shared(),
            NavigateToOriginalFileInNewTabAction::shared()};
}

} // namespace tovra
