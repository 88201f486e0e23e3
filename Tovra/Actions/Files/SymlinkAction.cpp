/*
 * Turns a set of source files and a target folder into one file task that makes a link per source.
 * apply settles the sources, then takes the target straight from the context's arguments or asks
 * for it in a path box. Both routes end in submitLinks, which stops if the target is refused as a
 * view and otherwise submits the task with a completion that refreshes the panes showing the
 * target.
 */
#include "Tovra/Actions/Files/SymlinkAction.h"

#include "Tovra/Operations/SymlinkTask.h"
#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Panes/PaneRefresh.h"
#include "Tovra/Panes/SubmitFileTask.h"
#include "Tovra/Panes/ViewFolderWrites.h"
#include "Tovra/Popups/PathInputBox.h"
#include "Tovra/UI/SheetWindow.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

namespace {

void submitLinks(const FileActionEnvironment& environment, const std::vector<File>& sources,
                 const File& target, WeakActionContext context) {
    // Has to come before the task is built: a true result means the target was refused, and
    // nothing may be queued for it.
    if (refuseWritingIntoView(target, "link", environment.runAlert))
        return;
    SymlinkTask task;
    // Each source is paired with the path of its link: /a/x.txt with target /b gives the link path
    // /b/x.txt.
    for (const File& source : sources)
        task.files.emplace_back(source, target.resolve(source.path().name()));
    // The completion holds its own copy of target, as it can run after this function has returned.
    submitFileTask(*environment.taskQueue(), std::move(task), SymlinkTask::State{}, {}, std::move(context),
                   [target](WindowContext& window, const std::monostate&) {
                       refreshPanesShowingFolder(window, target, std::nullopt);
                   });
}

} // namespace

const std::shared_ptr<SymlinkAction>& SymlinkAction::shared() {
    static const auto action = std::make_shared<SymlinkAction>(FileActionEnvironment::standard());
    return action;
}

ActionParameters SymlinkAction::parameters() const {
    return {{"src", KeyDoc("File to make a symbolic link for", KeyDoc::TypeConstraints::string)},
            {"target", KeyDoc("Target path for symbolic link", KeyDoc::TypeConstraints::string)}};
}

// Sources given as an argument are enough even when the active pane has no active files.
bool SymlinkAction::isApplicable(const ActionContext& context) const {
    if (!context.inactivePane)
        return false;
    const auto model = activeModel(context);
    return (model && model->hasActiveFiles()) || context.args.hasSource();
}

void SymlinkAction::apply(const ActionContext& context) const {
    if (!context.activePane || !context.inactivePane)
        return;
    const auto model = context.activePane->model();
    const auto inactiveModel = context.inactivePane->model();
    if (!model || !inactiveModel)
        return;
    // A given source list replaces the active files; the two are not merged.
    const auto given = context.args.getSources();
    const auto sources = given ? *given : model->activeFiles();
    const auto folder = model->folder();
    const auto inactiveFolder = inactiveModel->folder();
    if (sources.empty() || !folder || !inactiveFolder)
        return;
    if (const auto target = context.args.getTarget()) {
        submitLinks(m_environment, sources, *target, context.toWeak());
        return;
    }
    auto box = makePathInputBox(
        *inactiveFolder, *folder, QString::fromStdString(name()), QStringLiteral("Target folder"),
        QStringLiteral("Create"),
        [](const QString& text) {
            // The box takes a range only when its length is not below its location; one that starts at
            // the end selects nothing and leaves the caret there.
            return std::pair<int, int>(int(text.size()), int(text.size()));
        },
        [environment = m_environment, sources, context = context.toWeak()](const File& target) {
            // The sheet can be answered after apply has returned, so this callback holds copies of
            // the environment and sources and only a weak context.
            submitLinks(environment, sources, target, context);
            return true;
        });
    box->beginSheet(context.window ? context.window->nativeWindow() : nullptr);
}

} // namespace tovra
