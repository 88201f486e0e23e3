/*
 * Runs the application from launch to quit on the main thread. initialize() loads the
 * configuration, installs the menus, reopens the saved windows and starts the folder watcher,
 * whose reports then lead to background reloads that are passed on to services and windows. The
 * quit routes meet in beginEnd(), which sets m_terminating, the flag that the modal questions, the
 * event filter and the windows consult. Ending the event loop leaves the windows open:
 * waitForKeptTexts() and closeWindows() are for the time after it. Background results reach the
 * delegate through a QPointer, so a late one finds null.
 */
#include "Tovra/Shell/AppDelegate.h"

#include "Platform/Log/Log.h"
#include "Tovra/Config/ConfigurationFileReader.h"
#include "Tovra/Config/ConfigurationFolderWatcher.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Config/ConfigurationReloader.h"
#include "Tovra/Config/MenuConfiguration.h"
#include "Tovra/Editors/NodraEditorMenu.h"
#include "Tovra/Editors/NodraEditorWindowController.h"
#include "Tovra/Editors/PreferencesEditorWindowController.h"
#include "Tovra/Panes/FavoritesService.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/WindowTabsImpl.h"
#include "Tovra/Shell/ApplicationMenu.h"
#include "Tovra/Shell/ConfiguredApplicationMenu.h"
#include "Tovra/Shell/ExtensionService.h"
#include "Tovra/Shell/GlobalContextImpl.h"
#include "Tovra/Shell/LaunchCounter.h"
#include "Tovra/Shell/LaunchPrompts.h"
#include "Tovra/Shell/NodraEditorHelpViewController.h"
#include "Tovra/Shell/ServiceManager.h"
#include "Tovra/Shell/Termination.h"
#include "Tovra/Shell/WindowControllerImpl.h"
#include "Tovra/Shell/WindowOpening.h"
#include "Tovra/State/StateContext.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/State/UserDefaults.h"
#include "Tovra/Tasks/AsyncTaskQueueImpl.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Configuration/ConfigurationKeyProvider.h"
#include "TovraApi/FileModel/FileWatcher.h"
#include "TovraApi/FileModel/FileWatcherEvent.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/Theme/ThemeAppearance.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/ApplicationMenuManager.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/TovraWindowController.h"
#include "Vimbra/ScriptTimeLimit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <string>
#include <thread>
#include <utility>

