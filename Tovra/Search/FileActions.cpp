/*
 * Collects the shared instances of the file actions into one list, whose order is written out by
 * hand here.
 */
#include "Tovra/Search/FileActions.h"

#include "Tovra/Actions/ClipboardActions.h"
#include "Tovra/Actions/DeleteActions.h"
#include "Tovra/Actions/DuplicateAction.h"
#include "Tovra/Actions/PasteAction.h"
#include "Tovra/Actions/RefreshPaneAction.h"
#include "Tovra/Search/CopyActions.h"
#include "Tovra/Search/NewFileActions.h"
#include "Tovra/Search/RenameAction.h"
#include "Tovra/Search/SymlinkAction.h"

namespace tovra {

// Each call builds a new vector, so a caller may reorder or trim its copy without changing what
// the next call returns; the pointers in it share ownership of the actions.
std::vector<std::shared_ptr<Action>> fileActions() {
    return {RefreshPaneAction::shared(),
            CopyCurrentFolderPathAction::shared(),
            CopySelectedPathsAction::shared(),
            CopyToClipboardAction::shared(),
            DeleteAction::shared(),
            NewFileAction::shared(),
            NewFolderAction::shared(),
            RenameAction::shared(),
            TrashAction::shared(),
            CopyToAction::shared(),
            CopyAction::shared(),
            PasteAction::shared(),
            MoveToAction::shared(),
            MoveAction::shared(),
            DuplicateAction::shared(),
            SymlinkAction::shared()};
}

} // namespace tovra
