#pragma once

#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/State/SavedPaneState.h"
#include "TovraApi/UI/TabManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMessageBox;
class QWidget;

namespace tovra {

class ActionRepository;
class Configuration;
class FilePointer;
class PaneController;
class PaneManagerImpl;
class WindowController;
class TabBarView;
class PaneTab;

// The tabs of both sides of one main window: inserting a tab builds its pane, opening puts a new tab right
// after a pane's, closing asks first when the tab's terminal still runs a process (and closing the last tab
// of a side closes the window), activating moves the keyboard focus along. It also sets the window's active
// pane and shows that pane's terminal, or hides the terminal area.
//
// One per window, made after the window's pane manager, whose register of tabs and sides it works on; the
// window (held weakly) gives its top-level widget and terminal area. A side holds at most 30 tabs. Main
// thread only; the close question runs modally.
class TabManagerImpl final : public TabManager, public std::enable_shared_from_this<TabManagerImpl> {
public:
    static constexpr std::int64_t maximumTabCount = 30;
    static constexpr const char* tabLimitMessageId = "core.open.message";

    // How panes are made: the window gives PaneControllerImpl's; tests give fakes.
    struct PaneBuilder {
        // A pane of this window from a saved state (its id already unique) that starts loading the folder
        // of pointer, selecting nameToSelect there.
        std::function<std::shared_ptr<PaneController>(TovraState::PaneState state,
                                                      const std::shared_ptr<const FilePointer>& pointer,
                                                      const std::optional<std::string>& nameToSelect)>
            make;
        // The pane's state as the persisted state stores it.
        std::function<TovraState::PaneState(const PaneController& pane)> saveState;
    };

    // Panes of PaneControllerImpl in the window, built with the environment.
    static PaneBuilder standardPaneBuilder(std::weak_ptr<WindowController> window,
                                           PaneControllerImpl::Environment environment);

    // Runs a modal alert; answers the index of the chosen button in the order they were added, −1 for none.
    using AlertRunner = std::function<int(QMessageBox& alert)>;

    struct Environment {
        std::shared_ptr<const Configuration> configuration;
        PaneBuilder panes;
        // Null: Alerts::run.
        AlertRunner runAlert;
    };

    TabManagerImpl(std::weak_ptr<WindowController> window, std::shared_ptr<PaneManagerImpl> panes,
                   Environment environment);

    const std::shared_ptr<PaneManagerImpl>& panes() const { return m_panes; }

    // Builds a pane from the state (an empty or taken id replaced by a fresh one) and inserts its tab at the
    // index (0 … count) of the side. With makeCurrent the tab is shown, else the side's current tab stays;
    // with makeActive as well the pane becomes active and its list gets the focus. applyConfiguration
    // re-reads the configuration in the new pane's views first. Null, and nothing changes, when the side is
    // full. The window's restore appends each saved tab with this.
    std::shared_ptr<PaneController> insertTab(TovraState::PaneState state,
                                              std::shared_ptr<const FilePointer> pointer,
                                              const std::optional<std::string>& nameToSelect,
                                              TabPosition position, std::int64_t index, bool makeCurrent,
                                              bool makeActive, bool applyConfiguration);
    // Makes the pane the window's active pane and shows its terminal when it has one that is shown, else
    // hides the terminal area (the focus stays). Nothing when it is active already or holds no tab of this
    // window. The list of a pane that gets the focus calls this too.
    void setActivePane(const std::shared_ptr<PaneController>& pane);
    // The pane's tab takes the title and the virtual flag and its bar redraws; nothing for a pane without a
    // tab here.
    void updatePaneTab(const PaneContext& pane, const std::string& title, bool isVirtual);

    // The tab at the index of the side (negative from the end); null when there is none.
    std::shared_ptr<PaneTab> tab(TabPosition position, std::int64_t index) const;
    // A side's bar shows with two tabs or more, or always with "behavior.layout.alwaysShowTabBar".
    void updateTabBarsVisibility();
    // Redraws the side's tab bar when it is visible.
    void redrawTabBar(TabPosition position);
    // Gives both sides' tab bars their data source and delegate; the delegates' menus offer the actions.
    void attachTabBars(const ActionRepository& actions);
    void attachTabBar(TabPosition position, TabBarView& bar, const ActionRepository& actions);

    // --- TabManager ---
    // None once the window has closed.
    std::int64_t getCount(TabPosition position) const override;
    // Null for an index that selects no tab.
    std::shared_ptr<PaneContext> getTab(TabPosition position, std::int64_t index) const override;
    std::int64_t getActiveTabIndex(TabPosition position) const override;
    TabPosition getPosition(const PaneContext& pane) const override;
    // −1 for a pane of no tab of this window.
    std::int64_t getIndex(const PaneContext& pane) const override;
    // With a full side shows "Tab limit exceeded." in the origin's status line and answers null.
    std::shared_ptr<PaneContext> open(const std::shared_ptr<FilePointer>& ptr,
                                      const std::shared_ptr<PaneContext>& origin,
                                      const std::optional<std::string>& nameToSelect, bool copyOrigin,
                                      bool makeCurrent, bool makeActive) override;
    using TabManager::open;
    // Where the focus was in the active pane's list, it goes to the pane's list; where it was in the active
    // pane's terminal, it goes to the pane's terminal when that is shown, else to its list.
    void activate(const std::shared_ptr<PaneContext>& pane) override;
    // The tab that takes the closed one's place becomes current. A tab whose terminal runs a process asks
    // first. The last tab of a side closes the window instead, which asks its own question about running
    // terminals.
    void close(const std::shared_ptr<PaneContext>& pane) override;

private:
    // The pane is the one of its id's tab here.
    bool holds(const PaneContext& pane) const;
    // The pane as a controller when it is one held here; null otherwise.
    std::shared_ptr<PaneController> heldController(const std::shared_ptr<PaneContext>& pane) const;
    std::string freshPaneId() const;
    TovraState::PaneState newPaneState() const;
    bool confirmClosingTerminal();
    QWidget* topWidget() const;

    std::weak_ptr<WindowController> m_window;
    std::shared_ptr<PaneManagerImpl> m_panes;
    Environment m_environment;
};

} // namespace tovra
