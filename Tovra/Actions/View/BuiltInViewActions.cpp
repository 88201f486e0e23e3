/*
 * Lists the view actions, nine of which come from their classes' shared() and are not made here.
 * SwitchThemeAction is the exception: each call makes a new one, because its environment is built
 * from the reloadApplication passed in, so two calls give two separate theme actions.
 */
#include "Tovra/Actions/View/BuiltInViewActions.h"

#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "Tovra/Actions/View/ListDisplayActions.h"
#include "Tovra/Actions/View/ListViewActions.h"
#include "Tovra/Actions/View/PreviewAction.h"
#include "Tovra/Actions/View/RefreshPaneAction.h"
#include "Tovra/Actions/View/SwitchThemeAction.h"
#include "Tovra/Actions/View/TreeViewActions.h"

namespace tovra {

std::vector<std::shared_ptr<Action>> builtInViewActions(const BuiltInActionEnvironment& environment) {
    return {RefreshPaneAction::shared(),
            ToggleShowHiddenFilesAction::shared(),
            PreviewAction::shared(),
            EditColumnsAction::shared(),
            OrderingAction::shared(),
            InverseOrderingAction::shared(),
            DisplayModeAction::shared(),
            FlattenAction::shared(),
            AnalyzeDiskUsageAction::shared(),
            std::make_shared<SwitchThemeAction>(
                SwitchThemeAction::standardEnvironment(environment.reloadApplication))};
}

} // namespace tovra
