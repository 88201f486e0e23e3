/*
 * Toggles the one shared preview window and offers it for items on a local file system. Applying
 * it hides a visible panel; otherwise the panel is connected to the active list, placed beside the
 * context's window and brought to the front.
 */
#include "Tovra/Actions/View/PreviewAction.h"

#include "Tovra/ListView/ListView.h"
#include "Tovra/ListView/PreviewPanel.h"
#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

const std::shared_ptr<PreviewAction>& PreviewAction::shared() {
    static const auto action = std::make_shared<PreviewAction>();
    return action;
}

bool PreviewAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    const auto folder = model ? model->folder() : std::nullopt;
    const auto item = model ? model->currentItem() : std::nullopt;
    if (!folder || !item)
        return false;
    // The go-up row is judged by the file system of the folder being shown, other rows by their
    // own file's.
    return item->isUp() ? folder->fileSystem()->isLocal() : item->info().fileSystem()->isLocal();
}

void PreviewAction::apply(const ActionContext& context) const {
    PreviewPanel& panel = PreviewPanel::shared();
    if (panel.isVisible()) {
        panel.hide();
        return;
    }
    const auto view = context.activePane ? context.activePane->view() : nullptr;
    // When the active view is not a ListView, the panel keeps the controller it already had and is
    // still shown.
    if (auto* list = view ? dynamic_cast<ListView*>(view->listView()) : nullptr)
        panel.setController(list);
    panel.placeBeside(context.window ? context.window->nativeWindow() : nullptr);
    panel.show();
    panel.raise();
    panel.activateWindow();
}

} // namespace tovra
