#pragma once

#include "Tovra/LookUp/LookUpSearchBarItemProvider.h"
#include "TovraApi/UI/SearchBarDelegate.h"
#include "TovraApi/UI/WeakActionContext.h"

namespace tovra {

// What the look-up does with a choice: a file is shown selected in its folder in the pane that was active
// when the bar opened; a filter becomes a token. Closing the bar stops its query.
class LookUpSearchBarDelegate final : public SearchBarDelegate {
public:
    LookUpSearchBarDelegate(std::shared_ptr<LookUpQuerySlot> slot, WeakActionContext context)
        : m_slot(std::move(slot)), m_context(std::move(context)) {}

    void searchBarClosed() override { m_slot->stop(); }
    void selectionChanged(const std::shared_ptr<SearchBarItem>&) override {}
    SearchBarChosenResult choose(const std::shared_ptr<SearchBarItem>& item,
                                 const SearchBarQuery& query) override;

private:
    std::shared_ptr<LookUpQuerySlot> m_slot;
    WeakActionContext m_context;
};

} // namespace tovra
