#pragma once

#include "Tovra/Panes/TerminalManager.h"
#include "Tovra/Panes/WindowTabs.h"
#include "Tovra/State/WindowState.h"
#include "Tovra/Tasks/AsyncTaskViewController.h"
#include "Tovra/Terminal/TerminalWindow.h"
#include "Tovra/UI/WindowController.h"
#include "TovraApi/Configuration/ConfigurationListener.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMessageBox;

namespace tovra {

class ActionContext;
class AppShell;
class ActionRepository;
class Configuration;
class ExtensionLookup;
class Hotkey;
class MainWindowMenu;
class MutableDisposableContainer;
class RootViewController;
class TaskProgressIndicator;

// One main window as actions, plug-ins, scripts and its panes see it. It owns the window's root view
// controller (and through it the window), its tabs and its terminal area.
//
// Every action run in the window passes through run(): an applicable action may be vetoed by the registered
// action handlers, else it is applied and they are told; an inapplicable one is not applied, the handlers
// are told and the active pane's status line says that it cannot run here. Once the window has closed it
// runs nothing. Main thread only.
class WindowControllerImpl final : public WindowController,
                                   public TerminalWindow,
                                   public ConfigurationListener {
public:
    // What a window reads from the application.
    struct Environment {
        std::shared_ptr<Configuration> configuration;
        std::shared_ptr<ActionRepository> actions;
        std::shared_ptr<const ExtensionLookup> extensions;
        // The running application (not owned): its windows, whether it is quitting. A closing window
        // removes itself from it.
        AppShell* shell = nullptr;
        // The window became the key window (the application menu follows it).
        std::function<void(WindowControllerImpl&)> windowBecameKey;
        // Runs an alert and answers the index of the chosen button; Alerts::run unless replaced.
        std::function<int(QMessageBox&)> runAlert;
        // The task queue shown in the progress bar, and what the task list opened from the bar shows;
        // without a queue the bar stays hidden and opens nothing.
        AsyncTaskViewController::Services taskPopover;
    };

    // The window with its managers; not shown and without tabs until set up and filled.
    static std::shared_ptr<WindowControllerImpl> make(Environment environment, const WindowTabsFactory& tabs);
    ~WindowControllerImpl() override;

    RootViewController& rootViewController() const { return *m_rootViewController; }
    WindowTabs& windowTabs() const { return *m_tabs; }
    const Environment& environment() const { return m_environment; }

    // The window's own context: the window, its active and inactive pane, no arguments.
    ActionContext makeActionContext();
    // Runs the action bound to the hotkey; false when none is (true even when it cannot run here).
    bool runActionForHotkey(const Hotkey& hotkey);
    // Runs the repository's action with that id, if there is one.
    void runRepositoryAction(const std::string& id);
    // The window as the persisted state keeps it.
    TovraState::WindowState windowState() const;
    std::int64_t tabCount(TabPosition side) const;

    // The question when closing would end a terminal's running process: answers whether to close.
    static constexpr const char* closeQuestion = "Are you sure you want to close the window?";
    static constexpr const char* closeDescription =
        "A tab in this window owns a terminal.\nIf you close the window, the terminal processes will be shut "
        "down.";
    bool hasRunningTerminal() const;

    // Window events, from the root view controller.
    void windowDidBecomeKey();
    void windowDidResignKey();
    bool windowShouldClose();
    void windowWillClose();

    // --- WindowContext ---
    QWidget* nativeWindow() const override;
    std::shared_ptr<PaneManager> panes() const override;
    std::shared_ptr<TabManager> tabs() const override;
    std::shared_ptr<DisposableContainer> disposable() const override;
    std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string& title) override;
    void run(const std::shared_ptr<Action>& action) override;
    void run(const std::shared_ptr<Action>& action, const ActionContext& context) override;
    using WindowContext::run;
    bool isClosed() const override { return m_closed; }

    // --- WindowController ---
    std::shared_ptr<TerminalManager> terminalManager() const override { return m_terminalManager; }
    void refreshMainMenu() override;
    void setActivePane(const std::shared_ptr<PaneController>& pane) override;
    void updatePaneTab(const PaneContext& pane, const std::string& title, bool isVirtual) override;

    // --- TerminalWindow ---
    std::vector<std::shared_ptr<PaneTerminalProvider>> paneTerminalProviders() const override;

    // The window's configuration (its menu bar built afresh), then every pane's.
    void reloadConfiguration() override;

private:
    explicit WindowControllerImpl(Environment environment);

    Environment m_environment;
    std::shared_ptr<RootViewController> m_rootViewController;
    std::shared_ptr<MutableDisposableContainer> m_disposable;
    std::unique_ptr<WindowTabs> m_tabs;
    std::shared_ptr<TerminalManager> m_terminalManager;
    std::shared_ptr<TaskProgressIndicator> m_progress;
    std::unique_ptr<MainWindowMenu> m_menu;
    bool m_closed = false;
};

} // namespace tovra
