/*
 * Pastes the clipboard into the active pane, as text for an active quick select, as files to copy,
 * or both in one call. apply reads the clipboard and leaves it to pasteFiles to turn the files
 * into copy entries, which come back through a callback. That callback queues the copy and has the
 * panes on the folder refreshed. It runs at once when no file needs a new name, and otherwise
 * after a name-inventing task.
 */
#include "Tovra/Actions/Files/PasteAction.h"

#include "Tovra/Actions/Files/ClipboardActions.h"
#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/Operations/InventNameForCopyTask.h"
#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Panes/FolderAccess.h"
#include "Tovra/Panes/PaneRefresh.h"
#include "Tovra/Panes/SubmitFileTask.h"
#include "Tovra/Panes/ViewFolderWrites.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/QuickSelectState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tovra {

const std::shared_ptr<PasteAction>& PasteAction::shared() {
    static const auto action = std::make_shared<PasteAction>(FileActionEnvironment::standard());
    return action;
}

bool PasteAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    // An active quick select is enough on a folder that is not local, since its query can take
    // text without any file being written.
    return model && (isFolderLocal(*model) || model->quickSelect().isActive());
}

void PasteAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!model || !mime)
        return;
    const auto configuration = m_environment.configuration();
    // There is no return after the query is extended: a clipboard that holds text as well as files
    // does both. With text alone the file list below is empty and apply ends there.
    if (model->quickSelect().isActive() &&
        (*configuration)[ActionBehaviorConfiguration::pasteSupportsQuickSelect()] && mime->hasText()) {
        const std::string text = mime->text().toStdString();
        model->mutableQuickSelect().modifyQuery([&text](std::string& query) { query += text; });
    }
    const auto folder = model->folder();
    if (!folder)
        return;
    const auto files = readClipboardFiles(*mime);
    if (files.empty() || refuseWritingIntoView(*folder, "paste", m_environment.runAlert))
        return;
    // The callback may run after apply has returned, so it owns what it uses, and the clipboard
    // data has already been turned into files by then.
    pasteFiles(files, *folder,
               [environment = m_environment, context = context.toWeak(),
                folder = *folder](std::vector<CopyEntry> entries) {
                   auto [task, initial] = CopyTask::make(std::move(entries), CopyMode::copy, 0, "Paste");
                   const auto sound =
                       (*environment.configuration())[ActionBehaviorConfiguration::copyCompletionSound()];
                   submitFileTask(*environment.taskQueue(), std::move(task), std::move(initial),
                                  {AsyncTaskRunOption::notification(sound)}, context,
                                  [folder](WindowContext& window, const std::monostate&) {
                                      refreshPanesShowingFolder(window, folder, std::nullopt);
                                  });
               });
}

void PasteAction::pasteFiles(const std::vector<File>& files, const File& folder,
                             std::function<void(std::vector<CopyEntry>)> then) const {
    std::vector<CopyEntry> direct;
    std::vector<File> sameFolder;
    for (const File& file : files) {
        auto entry = CopyEntry::intoFolder(file, folder);
        // A target equal to its source means the file already lies in this folder and would be
        // copied onto itself. Pasting /x/a and /d/b into /d sends a to direct, with target /d/a,
        // and b to sameFolder.
        if (entry.target == file)
            sameFolder.push_back(file);
        else
            direct.push_back(std::move(entry));
    }
    if (sameFolder.empty()) {
        then(std::move(direct));
        return;
    }
    m_environment.taskQueue()->submit(
        InventNameForCopyTask{std::move(sameFolder), "Paste", true}, InventNameForCopyTask::State{},
        [direct = std::move(direct), then = std::move(then)](std::optional<std::vector<CopyEntry>> invented) {
            // When the invention brings nothing, the direct entries are dropped as well, so the
            // paste does not go through in part.
            if (!invented || invented->empty())
                return;
            // The lambda is not mutable, so its captured direct is const and has to be copied
            // before the invented entries can be added.
            auto entries = direct;
            entries.insert(entries.end(), invented->begin(), invented->end());
            then(std::move(entries));
        });
}

} // namespace tovra
