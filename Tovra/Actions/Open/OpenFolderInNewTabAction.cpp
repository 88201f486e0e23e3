/*
 * Opens a folder in a new tab of the active pane's window. The folder comes from src or, when that
 * yields none, from the cursor row, and the window's tab manager is asked to open it. When the
 * manager refuses, the active pane's view shows a status text instead.
 */
#include "Tovra/Actions/Open/OpenFolderInNewTabAction.h"

#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/StatusText.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

const std::shared_ptr<OpenFolderInNewTabAction>& OpenFolderInNewTabAction::shared() {
    static const auto action = std::make_shared<OpenFolderInNewTabAction>();
    return action;
}

ActionParameters OpenFolderInNewTabAction::parameters() const {
    return {{"src", KeyDoc("Folder to open", KeyDoc::TypeConstraints::string)}};
}

// A symbolic link is accepted without looking at its target; so is the go-up row, whose
// information apply can use like that of a folder.
bool OpenFolderInNewTabAction::isApplicable(const ActionContext& context) const {
    if (context.args.hasSource())
        return true;
    const auto model = activeModel(context);
    const auto item = model ? model->currentItem() : std::nullopt;
    if (!item)
        return false;
    return item->isUp() || item->info().isFolder() || item->info().isSymbolicLink();
}

void OpenFolderInNewTabAction::apply(const ActionContext& context) const {
    if (!context.activePane || !context.window)
        return;
    std::optional<File> folder = context.args.getSource();
    if (!folder) {
        const auto model = context.activePane->model();
        const auto item = model ? model->currentItem() : std::nullopt;
        if (!item)
            return;
        // The go-up row's information is the parent folder's.
        folder = item->info().file;
    }
    const auto tabs = context.window->tabs();
    // The test stops at a missing tab manager, so the message below appears only when open was
    // really tried and returned a false result.
    if (!tabs || tabs->open(*folder, std::nullopt, context.activePane))
        return;
    // The text's id is "core.open.folder.tab.message", built from the action's own id.
    if (const auto view = context.activePane->view())
        view->addStatusText(std::make_shared<StatusText>(id() + ".message", "Tab limit exceeded.",
                                                         StatusText::Position::beginning));
}

} // namespace tovra
