#pragma once

#include "Tovra/Panes/WindowTabs.h"
#include "Tovra/Shell/AppShell.h"
#include "Tovra/Shell/OpenRequests.h"
#include "TovraApi/Tasks/Executor.h"
#include "TovraApi/UI/NotificationMessage.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tovra {

class ConfigurationFolderWatcher;
class ConfigurationReloader;
class GlobalContextImpl;
class WindowControllerImpl;

// The running application: its global context, its main windows, the one-time initialisation after
// launching (configuration, saved windows, launch counting, the configuration folder's watcher) and
// termination (the tasks question, saving every window). Main thread only; one per process.
class AppDelegate final : public QObject, public AppShell, public WindowOpener {
public:
    explicit AppDelegate(std::shared_ptr<GlobalContextImpl> context);
    ~AppDelegate() override;

    const std::shared_ptr<GlobalContextImpl>& globalContext() const { return m_context; }
    // The one delegate of the process while it exists, else null.
    static AppDelegate* running();

    // Only the first call does anything: reloads the configuration, opens the saved windows (or, with
    // openDefaultWindow and none saved, a default one), shows a conf.nodra or favorites.nodra that does not
    // read or parse, counts the launch and watches the configuration folder.
    void initialize(bool openDefaultWindow);
    bool isInitialized() const { return m_initialized; }

    // The configuration files (and the theme), every service, every window; the files are read on the
    // calling (main) thread. Start-up reloads this way, so that the first window opens with the user's
    // configuration and theme.
    void reloadConfiguration(bool reloadTheme);
    // What a change below the configuration folder asks for. The configuration files are then read on a
    // background thread; services and windows follow once the result is back on the main thread, and a
    // conf.nodra or favorites.nodra that does not read or parse is shown.
    void onConfigurationFolderChanged(const std::string& path);

    // The quit question while tasks are queued; true to go on.
    bool shouldTerminate();
    // Closes the configuration editors through their save checks, asks the quit question, then aborts every
    // task, saves every window's state (the key window last) and ends the event loop, modal loops included.
    // An editor kept open or a "Cancel" stops it. ask false: no question and no save check; the editors'
    // texts are kept as closing would keep them, written on a thread of their own (waitForKeptTexts). Once it
    // quits no alert shows any more: a modal loop begun then would hold the quit.
    void terminate(bool ask);
    // What terminate(true) asks before it quits: the editors' save checks, then the quit question; false
    // when one kept the program (or a signal has quit meanwhile).
    bool mayTerminate();
    // The close of the last main window, the quit of a desktop without a Quit command. It asks in turn the
    // tasks question, the window's own question (a running terminal) and the editors' save checks, each of
    // which may keep the program and the window; then it quits as terminate(false) does, other windows open
    // or not. False when the program was kept (or a question of this quit is open already).
    bool quitFromLastWindow(const std::shared_ptr<WindowController>& window);
    // The quit of "Reset State and Exit", once the state is reset and mayTerminate() said yes: ends the
    // event loop as terminate() does but saves no window's state, and keeps the state reset to the end.
    void terminateAfterReset();
    // A termination signal's quit: terminate(false), and plug-in code that the quit returns into (an alert's
    // caller) stops at once.
    void terminateOnSignal();
    // After the event loop: waits, at most kKeptTextsWait, for the editors' texts any quit keeps, and logs
    // when they were not written by then.
    static constexpr std::chrono::milliseconds kKeptTextsWait{4000};
    void waitForKeptTexts();
    // Closes every window without a question, once the event loop has ended: each pane lets go of its
    // terminal, whose shell gets its hang-up.
    void closeWindows();

    // --- AppShell ---
    std::vector<std::shared_ptr<WindowController>> windows() const override { return m_windows; }
    bool isBeingTerminated() const override { return m_terminating; }
    // The front-most main window, else the one active last.
    std::shared_ptr<WindowController> activeWindowController() const override;
    void addWindow(std::shared_ptr<WindowController> controller) override;
    void removeWindow(const WindowController& controller) override;

    // --- WindowOpener ---
    std::shared_ptr<WindowContext> activeWindow() const override;
    void openNewWindow(const TovraState::WindowState& state) override;
    void applyWindowState(const TovraState::WindowState& state, WindowContext& window, bool reloadPanes,
                          bool activateAll) override;
    void raise(WindowContext& window) override;

    // The message in the status line of every pane of the windows, background tabs included.
    static void showInEveryPane(const std::vector<std::shared_ptr<WindowController>>& windows,
                                const NotificationMessage& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchConfigurationFolder();
    void saveWindowStates();
    // What every quit does once it is sure: no alert from now on, every task aborted (the queue's
    // abortAll), and the editors' texts not closed yet are kept, written on a thread of their own
    // (waitForKeptTexts).
    void beginEnd();
    // Every service and every window re-reads the configuration.
    void notifyConfigurationListeners();
    // A log line and a notification in the status lines of every window when conf.nodra has an error.
    void showConfigurationProblem();
    // Reads favorites.nodra off the main thread; a log line and a notification in every window when it
    // does not read or parse.
    void checkFavorites();
    // Names, once, the editors' texts that quits kept in the state, cache or home folder, as problems are
    // named (showProblem); the folders are read off the main thread.
    void tellOfKeptTexts();
    // A log line, and the problem in the status lines of every window (showInEveryPane).
    void showProblem(const std::string& id, const std::string& problem);

    std::shared_ptr<GlobalContextImpl> m_context;
    WindowTabsFactory m_tabs;
    std::vector<std::shared_ptr<WindowController>> m_windows;
    std::weak_ptr<WindowController> m_lastActive;
    std::unique_ptr<ConfigurationFolderWatcher> m_configurationWatcher;
    std::unique_ptr<ConfigurationReloader> m_configurationReloader;
    Executor::Job<std::string> m_favoritesCheck;
    Executor::Job<std::vector<std::string>> m_keptTextsCheck;
    bool m_initialized = false;
    bool m_terminating = false;
    // quitFromLastWindow is asking.
    bool m_askingToQuit = false;
    // Set by terminateAfterReset: the state stays reset to the end.
    bool m_stateReset = false;
};

} // namespace tovra
