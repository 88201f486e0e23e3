/*
 * Builds the window's tab, pane and navigation actions as new objects on each call. The vector's
 * order is the display order, which is why the entries after the numbered tab actions are appended
 * one at a time instead of joining the initial list.
 */
#include "Tovra/Actions/WindowNavigationActions.h"

#include "Tovra/Actions/Navigation/NavigationActions.h"
#include "Tovra/Actions/TabsAndPanes/PaneActions.h"
#include "Tovra/Actions/TabsAndPanes/TabActions.h"
#include "Tovra/Actions/Window/CloseWindowAction.h"
#include "Tovra/Actions/Window/RunActionsAction.h"

namespace tovra {

std::vector<std::shared_ptr<Action>> makeWindowNavigationActions() {
    std::vector<std::shared_ptr<Action>> actions{
        std::make_shared<GoUpAction>(),
        std::make_shared<CloneToLeftPaneAction>(),
        std::make_shared<CloneToRightPaneAction>(),
        std::make_shared<CloneCurrentFolderToLeftPaneAction>(),
        std::make_shared<CloneCurrentFolderToRightPaneAction>(),
        std::make_shared<BackAction>(),
        std::make_shared<ForwardAction>(),
        std::make_shared<NewTabAction>(),
        std::make_shared<CloseTabAction>(),
        std::make_shared<CloseTabsToLeftAction>(),
        std::make_shared<CloseTabsToRightAction>(),
        std::make_shared<CloseOtherTabsAction>(),
    };
    // The tab index is counted from 1, not 0. The nine objects share one class and differ only in
    // this number; they follow the twelve entries above, so they take places 13 to 21 and the swap
    // action comes 22nd.
    for (std::int64_t index = 1; index <= 9; ++index)
        actions.push_back(std::make_shared<ActivateTabAction>(index));
    actions.push_back(std::make_shared<SwapPanesAction>());
    actions.push_back(std::make_shared<ActivateNextTabAction>());
    actions.push_back(std::make_shared<ActivatePreviousTabAction>());
    actions.push_back(std::make_shared<CloseWindowAction>());
    actions.push_back(std::make_shared<RunActionsAction>());
    return actions;
}

} // namespace tovra
