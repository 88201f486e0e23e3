#include "Tovra/Actions/TabsAndPanes/PaneActions.h"

#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

bool Internal::ClonePaneAction::isApplicable(const ActionContext& context) const {
    return context.inactivePane && context.window->tabs()->getPosition(*context.activePane) == m_cloneTarget;
}

void Internal::AbstractClonePaneAction::apply(const ActionContext& context) const {
    const auto item = context.activePane->model()->currentItem();
    if (!item)
        return;
    std::optional<File> folder;
    if (item->isUp() || item->info().isFolder())
        folder = item->info().file;
    else
        folder = context.activePane->model()->folder();
    if (folder)
        context.inactivePane->model()->load(*folder);
}

void Internal::AbstractCloneCurrentFolderPaneAction::apply(const ActionContext& context) const {
    if (const auto folder = context.activePane->model()->folder())
        context.inactivePane->model()->load(*folder);
}

void SwapPanesAction::apply(const ActionContext& context) const {
    context.window->panes()->swapPanes();
}

} // namespace tovra
