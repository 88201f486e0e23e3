/*
 * Shows local files through the workspace, either in the file manager or in its information
 * window. Both actions take their files from src or from the active model and keep only those on a
 * local file system. They pass the workspace a failure alert and a callback from showInPane, which
 * shows the file in a pane of the program. The workspace is fetched through a function at each use
 * and may be null, in which case nothing is shown.
 */
#include "Tovra/Actions/Open/RevealActions.h"

#include "Tovra/Config/Workspace.h"
#include "Tovra/Config/WorkspaceFailureAlert.h"
#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

namespace {

// An absent file or one without a file system counts as not local, so callers can pass an optional
// without testing it.
bool isOnLocalDisk(const std::optional<File>& file) {
    return file && file->fileSystem() && file->fileSystem()->isLocal();
}

} // namespace

WorkspaceSource standardWorkspaceSource() {
    // The lookup happens when the returned function is called, so the shared actions can be made
    // before the global context is set.
    return []() -> std::shared_ptr<Workspace> {
        return Internal::isGlobalContextSet() ? globalContext()->findService<Workspace>() : nullptr;
    };
}

RevealInFinderAction::RevealInFinderAction(WorkspaceSource workspace) : m_workspace(std::move(workspace)) {}

const std::shared_ptr<RevealInFinderAction>& RevealInFinderAction::shared() {
    static const auto action = std::make_shared<RevealInFinderAction>(standardWorkspaceSource());
    return action;
}

std::function<void()> RevealInFinderAction::showInPane(const File& file, std::weak_ptr<PaneContext> pane) {
    // The callback may run later, so it holds the file by value and the pane weakly: it does not
    // keep a closed pane alive and does nothing once the pane is gone.
    return [file, pane = std::move(pane)] {
        const auto strong = pane.lock();
        const auto model = strong ? strong->model() : nullptr;
        if (!model)
            return;
        // For /a/b.txt the folder /a is loaded with the name "b.txt". A file without a parent is
        // loaded itself.
        if (const auto folder = file.parent())
            model->load(*folder, file.path().name());
        else
            model->load(file);
    };
}

ActionParameters RevealInFinderAction::parameters() const {
    return {{"src", KeyDoc("File", KeyDoc::TypeConstraints::string)}};
}

bool RevealInFinderAction::isApplicable(const ActionContext& context) const {
    if (context.args.hasSource())
        return true;
    const auto model = activeModel(context);
    // The folder is tested as well because apply falls back to it, for example when there is no
    // current file.
    return model && (isOnLocalDisk(model->currentFile()) || isOnLocalDisk(model->folder()));
}

void RevealInFinderAction::apply(const ActionContext& context) const {
    const auto workspace = m_workspace ? m_workspace() : nullptr;
    if (!workspace)
        return;
    QWidget* window = context.window ? context.window->nativeWindow() : nullptr;
    // The lambda uses locals by reference, so it may only be called within apply; the callbacks it
    // passes on get the path and file.
    const auto show = [&](const File& file) {
        const std::string path = file.path().rawValue();
        workspace->showItems({path}, alertWhenNotOpened(path, window), showInPane(file, context.activePane));
    };
    // A src that is not on a local disk ends here and does not fall back to the cursor row.
    if (context.args.hasSource()) {
        if (const auto file = context.args.getSource(); isOnLocalDisk(file))
            show(*file);
        return;
    }
    const auto model = activeModel(context);
    if (!model)
        return;
    if (const auto file = model->currentFile(); isOnLocalDisk(file))
        show(*file);
    else if (const auto folder = model->folder(); isOnLocalDisk(folder))
        show(*folder);
}

OpenGetInfoAction::OpenGetInfoAction(WorkspaceSource workspace) : m_workspace(std::move(workspace)) {}

const std::shared_ptr<OpenGetInfoAction>& OpenGetInfoAction::shared() {
    static const auto action = std::make_shared<OpenGetInfoAction>(standardWorkspaceSource());
    return action;
}

ActionParameters OpenGetInfoAction::parameters() const {
    return {{"src", KeyDoc("File", KeyDoc::TypeConstraints::string)}};
}

bool OpenGetInfoAction::isApplicable(const ActionContext& context) const {
    if (context.args.hasSource())
        return true;
    const auto model = activeModel(context);
    // Unlike the reveal action, this one needs a local current file; the folder is no substitute.
    return model && isOnLocalDisk(model->currentFile());
}

// Files are collected without a local test, as showFinderInfoWindow filters them. With neither src
// nor a model the list stays empty and nothing opens.
void OpenGetInfoAction::apply(const ActionContext& context) const {
    std::vector<File> files;
    if (const auto sources = context.args.getSources())
        files = *sources;
    else if (const auto model = activeModel(context))
        files = model->activeFiles();
    showFinderInfoWindow(files, m_workspace ? m_workspace() : nullptr,
                         context.window ? context.window->nativeWindow() : nullptr, context.activePane);
}

void OpenGetInfoAction::showFinderInfoWindow(const std::vector<File>& files,
                                             const std::shared_ptr<Workspace>& workspace, QWidget* window,
                                             std::weak_ptr<PaneContext> pane) {
    // Both lists grow together, so local.front() and paths.front() are the same file. If the first
    // of three files is not local, the window gets the other two, and the alert and the pane
    // callback use the second.
    std::vector<File> local;
    std::vector<std::string> paths;
    for (const auto& file : files)
        if (isOnLocalDisk(file)) {
            local.push_back(file);
            paths.push_back(file.path().rawValue());
        }
    if (!paths.empty() && workspace)
        workspace->showItemProperties(paths, alertWhenNotOpened(paths.front(), window),
                                      RevealInFinderAction::showInPane(local.front(), std::move(pane)));
}

} // namespace tovra
