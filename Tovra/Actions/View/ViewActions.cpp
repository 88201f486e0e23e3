/*
 * Collects the instances that the action classes hand out through their shared() accessors into
 * one list and builds none itself.
 */
#include "Tovra/Actions/View/ViewActions.h"

#include "Tovra/Actions/Navigation/FolderShortcutActions.h"
#include "Tovra/Actions/Navigation/GoToPathAction.h"
#include "Tovra/Actions/Selection/SelectGroupActions.h"
#include "Tovra/Actions/Selection/SelectionActions.h"
#include "Tovra/Actions/View/ListDisplayActions.h"
#include "Tovra/Actions/View/ListViewActions.h"
#include "Tovra/Actions/View/PreviewAction.h"
#include "Tovra/Actions/View/TreeViewActions.h"

namespace tovra {

std::vector<std::shared_ptr<Action>> viewActions() {
    // The braces copy each shared pointer, so the returned vector owns its own references and a
    // caller may reorder or drop entries without affecting what shared() returns. Position
    // matters: the list is handed on in this order, so place a new entry where it should appear.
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
