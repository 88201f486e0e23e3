/*
 * Builds the tab and pane actions anew on each call: twelve single ones, then one
 * ActivateTabAction for each number from 1 to 9, 21 in all. The loop must stay within the numbers
 * that the ActivateTabAction constructor accepts, since it throws for others.
 */
#include "Tovra/Actions/TabsAndPanes/BuiltInTabAndPaneActions.h"

#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "Tovra/Actions/TabsAndPanes/PaneActions.h"
#include "Tovra/Actions/TabsAndPanes/TabActions.h"

#include <cstdint>

namespace tovra {

std::vector<std::shared_ptr<Action>> builtInTabAndPaneActions(const BuiltInActionEnvironment&) {
    // The element type is spelled out so that pointers to the different classes convert to the
    // common base.
    std::vector<std::shared_ptr<Action>> actions{
        std::make_shared<NewTabAction>(),
        std::make_shared<CloseTabAction>(),
        std::make_shared<CloseTabsToLeftAction>(),
        std::make_shared<CloseTabsToRightAction>(),
        std::make_shared<CloseOtherTabsAction>(),
        std::make_shared<ActivateNextTabAction>(),
        std::make_shared<ActivatePreviousTabAction>(),
        std::make_shared<CloneToLeftPaneAction>(),
        std::make_shared<CloneToRightPaneAction>(),
        std::make_shared<CloneCurrentFolderToLeftPaneAction>(),
        std::make_shared<CloneCurrentFolderToRightPaneAction>(),
        std::make_shared<SwapPanesAction>(),
    };
    // "core.tab.1" to "core.tab.9".
    for (std::int64_t index = 1; index <= 9; ++index)
        actions.push_back(std::make_shared<ActivateTabAction>(index));
    return actions;
}

} // namespace tovra
