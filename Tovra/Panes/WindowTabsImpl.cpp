/*
 * Builds and ties together the parts behind one window's tabs: two view switchers, the pane
 * manager that works on them, and the tab manager that works on the pane manager. Most calls are
 * passed on to the tab manager, while closing goes to the pane manager. The switchers start
 * without a parent, and whether they have one at the end decides who deletes them.
 */
#include "Tovra/Panes/WindowTabsImpl.h"

#include "Tovra/Panes/PaneManagerImpl.h"
#include "Tovra/Panes/ViewSwitcher.h"
#include "Tovra/State/StateContext.h"
#include "TovraApi/UI/ActionRepository.h"

namespace tovra {

WindowTabsFactory WindowTabsImpl::factory(Environment environment) {
    // The lambda keeps its own environment and copies it for each window, so the factory can be
    // called repeatedly.
    return [environment = std::move(environment)](const std::shared_ptr<WindowController>& window) {
        return std::make_unique<WindowTabsImpl>(window, environment);
    };
}

WindowTabsImpl::WindowTabsImpl(const std::shared_ptr<WindowController>& window, Environment environment)
    : m_environment(std::move(environment)), m_left(new ViewSwitcher), m_right(new ViewSwitcher) {
    // The switchers must exist before the pane manager, and the pane manager before the tab
    // manager that is given it. The parameter has been moved from by now, so the body reads
    // m_environment.
    m_panes = std::make_shared<PaneManagerImpl>(PaneManagerImpl::Side{m_left, nullptr},
                                                PaneManagerImpl::Side{m_right, nullptr});
    TabManagerImpl::Environment tabs;
    tabs.configuration = m_environment.configuration;
    tabs.panes = TabManagerImpl::standardPaneBuilder(window, m_environment.panes);
    tabs.runAlert = m_environment.runAlert;
    m_tabs = std::make_shared<TabManagerImpl>(window, m_panes, std::move(tabs));
}

WindowTabsImpl::~WindowTabsImpl() {
    // Runs again here when closeAll() came first, so dispose() has to bear a second call.
    m_panes->dispose();
    for (ViewSwitcher* switcher : {m_left.data(), m_right.data()}) {
        // A switcher with a parent is deleted by that parent; one already deleted reads as null
        // through its QPointer.
        if (switcher && !switcher->parentWidget())
            delete switcher;
    }
}

std::shared_ptr<PaneManager> WindowTabsImpl::paneManager() const {
    return m_panes;
}

std::shared_ptr<TabManager> WindowTabsImpl::tabManager() const {
    return m_tabs;
}

QWidget* WindowTabsImpl::tabContainer(TabPosition side) const {
    // Null once the switcher has been deleted with its parent.
    return side == TabPosition::left ? m_left : m_right;
}

void WindowTabsImpl::attachTabBar(TabPosition side, TabBarView& bar) {
    if (const auto& actions = m_environment.panes.actions) {
        m_tabs->attachTabBar(side, bar, *actions);
    } else {
        // Stands in when the environment has no action repository: every lookup comes back empty
        // or null.
        struct NoActions final : ActionRepository {
            std::vector<std::shared_ptr<Action>> actions() const override { return {}; }
            std::shared_ptr<Action> action(const std::string&) const override { return nullptr; }
            std::shared_ptr<Action> action(const Hotkey&) const override { return nullptr; }
            std::vector<Hotkey> getHotkeys(const Action&) const override { return {}; }
            std::vector<Hotkey> getHotkeys(BaseAction) const override { return {}; }
        };
        m_tabs->attachTabBar(side, bar, NoActions());
    }
}

void WindowTabsImpl::insertTab(const TovraState::PaneState& state, TabPosition side, bool makeCurrent,
                               bool focus, bool reloadPanes) {
    auto pointer = state.ptr ? state.ptr : TovraState::PaneState::defaultLocation(StateContext::current());
    // The side's count as the index means the end: with three tabs, 0 to 2, the new one goes to 3.
    m_tabs->insertTab(state, std::move(pointer), state.nameToSelect, side, m_tabs->getCount(side),
                      makeCurrent, focus, reloadPanes);
}

TovraState::PaneState WindowTabsImpl::saveState(const PaneContext& pane) const {
    // Only panes made by PaneControllerImpl can be saved; another kind of context makes the cast
    // throw std::bad_cast.
    return dynamic_cast<const PaneControllerImpl&>(pane).saveState();
}

void WindowTabsImpl::setActivePane(const std::shared_ptr<PaneController>& pane) {
    m_tabs->setActivePane(pane);
}

void WindowTabsImpl::updatePaneTab(const PaneContext& pane, const std::string& title, bool isVirtual) {
    m_tabs->updatePaneTab(pane, title, isVirtual);
}

void WindowTabsImpl::closeAll() {
    m_panes->dispose();
}

} // namespace tovra
