#pragma once

#include "Tovra/Panes/PaneController.h"
#include "Tovra/Panes/PaneHistory.h"
#include "Tovra/Panes/PaneState.h"
#include "Tovra/Shell/PaneState.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovra {

class ActionRepository;
class Configuration;
class ExtensionLookup;
class MutableDisposableContainer;
class PaneViewController;

// The object behind one pane (one tab of one side of a main window): its identity, window, view, history,
// pane state and embedded terminal. This part re-reads the list settings on configuration changes, saves
// the pane's state and hosts the terminal; all of it runs on the main thread, except that the terminal
// may report its end from any thread.
class PaneControllerImpl final : public PaneController {
public:
    // What the pane reads from the application: the configuration, the action repository (hotkeys inside
    // the terminal), the extensions (terminal providers) and the column text of saved panes.
    struct Environment {
        std::shared_ptr<const Configuration> configuration;
        std::shared_ptr<const ActionRepository> actions;
        std::shared_ptr<const ExtensionLookup> extensions;
        std::function<std::string(const std::vector<std::shared_ptr<TableColumnState>>&)> formatColumns;
    };

    PaneControllerImpl(std::string id, std::weak_ptr<WindowController> window,
                       std::shared_ptr<PaneViewController> viewController, std::shared_ptr<PaneView> view,
                       std::unique_ptr<PaneHistory> history, Environment environment);
    ~PaneControllerImpl() override;

    // Called once while the pane is built.
    void setState(std::shared_ptr<PaneState> state) { m_state = std::move(state); }
    const std::shared_ptr<PaneViewController>& viewController() const { return m_viewController; }
    PaneHistory& recentLocations() const { return *m_history; }

    // Re-creates the terminal a saved pane showed: only for a local folder, only through the first
    // terminal provider registered, and not at all when it answers none.
    void restoreTerminal(const TovraState::PaneState& state, const File& folder);
    // Copies the list settings from the configuration into the list model (keeping the hidden-file flag
    // and the model's own filter), refreshes the list, restyles the pane and tells the terminal.
    void reloadConfiguration() override;
    // The pane as the persisted state stores it. Changes nothing.
    TovraState::PaneState saveState() const;

    // --- PaneContext ---
    std::string id() const override { return m_id; }
    std::shared_ptr<WindowContext> windowContext() const override;
    std::shared_ptr<MutableListModel> model() const override;
    std::shared_ptr<PaneView> view() const override { return m_view; }
    std::shared_ptr<DisposableContainer> disposable() const override;

    // --- PaneController ---
    std::shared_ptr<WindowController> windowController() const override { return m_window.lock(); }
    PaneState& state() const override;
    std::shared_ptr<PaneTerminal> paneTerminal() const override { return m_terminal; }
    void setPaneTerminal(std::shared_ptr<PaneTerminal> terminal) override {
        m_terminal = std::move(terminal);
    }
    bool isTerminalShown() const override { return m_isTerminalShown; }
    void setTerminalShown(bool shown) override { m_isTerminalShown = shown; }

    // --- PaneTerminalDelegate ---
    // Runs the terminal action bound to the key, if any; keys of other actions do nothing here.
    void keyDown(const QKeyEvent& event) override;
    void terminalChangedFolder(const File& folder) override;
    // Hides and forgets the terminal; from another thread it does so on the main queue.
    void terminalClosed() override;

private:
    void closeTerminal();

    const std::string m_id;
    const std::weak_ptr<WindowController> m_window;
    const std::shared_ptr<PaneViewController> m_viewController;
    const std::shared_ptr<PaneView> m_view;
    const std::unique_ptr<PaneHistory> m_history;
    const Environment m_environment;
    const std::shared_ptr<MutableDisposableContainer> m_disposable;
    std::shared_ptr<PaneState> m_state;
    std::shared_ptr<PaneTerminal> m_terminal;
    bool m_isTerminalShown = false;
};

} // namespace tovra
