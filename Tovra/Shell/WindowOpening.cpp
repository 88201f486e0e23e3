/*
 * Turns a saved window state into a live main window. openNewWindow fixes the order: it works out
 * a placement, makes the controller, sets up frame and tab containers, registers with the shell,
 * inserts tabs, and only then shows the window. The placement is measured before the controller
 * joins the shell, so the "last window" is an earlier one and not the new one itself. The tab
 * containers must be in place before applyWindowState inserts tabs.
 */
#include "Tovra/Shell/WindowOpening.h"

#include "Platform/Uuid/Uuid.h"
#include "Tovra/Panes/TabBarView.h"
#include "Tovra/Shell/AppShell.h"
#include "Tovra/Shell/RootViewController.h"
#include "Tovra/Shell/WindowControllerImpl.h"
#include "Tovra/Tasks/TaskDialogHost.h"
#include "Tovra/UI/FontsReady.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/TabManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tovra {

void WindowOpening::setUpNewWindow(WindowControllerImpl& controller, const TovraState::WindowState& state,
                                   const MainWindowFrame::Placement& placement) {
    auto& root = controller.rootViewController();
    // shared_from_this requires that a shared_ptr already owns the controller; without one it
    // throws std::bad_weak_ptr.
    root.setWindowController(std::static_pointer_cast<WindowControllerImpl>(controller.shared_from_this()));
    MainWindow* window = root.window();
    window->setGeometry(MainWindowFrame::initialFrame(state, placement));
    // The clamp runs on the 64-bit value before it is narrowed to int, so a stored 250 becomes 100
    // and -5 becomes 0 instead of wrapping.
    root.setStartingSeparatorPosition(int(std::clamp<std::int64_t>(state.separatorPosition, 0, 100)));
    if (state.isFullScreen)
        window->setWindowState(window->windowState() | Qt::WindowFullScreen);

    auto& tabs = controller.windowTabs();
    for (const auto side : {TabPosition::left, TabPosition::right}) {
        root.placeTabContainer(side, tabs.tabContainer(side));
        tabs.attachTabBar(side, *root.tabBar(side));
    }
    // Tab moves from the left side's panes on to the right side's.
    QWidget::setTabOrder(root.tabContainer(TabPosition::left), root.tabContainer(TabPosition::right));
    root.updateTabBarsVisibility();
}

void WindowOpening::applyWindowState(const TovraState::WindowState& state, WindowControllerImpl& controller,
                                     bool reloadPanes, bool activateAll, const StateContext& context) {
    auto& tabs = controller.windowTabs();
    for (const auto& [side, panes] : state.panes) {
        const auto activeTab = state.activeTabs.find(side);
        for (std::size_t index = 0; index < panes.size(); ++index) {
            bool current = activateAll;
            bool focus = activateAll;
            // The index is compared as a signed 64-bit number, so a stored -1, or a 5 on a side
            // with three panes, matches no tab and leaves that side without a current one from
            // this loop.
            if (!activateAll && activeTab != state.activeTabs.end() &&
                activeTab->second == std::int64_t(index)) {
                current = true;
                // With activeTabs left 1 and right 0 and the right side active, left tab 1 is
                // current but unfocused, and right tab 0 is current and focused.
                focus = side == state.activePosition;
            }
            auto pane = panes[index];
            if (pane.id.empty())
                pane.id = platform::randomUuidText();
            tabs.insertTab(pane, side, current, focus, reloadPanes);
        }
    }
    for (const auto& [side, id] :
         {std::pair{TabPosition::left, "left"}, std::pair{TabPosition::right, "right"}}) {
        // The count comes from the controller and not from the state, so tabs the side held before
        // this call also prevent a default tab.
        if (controller.tabCount(side) == 0)
            tabs.insertTab(TovraState::PaneState::make(id, side, context), side, true, false, reloadPanes);
    }
    const auto panes = tabs.paneManager();
    // Default tabs are inserted without focus, so a state with no panes reaches this point with
    // nothing focused by the code above.
    if (!panes->activePane() && controller.tabCount(TabPosition::left) > 0) {
        if (const auto first = tabs.tabManager()->getTab(TabPosition::left, 0))
            tabs.tabManager()->activate(first);
    }
    controller.rootViewController().updateTabBarsVisibility();
}

MainWindowFrame::Placement WindowOpening::placementFor(const TovraState::WindowState& state,
                                                       const AppShell* shell) {
    MainWindowFrame::Placement placement;
    if (shell) {
        const auto windows = shell->windows();
        if (!windows.empty() && windows.back()->nativeWindow())
            placement.lastWindowFrame = windows.back()->nativeWindow()->geometry();
    }
    std::vector<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens.push_back(primary->availableGeometry());
    // The primary screen is already in front and is skipped here: with screens A, B and C and B
    // primary, the list is B, A, C.
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.push_back(screen->availableGeometry());
    }
    placement.screen = MainWindowFrame::screenFor(state, screens);
    return placement;
}

std::shared_ptr<WindowControllerImpl>
WindowOpening::openNewWindow(const TovraState::WindowState& state,
                             WindowControllerImpl::Environment environment, const WindowTabsFactory& tabs,
                             const StateContext& context) {
    // The shell pointer is read first because environment is moved into the controller below.
    AppShell* shell = environment.shell;
    const auto placement = placementFor(state, shell);
    auto controller = WindowControllerImpl::make(std::move(environment), tabs);
    setUpNewWindow(*controller, state, placement);
    if (shell)
        shell->addWindow(controller);
    applyWindowState(state, *controller, false, false, context);
    controller->reloadConfiguration();
    MainWindow* window = controller->rootViewController().window();
    FontsReady::release();
    window->show();
    window->raise();
    window->activateWindow();
    return controller;
}

void WindowOpening::installTaskDialogWindow(AppShell& shell) {
    // The lookup runs at each call, so it yields the window active at that moment, or null when
    // there is none.
    TaskDialogHost::setWindowLookup([&shell]() -> QWidget* {
        const auto window = shell.activeWindowController();
        return window ? window->nativeWindow() : nullptr;
    });
}

} // namespace tovra
