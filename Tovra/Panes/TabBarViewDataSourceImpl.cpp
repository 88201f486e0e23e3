/*
 * Answers the tab bar's questions about one side directly from the tab manager and the switcher,
 * storing no copy, so each paint and gesture sees the present tabs.
 */
#include "Tovra/Panes/TabBarViewDataSourceImpl.h"

#include "Tovra/Panes/PaneTab.h"
#include "Tovra/Panes/TabManagerImpl.h"

namespace tovra {

TabBarViewDataSourceImpl::TabBarViewDataSourceImpl(std::shared_ptr<TabManagerImpl> tabs, TabPosition position,
                                                   QPointer<ViewSwitcher> switcher)
    : m_tabs(std::move(tabs)), m_position(position), m_switcher(std::move(switcher)) {}

int TabBarViewDataSourceImpl::count() const {
    // 0 once the panes are disposed, which leaves the bar empty.
    return static_cast<int>(m_tabs->getCount(m_position));
}

std::shared_ptr<TabBarItem> TabBarViewDataSourceImpl::item(int index) const {
    return m_tabs->tab(m_position, index);
}

int TabBarViewDataSourceImpl::activeIndex() const {
    return m_switcher ? m_switcher->current() : -1;
}

} // namespace tovra
