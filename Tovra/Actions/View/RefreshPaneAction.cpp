#include "Tovra/Actions/View/RefreshPaneAction.h"

#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"

namespace tovra {

const std::shared_ptr<RefreshPaneAction>& RefreshPaneAction::shared() {
    static const auto action = std::make_shared<RefreshPaneAction>();
    return action;
}

void RefreshPaneAction::apply(const ActionContext& context) const {
    if (!context.activePane)
        return;
    if (const auto model = context.activePane->model())
        model->refresh(true);
    if (const auto view = context.activePane->view())
        view->showNotification(NotificationMessage(*this, "List was updated."));
}

} // namespace tovra
