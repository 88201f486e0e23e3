/*
 * Copies or moves the active pane's files into another folder. apply gathers the files, the source
 * folder and the inactive pane's folder, then either calls startCopy at once or shows a prompt
 * whose handler does the same work later. Both ways meet in submitCopy, which builds the task,
 * queues it and arranges the refresh. The concrete actions differ there only in mode and
 * askForPath.
 */
#include "Tovra/Actions/Files/CopyActions.h"

#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/Panes/PaneRefresh.h"
#include "Tovra/Panes/SubmitFileTask.h"
#include "Tovra/Panes/ViewFolderWrites.h"
#include "Tovra/Popups/PathInputBox.h"
#include "Tovra/UI/SheetWindow.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

namespace {

void submitCopy(const FileActionEnvironment& environment, CopyMode mode, const File& target,
                WeakActionContext context, const std::vector<File>& files, const File& source) {
    // Checked here and not in apply, so that a folder typed into the prompt is covered too.
    if (refuseWritingIntoView(target, mode == CopyMode::copy ? "copy" : "move", environment.runAlert))
        return;
    std::vector<CopyEntry> entries;
    entries.reserve(files.size());
    for (const File& file : files)
        entries.push_back(CopyEntry::intoFolder(file, target));
    auto [task, initial] = CopyTask::make(std::move(entries), mode);
    // The same sound setting serves copies and moves.
    const auto sound = (*environment.configuration())[ActionBehaviorConfiguration::copyCompletionSound()];
    submitFileTask(*environment.taskQueue(), std::move(task), std::move(initial),
                   {AsyncTaskRunOption::notification(sound)}, std::move(context),
                   [target, source](WindowContext& window, const std::monostate&) {
                       // The source is refreshed as well because a move takes files out of it; the
                       // code does so for a copy too.
                       refreshPanesShowingFolder(window, target, std::nullopt);
                       refreshPanesShowingFolder(window, source, std::nullopt);
                   });
}

} // namespace

// The inactive pane is required even by the actions that ask, since its folder is the prompt's
// default. Folders are not tested here, so apply can still end without doing anything.
bool AbstractCopyAction::isApplicable(const ActionContext& context) const {
    return context.inactivePane && context.activePane && context.activePane->model() &&
           context.activePane->model()->hasActiveFiles();
}

void AbstractCopyAction::apply(const ActionContext& context) const {
    if (!context.activePane || !context.inactivePane)
        return;
    const auto model = context.activePane->model();
    const auto inactiveModel = context.inactivePane->model();
    if (!model || !inactiveModel)
        return;
    auto files = model->activeFiles();
    const auto source = model->folder();
    const auto target = inactiveModel->folder();
    if (files.empty() || !source || !target)
        return;
    if (!askForPath()) {
        startCopy(*target, context, files, *source);
        return;
    }
    const QString title = QString::fromStdString(menuName());
    auto box = makePathInputBox(
        *target, *source, title, QStringLiteral("Target"), title,
        [](const QString& text) { return std::pair<int, int>(0, int(text.size())); },
        [environment = m_environment, mode = mode(), context = context.toWeak(), files,
         source = *source](const File& folder) {
            submitCopy(environment, mode, folder, context, files, source);
            return true;
        });
    box->beginSheet(context.window ? context.window->nativeWindow() : nullptr);
}

void AbstractCopyAction::startCopy(const File& target, const ActionContext& context,
                                   const std::vector<File>& files, const File& source) const {
    submitCopy(m_environment, mode(), target, context.toWeak(), files, source);
}

// The static is built once, on the first call; each of the four actions has its own instance with
// its own environment.
const std::shared_ptr<CopyToAction>& CopyToAction::shared() {
    static const auto action = std::make_shared<CopyToAction>(FileActionEnvironment::standard());
    return action;
}

const std::shared_ptr<CopyAction>& CopyAction::shared() {
    static const auto action = std::make_shared<CopyAction>(FileActionEnvironment::standard());
    return action;
}

const std::shared_ptr<MoveToAction>& MoveToAction::shared() {
    static const auto action = std::make_shared<MoveToAction>(FileActionEnvironment::standard());
    return action;
}

const std::shared_ptr<MoveAction>& MoveAction::shared() {
    static const auto action = std::make_shared<MoveAction>(FileActionEnvironment::standard());
    return action;
}

} // namespace tovra
