/*
 * Assembles a main window's controller, runs actions in it, captures its state and takes it
 * through closing. make() creates the controller, then its tabs, and then the progress display,
 * menu, action bar and terminal manager around them. Hotkeys and action ids are looked up in the
 * repository and end in run() with a context, where the extension handlers are consulted. Closing
 * has two stages: windowShouldClose() decides and may ask, and windowWillClose() sets m_closed,
 * saves the state if this is the last window, and only then closes the tabs.
 */
#include "Tovra/Shell/WindowControllerImpl.h"

#include "Tovra/ListView/ActionBarView.h"
#include "Tovra/Panes/PaneController.h"
#include "Tovra/Shell/AppShell.h"
#include "Tovra/Shell/ApplicationMenu.h"
#include "Tovra/Shell/RootViewController.h"
#include "Tovra/Shell/SplitViewForFileListView.h"
#include "Tovra/Shell/TaskProgressIndicator.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/Tasks/ProgressDialog.h"
#include "Tovra/Terminal/TerminalManagerImpl.h"
#include "Tovra/UI/ExtensionLookup.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionHandler.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/PaneTerminal.h"
#include "TovraApi/UI/PaneTerminalProvider.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

#include <QMessageBox>
#include <QWindow>

namespace tovra {

namespace {

// A click on the task progress bar opens the task list next to it.
class TaskListOpener final : public GoodProgressBarDelegate {
public:
    explicit TaskListOpener(AsyncTaskViewController::Services services) : m_services(std::move(services)) {}

