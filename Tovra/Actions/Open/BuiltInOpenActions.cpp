/*
 * Gathers the actions for opening, editing and revealing files into one list for the caller. All
 * but one come from their class's shared(); OpenAsAction is created on each call with its standard
 * environment, so two calls return different objects for it.
 */
#include "Tovra/Actions/Open/BuiltInOpenActions.h"

#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "Tovra/Actions/Open/EditAction.h"
#include "Tovra/Actions/Open/OpenAction.h"
#include "Tovra/Actions/Open/OpenAsAction.h"
#include "Tovra/Actions/Open/OpenFolderAction.h"
#include "Tovra/Actions/Open/OpenFolderInNewTabAction.h"
#include "Tovra/Actions/Open/RevealActions.h"

namespace tovra {

// "core.open.with" is registered with the context menus, which show its menu (BuiltInMenuActions).
std::vector<std::shared_ptr<Action>> builtInOpenActions(const BuiltInActionEnvironment&) {
    return {OpenAction::shared(),
            OpenFolderAction::shared(),
            OpenFolderInNewTabAction::shared(),
            std::make_shared<OpenAsAction>(OpenAsAction::Environment::standard()),
            EditAction::shared(),
            EditFolderAction::shared(),
            RevealInFinderAction::shared(),
            OpenGetInfoAction::shared()};
}

} // namespace tovra
