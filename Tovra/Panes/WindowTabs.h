#pragma once

#include "Tovra/State/SavedPaneState.h"
#include "TovraApi/UI/TabPosition.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace tovra {

class PaneContext;
class PaneController;
class PaneManager;
class WindowController;
class TabBarView;
class TabManager;

// The tabs of one main window as the window drives them: the pane and tab managers, each side's tab
// container, and the steps of opening, saving and closing that go past the TabManager contract. Made once
// per window, after the window controller; main thread only.
class WindowTabs {
public:
    virtual ~WindowTabs() = default;

    virtual std::shared_ptr<PaneManager> paneManager() const = 0;
    virtual std::shared_ptr<TabManager> tabManager() const = 0;

    // The side's tab container: the panes' views, the current one shown. The window places it below the
    // side's tab bar and takes it over.
    virtual QWidget* tabContainer(TabPosition side) const = 0;
    // Gives the side's tab bar its data source and delegate.
    virtual void attachTabBar(TabPosition side, TabBarView& bar) = 0;

    // A new tab at the end of the side for the saved pane. A full side takes no further tab.
    virtual void insertTab(const TovraState::PaneState& state, TabPosition side, bool makeCurrent, bool focus,
                           bool reloadPanes) = 0;
    // The pane as the persisted state stores it.
    virtual TovraState::PaneState saveState(const PaneContext& pane) const = 0;

    virtual void setActivePane(const std::shared_ptr<PaneController>& pane) = 0;
    virtual void updatePaneTab(const PaneContext& pane, const std::string& title, bool isVirtual) = 0;

    // Forgets every tab and the active pane: the window is closing.
    virtual void closeAll() = 0;
};

using WindowTabsFactory =
    std::function<std::unique_ptr<WindowTabs>(const std::shared_ptr<WindowController>&)>;

} // namespace tovra
