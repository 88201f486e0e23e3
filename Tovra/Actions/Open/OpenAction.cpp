/*
 * Decides how the current row or the named sources are opened. apply sends the go-up row and
 * folders to other actions through the window, lets a queued task resolve a link first, and passes
 * the rest to openFiles. That method tries a file-system contributor for the cursor file, then
 * asks about large selections, has local copies made and gives their paths to the workspace. Much
 * of this ends in callbacks, which therefore hold copies of the environment or a shared copy of
 * the action instead of this.
 */
#include "Tovra/Actions/Open/OpenAction.h"

#include "Tovra/Actions/Navigation/NavigationActions.h"
#include "Tovra/Actions/Open/FolderOnCursorResolutionTask.h"
#include "Tovra/Actions/Open/OpenFileSystemTask.h"
#include "Tovra/Actions/Open/OpenFolderAction.h"
#include "Tovra/Actions/Open/ReadSourceInfos.h"
#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/ListView/PaneState.h"
#include "Tovra/Panes/PaneController.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/AlertButtonSet.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <exception>
#include <stdexcept>

namespace tovra {

namespace {

void showOpenError(const FileActionEnvironment& environment, std::exception_ptr error,
                   const QString& message) {
    const auto alert = Alerts::makeError(error, message);
    environment.runAlert(*alert);
}

// The link target the active pane has loaded for its cursor row.
std::optional<FileInfo> loadedCursorLinkTarget(const ActionContext& context) {
    // The cast gives null for a pane that is not a PaneController, and a negative index means
    // there is no cursor row; both end in nullopt.
    const auto pane = std::dynamic_pointer_cast<PaneController>(context.activePane);
    const auto model = pane ? pane->model() : nullptr;
    if (!model || model->currentIndex() < 0)
        return std::nullopt;
    // Row state is looked up by raw index, so the model's current index has to be translated
    // first.
    return pane->state()
        .lazyState()
        .mutableState()
        .itemState(model->rawIndex(model->currentIndex()))
        .linkTarget();
}

} // namespace

OpenAction::Environment OpenAction::Environment::standard() {
    Environment environment{FileActionEnvironment::standard(), []() -> std::shared_ptr<Workspace> {
                                return Internal::isGlobalContextSet()
                                           ? globalContext()->findService<Workspace>()
                                           : nullptr;
                            }};
    environment.fileSystemContributors = OpenFileSystemTask::registeredContributors;
    environment.cursorLinkTarget = loadedCursorLinkTarget;
    // caching and notify stay null here; caching() and watching() fill in their defaults when they
    // are needed.
    return environment;
}

OpenAction::OpenAction(Environment environment) : m_environment(std::move(environment)) {}

const std::shared_ptr<OpenAction>& OpenAction::shared() {
    // Built on the first call, with initialization the language makes thread-safe; later calls
    // return the same instance.
    static const auto action = std::make_shared<OpenAction>(Environment::standard());
    return action;
}

ActionParameters OpenAction::parameters() const {
    return {{"src", KeyDoc("Files to open", KeyDoc::TypeConstraints::array)}};
}

bool OpenAction::isApplicable(const ActionContext& context) const {
    if (context.args.hasSource())
        return true;
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    return model && model->hasCurrent();
}

void OpenAction::apply(const ActionContext& context) const {
    // Sources in the arguments win over the cursor: once they are present, the current row is not
    // looked at.
    if (const auto sources = context.args.getSources()) {
        // Named files are read off the main thread; the first failure ends the request.
        auto self = std::make_shared<const OpenAction>(m_environment);
        // Only a weak context is held while the files are read. If it can't be made strong again
        // afterwards, the request ends without a message.
        readSourceInfos(*sources, [self, weak = context.toWeak(), sources = *sources](
                                      std::vector<FileInfo> infos, std::exception_ptr failure) {
            if (failure) {
                showOpenError(self->m_environment.files, failure,
                              QString::fromStdString(fileInformationFailure(sources, infos.size())));
                return;
            }
            // No cursor is passed, so named files skip the file-system contributors and go on to
            // the confirmation and the default applications.
            if (const auto context = weak.toActionContext())
                self->openFiles(infos, *context);
        });
        return;
    }
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    const auto item = model ? model->currentItem() : std::nullopt;
    if (!item)
        return;
    if (item->isUp()) {
        if (context.window)
            context.window->run(std::make_shared<GoUpAction>(), context);
        return;
    }
    const auto& info = item->info();
    if (info.isFolder()) {
        // The folder is its own target here. shouldOpenAsFolder may still refuse it, and then a
        // bundle goes to its default application like a file.
        openItem(info, info, context);
    } else if (info.isSymbolicLink()) {
        // The link's target decides, found by a queued task unless the row data knows it.
        const auto queue = m_environment.files.taskQueue ? m_environment.files.taskQueue() : nullptr;
        if (!queue)
            return;
        // A target the pane has already loaded becomes the task's starting state.
        auto initial =
            m_environment.cursorLinkTarget ? m_environment.cursorLinkTarget(context) : std::nullopt;
        auto self = std::make_shared<const OpenAction>(m_environment);
        queue->submit(FolderOnCursorResolutionTask{info.file}, std::move(initial),
                      {AsyncTaskRunOption::runImmediately()},
                      std::function<void(std::optional<std::optional<FileInfo>>)>(
                          [self, context, info](std::optional<std::optional<FileInfo>> target) {
                              // The outer optional is empty when the task gave no result, the
                              // inner one when its result is empty. value_or folds both into
                              // nullopt, so openItem then treats the link as a file. The captured
                              // context keeps the active pane alive until this runs.
                              self->openItem(target.value_or(std::nullopt), info, context);
                          }));
    } else {
        openItem(std::nullopt, info, context);
    }
}

// The application test comes before the package test, so a bundle that is both follows the
// application setting alone. With openApplicationsAsFolders false and openPackagesAsFolders true,
// such a bundle gives false. A folder that is neither gives true whatever the settings are.
bool OpenAction::shouldOpenAsFolder(const FileInfo& info) const {
    if (!info.isFolder())
        return false;
    const auto configuration = m_environment.files.configuration();
    if (info.isApplication())
        return configuration->get(ActionBehaviorConfiguration::openApplicationsAsFolders());
    if (info.isPackage())
        return configuration->get(ActionBehaviorConfiguration::openPackagesAsFolders());
    return true;
}

// folder is what decides: the item itself, a link's resolved target, or nothing for a plain file.
// cursor is the row as it stands in the pane, so for a link it is the link and not its target.
// OpenFolderAction receives only the context, not the folder found here.
void OpenAction::openItem(const std::optional<FileInfo>& folder, const FileInfo& cursor,
                          const ActionContext& context) const {
    if (folder && shouldOpenAsFolder(*folder)) {
        if (context.window)
            context.window->run(OpenFolderAction::shared(), context);
        return;
    }
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    // The model's active files are opened, which need not be the cursor file alone; cursor goes
    // along separately so that openFiles can offer just that one to the contributors.
    const auto infos = model ? model->activeFileInfos() : std::vector<FileInfo>();
    if (!infos.empty())
        openFiles(infos, context, cursor);
}

std::shared_ptr<FileCaching> OpenAction::caching() const {
    return m_environment.caching ? m_environment.caching : FileCaching::copying(m_environment.files);
}

// An injected notify is kept; only a null one is replaced by the standard notifier, so the
// write-back shares this action's file environment either way.
UpdateFileSystemOriginRoutine::Environment OpenAction::watching() const {
    return {m_environment.files,
            m_environment.notify ? m_environment.notify : CachedCopyWatch::Environment::standard().notify};
}

void OpenAction::openFiles(const std::vector<FileInfo>& infos, const ActionContext& context,
                           const std::optional<FileInfo>& cursor) const {
    // Only the cursor file is opened when it opens as a file system: it is entered as a folder is, without
    // the question about the files that are not opened.
    if (cursor && m_environment.fileSystemContributors &&
        openAsFileSystem(cursor->file, m_environment.fileSystemContributors(), *caching(), context.toWeak(),
                         watching()))
        return;
    const auto count = std::int64_t(infos.size());
    const auto limit =
        m_environment.files.configuration()->get(ActionBehaviorConfiguration::openConfirmationLimit());
    // With a limit of 5, four files open at once and five bring up the question; with a limit of 0
    // the first test fails and the count doesn't matter.
    if (limit > 0 && count >= limit) {
        const auto alert = Alerts::make(
            QMessageBox::Warning, QStringLiteral("Are you sure you want to open %1 items?").arg(count),
            std::nullopt, AlertButtonSet::custom2(QStringLiteral("Open"), QStringLiteral("Cancel")));
        // 0 stands for the first button, Open. With any other result nothing is copied or opened.
        if (m_environment.files.runAlert(*alert) != 0)
            return;
    }
    std::vector<File> files;
    for (const auto& info : infos)
        files.push_back(info.file);
    // The environment and the file list are copied into the callback, because copying may finish
    // after this action and infos are gone. files is needed there to name what could not be
    // opened.
    caching()->cache(files, [environment = m_environment, files](FileCaching::Result cached) {
        if (cached.error) {
            showOpenError(environment.files, cached.error,
                          QString::fromStdString("Can't open " + FileCaching::namedFiles(files)));
            return;
        }
        // The copies live as long as the file system they came from.
        cached.registerCleanup();
        std::vector<std::string> paths;
        for (const auto& file : cached.files)
            paths.push_back(file.local.path().rawValue());
        // The cleanup is registered before this point, so the copies are covered even when there
        // is no workspace and the method returns here.
        const auto workspace = environment.workspace ? environment.workspace() : nullptr;
        if (!workspace || paths.empty())
            return;
        // The error arrives as text and an empty one means success. It is wrapped in a
        // runtime_error because showOpenError takes an exception pointer, and the copies are kept
        // so that namedAsShown can work on the message.
        workspace->openWithDefaultApplications(
            paths, [files = environment.files, copies = cached.files](const std::string& error) {
                if (!error.empty())
                    showOpenError(
                        files,
                        std::make_exception_ptr(std::runtime_error(FileCaching::namedAsShown(error, copies))),
                        QStringLiteral("Can't open file"));
            });
    });
}

} // namespace tovra
