/*
 * Reloads the active pane's list and reports it in the pane. FlattenAction gets the first chance,
 * and the model is refreshed directly only when rebuild() declines.
 */
#include "Tovra/Actions/View/RefreshPaneAction.h"

#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"

namespace tovra {

const std::shared_ptr<RefreshPaneAction>& RefreshPaneAction::shared() {
    static const auto action = std::make_shared<RefreshPaneAction>(FlattenAction::shared());
    return action;
}

void RefreshPaneAction::apply(const ActionContext& context) const {
    if (!context.activePane)
        return;
    const auto model = context.activePane->model();
    if (!model)
        return;
    // Holds the view weakly, so a pending reload doesn't keep it alive.
    auto notify = [action = *this,
                   view = std::weak_ptr<PaneView>(context.activePane->view())](MutableListModel&) {
        if (const auto shown = view.lock())
            shown->showNotification(NotificationMessage(action, "List was updated."));
    };
    // Passed as a copy, since notify is still needed below when rebuild() returns false.
    if (m_flatten && m_flatten->rebuild(context, notify))
        return;
    model->refresh(true);
    model->afterRefresh(std::move(notify));
}

} // namespace tovra
