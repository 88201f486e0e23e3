/*
 * Runs a task over a folder, to flatten it or measure its disk usage, and shows the result as a
 * file system of its own in a new tab. The source is the argument when there is one, else the
 * active folder. Results arrive in callbacks that hold the context weakly, so a window or pane
 * that is gone by then is neither kept alive nor used. FlattenAction::rebuild() is the exception
 * to the new tab: it reloads a flattened view in the pane it is in.
 */
#include "Tovra/Actions/View/TreeViewActions.h"

#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/FileSystems/DiskUsageFileSystem.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/Operations/AnalyzeDiskUsageTask.h"
#include "Tovra/Operations/FlattenTask.h"
#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/SizeFileComparator.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

namespace {

// Opens folder after the weak context's active pane; the new pane, or null (the tab limit is reported).
std::shared_ptr<PaneContext> openTab(const Action& action, const WeakActionContext& weak,
                                     const File& folder) {
    // Both are locked for the whole call, since the task may have taken long enough for either to
    // go away.
    const auto window = weak.window.lock();
    const auto origin = weak.activePane.lock();
    if (!window || !origin)
        return nullptr;
    const auto tabs = window->tabs();
    if (!tabs)
        return nullptr;
    auto pane = tabs->open(folder, std::nullopt, origin);
    // Reported in the pane the action started from, because there is no new one to show it.
    if (!pane)
        if (const auto view = origin->view())
            view->showNotification(NotificationMessage(action, "Tab limit exceeded."));
    return pane;
}

} // namespace

Internal::TreeViewAction::Environment Internal::TreeViewAction::Environment::standard() {
    // Looked up when an action runs, not when the shared action is built; the global context has
    // to be set by then.
    return {[] { return globalContext()->taskQueue(); }, [] { return globalContext()->configuration(); }};
}

ActionParameters FlattenAction::parameters() const {
    return {{"src", KeyDoc("Source file", KeyDoc::TypeConstraints::string)}};
}

ActionParameters AnalyzeDiskUsageAction::parameters() const {
    return {{"src", KeyDoc("Source folder", KeyDoc::TypeConstraints::string)}};
}

std::optional<File> Internal::TreeViewAction::sourceOf(const ActionContext& context) {
    if (context.args.hasSource())
        return context.args.getSource();
    const auto model = activeModel(context);
    return model ? model->folder() : std::nullopt;
}

bool Internal::TreeViewAction::isApplicable(const ActionContext& context) const {
    // A source given by argument is accepted whatever the active pane shows.
    if (context.args.hasSource())
        return true;
    const auto model = activeModel(context);
    const auto folder = model ? model->folder() : std::nullopt;
    // Each action refuses only its own kind of view, so a flattened folder can't be flattened
    // again this way but may still be offered for disk usage.
    return folder && !isOwnView(*folder);
}

const std::shared_ptr<FlattenAction>& FlattenAction::shared() {
    static const auto action = std::make_shared<FlattenAction>(Environment::standard());
    return action;
}

bool FlattenAction::isOwnView(const File& folder) const {
    return dynamic_cast<const FlattenFileSystem*>(folder.fileSystem().get()) != nullptr;
}

void FlattenAction::apply(const ActionContext& context) const {
    const auto source = sourceOf(context);
    const auto queue = m_environment.taskQueue();
    if (!source || !queue)
        return;
    // The callback copies the action and the source because it runs after apply() has returned.
    // The action is needed there just to sign the tab-limit message.
    queue->submit(FlattenTask{*source}, FlattenTask::New{},
                  [action = *this, source = *source,
                   weak = context.toWeak()](std::optional<std::vector<File>> children) {
                      // No value means the task gave no result, and no tab is opened; an empty
                      // list is a value and opens an empty view.
                      if (!children)
                          return;
                      auto view = std::make_shared<FlattenFileSystem>(source, std::move(*children));
                      // The view is asked for the source's own path, so the new tab stands at the
                      // same path as the folder it was made from.
                      openTab(action, weak, view->get(source.path()));
                  });
}

