#pragma once

#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/TabManagerImpl.h"
#include "Tovra/Panes/WindowTabs.h"

#include <QPointer>
#include <memory>

namespace tovra {

class PaneManagerImpl;
class ViewSwitcher;

// The tabs of a main window over the application's panes: a view switcher per side (the window places it
// below the side's tab bar and takes it over), the window's pane and tab managers, and the tab bars' data
// sources and delegates. Main thread only.
class WindowTabsImpl final : public WindowTabs {
public:
    struct Environment {
        std::shared_ptr<const Configuration> configuration;
        // Also the tab menus' action repository.
        PaneControllerImpl::Environment panes;
        // Null: Alerts::run.
        TabManagerImpl::AlertRunner runAlert;
    };

    // What WindowControllerImpl::make takes for windows with these tabs.
    static WindowTabsFactory factory(Environment environment);

    WindowTabsImpl(const std::shared_ptr<WindowController>& window, Environment environment);
    // Deletes the switchers no window took over.
    ~WindowTabsImpl() override;

    const std::shared_ptr<TabManagerImpl>& tabs() const { return m_tabs; }

    std::shared_ptr<PaneManager> paneManager() const override;
    std::shared_ptr<TabManager> tabManager() const override;
    QWidget* tabContainer(TabPosition side) const override;
    void attachTabBar(TabPosition side, TabBarView& bar) override;
    // At the end of the side: the saved pane's folder (the configured default location when it has none),
    // made current on request, active and focused with focus as well. reloadPanes re-reads the
    // configuration in the new pane.
    void insertTab(const TovraState::PaneState& state, TabPosition side, bool makeCurrent, bool focus,
                   bool reloadPanes) override;
    TovraState::PaneState saveState(const PaneContext& pane) const override;
    void setActivePane(const std::shared_ptr<PaneController>& pane) override;
    void updatePaneTab(const PaneContext& pane, const std::string& title, bool isVirtual) override;
    void closeAll() override;

private:
    Environment m_environment;
    QPointer<ViewSwitcher> m_left;
    QPointer<ViewSwitcher> m_right;
    std::shared_ptr<PaneManagerImpl> m_panes;
    std::shared_ptr<TabManagerImpl> m_tabs;
};

} // namespace tovra
