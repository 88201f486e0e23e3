/*
 * Puts the actions on selection, display and navigation into one list, whose order is fixed by the
 * braces below.
 */
#include "Tovra/Search/ViewActions.h"

#include "Tovra/Actions/FolderShortcutActions.h"
#include "Tovra/Actions/ListDisplayActions.h"
#include "Tovra/Actions/PreviewAction.h"
#include "Tovra/Actions/SelectionActions.h"
#include "Tovra/Actions/TreeViewActions.h"
#include "Tovra/Search/GoToPathAction.h"
#include "Tovra/Search/ListViewActions.h"
#include "Tovra/Search/SelectGroupActions.h"

namespace tovra {

// Two entries share a row for width only: the action on the right follows the one on its left. The
// list holds shared pointers, so the actions live at least as long as a caller keeps the returned
// vector.
std::vector<std::shared_ptr<Action>> viewActions() {
    return {SelectAllAction::shared(),         SelectNoneAction::shared(),
            InvertSelectionAction::shared(),   ToggleShowHiddenFilesAction::shared(),
            PreviewAction::shared(),           OpenConfigurationFolderAction::shared(),
            OpenPluginsFolderAction::shared(), GoToPathAction::shared(),
            EditColumnsAction::shared(),       ClearRecentLocationsAction::shared(),
            SelectGroupAction::shared(),       DeselectGroupAction::shared(),
            OrderingAction::shared(),          InverseOrderingAction::shared(),
            DisplayModeAction::shared(),       FlattenAction::shared(),
            AnalyzeDiskUsageAction::shared()};
}

} // namespace tovra
