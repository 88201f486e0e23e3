#pragma once

#include "Tovra/Panes/PaneTab.h"
#include "Tovra/Panes/ViewSwitcher.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/TabPosition.h"

#include <QPointer>
#include <map>
#include <memory>
#include <string>

namespace tovra {

class PaneController;
class TabBarView;

// The register of a main window's panes: every tab of both sides by pane id, and the active pane. It
// answers actions and scripts (active and inactive pane, lookup by id, iteration) and swaps the two
// visible panes between the sides. The tab manager adds and removes tabs and sets the active pane.
//
// A side is its view switcher (one item per tab, in tab order) and its tab bar; both belong to the
// window's widgets and are held weakly. A pane is on the right when its id is among the right switcher's
// items, otherwise on the left. Main thread only.
class PaneManagerImpl final : public PaneManager {
public:
    struct Side {
        QPointer<ViewSwitcher> switcher;
        QPointer<TabBarView> tabBar;
    };

    PaneManagerImpl(Side left, Side right);

    // The side's switcher; asking after the window's widgets have gone stops the process.
    ViewSwitcher& switcher(TabPosition position) const;
    // Null before the window gave one and once the window's widgets have gone.
    TabBarView* tabBar(TabPosition position) const;
    void setTabBar(TabPosition position, TabBarView* bar);
    TabPosition position(const std::string& paneId) const;

    // The tab stored under the pane id; null when there is none.
    std::shared_ptr<PaneTab> tab(const std::string& paneId) const;
    // Stores the tab under its pane's id, in place of any tab stored there.
    void addTab(std::shared_ptr<PaneTab> tab);
    // Forgets the tab and hands it back (null when there was none), so the caller decides when it goes.
    std::shared_ptr<PaneTab> removeTab(const std::string& paneId);
    std::size_t tabCount() const { return m_tabs.size(); }

    // Null only while the window is being built and after dispose().
    const std::shared_ptr<PaneController>& activeController() const { return m_activePane; }
    // Only the tab manager calls this: it also matches the terminal area to the pane.
    void setActiveController(std::shared_ptr<PaneController> pane) { m_activePane = std::move(pane); }

    // Forgets every tab and the active pane; called when the window is torn down.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // --- PaneManager ---
    std::shared_ptr<PaneContext> activePane() const override;
    // The pane of the current tab of the side opposite the active pane; null without an active pane or when
    // that side has no current tab.
    std::shared_ptr<PaneContext> inactivePane() const override;
    std::shared_ptr<PaneContext> operator[](const std::string& id) const override;
    // Over a snapshot of the tabs, so the visitor may open or close tabs.
    void forEachPane(const PaneVisitor& visit) const override;
    // Exchanges the active and the inactive pane between the sides, each at the other's position; the active
    // pane stays active and its list gets the keyboard focus. Nothing happens without both panes.
    void swapPanes() override;

private:
    Side m_left;
    Side m_right;
    std::shared_ptr<PaneController> m_activePane;
    std::map<std::string, std::shared_ptr<PaneTab>> m_tabs;
    bool m_disposed = false;
};

// The side that is not position.
TabPosition opposite(TabPosition position);

// Gives the list the keyboard focus when it sits in the window top (or in any window when top is null); a
// file list then counts as focused, so its pane becomes the active one, whether the window is active or not.
void focusListView(QWidget* list, QWidget* top);

} // namespace tovra
