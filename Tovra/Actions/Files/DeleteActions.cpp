/*
 * Removes the active pane's active files, either for good or by way of the trash. Both actions
 * take the same path: get folder and files from the model, ask first if the configuration says so,
 * then queue a task whose completion refreshes the panes showing the folder. The helpers in the
 * unnamed namespace carry the shared steps, so the actions differ mainly in task, texts and
 * settings. The trash action first checks whether the folder's file system supports a trash, and
 * otherwise passes the same context on to the delete action.
 */
#include "Tovra/Actions/Files/DeleteActions.h"

#include "Platform/Text/VisibleName.h"
#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Operations/DeleteTask.h"
#include "Tovra/Operations/TrashTask.h"
#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Panes/FolderAccess.h"
#include "Tovra/Panes/PaneRefresh.h"
#include "Tovra/Panes/SubmitFileTask.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

std::string describeItems(const std::vector<File>& files) {
    // The empty case comes first because front() below needs an element. The two actions here
    // never reach it, as folderAndFiles gives them nothing for an empty list.
    if (files.empty())
        return "no items";
    if (files.size() == 1)
        return "\"" + platform::text::visibleName(files.front().path().name()) + "\"";
    return std::to_string(files.size()) + " items";
}

namespace {

bool isApplicableForRemoval(const ActionContext& context) {
    const auto model = activeModel(context);
    return model && isFolderWritable(*model) && model->hasActiveFiles();
}

// The active pane's folder and its active files; nothing when either is missing.
std::optional<std::pair<File, std::vector<File>>> folderAndFiles(const ActionContext& context) {
    // Model, folder and files are each tested here, so apply does not depend on isApplicable
    // having been asked before.
    const auto model = activeModel(context);
    const auto folder = model ? model->folder() : std::nullopt;
    if (!folder)
        return std::nullopt;
    auto files = model->activeFiles();
    if (files.empty())
        return std::nullopt;
    return std::pair{*folder, std::move(files)};
}

// Asks with the first button proceeding; true when it was pressed.
bool confirm(const FileActionEnvironment& environment, QMessageBox::Icon style, const std::string& message,
             const std::string& description, const QString& proceed) {
    const auto alert =
        Alerts::make(style, QString::fromStdString(message), QString::fromStdString(description),
                     AlertButtonSet::custom2(proceed, QStringLiteral("Cancel")));
    return environment.runAlert(*alert) == 0;
}

// A view of another file system (a flattened tree) keeps its rows when their files go: one already gone
// is reported, not passed over as done.
bool reportsGone(const File& folder) {
    return folder.fileSystem()->isVirtual();
}

// The closure owns its copy of the folder, since it runs after apply has returned and its locals
// are gone. std::nullopt passes no name to put the cursor on.
std::function<void(WindowContext&, const std::monostate&)> refreshFolder(File folder) {
    return [folder = std::move(folder)](WindowContext& window, const std::monostate&) {
        refreshPanesShowingFolder(window, folder, std::nullopt);
    };
}

} // namespace

const std::shared_ptr<DeleteAction>& DeleteAction::shared() {
    static const auto action = std::make_shared<DeleteAction>(FileActionEnvironment::standard());
    return action;
}

bool DeleteAction::isApplicable(const ActionContext& context) const {
    return isApplicableForRemoval(context);
}

void DeleteAction::apply(const ActionContext& context) const {
    auto found = folderAndFiles(context);
    if (!found)
        return;
    auto& [folder, files] = *found;
    const auto configuration = m_environment.configuration();
    // With the setting off, && stops before confirm and no alert appears. For one file a.txt the
    // texts say "a.txt" in quotes and "restore it"; for three files they say "3 items" and
    // "restore them".
    if ((*configuration)[ActionBehaviorConfiguration::deleteConfirm()] &&
        !confirm(m_environment, QMessageBox::Critical,
                 "Are you sure you want to delete " + describeItems(files) + " permanently?",
                 std::string("You won't be able to restore ") + (files.size() == 1 ? "it" : "them") +
                     " later.",
                 QStringLiteral("Delete")))
        return;
    const auto sound = (*configuration)[ActionBehaviorConfiguration::deleteCompletionSound()];
    DeleteTask task{files, "Delete", true, reportsGone(folder)};
    // The state has to be taken before the task is moved into submitFileTask; a moved-from task
    // could not be relied on to give it.
    auto initial = task.initialState();
    submitFileTask(*m_environment.taskQueue(), std::move(task), std::move(initial),
                   {AsyncTaskRunOption::notification(sound)}, context.toWeak(), refreshFolder(folder));
}

const std::shared_ptr<TrashAction>& TrashAction::shared() {
    // Creating this instance also creates the shared delete action if nothing has asked for it
    // yet, so a handover runs the same object that DeleteAction::shared() returns.
    static const auto action =
        std::make_shared<TrashAction>(FileActionEnvironment::standard(), DeleteAction::shared());
    return action;
}

bool TrashAction::isApplicable(const ActionContext& context) const {
    return isApplicableForRemoval(context);
}

void TrashAction::apply(const ActionContext& context) const {
    auto found = folderAndFiles(context);
    if (!found)
        return;
    auto& [folder, files] = *found;
    // This comes before the trash question, so a handover asks only what the delete action asks,
    // with its own setting and its warning that nothing can be restored. Without a window the
    // action cannot be run and the files stay.
    if (!folder.fileSystem()->supports(FileSystemFeature::moveToTrash)) {
        if (context.window)
            context.window->run(m_deleteAction, context);
        return;
    }
    const auto configuration = m_environment.configuration();
    if ((*configuration)[ActionBehaviorConfiguration::trashConfirm()] &&
        !confirm(m_environment, QMessageBox::Warning,
                 "Are you sure you want to move " + describeItems(files) + " to the trash?",
                 std::string("You will be able to restore ") + (files.size() == 1 ? "it" : "them") +
                     " from the Trash later.",
                 QStringLiteral("Move to Trash")))
        return;
    const auto sound = (*configuration)[ActionBehaviorConfiguration::trashCompletionSound()];
    submitFileTask(*m_environment.taskQueue(), TrashTask{files, reportsGone(folder)}, TrashTask::TrashState{},
                   {AsyncTaskRunOption::notification(sound)}, context.toWeak(), refreshFolder(folder));
}

} // namespace tovra
