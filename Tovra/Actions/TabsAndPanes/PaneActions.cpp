/*
 * Loads a folder of the active pane into the inactive one, or swaps the two panes. The clone
 * actions share bothModels(), whose pair is ordered active then inactive, so first is read and
 * second is loaded. Their apply() checks the models but not the side; that rule is kept by
 * isApplicable() alone.
 */
#include "Tovra/Actions/TabsAndPanes/PaneActions.h"

#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WindowContext.h"

#include <memory>
#include <optional>
#include <utility>

namespace tovra {

namespace {

// The list models of both panes, when the context has both.
std::optional<std::pair<std::shared_ptr<MutableListModel>, std::shared_ptr<MutableListModel>>>
bothModels(const ActionContext& context) {
    auto active = context.activePane ? context.activePane->model() : nullptr;
    auto inactive = context.inactivePane ? context.inactivePane->model() : nullptr;
    if (!active || !inactive)
        return std::nullopt;
    return std::pair(std::move(active), std::move(inactive));
}

} // namespace

bool Internal::ClonePaneAction::isApplicable(const ActionContext& context) const {
    const auto tabs = context.window && context.activePane ? context.window->tabs() : nullptr;
    return context.inactivePane && tabs && tabs->getPosition(*context.activePane) == m_cloneTarget;
}

void Internal::AbstractClonePaneAction::apply(const ActionContext& context) const {
    const auto models = bothModels(context);
    // A missing pane or model and a cursor on no row end alike: item is empty and nothing is
    // loaded.
    const auto item = models ? models->first->currentItem() : std::nullopt;
    if (!item)
        return;
    std::optional<File> folder;
    // isUp() comes first, so the go-up row takes this branch whatever isFolder() says of it. With
    // the cursor on a file, the folder that the pane shows is used instead.
    if (item->isUp() || item->info().isFolder())
        folder = item->info().file;
    else
        folder = models->first->folder();
    if (folder)
        models->second->load(*folder);
}

void Internal::AbstractCloneCurrentFolderPaneAction::apply(const ActionContext& context) const {
    const auto models = bothModels(context);
    if (const auto folder = models ? models->first->folder() : std::nullopt)
        models->second->load(*folder);
}

void SwapPanesAction::apply(const ActionContext& context) const {
    if (const auto panes = context.window ? context.window->panes() : nullptr)
        panes->swapPanes();
}

} // namespace tovra