// Tells the caller whether the refresh is dealt with: false means this is no flattened view to
// rebuild and the caller should refresh the model itself.
bool FlattenAction::rebuild(const ActionContext& context,
                            std::function<void(MutableListModel&)> rebuilt) const {
    const auto model = activeModel(context);
    const auto folder = model ? model->folder() : std::nullopt;
    const auto* view = folder ? dynamic_cast<const FlattenFileSystem*>(folder->fileSystem().get()) : nullptr;
    // Only the root of the view is rebuilt. In a view made from /a, a folder at /a/b gives false.
    if (!view || folder->path() != view->underlyingRoot().path())
        return false;
    const auto queue = m_environment.taskQueue();
    // Still true without a queue, so that the caller does not fall back to a plain refresh of the
    // flattened view.
    if (!queue)
        return true;
    const auto source = view->underlyingRoot();
    // The cursor is remembered by name, as the rebuilt view is a new file system with its own
    // files; load() gets the name to find the row again.
    const auto cursor = model->currentFile();
    queue->submit(FlattenTask{source}, FlattenTask::New{},
                  [source, weak = context.toWeak(),
                   name = cursor ? std::optional(cursor->path().name()) : std::nullopt,
                   rebuilt = std::move(rebuilt)](std::optional<std::vector<File>> children) {
                      // The model is taken from the pane again, since the pane may have closed
                      // while the task ran. Without a pane or a result the old list stays and
                      // rebuilt is not called.
                      const auto pane = weak.activePane.lock();
                      const auto model = pane ? pane->model() : nullptr;
                      if (!children || !model)
                          return;
                      auto view = std::make_shared<FlattenFileSystem>(source, std::move(*children));
                      model->load(view->get(source.path()), name);
                      // Registered after load(), so that it reports on the new list and not the
                      // one being replaced.
                      model->afterRefresh(rebuilt);
                  });
    return true;
}

const std::shared_ptr<AnalyzeDiskUsageAction>& AnalyzeDiskUsageAction::shared() {
    static const auto action = std::make_shared<AnalyzeDiskUsageAction>(Environment::standard());
    return action;
}

bool AnalyzeDiskUsageAction::isOwnView(const File& folder) const {
    return dynamic_cast<const DiskUsageFileSystem*>(folder.fileSystem().get()) != nullptr;
}

// Puts the analysis below the names of source's parent folders, so that the view can be opened at
// source's full path. For /a/b/c the last name is dropped and the tree becomes a, then b, then the
// children of the analysis, which therefore have to include c itself. For the root there are no
// names and the children go straight under the tree.
DiskUsageNode AnalyzeDiskUsageAction::reroot(const Path& source, const DiskUsageNode& analysis) {
    auto children = analysis.children();
    auto names = source.nonRootComponents();
    // The root has no components, and pop_back() on an empty vector is undefined.
    if (!names.empty())
        names.pop_back();
    // Wraps from the inside out: for /a/b/c, b takes the children first, then a takes b. Each
    // wrapper carries the size and unreadable folders of the whole analysis, as nothing beside the
    // source was measured.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        DiskUsageNode wrapper(analysis.size);
        wrapper.unreadableFolders = analysis.unreadableFolders;
        wrapper.setChildren(std::move(children));
        // The map was moved from, so it is reset before it receives the one wrapper of this level.
        children = {};
        children.insertOrAssign(*name, std::move(wrapper));
    }
    DiskUsageNode tree(analysis.size);
    tree.unreadableFolders = analysis.unreadableFolders;
    tree.setChildren(std::move(children));
    return tree;
}

void AnalyzeDiskUsageAction::apply(const ActionContext& context) const {
    const auto source = sourceOf(context);
    const auto queue = m_environment.taskQueue();
    if (!source || !queue)
        return;
    const auto configuration = m_environment.configuration();
    std::optional<std::string> sound;
    // Without a configuration the sound stays unset and the task still runs.
    if (configuration)
        sound = configuration->get(ActionBehaviorConfiguration::diskUsageCompletionSound());
    queue->submit(
        AnalyzeDiskUsageTask{*source}, AnalyzeDiskUsageTask::New{},
        {AsyncTaskRunOption::notification(std::move(sound))},
        [action = *this, source = *source, weak = context.toWeak()](std::optional<DiskUsageNode> analysis) {
            if (!analysis)
                return;
            // A fresh file system is made for each analysis, so running the action again leaves
            // earlier tabs with their own figures.
            auto view = std::make_shared<DiskUsageFileSystem>(source, reroot(source.path(), *analysis));
            const auto pane = openTab(action, weak, view->get(source.path()));
            // Descending by size with folders not kept on top, so the largest entries come first
            // whether they are files or folders. This applies to the new tab; the pane the action
            // started from keeps its ordering.
            if (const auto model = pane ? pane->model() : nullptr)
                model->setOrdering(ListOrdering(SizeFileComparator::instance(), false, false));
        });
}

} // namespace tovra
