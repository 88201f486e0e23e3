#pragma once

#include "Tovra/Panes/TabBarView.h"
#include "Tovra/Panes/ViewSwitcher.h"
#include "TovraApi/UI/TabPosition.h"

#include <QPointer>
#include <memory>

namespace tovra {

class TabManagerImpl;

// A side's tabs as its tab bar reads them: from the window's tab manager, the active one from the side's
// switcher.
class TabBarViewDataSourceImpl final : public TabBarViewDataSource {
public:
    TabBarViewDataSourceImpl(std::shared_ptr<TabManagerImpl> tabs, TabPosition position,
                             QPointer<ViewSwitcher> switcher);

    int count() const override;
    // The side's tab at the index (negative from the end); null when there is none.
    std::shared_ptr<TabBarItem> item(int index) const override;
    // The switcher's current item; −1 once the switcher has gone.
    int activeIndex() const override;

private:
    std::shared_ptr<TabManagerImpl> m_tabs;
    TabPosition m_position;
    QPointer<ViewSwitcher> m_switcher;
};

} // namespace tovra
