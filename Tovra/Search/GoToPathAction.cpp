/*
 * Asks for a path and loads it into the active pane. The folder shown when the prompt opens is
 * captured as the start: the validator, the completer and the final load all work from it, even if
 * the pane moves on meanwhile.
 */
#include "Tovra/Search/GoToPathAction.h"

#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Search/CompletionTextField.h"
#include "Tovra/Search/FilePathCompleter.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

const std::shared_ptr<GoToPathAction>& GoToPathAction::shared() {
    // The dialog environment stays empty, so TextInputDialog::make fills in the services at each
    // prompt.
    static const auto action =
        std::make_shared<GoToPathAction>(Environment{{}, [] { return localFileSystem()->root(); }});
    return action;
}

std::shared_ptr<TextInputDialog> GoToPathAction::prompt(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto info = model ? model->folderInfo() : std::nullopt;
    const File start = info ? info->file : m_environment.localRoot();
    // Without folder info the start is the local root and counts as local; a folder whose device
    // is unknown does not.
    const bool isLocal =
        !info || (info->deviceInfo && info->deviceInfo->flags().contains(StorageDeviceFlags::local));

    auto dialog = TextInputDialog::make(m_environment.dialog);
    dialog->titleText = "Go to Path";
    dialog->labelText = "Path:";
    dialog->proceedText = "Go";
    dialog->inputText = QString::fromStdString(start.path().rawValue());
    dialog->proceedAction = [start,
                             pane = std::weak_ptr<PaneContext>(context.activePane)](TextInputDialog& dialog) {
        const std::string text = dialog.inputText.toStdString();
        if (text.empty())
            return;
        dialog.close();
        // The pane is held weakly: if it has gone, the prompt closes and nothing is loaded.
        const auto target = pane.lock();
        const auto targetModel = target ? target->model() : nullptr;
        if (!targetModel)
            return;
        // Text with a zero byte names no file.
        try {
            targetModel->load(start.resolveTypedText(text));
        } catch (const TovraError&) {
        }
    };
    dialog->validator = [start, isLocal](const std::string& text, const std::atomic<bool>&) {
        if (text.empty())
            return false;
        // Off local storage, a text that is not empty passes without a lookup; its existence is
        // not checked before the load.
        if (!isLocal)
            return true;
        try {
            return start.resolveTypedText(text).exists();
        } catch (const TovraError&) {
            return false;
        }
    };
    if (isLocal)
        dialog->completer = FilePathCompleter{start, false}.completer();
    dialog->beginSheet(context.window ? context.window->nativeWindow() : nullptr);
    return dialog;
}

} // namespace tovra
