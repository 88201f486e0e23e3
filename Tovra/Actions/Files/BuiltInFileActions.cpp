/*
 * Builds the list of file actions that come with the program. The entries taken from shared() are
 * objects their own classes hand out, while the extract and compress actions are made anew on each
 * call and get their surroundings passed in here.
 */
#include "Tovra/Actions/Files/BuiltInFileActions.h"

#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "Tovra/Actions/FileActionEnvironment.h"
#include "Tovra/Actions/Files/ClipboardActions.h"
#include "Tovra/Actions/Files/CompressAction.h"
#include "Tovra/Actions/Files/CopyActions.h"
#include "Tovra/Actions/Files/DeleteActions.h"
#include "Tovra/Actions/Files/DuplicateAction.h"
#include "Tovra/Actions/Files/ExtractAction.h"
#include "Tovra/Actions/Files/NewFileActions.h"
#include "Tovra/Actions/Files/PasteAction.h"
#include "Tovra/Actions/Files/RenameAction.h"
#include "Tovra/Actions/Files/SymlinkAction.h"
#include "Tovra/Actions/Open/FileCaching.h"
#include "Tovra/Actions/Open/OpenFileSystemTask.h"

namespace tovra {

// Two calls give lists with different ExtractAction and CompressAction objects, so a caller that
// compares actions by pointer has to keep one list. Of the environment only compressors is used,
// and it is handed on as a look-up that CompressAction calls at the start of each run.
std::vector<std::shared_ptr<Action>> builtInFileActions(const BuiltInActionEnvironment& environment) {
    return {CopyCurrentFolderPathAction::shared(),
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
            SymlinkAction::shared(),
            std::make_shared<ExtractAction>(ExtractAction::Environment{
                FileActionEnvironment::standard(), OpenFileSystemTask::registeredContributors,
                FileCaching::copying(FileActionEnvironment::standard())}),
            std::make_shared<CompressAction>(CompressAction::standardEnvironment(environment.compressors))};
}

} // namespace tovra
