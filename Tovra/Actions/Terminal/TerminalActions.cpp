/*
 * Opens, shows, hides and focuses the terminal embedded in a pane. Both actions first turn their
 * context into a Target, and isApplicable is true just when that succeeds. Without a shown
 * terminal they hand over to openPaneTerminal, which reuses the pane's own terminal or has the
 * first provider make one. The pane keeps the terminal and tells whether it is shown, while the
 * window's TerminalManager does the showing and hiding, so the two have to stay in step.
 */
#include "Tovra/Actions/Terminal/TerminalActions.h"

#include "Tovra/Panes/PaneController.h"
#include "Tovra/Panes/TerminalManager.h"
#include "Tovra/Terminal/TerminalWindow.h"
#include "Tovra/UI/WindowController.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneTerminal.h"
#include "TovraApi/UI/PaneTerminalDelegate.h"
#include "TovraApi/UI/PaneTerminalProvider.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/WindowContext.h"

#include <QWidget>
#include <optional>

namespace tovra {
namespace {

// The pane and window of an action's context; absent when the context lacks either (a window that has
// closed) or they are not the application's own.
struct Target {
    // Shares ownership of the pane, which keeps the controller pointer below valid, as it points
    // to the same object.
    std::shared_ptr<PaneContext> pane;
    PaneController* controller;
    // Borrowed from the context, so a Target must not outlive the context it was made from.
    WindowContext* window;
    std::shared_ptr<TerminalManager> manager;
};

std::shared_ptr<TerminalManager> managerOf(WindowContext& window) {
    auto* controller = dynamic_cast<WindowController*>(&window);
    auto manager = controller ? controller->terminalManager() : nullptr;
    // A window must pass both casts. openPaneTerminal relies on this when it casts to a
    // TerminalWindow reference, which would throw std::bad_cast on any other window.
    if (!manager || !dynamic_cast<TerminalWindow*>(&window))
        return nullptr;
    return manager;
}

std::optional<Target> targetOf(const ActionContext& context) {
    auto* controller = dynamic_cast<PaneController*>(context.activePane.get());
    auto manager = controller && context.window ? managerOf(*context.window) : nullptr;
    if (!manager)
        return std::nullopt;
    return Target{context.activePane, controller, context.window.get(), std::move(manager)};
}

void focus(QWidget* widget) {
    if (widget)
        widget->setFocus(Qt::OtherFocusReason);
}

QWidget* listViewOf(const PaneContext& pane) {
    const auto view = pane.view();
    return view ? view->listView() : nullptr;
}

} // namespace

void openPaneTerminal(const std::shared_ptr<PaneContext>& pane, WindowContext& window) {
    auto* terminalPane = dynamic_cast<PaneController*>(pane.get());
    const auto manager = terminalPane ? managerOf(window) : nullptr;
    if (!manager)
        return;

    // A terminal that exists is reused whether hidden or shown, so what runs in it goes on;
    // showTerminal is left out when it is already on screen.
    if (const auto terminal = terminalPane->paneTerminal()) {
        if (!terminalPane->isTerminalShown())
            manager->showTerminal(terminal);
        focus(terminal->view());
        return;
    }

    const auto providers = dynamic_cast<TerminalWindow&>(window).paneTerminalProviders();
    if (providers.empty()) {
        if (const auto view = pane->view())
            view->showNotification({"core.terminal.not.available", "Terminal plugin is not available",
                                    NotificationMessage::Duration::short_});
        return;
    }
    const auto model = pane->model();
    const auto folder = model ? model->folder() : std::nullopt;
    const Path path =
        folder && folder->fileSystem() && folder->fileSystem()->isLocal() ? folder->path() : Path::userHome();
    // The provider may return null; the pane is then still unchanged and the next call tries
    // again.
    const auto terminal = providers.front()->makeTerminal(pane, path);
    if (!terminal)
        return;
    // The pane gets the terminal before it is shown, so code that asks the pane during
    // showTerminal finds it.
    terminalPane->setPaneTerminal(terminal);
    terminal->setDelegate(std::dynamic_pointer_cast<PaneTerminalDelegate>(pane));
    manager->showTerminal(terminal);
    // A view without a parent widget has not been placed in a window, so the focus stays where it
    // was.
    if (terminal->view() && terminal->view()->parentWidget())
        focus(terminal->view());
}

bool ToggleTerminalAction::isApplicable(const ActionContext& context) const {
    return targetOf(context).has_value();
}

void ToggleTerminalAction::apply(const ActionContext& context) const {
    const auto found = targetOf(context);
    if (!found)
        return;
    const Target& target = *found;
    if (target.controller->isTerminalShown()) {
        target.manager->hideTerminal(true);
        // The next apply reads this state: were it still true, a second toggle would hide again
        // instead of opening.
        target.controller->setTerminalShown(false);
        return;
    }
    openPaneTerminal(target.pane, *target.window);
}

bool ActivateTerminalAction::isApplicable(const ActionContext& context) const {
    return targetOf(context).has_value();
}

void ActivateTerminalAction::apply(const ActionContext& context) const {
    const auto found = targetOf(context);
    if (!found)
        return;
    const Target& target = *found;
    const auto terminal = target.controller->paneTerminal();
    if (terminal && target.controller->isTerminalShown()) {
        QWidget* window = context.window->nativeWindow();
        // With the focus on the terminal's view it moves to the file list; from anywhere else in
        // the window, or without a native window, it moves to the terminal.
        const bool inTerminal = window && terminal->view() && window->focusWidget() == terminal->view();
        focus(inTerminal ? listViewOf(*target.pane) : terminal->view());
        return;
    }
    openPaneTerminal(target.pane, *target.window);
}

} // namespace tovra
