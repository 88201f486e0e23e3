/*
 * Builds the menu actions as one list around a single open-with action, which is both returned and
 * handed to the two context menus. That action has to be made first, because the menus'
 * environment stores a shared pointer to it.
 */
#include "Tovra/Actions/Menus/BuiltInMenuActions.h"

#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "Tovra/Actions/Menus/ContextMenuActionBase.h"
#include "Tovra/Actions/Menus/ShareAction.h"
#include "Tovra/Actions/Menus/ShowContextMenuAction.h"
#include "Tovra/Actions/Menus/ShowContextMenuForCurrentFolderAction.h"
#include "Tovra/Actions/Open/OpenWithAction.h"

namespace tovra {

std::vector<std::shared_ptr<Action>> builtInMenuActions(const BuiltInActionEnvironment& environment) {
    // The context menu's "Open With" submenu comes from the registered action itself.
    auto openWith = std::make_shared<OpenWithAction>(
        OpenWithAction::Environment::standard(environment.openWithContributors));
    // Each context menu action copies this environment, so both call the same providers and hold
    // the very open-with object that is also in the returned list.
    const auto menus =
        ContextMenuActionBase::Environment::standard(environment.contextMenuItemProviders, openWith);
    return {openWith, std::make_shared<ShowContextMenuAction>(menus),
            std::make_shared<ShowContextMenuForCurrentFolderAction>(menus),
            std::make_shared<ShareAction>(ShareAction::Environment::standard())};
}

} // namespace tovra
