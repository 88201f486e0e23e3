/*
 * Makes the open-with action and the two context menu actions from the given contributor and
 * provider functions, without a share action.
 */
#include "Tovra/Actions/Menus/ContextMenuActions.h"

#include "Tovra/Actions/Menus/ShowContextMenuAction.h"
#include "Tovra/Actions/Menus/ShowContextMenuForCurrentFolderAction.h"
#include "Tovra/Actions/Open/OpenWithAction.h"

namespace tovra {

std::vector<std::shared_ptr<Action>>
makeContextMenuActions(std::function<std::vector<std::shared_ptr<OpenWithHandlerContributor>>()> contributors,
                       std::function<std::vector<std::shared_ptr<ContextMenuItemProvider>>()> providers) {
    auto openWith =
        std::make_shared<OpenWithAction>(OpenWithAction::Environment::standard(std::move(contributors)));
    // openWith is copied here, not moved, because the returned list needs it too; the submenu and
    // the listed action are therefore one object.
    const auto environment = ContextMenuActionBase::Environment::standard(std::move(providers), openWith);
    return {openWith, std::make_shared<ShowContextMenuAction>(environment),
            std::make_shared<ShowContextMenuForCurrentFolderAction>(environment)};
}

} // namespace tovra