    void progressBarClicked(GoodProgressBar& bar) override {
        if (m_services.queue)
            AsyncTaskViewController::showPopover(&bar, m_services);
    }

private:
    AsyncTaskViewController::Services m_services;
};

} // namespace

WindowControllerImpl::WindowControllerImpl(Environment environment)
    : m_environment(std::move(environment)),
      m_rootViewController(std::make_shared<RootViewController>(m_environment.configuration)),
      m_disposable(std::make_shared<MutableDisposableContainer>()) {
    // Calling an empty std::function throws, so the default set here lets windowShouldClose() call
    // runAlert without a test.
    if (!m_environment.runAlert)
        m_environment.runAlert = Alerts::run;
}

std::shared_ptr<WindowControllerImpl> WindowControllerImpl::make(Environment environment,
                                                                 const WindowTabsFactory& tabs) {
    // Plain new, since std::make_shared cannot reach the private constructor. The parts below need
    // a shared pointer to the controller, which does not exist yet inside that constructor; hence
    // the work is done here.
    std::shared_ptr<WindowControllerImpl> controller(new WindowControllerImpl(std::move(environment)));
    // Comes before the other parts because the terminal manager takes its pane manager from the
    // tabs. While the factory runs, m_tabs is still null, a state tabCount() answers with 0.
    controller->m_tabs = tabs(controller);
    auto& root = *controller->m_rootViewController;
    root.progressBar()->setDelegate(std::make_shared<TaskListOpener>(controller->m_environment.taskPopover));
    AppShell* shell = controller->m_environment.shell;
    // Asks the shell at each call, so the answer is whichever window is active then, not
    // necessarily this one. The shell is held as a plain pointer and must outlive the menu that
    // keeps this function.
    const auto frontWindow = [shell]() -> std::shared_ptr<WindowContext> {
        return shell ? shell->activeWindowController() : nullptr;
    };
    // Without a queue m_progress stays null, which is why the destructor and windowWillClose()
    // test it.
    if (const auto& queue = controller->m_environment.taskPopover.queue)
        controller->m_progress = TaskProgressIndicator::attach(queue, root.progressBar());
    controller->m_menu =
        std::make_unique<MainWindowMenu>(controller, controller->m_environment.actions, frontWindow);
    if (controller->m_environment.actions) {
        root.placeActionBar(
            new ActionBarView({controller->m_environment.configuration, controller->m_environment.actions,
                               [shell]() -> std::shared_ptr<WindowContext> {
                                   return shell ? shell->activeWindowController() : nullptr;
                               }}));
    }
    controller->m_terminalManager = std::make_shared<TerminalManagerImpl>(controller->m_tabs->paneManager(),
                                                                          controller->m_rootViewController);
    return controller;
}

WindowControllerImpl::~WindowControllerImpl() {
    // A window that went through windowWillClose() has detached already and m_progress is not
    // cleared there, so detach() is called a second time here.
    if (m_progress)
        m_progress->detach();
    m_disposable->dispose();
}

ActionContext WindowControllerImpl::makeActionContext() {
    const auto panes = m_tabs->paneManager();
    // shared_from_this() needs a shared owner, which make() provides. The panes are read at each
    // call, so a context describes the moment it was made and is not updated when another pane
    // becomes active.
    return ActionContext(shared_from_this(), panes->activePane(), panes->inactivePane());
}

void WindowControllerImpl::run(const std::shared_ptr<Action>& action) {
    run(action, makeActionContext());
}

void WindowControllerImpl::run(const std::shared_ptr<Action>& action, const ActionContext& context) {
    // A closed window has no panes left: what still holds it (a script, a step of several) runs nothing.
    if (m_closed || !action)
        return;
    // Collected once for the whole run: the handlers asked for permission are the same ones told
    // of the result, and the shared pointers keep them alive while the action works.
    std::vector<std::shared_ptr<ActionHandler>> handlers;
    if (m_environment.extensions)
        handlers = m_environment.extensions->extensionsOf<ActionHandler>();

    if (action->isApplicable(context)) {
        // The first refusal ends the run without a word to anyone. With three handlers of which
        // the second refuses, the third is not asked, the action is not applied and none of them
        // gets actionApplied().
        for (const auto& handler : handlers) {
            if (!handler->shouldApply(action, context))
                return;
        }
        action->apply(context);
        // Reached only once apply() has returned, so this reports that the call is over; an
        // exception from it would skip these notices.
        for (const auto& handler : handlers)
            handler->actionApplied(action, context);
        return;
    }

    for (const auto& handler : handlers)
        handler->actionInapplicable(action, context);
    // A context may come without an active pane, and a pane without a view; the handlers have been
    // told by then, only the message is dropped.
    if (context.activePane) {
        if (const auto view = context.activePane->view()) {
            view->showNotification(NotificationMessage(
                "core.run.action", "'" + action->name() + "' can't be run in this context.",
                NotificationMessage::Duration::short_));
        }
    }
}

bool WindowControllerImpl::runActionForHotkey(const Hotkey& hotkey) {
    const auto action = m_environment.actions ? m_environment.actions->action(hotkey) : nullptr;
    if (!action)
        return false;
    // The result says that the hotkey is bound, not that its action took effect: a handler may
    // still veto it in run().
    run(action);
    return true;
}

void WindowControllerImpl::runRepositoryAction(const std::string& id) {
    if (const auto action = m_environment.actions ? m_environment.actions->action(id) : nullptr)
        run(action);
}

std::int64_t WindowControllerImpl::tabCount(TabPosition side) const {
    return m_tabs ? m_tabs->tabManager()->getCount(side) : 0;
}

TovraState::WindowState WindowControllerImpl::windowState() const {
    TovraState::WindowState state;
    const auto tabs = m_tabs->tabManager();
    for (const auto side : {TabPosition::left, TabPosition::right}) {
        auto& panes = state.panes[side];
        const std::int64_t count = tabs->getCount(side);
        // Saved in tab order, so positions in the list match the tab indexes; a side without tabs
        // keeps an empty list.
        for (std::int64_t index = 0; index < count; ++index)
            panes.push_back(m_tabs->saveState(*tabs->getTab(side, index)));
        state.activeTabs[side] = tabs->getActiveTabIndex(side);
    }
    const QWidget* window = m_rootViewController->window();
    // normalGeometry() is the frame a window has when neither maximised nor full screen, so a
    // maximised window is saved with the size it would return to. A full-screen window is saved
    // with its current geometry.
    const QRect frame = window->isFullScreen() ? window->geometry() : window->normalGeometry();
    state.x = frame.x();
    state.y = frame.y();
    state.width = frame.width();
    state.height = frame.height();
    state.isFullScreen = window->isFullScreen();
    state.separatorPosition = m_rootViewController->separatorPosition();
    // With no active pane, activePosition keeps its default value.
    if (const auto active = m_tabs->paneManager()->activePane())
        state.activePosition = tabs->getPosition(*active);
    return state;
}

QWidget* WindowControllerImpl::nativeWindow() const {
    return m_rootViewController->window();
}

std::shared_ptr<PaneManager> WindowControllerImpl::panes() const {
    return m_tabs->paneManager();
}

std::shared_ptr<TabManager> WindowControllerImpl::tabs() const {
    return m_tabs->tabManager();
}

std::shared_ptr<DisposableContainer> WindowControllerImpl::disposable() const {
    return m_disposable;
}

std::shared_ptr<IProgressDialog> WindowControllerImpl::makeProgressDialog(const std::string& title) {
    return ProgressDialog::make(shared_from_this(), title);
}

void WindowControllerImpl::refreshMainMenu() {
    m_menu->refresh();
}

void WindowControllerImpl::setActivePane(const std::shared_ptr<PaneController>& pane) {
    m_tabs->setActivePane(pane);
}

void WindowControllerImpl::updatePaneTab(const PaneContext& pane, const std::string& title, bool isVirtual) {
    m_tabs->updatePaneTab(pane, title, isVirtual);
}

std::vector<std::shared_ptr<PaneTerminalProvider>> WindowControllerImpl::paneTerminalProviders() const {
    if (!m_environment.extensions)
        return {};
    return m_environment.extensions->extensionsOf<PaneTerminalProvider>();
}

void WindowControllerImpl::reloadConfiguration() {
    m_rootViewController->window()->setMenuBar(m_menu->rebuild());
    m_rootViewController->reloadConfiguration();
    m_tabs->paneManager()->forEachPane([](const std::shared_ptr<PaneContext>& pane) {
        if (const auto controller = std::dynamic_pointer_cast<PaneController>(pane))
            controller->reloadConfiguration();
        // True asks for the next pane; hasRunningTerminal() returns false to stop the same walk
        // early.
        return true;
    });
}

bool WindowControllerImpl::hasRunningTerminal() const {
    bool running = false;
    m_tabs->paneManager()->forEachPane([&running](const std::shared_ptr<PaneContext>& pane) {
        const auto controller = std::dynamic_pointer_cast<PaneController>(pane);
        const auto terminal = controller ? controller->paneTerminal() : nullptr;
        // Overwrites the result of the pane before, which works only because the walk stops at the
        // first true. For panes that are idle, running, idle it ends at the second; going on to
        // the third would turn the answer back to false.
        running = terminal && terminal->hasRunningProcess();
        return !running;
    });
    return running;
}

void WindowControllerImpl::windowDidBecomeKey() {
    m_menu->windowBecameKey();
    if (m_environment.windowBecameKey)
        m_environment.windowBecameKey(*this);
}

void WindowControllerImpl::windowDidResignKey() {}

bool WindowControllerImpl::windowShouldClose() {
    // Quitting has saved every window already and asks nothing.
    const bool quitting = m_environment.shell && m_environment.shell->isBeingTerminated();
    if (m_closed || quitting || !hasRunningTerminal())
        return true;
    const auto alert = Alerts::make(
        QMessageBox::Warning, QString::fromUtf8(closeQuestion), QString::fromUtf8(closeDescription),
        AlertButtonSet::custom2(QStringLiteral("Close Window"), QStringLiteral("Cancel")));
    alert->setWindowModality(Qt::WindowModal);
    // Index 0 is "Close Window", the first of the two buttons; any other answer keeps the window
    // open.
    return m_environment.runAlert(*alert) == 0;
}

void WindowControllerImpl::windowWillClose() {
    if (m_closed)
        return;
    // Set before the work starts, so a call that arrives during the steps below returns at once
    // and run() already refuses actions.
    m_closed = true;
    // Kept alive until the close is done: the application lets go of it below.
    const auto self = std::static_pointer_cast<WindowControllerImpl>(shared_from_this());

    AppShell* shell = m_environment.shell;
    if (shell && !shell->isBeingTerminated()) {
        const auto windows = shell->windows();
        // Must come before closeAll(), since windowState() reads the tabs, and before
        // removeWindow(), since the test expects this window still in the list. Of two windows,
        // closing the first writes nothing; closing the second stores a list holding just that
        // one.
        if (windows.size() == 1 && windows.front().get() == this)
            TovraState::windowConfiguration().setValue({windowState()});
    }
    m_tabs->closeAll();
    if (m_progress)
        m_progress->detach();
    m_rootViewController->setWindowController(nullptr);
    if (shell)
        shell->removeWindow(*this);
}

} // namespace tovra
