/*
 * Keeps the tabs of a window's two sides in one map by pane id and works out sides, partners and
 * swaps from the two view switchers. The side of a pane is not stored: position() reads it from
 * the right switcher's items, so replacing items there is what moves a pane. The switchers and tab
 * bars may go before this object does, so their pointers are tested before use.
 */
#include "Tovra/Panes/PaneManagerImpl.h"

#include "Tovra/ListView/ListView.h"
#include "Tovra/Panes/PaneController.h"
#include "Tovra/Panes/TabBarView.h"
#include "Tovra/UI/WindowController.h"
#include "TovraApi/UI/PaneView.h"

#include <cstdlib>
#include <vector>

namespace tovra {

TabPosition opposite(TabPosition position) {
    return position == TabPosition::left ? TabPosition::right : TabPosition::left;
}

void focusListView(QWidget* list, QWidget* top) {
    if (!list)
        return;
    QWidget* window = list->window();
    // A list that is its own window sits in no other window yet, so it is left alone.
    if (window == list || (top && window != top))
        return;
    list->setFocus(Qt::OtherFocusReason);
    // A window that is not active gets no focus event, yet its keys go to the list now.
    if (auto* view = dynamic_cast<ListView*>(list))
        view->setFocused(true);
}

PaneManagerImpl::PaneManagerImpl(Side left, Side right)
    : m_left(std::move(left)), m_right(std::move(right)) {}

ViewSwitcher& PaneManagerImpl::switcher(TabPosition position) const {
    ViewSwitcher* switcher = position == TabPosition::left ? m_left.switcher : m_right.switcher;
    if (!switcher)
        std::abort(); // a window has both switchers while it is in use
    return *switcher;
}

TabBarView* PaneManagerImpl::tabBar(TabPosition position) const {
    return position == TabPosition::left ? m_left.tabBar : m_right.tabBar;
}

void PaneManagerImpl::setTabBar(TabPosition position, TabBarView* bar) {
    (position == TabPosition::left ? m_left : m_right).tabBar = bar;
}

// An id that neither side holds also gives left, as does any id once the right switcher has gone.
TabPosition PaneManagerImpl::position(const std::string& paneId) const {
    return m_right.switcher && m_right.switcher->index(paneId) ? TabPosition::right : TabPosition::left;
}

std::shared_ptr<PaneTab> PaneManagerImpl::tab(const std::string& paneId) const {
    const auto found = m_tabs.find(paneId);
    return found == m_tabs.end() ? nullptr : found->second;
}

void PaneManagerImpl::addTab(std::shared_ptr<PaneTab> tab) {
    // The id has to be read before the tab is moved away.
    const std::string id = tab->controller()->id();
    m_tabs[id] = std::move(tab);
}

std::shared_ptr<PaneTab> PaneManagerImpl::removeTab(const std::string& paneId) {
    const auto found = m_tabs.find(paneId);
    if (found == m_tabs.end())
        return nullptr;
    auto tab = std::move(found->second);
    m_tabs.erase(found);
    return tab;
}

void PaneManagerImpl::dispose() {
    m_disposed = true;
    // Tabs that nothing else holds die with this local at the end of the function. By then the map
    // is empty and the disposed flag is set, so code run by their destruction finds no
    // half-cleared register.
    auto tabs = std::move(m_tabs);
    m_tabs.clear();
    m_activePane.reset();
}

std::shared_ptr<PaneContext> PaneManagerImpl::activePane() const {
    return m_activePane;
}

std::shared_ptr<PaneContext> PaneManagerImpl::inactivePane() const {
    if (!m_activePane)
        return nullptr;
    const TabPosition other = opposite(position(m_activePane->id()));
    const Side& side = other == TabPosition::left ? m_left : m_right;
    if (!side.switcher)
        return nullptr;
    const int current = side.switcher->current();
    if (current < 0 || current >= side.switcher->count())
        return nullptr;
    const auto found = tab(side.switcher->items()[static_cast<std::size_t>(current)].id);
    return found ? found->controller() : nullptr;
}

std::shared_ptr<PaneContext> PaneManagerImpl::operator[](const std::string& id) const {
    const auto found = tab(id);
    return found ? found->controller() : nullptr;
}

// Stops at the first visit that returns false. Panes come in the order of their ids, as the map
// sorts them, and a pane whose tab is closed during the walk is still visited, since the snapshot
// keeps it alive.
void PaneManagerImpl::forEachPane(const PaneVisitor& visit) const {
    std::vector<std::shared_ptr<PaneController>> panes;
    panes.reserve(m_tabs.size());
    for (const auto& [id, tab] : m_tabs)
        panes.push_back(tab->controller());
    for (const auto& pane : panes) {
        if (!visit(pane))
            return;
    }
}

void PaneManagerImpl::swapPanes() {
    const auto active = m_activePane;
    const auto inactive = std::dynamic_pointer_cast<PaneController>(inactivePane());
    if (!active || !inactive)
        return;
    // Sides and indices are read before any item is replaced, because position() answers from the
    // switchers' items.
    const TabPosition activeSide = position(active->id());
    const TabPosition inactiveSide = opposite(activeSide);
    ViewSwitcher& activeSwitcher = switcher(activeSide);
    ViewSwitcher& inactiveSwitcher = switcher(inactiveSide);
    const int a = activeSwitcher.current();
    const int b = inactiveSwitcher.current();
    if (a < 0 || b < 0)
        std::abort(); // a side with items always has a current one
    QWidget* activeView = active->view()->containerView();
    QWidget* inactiveView = inactive->view()->containerView();
    // With A active at index 2 on the left and B at index 0 on the right, B ends at left 2 and A
    // at right 0. The tab map and the active pane need no change.
    activeSwitcher.replaceItem(a, inactive->id(), inactiveView);
    inactiveSwitcher.replaceItem(b, active->id(), activeView);
    for (const TabPosition side : {TabPosition::left, TabPosition::right}) {
        if (TabBarView* bar = tabBar(side))
            bar->update();
    }
    const auto window = active->windowController();
    // Comes after the replacements, since focusListView checks which window the list is in.
    focusListView(active->view()->listView(), window ? window->nativeWindow() : nullptr);
}

} // namespace tovra
