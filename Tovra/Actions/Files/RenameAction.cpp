/*
 * Renames the current file by moving it to a new path with a one-entry copy task in move mode.
 * apply fills an input box with the present name and gives it handlers for selection, cancel and
 * OK; the OK handler resolves the typed name, queues the move and says which panes to refresh. The
 * name is passed to and from the box as bytes, because its visible text may differ from them.
 */
#include "Tovra/Actions/Files/RenameAction.h"

#include "Tovra/Operations/CopyTask.h"
#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Panes/FolderAccess.h"
#include "Tovra/Panes/PaneRefresh.h"
#include "Tovra/Panes/SubmitFileTask.h"
#include "Tovra/Popups/FieldText.h"
#include "Tovra/Popups/InputBox.h"
#include "Tovra/UI/SheetWindow.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

const std::shared_ptr<RenameAction>& RenameAction::shared() {
    static const auto action = std::make_shared<RenameAction>(FileActionEnvironment::standard());
    return action;
}

bool RenameAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    return model && isFolderWritable(*model) && model->hasCurrent();
}

// Gives start and length of the part to preselect, the name without its extension: "a.txt" gives
// {0, 1}. The length is measured after converting back to field text, as a count of bytes could
// differ from it.
std::pair<int, int> RenameAction::selection(const File& folder, const QString& text) {
    if (text.isEmpty())
        return {0, 0};
    const auto base = folder.path().resolve(fieldText::toBytes(text)).nameWithoutPathExtension();
    return {0, int(fieldText::fromBytes(base).size())};
}

void RenameAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto folder = model ? model->folder() : std::nullopt;
    const auto file = model ? model->currentFile() : std::nullopt;
    if (!folder || !file)
        return;
    // A name is one in the file's own folder, which in a flattened view is not the pane's.
    const File home = file->parent().value_or(*folder);
    auto box = InputBox::make(QStringLiteral("Rename"), QStringLiteral("New name"), QStringLiteral("Rename"),
                              QStringLiteral("Cancel"), QString());
    // The field shows the name visibly; the symbols it put there stand for the name's own bytes.
    box->setDefaultBytes(file->path().name());
    box->selectionHandler = [home](const QString& text) { return selection(home, text); };
    box->cancelHandler = [](InputBox& self) { self.close(); };
    box->okHandler = [environment = m_environment, context = context.toWeak(), folder = *folder, home,
                      file = *file](InputBox& self, const QString& text) {
        if (text.isEmpty())
            return;
        // The target comes from the box's bytes, not from text, which may contain symbols that
        // only stand for them. Until close() below, an empty text or a target without a parent
        // leaves the box open.
        const File target = home.resolve(self.textBytes());
        const auto parent = target.parent();
        if (!parent)
            return;
        self.close();
        auto [task, initial] = CopyTask::make({CopyEntry{file, target}}, CopyMode::move, 0, "Rename");
        submitFileTask(*environment.taskQueue(), std::move(task), std::move(initial), {}, context,
                       [folder, parent = *parent, name = target.path().name()](WindowContext& window,
                                                                               const std::monostate&) {
                           // The cursor goes to the new name in the folder that now holds the
                           // file. Typing "sub/b" in /d makes that folder /d/sub, so the pane's
                           // own folder /d needs a second refresh to drop the old row. When both
                           // are the same folder, one refresh does.
                           refreshPanesShowingFolder(window, parent, name);
                           if (folder != parent)
                               refreshPanesShowingFolder(window, folder, std::nullopt);
                       });
    };
    box->beginSheet(context.window ? context.window->nativeWindow() : nullptr);
}

} // namespace tovra
