#pragma once

#include "Tovra/Panes/BaseActionPerformer.h"
#include "TovraApi/UI/PaneView.h"

#include <functional>
#include <memory>

namespace tovra {

class ListModel;
class PaneViewController;

// A pane's view as scripts and extensions get it: every operation goes to the pane's view controller.
// A script may keep the view after its tab closed; once the view controller has gone every operation
// does nothing and answers nothing. The status operations may be called from any thread: off the main
// thread they are sent to the main queue and return at once. The list's primitive commands (the bound
// "core.move.*", "core.select.*", "core.change.current.pane" actions) run on the pane's list.
class PaneViewImpl final : public PaneView, public BaseActionPerformer {
public:
    PaneViewImpl(std::weak_ptr<PaneViewController> viewController, std::weak_ptr<const ListModel> model);

    QWidget* containerView() const override;
    QWidget* listView() const override;
    void ensureCurrentItemVisible() override;
    std::optional<ostrel::Rect> currentItemRect() const override;
    void popUpMenu(QMenu* menu) override;

    void showNotification(const NotificationMessage& message) override;
    void addStatusText(const std::shared_ptr<StatusText>& text) override;
    void removeStatusText(const std::string& id) override;
    using PaneView::removeStatusText;

    void performBaseAction(BaseAction base) override;

private:
    // Runs change with the status line now (main thread) or on the main queue.
    void withStatusBar(std::function<void(StatusTextManager&)> change);

    std::weak_ptr<PaneViewController> m_viewController;
    std::weak_ptr<const ListModel> m_model;
};

} // namespace tovra