namespace tovra {
namespace {

// Set by the constructor and cleared by the destructor of the same delegate. It has no lock, so
// running() belongs on the main thread.
AppDelegate* runningDelegate = nullptr;

// A controller's native widget may sit inside another one, while event filters and activation
// concern the outermost widget. Comparisons with a watched or active window therefore go through
// here; a missing controller or widget gives null.
QWidget* topLevel(const std::shared_ptr<WindowController>& controller) {
    QWidget* widget = controller ? controller->nativeWindow() : nullptr;
    return widget ? widget->window() : nullptr;
}

} // namespace

AppDelegate::AppDelegate(std::shared_ptr<GlobalContextImpl> context) : m_context(std::move(context)) {
    runningDelegate = this;
    // The tabs factory is built once from the context's services, and openNewWindow() passes the
    // same one for every window.
    WindowTabsImpl::Environment tabs;
    tabs.configuration = m_context->configuration();
    tabs.panes =
        PaneControllerImpl::Environment::fromGlobalContext(*m_context, m_context->extensionService());
    m_tabs = WindowTabsImpl::factory(tabs);
    WindowOpening::installTaskDialogWindow(*this);
    // Owned here: a result that arrives after the delegate is gone is dropped with the reloader.
    m_configurationReloader = std::make_unique<ConfigurationReloader>(
        std::dynamic_pointer_cast<ConfigurationManager>(m_context->configuration()), [this] {
            notifyConfigurationListeners();
            showConfigurationProblem();
        });
}

AppDelegate::~AppDelegate() {
    if (runningDelegate == this)
        runningDelegate = nullptr;
    // The watcher goes first, so that no folder change is reported to a delegate being taken
    // apart. m_terminating is set before the windows are let go, so that one asking
    // isBeingTerminated() while it is destroyed hears yes.
    m_configurationWatcher.reset();
    m_terminating = true;
    for (const auto& window : m_windows)
        if (QWidget* widget = topLevel(window))
            widget->removeEventFilter(this);
    m_windows.clear();
}

AppDelegate* AppDelegate::running() {
    return runningDelegate;
}

void AppDelegate::initialize(bool openDefaultWindow) {
    if (m_initialized)
        return;
    // Set before the work rather than after it: a call that comes in while windows are being
    // opened returns at once instead of opening them twice.
    m_initialized = true;
    reloadConfiguration(true);
    // The menus get functions, not values: the action repository and the active window are looked
    // up when asked for, so a menu does not hold on to a window that has closed.
    ApplicationMenu::registerMainMenu([context = m_context] { return context->actionRepository(); },
                                      [this] { return activeWindow(); });
    ApplicationMenuItems::install(std::make_shared<ConfiguredApplicationMenuItems>(
        [context = m_context] {
            const auto configuration = context->configuration();
            return configuration ? configuration->get(MenuConfiguration::menu()) : nullptr;
        },
        [context = m_context] { return context->actionRepository(); }));
    ApplicationMenuManager::registerMenu(ApplicationMenuManager::MenuKind::preferences().name(),
                                         &NodraEditorMenu::make);
    NodraEditorMenu::helpShower() = [] { std::make_shared<NodraEditorHelpViewController>()->show(); };
    PreferencesEditorWindowController::configurationReloader() = [this] { reloadConfiguration(true); };
    // Holds the context weakly, since this function is stored outside the delegate and may be
    // called after the context is gone; the result is then empty. When two providers document the
    // same path, the later one replaces the earlier.
    PreferencesEditorWindowController::keyDocumentation() = [weak = std::weak_ptr(m_context)] {
        ConfigurationKeyProviderVisitor::KeyDocs keys;
        const auto context = weak.lock();
        if (!context)
            return keys;
        for (const auto& provider : ExtensionService::of(*context)->configurationKeyProviders())
            for (auto& [path, doc] : provider->conf())
                keys.insert_or_assign(path, std::move(doc));
        return keys;
    };

    const auto context = StateContext::current();
    // A copy of the saved list, so the loop does not depend on what opening a window does to the
    // stored value. Two saved states open two windows; none opens a default window, or no window
    // at all when openDefaultWindow is false.
    const auto saved = TovraState::windowConfiguration().value();
    for (const auto& state : saved)
        OpenRequests::openWindow(*this, state, OpenWindowOptions::newWindow, context);
    if (saved.empty() && openDefaultWindow)
        OpenRequests::openWindow(*this, TovraState::WindowState::makeDefault(context),
                                 OpenWindowOptions::newWindow, context);

    // The start-up reload came before any window.
    showConfigurationProblem();
    checkFavorites();
    tellOfKeptTexts();

    LaunchCounter::count({[] { LaunchPrompts::installed()->showTutorial(); },
                          [] { LaunchPrompts::installed()->showSupportPrompt(); }});
    watchConfigurationFolder();
}

// The blocking way to reload: the files have been read when this returns, so start-up can open
// windows right after it. Changes in the folder take m_configurationReloader instead, which ends
// in the same notifyConfigurationListeners(). The listeners come last because they read what the
// manager has just loaded.
void AppDelegate::reloadConfiguration(bool reloadTheme) {
    auto& manager = m_context->configurationManager();
    manager.reload();
    if (reloadTheme)
        manager.reloadTheme();
    notifyConfigurationListeners();
}

void AppDelegate::notifyConfigurationListeners() {
    // First the application: windows that take the theme's appearance then follow it, and menus, alerts
    // and windows opened later take it too.
    ThemeAppearances::applyApplicationAppearance(m_context->configurationManager().theme().appearance());
    m_context->reloadServices();
    // Walks a copy, because a window may be added or removed while it reloads; the copied pointers
    // also keep each controller alive for its call. A controller that is no ConfigurationListener
    // is passed over.
    for (const auto& window : std::vector(m_windows))
        if (auto* listener = dynamic_cast<ConfigurationListener*>(window.get()))
            listener->reloadConfiguration();
    TovraWindowController::reloadConfiguration();
}

void AppDelegate::showConfigurationProblem() {
    showProblem("core.configurationProblem", m_context->configurationManager().configurationProblem());
}

void AppDelegate::checkFavorites() {
    const auto path = m_context->configurationManager().favoritesFile().path();
    QPointer<AppDelegate> self(this);
    // The first function runs off the main thread and so works on its own copy of the path, not on
    // the manager. Its result goes to the second: a problem "x" in favorites.nodra arrives as
    // "favorites.nodra: x", while an empty one stays empty and showProblem() drops it.
    m_favoritesCheck.submit(
        [path] {
            const auto read = ConfigurationFileReader::read(path, true);
            return read.problem.empty() ? read.problem : path.name() + ": " + read.problem;
        },
        [self](std::string problem) {
            if (self)
                self->showProblem("core.favoritesProblem", problem);
        });
}

void AppDelegate::tellOfKeptTexts() {
    auto& manager = m_context->configurationManager();
    std::vector<std::string> names{manager.configurationFile().path().name(),
                                   manager.favoritesFile().path().name()};
    auto shelters = NodraEditorWindowController::Environment::running().shelters();
    QPointer<AppDelegate> self(this);
    // The names and folders are collected on the main thread and moved into the job, which then
    // needs nothing of the delegate while it reads the disk.
    m_keptTextsCheck.submit(
        [names = std::move(names), shelters = std::move(shelters)] {
            return NodraEditorWindowController::keptTextsToTell(shelters, names, *UserDefaults::standard());
        },
        [self](std::vector<std::string> kept) {
            if (!self || kept.empty())
                return;
            // Joins the paths with a comma before every one but the first: "a" and "b" give "a,
            // b".
            std::string list;
            for (const auto& path : kept)
                list += (list.empty() ? "" : ", ") + path;
            self->showProblem("core.keptTexts", "Edited configuration text kept at an earlier quit: " + list);
        });
}

// An empty problem means that there is none, so callers pass on their result unchecked.
void AppDelegate::showProblem(const std::string& id, const std::string& problem) {
    if (problem.empty())
        return;
    platform::logWarning(problem);
    showInEveryPane(m_windows, NotificationMessage(id, problem, NotificationMessage::Duration::long_));
}

void AppDelegate::showInEveryPane(const std::vector<std::shared_ptr<WindowController>>& windows,
                                  const NotificationMessage& message) {
    // The argument may be m_windows itself, so a copy is walked in case a notification leads to a
    // window being added or removed.
    for (const auto& window : std::vector(windows)) {
        const auto panes = window ? window->panes() : nullptr;
        if (!panes)
            continue;
        panes->forEachPane([&](const std::shared_ptr<PaneContext>& pane) {
            if (const auto view = pane ? pane->view() : nullptr)
                view->showNotification(message);
            return true;
        });
    }
}

void AppDelegate::watchConfigurationFolder() {
    auto& manager = m_context->configurationManager();
    const auto& files = m_context->localFileSystem();
    if (!files)
        return;
    QPointer<AppDelegate> self(this);
    auto watcher = std::make_unique<ConfigurationFolderWatcher>(
        files, manager.locations().configurationFolder, manager.configurationFile().path(),
        [self](const std::string& path) {
            if (self)
                self->onConfigurationFolderChanged(path);
        });
    // The watcher becomes a member only once start() has succeeded. If it throws, the local
    // pointer destroys it and the program goes on without noticing changes in the folder.
    try {
        watcher->start();
        m_configurationWatcher = std::move(watcher);
    } catch (const std::exception& error) {
        platform::logWarning(std::string("cannot watch the configuration folder: ") + error.what());
    }
}

void AppDelegate::onConfigurationFolderChanged(const std::string& path) {
    auto& manager = m_context->configurationManager();
    // The changed path is compared with the two files' paths. A configuration change is only
    // requested here and takes effect later, through the reloader's callback; a favorites change
    // advances the service's counter at once and has the file checked in the background.
    switch (ConfigurationFolderChange::of(path, manager.configurationFile().path().rawValue(),
                                          manager.favoritesFile().path().rawValue())) {
    case ConfigurationFolderChange::Effect::reloadConfigurationAndTheme:
        m_configurationReloader->request(true);
        break;
    case ConfigurationFolderChange::Effect::reloadFavorites:
        // The favorites service reads its file again on its next use.
        if (const auto favorites = m_context->findService<FavoritesService>())
            favorites->configurationCounter().inc();
        checkFavorites();
        break;
    case ConfigurationFolderChange::Effect::none:
        break;
    }
}

bool AppDelegate::shouldTerminate() {
    // Without a queue the count is 0, as with no tasks.
    const auto queue = m_context->taskQueue();
    return Termination::shouldTerminate(
        queue ? queue->count() : 0, [](const QString& message, const QString& description) {
            const auto alert =
                Alerts::make(QMessageBox::Warning, message, description,
                             AlertButtonSet::custom2(QStringLiteral("Quit"), QStringLiteral("Cancel")));
            // The result is the index of the button: 0 is "Quit", and anything else keeps the
            // program running.
            return Alerts::run(*alert) == 0;
        });
}

bool AppDelegate::mayTerminate() {
    // The editors' save checks first: "Cancel and Fix" keeps the editor and the program. A signal read in
    // one of the modal loops below has quit meanwhile.
    if (m_terminating || !NodraEditorWindowController::closeEditorWindows() || m_terminating)
        return false;
    // The flag is read after the question has returned. A quit that began while it was open makes
    // this false, so terminate(true) does not begin the end a second time.
    return shouldTerminate() && !m_terminating;
}

bool AppDelegate::quitFromLastWindow(const std::shared_ptr<WindowController>& window) {
    // A question of this quit is open already.
    if (m_terminating || m_askingToQuit)
        return false;
    m_askingToQuit = true;
    // Clears the flag on every way out below. Without it, one "Cancel" would leave m_askingToQuit
    // set and later closes of the last window would be ignored.
    const auto asked = qScopeGuard([this] { m_askingToQuit = false; });
    // A signal read in one of the modal loops below has quit meanwhile.
    if (!shouldTerminate() || m_terminating)
        return false;
    const auto impl = std::dynamic_pointer_cast<WindowControllerImpl>(window);
    if ((impl && !impl->windowShouldClose()) || m_terminating)
        return false;
    // Asked after the other two questions, so a refusal there leaves the editors open as they
    // were.
    if (!NodraEditorWindowController::closeEditorWindows() || m_terminating)
        return false;
    // No further asking: the questions have been answered above, and true would put them again.
    terminate(false);
    return true;
}

void AppDelegate::terminateAfterReset() {
    if (m_terminating)
        return;
    // Makes closeWindows() reset the state once more, after the windows have closed.
    m_stateReset = true;
    beginEnd();
    QCoreApplication::exit(0);
}

void AppDelegate::terminate(bool ask) {
    if (m_terminating)
        return;
    if (ask && !mayTerminate())
        return;
    // The flag is set before the states are saved, and both happen while m_windows is still full,
    // as closeWindows() runs only after the event loop.
    beginEnd();
    saveWindowStates();
    // exit(), not quit(): quit() closes the windows from here, and a window's close may ask a question in
    // a modal loop. exit() ends every running loop, modal ones included; the windows close afterwards.
    QCoreApplication::exit(0);
}

void AppDelegate::beginEnd() {
    // Comes first, so that anything the next steps call back into already sees the quit and a
    // nested terminate() returns at once.
    m_terminating = true;
    Alerts::refuseFromNowOn();
    // Each task stops at its next file; none starts any more.
    if (const auto queue = std::dynamic_pointer_cast<AsyncTaskQueueImpl>(m_context->taskQueue()))
        queue->abortAll();
    // Whatever route the quit took, an editor still open keeps its text: none after the save checks, every
    // changed one after a quit that asks nothing.
    std::thread(NodraEditorWindowController::keepTextsForQuit()).detach();
}

void AppDelegate::terminateOnSignal() {
    // Before terminate(): ending the modal loops returns into the code that opened them, and
    // scripts there must already be stopped.
    vimbra::stopScripts();
    terminate(false);
}

// The thread that beginEnd() starts is detached, so nothing joins it and this wait is what holds
// the process for it. After 4000 ms it gives up and logs which texts are still unwritten.
void AppDelegate::waitForKeptTexts() {
    // The one wait on the disk on the main thread, bounded, once the event loop has ended: the process
    // must not end in the middle of the writes.
    if (!NodraEditorWindowController::waitForKeptTexts(kKeptTextsWait))
        platform::logError("The editors' texts were not written within " +
                           std::to_string(kKeptTextsWait.count()) +
                           " ms of the quit; not kept, and maybe lost: " +
                           NodraEditorWindowController::listOfTextsNotKeptYet());
}

void AppDelegate::closeWindows() {
    // With the flag set, eventFilter() lets the last window's close through instead of turning it
    // into a quit with questions. The loop walks a copy because a closing window removes itself
    // from m_windows.
    m_terminating = true;
    for (const auto& window : std::vector(m_windows))
        if (QWidget* widget = topLevel(window))
            widget->close();
    if (m_stateReset) {
        // Whatever the closing windows stored goes too: the next start begins from the defaults.
        TovraState::resetAll();
        UserDefaults::standard()->synchronize();
    }
}

void AppDelegate::saveWindowStates() {
    // With no window open, the list saved earlier stays as it is instead of being replaced by an
    // empty one.
    if (m_windows.empty())
        return;
    const auto key = activeWindowController();
    // The active window's state goes last. initialize() opens the states in list order, so that
    // window is also the last to be opened at the next start.
    const auto ordered = Termination::saveOrder<std::shared_ptr<WindowController>>(
        m_windows, [&](const std::shared_ptr<WindowController>& window) { return window == key; });
    std::vector<TovraState::WindowState> states;
    for (const auto& window : ordered)
        if (const auto impl = std::dynamic_pointer_cast<WindowControllerImpl>(window))
            states.push_back(impl->windowState());
    TovraState::windowConfiguration().setValue(states);
    UserDefaults::standard()->synchronize();
}

// Tries the active window, then the one active last, then the newest. With main windows A, B and C
// and a help window in front, the first search finds nothing and B is returned if it was active
// last; once B has been removed, C is.
std::shared_ptr<WindowController> AppDelegate::activeWindowController() const {
    if (QWidget* front = QApplication::activeWindow()) {
        for (const auto& window : m_windows)
            if (topLevel(window) == front->window())
                return window;
    }
    // A live pointer is not enough: a controller removed from m_windows may still be held
    // elsewhere, so it must also be in the list.
    if (const auto last = m_lastActive.lock())
        for (const auto& window : m_windows)
            if (window == last)
                return window;
    // A window manager may never have activated a window: the newest one stands in.
    return m_windows.empty() ? nullptr : m_windows.back();
}

void AppDelegate::addWindow(std::shared_ptr<WindowController> controller) {
    if (!controller)
        return;
    // The native window has to exist by now. Without it no filter is installed, and eventFilter()
    // sees neither the close nor the activation of that window.
    if (QWidget* widget = topLevel(controller))
        widget->installEventFilter(this);
    m_windows.push_back(std::move(controller));
}

// Matches by address and keeps the others in order; an unknown controller changes nothing. The
// list may hold the last owner, so the reference must not be used afterwards.
void AppDelegate::removeWindow(const WindowController& controller) {
    std::erase_if(m_windows, [&](const auto& window) { return window.get() == &controller; });
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    // The last main window's close is the quit, whatever other windows are open. The window closes with
    // the others once the event loop has ended.
    if (event->type() == QEvent::Close && !m_terminating && m_windows.size() == 1 &&
        watched == topLevel(m_windows.front())) {
        // The window never sees this event, and ignoring it keeps the window open whatever the
        // answers are. With two main windows the size test fails and the close goes through as
        // usual.
        event->ignore();
        quitFromLastWindow(m_windows.front());
        return true;
    }
    if (event->type() == QEvent::WindowActivate)
        for (const auto& window : m_windows)
            if (watched == topLevel(window))
                m_lastActive = window;
    return QObject::eventFilter(watched, event);
}

std::shared_ptr<WindowContext> AppDelegate::activeWindow() const {
    return activeWindowController();
}

void AppDelegate::openNewWindow(const TovraState::WindowState& state) {
    WindowControllerImpl::Environment environment;
    environment.configuration = m_context->configuration();
    environment.actions = m_context->actionRepository();
    environment.extensions = m_context->extensionService();
    environment.shell = this;
    environment.taskPopover.queue = m_context->taskQueue();
    // The return type is spelled out because the lambda would otherwise return a copy of the
    // theme. The captured pointer keeps the configuration alive behind the reference.
    environment.taskPopover.theme = [configuration = environment.configuration]() -> const Theme& {
        return configuration->theme();
    };
    environment.taskPopover.actions = [actions = environment.actions] { return actions; };
    QPointer<AppDelegate> self(this);
    // The callback gets a bare reference, but m_lastActive needs the shared owner, so that is
    // looked up in m_windows. A controller not in the list yet is not recorded.
    environment.windowBecameKey = [self](WindowControllerImpl& controller) {
        if (!self)
            return;
        for (const auto& window : self->m_windows)
            if (window.get() == &controller)
                self->m_lastActive = window;
    };
    WindowOpening::openNewWindow(state, std::move(environment), m_tabs, StateContext::current());
}

void AppDelegate::applyWindowState(const TovraState::WindowState& state, WindowContext& window,
                                   bool reloadPanes, bool activateAll) {
    // A window context of another type is left unchanged.
    if (auto* impl = dynamic_cast<WindowControllerImpl*>(&window))
        WindowOpening::applyWindowState(state, *impl, reloadPanes, activateAll, StateContext::current());
}

void AppDelegate::raise(WindowContext& window) {
    if (QWidget* widget = window.nativeWindow()) {
        widget = widget->window();
        // Only a minimized window is restored: showNormal() on a maximized one would take away its
        // maximized state.
        if (widget->isMinimized())
            widget->showNormal();
        widget->show();
        widget->raise();
        widget->activateWindow();
    }
}

} // namespace tovra
