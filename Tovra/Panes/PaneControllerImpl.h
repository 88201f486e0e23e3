#pragma once

#include "Tovra/ListView/PaneState.h"
#include "Tovra/Operations/CopyEntry.h"
#include "Tovra/Panes/PaneController.h"
#include "Tovra/Panes/PaneHistory.h"
#include "Tovra/Panes/PaneModelHandlerImpl.h"
#include "Tovra/Panes/PaneWithHistory.h"
#include "Tovra/State/SavedPaneState.h"
#include "Tovra/UI/WindowController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovra {

class ActionRepository;
class AsyncTaskQueue;
class Configuration;
class DisplayModeFactoryService;
class ExtensionLookup;
class FavoritesService;
class FileListOverlayService;
class GlobalContext;
class IconCache;
class Metrics;
class MutableDisposableContainer;
class PaneViewController;
class WindowController;
class TableColumnManager;

// The object behind one pane (one tab of one side of a main window): its identity, window, view, history,
// pane state and embedded terminal. It builds the pane from a saved record, saves it back, re-reads the list
// settings on configuration changes, carries out what the pane's list model reports, and hosts the
// terminal. All of it runs on the main thread, except that the terminal may report its end from any thread.
class PaneControllerImpl final : public PaneController, public ModelHandlerPane, public PaneWithHistory {
public:
    // What a pane reads from the application. fromGlobalContext fills every field; tests set them.
    struct Environment {
        std::shared_ptr<Configuration> configuration;
        // Hotkeys of the list and of the terminal.
        std::shared_ptr<ActionRepository> actions;
        // Terminal providers, list-model handlers and lazy-data providers.
        std::shared_ptr<const ExtensionLookup> extensions;
        // Null: the standard ones.
        std::shared_ptr<const DisplayModeFactoryService> displayModes;
        std::shared_ptr<const TableColumnManager> columns;
        // Runs the copies and moves of drops.
        std::shared_ptr<AsyncTaskQueue> taskQueue;
        // Formats the sizes and dates of the table's cells.
        std::shared_ptr<const Metrics> metrics;
        // Null: the shared icon cache.
        std::shared_ptr<IconCache> icons;
        // What the breadcrumbs' "Add to Favorites" adds to; null: it does nothing.
        std::shared_ptr<FavoritesService> favorites;

        // The application's: the context's configuration, action repository, task queue, metrics and
        // services (the favorites when registered).
        static Environment fromGlobalContext(const GlobalContext& context,
                                             std::shared_ptr<const ExtensionLookup> extensions);
    };

    // Builds a pane in window from its saved record, starts loading folder with the cursor on nameToSelect
    // (when listed) and re-creates the record's terminal. The record's ptr and nameToSelect are not read:
    // the caller resolves them into folder and nameToSelect; a null folder leaves the pane empty.
    // environment.configuration is required. The pane's widgets are not shown until the
    // window puts viewController()->containerView() on screen.
    static std::shared_ptr<PaneControllerImpl> make(TovraState::PaneState state,
                                                    const std::shared_ptr<WindowController>& window,
                                                    const std::shared_ptr<FilePointer>& folder,
                                                    const std::optional<std::string>& nameToSelect,
                                                    const Environment& environment);

    // A pane over given parts, without a pane state (set with setState) and nothing loaded.
    PaneControllerImpl(std::string id, std::weak_ptr<WindowController> window,
                       std::shared_ptr<PaneViewController> viewController, std::shared_ptr<PaneView> view,
                       std::unique_ptr<PaneHistory> history, Environment environment);
    ~PaneControllerImpl() override;

    // Called once while the pane is built.
    void setState(std::shared_ptr<PaneState> state) { m_state = std::move(state); }
    const std::shared_ptr<PaneViewController>& viewController() const { return m_viewController; }
    PaneHistory& recentLocations() const override { return *m_history; }

    // Re-creates the terminal a saved pane showed: only for a local folder, only through the first
    // terminal provider registered, and not at all when it answers none.
    void restoreTerminal(const TovraState::PaneState& state, const File& folder);
    // Copies the list settings from the configuration into the list model (keeping the hidden-file flag
    // and the model's own filter), refreshes the list, restyles the pane and tells the terminal.
    void reloadConfiguration() override;
    // The pane as the persisted state stores it. Changes nothing.
    TovraState::PaneState saveState() const;
    const Environment& environment() const { return m_environment; }

    // Copies or moves files into target on the task queue; when done, the panes showing the sources'
    // folders and target are refreshed.
    void dropFiles(const std::vector<File>& files, const File& target, CopyMode mode);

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

    // --- ModelHandlerPane ---
    StatusTextManager& statusBar() override;
    void showLoadingProgress(bool shown) override;
    void updateQuickSelectIndicator() override;
    void refreshList(bool itemsChanged, bool cursorChanged, bool resetScroll) override;
    void showCursor() override;
    void redrawSelection() override;
    void flashQuickSelectField() override;
    void setHeaderOrdering(const ListOrdering& ordering) override;
    void resetLazyState(std::int64_t count) override;
    void refreshMainMenu() override;
    void setTab(const std::string& title, bool isVirtual) override;
    void reloadPreviewPanel() override;
    PaneHistory& history() override { return *m_history; }
    std::vector<std::shared_ptr<ListModelHandler>> listModelHandlers() const override;
    std::optional<ActionContext> handlerContext() const override;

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
    // Set once by make when it was built without one.
    std::shared_ptr<PaneView> m_view;
    const std::unique_ptr<PaneHistory> m_history;
    const Environment m_environment;
    const std::shared_ptr<MutableDisposableContainer> m_disposable;
    std::shared_ptr<PaneState> m_state;
    std::shared_ptr<PaneTerminal> m_terminal;
    bool m_isTerminalShown = false;
};

} // namespace tovra
