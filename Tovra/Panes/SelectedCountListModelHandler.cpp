/*
 * Writes the active pane's selection count as a status text under one fixed id, and removes that
 * text when the count falls below one. Without an active pane or a view it does nothing.
 */
#include "Tovra/Panes/SelectedCountListModelHandler.h"

#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"

#include <string>

namespace tovra {

void SelectedCountListModelHandler::update(const ActionContext& context) {
    const auto& pane = context.activePane;
    // The pane may be null, so it is tested before its view is asked for.
    const auto view = pane ? pane->view() : nullptr;
    if (!view)
        return;
    const std::int64_t count = pane->model()->selectedCount();
    if (count < 1) {
        view->removeStatusText(statusId);
        return;
    }
    const std::string text = std::to_string(count) + (count == 1 ? " item" : " items") + " selected";
    view->addStatusText(std::make_shared<StatusText>(statusId, text, StatusText::Position::beginning));
}

} // namespace tovra
