/*
 * Gathers the shared instances of the file actions into one list for callers to register or show.
 */
#include "Tovra/Actions/Files/FileActions.h"

#include "Tovra/Actions/Files/ClipboardActions.h"
#include "Tovra/Actions/Files/CopyActions.h"
#include "Tovra/Actions/Files/DeleteActions.h"
#include "Tovra/Actions/Files/DuplicateAction.h"
#include "Tovra/Actions/Files/NewFileActions.h"
#include "Tovra/Actions/Files/PasteAction.h"
#include "Tovra/Actions/Files/RenameAction.h"
#include "Tovra/Actions/Files/SymlinkAction.h"
#include "Tovra/Actions/View/RefreshPaneAction.h"

namespace tovra {

// Each call builds a new vector, but its pointers come from the shared() functions, so changing
// the returned list leaves the actions themselves untouched. The position in the braces is the
// position in the result. ExtractAction has no shared() and is not listed: it needs contributors
// and a file cache handed to its constructor.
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
