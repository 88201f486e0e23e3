#pragma once

#include "TovraApi/UI/SearchBarChosenResult.h"
#include "TovraApi/UI/SearchBarItem.h"
#include "TovraApi/UI/SearchBarQuery.h"

#include <memory>

namespace tovra {

// What the search bar tells the feature that opened it.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    // The bar is going away: end what was started for it.
    virtual void searchBarClosed() = 0;
    // The highlighted row changed to one that holds this item.
    virtual void selectionChanged(const std::shared_ptr<SearchBarItem>& item) = 0;
    virtual SearchBarChosenResult choose(const std::shared_ptr<SearchBarItem>& item,
                                         const SearchBarQuery& query) = 0;
};

} // namespace tovra
