/*
 * Forwards pane view calls from scripts and extensions to the pane's view controller, which is
 * held only weakly. Each call locks the controller for its own duration, so the controller cannot
 * vanish halfway through, and an expired one yields null, an empty optional or no action. Calls
 * about the cursor row also lock the list model, which supplies the current index. Status changes
 * take a different route: they are packed into a closure and run on the main thread.
 */
#include "Tovra/Panes/PaneViewImpl.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/Panes/BaseListActions.h"
#include "Tovra/Panes/ListDelegateHost.h"
#include "Tovra/Panes/PaneViewController.h"
#include "TovraApi/UI/ListModel.h"

#include <QMenu>
#include <QWidget>

namespace tovra {

PaneViewImpl::PaneViewImpl(std::weak_ptr<PaneViewController> viewController,
                           std::weak_ptr<const ListModel> model)
    : m_viewController(std::move(viewController)), m_model(std::move(model)) {}

QWidget* PaneViewImpl::containerView() const {
    const auto controller = m_viewController.lock();
    return controller ? controller->containerView() : nullptr;
}

void PaneViewImpl::performBaseAction(BaseAction base) {
    const auto controller = m_viewController.lock();
    // The cast of a null pointer gives null, so this one test covers both an expired controller
    // and one that is not a ListDelegateHost.
    if (auto* host = dynamic_cast<ListDelegateHost*>(controller.get()))
        baseListActions::perform(*host, base);
}

QWidget* PaneViewImpl::listView() const {
    const auto controller = m_viewController.lock();
    return controller ? controller->listView() : nullptr;
}

void PaneViewImpl::ensureCurrentItemVisible() {
    const auto controller = m_viewController.lock();
    const auto model = m_model.lock();
    if (controller && model)
        controller->scrollToItem(model->currentIndex());
}

std::optional<ostrel::Rect> PaneViewImpl::currentItemRect() const {
    const auto controller = m_viewController.lock();
    const auto model = m_model.lock();
    // The index is checked first because a list may have no current row; itemRect can still answer
    // nothing for a valid one.
    if (!controller || !model || !model->isValidIndex(model->currentIndex()))
        return std::nullopt;
    auto rect = controller->itemRect(model->currentIndex());
    if (!rect)
        return std::nullopt;
    // The row as drawn: the list view's own coordinates, after its scroll offset.
    if (const auto* list = dynamic_cast<const ListView*>(controller->listView()))
        rect = list->toViewport(*rect);
    return ostrel::Rect{{rect->x(), rect->y()}, {rect->width(), rect->height()}};
}

void PaneViewImpl::popUpMenu(QMenu* menu) {
    const auto controller = m_viewController.lock();
    if (menu && controller)
        controller->showMenu(menu);
}

// The one hop to the main thread: the controller is locked there only, so it is never released elsewhere.
void PaneViewImpl::withStatusBar(std::function<void(StatusTextManager&)> change) {
    // Captures the weak pointer, not a locked one: a queued change neither prolongs the
    // controller's life nor runs after its end.
    platform::runOnMainThread([controller = m_viewController, change = std::move(change)] {
        if (const auto locked = controller.lock())
            change(locked->statusBar());
    });
}

void PaneViewImpl::showNotification(const NotificationMessage& message) {
    // The message is captured by value, since the caller's reference may be gone when the queue
    // gets to it.
    withStatusBar([message](StatusTextManager& bar) { bar.showNotification(message); });
}

void PaneViewImpl::addStatusText(const std::shared_ptr<StatusText>& text) {
    withStatusBar([text](StatusTextManager& bar) { bar.addStatusText(text); });
}

void PaneViewImpl::removeStatusText(const std::string& id) {
    withStatusBar([id](StatusTextManager& bar) { bar.removeStatusText(id); });
}

} // namespace tovra
