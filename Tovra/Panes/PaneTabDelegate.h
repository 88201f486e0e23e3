#pragma once

#include "Tovra/Panes/TabBarView.h"
#include "Tovra/Panes/ViewSwitcher.h"

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace tovra {

class Action;
class ActionRepository;
class PaneContext;
class WindowContext;

// Carries out what a side's tab bar asks: selecting a tab, rebuilding the side after a drag, closing a tab
// (through the window's tab manager, which may ask first) and the tab's context menu. A tab index selects an
// item of the side's switcher, negative from the end; an index that selects none does nothing. Main thread
// only.
class PaneTabDelegate final : public TabBarViewDelegate {
public:
    // The ids of the context menu's actions in order; "" stands for a separator.
    static const std::vector<std::string>& contextActionIds();
    // The registered actions of contextActionIds(), null for each separator; unregistered ones are left out.
    static std::vector<std::shared_ptr<Action>> contextActions(const ActionRepository& actions);

    // contextActions: the menu's entries, null for a separator.
    PaneTabDelegate(QPointer<ViewSwitcher> tabView, std::weak_ptr<WindowContext> window,
                    std::vector<std::shared_ptr<Action>> contextActions);

    // Shows the tab and gives its pane's list the focus (which makes the pane active).
    void selectTab(int index) override;
    // The side's items in the new order; the tab at activeIndex is shown.
    void reorderTabs(const std::vector<std::shared_ptr<TabBarItem>>& items, int activeIndex) override;
    void showTabMenu(int index, const QPoint& windowPosition) override;
    void closeTab(int index) override;

    // The menu of a pane's tab: titled with its folder's name ("Tab" without one), the applicable context
    // actions in order, separators only between items. Choosing an item runs its action through the pane's
    // window, with the pane active and no inactive pane.
    std::unique_ptr<QMenu> makeTabMenu(const std::shared_ptr<PaneContext>& pane) const;
    // Shows makeTabMenu at a point of the window and runs what is chosen.
    void popUpTabMenu(const std::shared_ptr<PaneContext>& pane, const QPoint& windowPosition);

private:
    std::optional<int> resolve(int index) const;
    std::shared_ptr<PaneContext> pane(int index) const;

    QPointer<ViewSwitcher> m_tabView;
    std::weak_ptr<WindowContext> m_window;
    std::vector<std::shared_ptr<Action>> m_contextActions;
};

} // namespace tovra
