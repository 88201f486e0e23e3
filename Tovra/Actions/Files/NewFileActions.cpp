/*
 * Creates a file or folder from a name typed into a dialog, with one implementation for both
 * kinds, told apart by a flag. apply works out the base folder and whether it is local, sets up
 * the dialog's texts and callbacks, and then opens it as a sheet. The creation itself happens
 * later, in the callback for the proceed button, which queues the task and refreshes the panes on
 * the base folder.
 */
#include "Tovra/Actions/Files/NewFileActions.h"

#include "Tovra/Operations/NewFileTask.h"
#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Panes/FolderAccess.h"
#include "Tovra/Panes/PaneRefresh.h"
#include "Tovra/Panes/SubmitFileTask.h"
#include "Tovra/Popups/CompletionTextField.h"
#include "Tovra/Popups/FilePathCompleter.h"
#include "Tovra/Popups/TextInputDialog.h"
#include "Tovra/UI/SheetWindow.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

Internal::NewItemAction::NewItemAction(bool isFolder, FileActionEnvironment environment,
                                       DialogMaker makeDialog)
    : m_isFolder(isFolder), m_environment(std::move(environment)), m_makeDialog(std::move(makeDialog)) {}

bool Internal::NewItemAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    return model && isFolderWritable(*model);
}

bool Internal::NewItemAction::isAcceptable(const File& base, bool isLocal, bool isFolder,
                                           const std::string& text) {
    // A file name ending in a slash, such as "docs/", would leave the file itself unnamed; for a
    // folder the same text is fine. The empty test must come first, as back() needs a character.
    if (text.empty() || (!isFolder && text.back() == '/'))
        return false;
    // Existence is looked up only on local folders; elsewhere any text that passed the first test
    // is accepted and the task has to deal with a name already taken.
    return !isLocal || !base.resolve(text).exists();
}

void Internal::NewItemAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto info = model ? model->folderInfo() : std::nullopt;
    // Without folder info the root of the local file system serves as the base, which is why
    // isLocal starts out true.
    File base = localFileSystem()->get(Path::root());
    bool isLocal = true;
    if (info) {
        base = info->file;
        // A folder whose info carries no device info counts as not local, so it gets neither the
        // existence check nor path completion.
        isLocal =
            info->deviceInfo.has_value() && info->deviceInfo->flags().contains(StorageDeviceFlags::local);
    }
    const bool isFolder = m_isFolder;

    auto dialog = m_makeDialog();
    dialog->titleText = isFolder ? QStringLiteral("New Folder") : QStringLiteral("New File");
    dialog->labelText = isFolder ? QStringLiteral("Folder Name") : QStringLiteral("File Name");
    dialog->proceedText = QStringLiteral("Create");
    dialog->validator = [base, isLocal, isFolder](const std::string& text, const std::atomic<bool>&) {
        return isAcceptable(base, isLocal, isFolder, text);
    };
    if (isLocal)
        dialog->completer = FilePathCompleter{base, false}.completer();
    dialog->proceedAction = [environment = m_environment, context = context.toWeak(), base,
                             isFolder](TextInputDialog& self) {
        // The text is copied before the dialog closes, and nothing after close() touches the
        // dialog.
        const std::string text = self.inputText;
        if (text.empty())
            return;
        self.close();
        const File target = base.resolve(text);
        const std::string relative = target.path().relativeString(base.path());
        // For base /d and the text "x/y/z" relative is "x/y/z" and first is "x", the only new part
        // that is a row of the base folder. Without a slash find gives npos and substr keeps the
        // whole name.
        const std::string first = relative.substr(0, relative.find('/'));
        NewFileTask task{target.fileSystem(), target.path().nonRootComponents(), isFolder};
        submitFileTask(*environment.taskQueue(), std::move(task), NewFileTask::State{0}, {}, context,
                       [base, first](WindowContext& window, const std::monostate&) {
                           refreshPanesShowingFolder(window, base, first);
                       });
    };
    // The callbacks above must be in place before the sheet opens. Without a window it gets no
    // parent.
    dialog->beginSheet(context.window ? context.window->nativeWindow() : nullptr);
}

const std::shared_ptr<NewFolderAction>& NewFolderAction::shared() {
    static const auto action = std::make_shared<NewFolderAction>(FileActionEnvironment::standard(),
                                                                 [] { return TextInputDialog::make(); });
    return action;
}

const std::shared_ptr<NewFileAction>& NewFileAction::shared() {
    static const auto action = std::make_shared<NewFileAction>(FileActionEnvironment::standard(),
                                                               [] { return TextInputDialog::make(); });
    return action;
}

} // namespace tovra
