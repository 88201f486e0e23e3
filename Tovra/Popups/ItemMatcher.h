#pragma once

#include "TovraApi/UI/SearchBarItem.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

// A search-bar item the pickers narrow down by what the user typed. Its itemText() is the title.
class FilterableSearchBarItem : public virtual SearchBarItem {
public:
    // The text that prefix and word matching look at.
    virtual std::string filterName() const = 0;
    // The item's identity: once an item with this key matched, later passes skip the key.
    virtual std::string filterKey() const = 0;
};

using FilterableItems = std::vector<std::shared_ptr<FilterableSearchBarItem>>;
// The collector's item list, so rankings are delivered as they are.
using SearchBarItems = std::vector<std::shared_ptr<SearchBarItem>>;

// The items that match the query, best kind of match first: names that begin with the query (ignoring
// case), then names where the query's first word occurs after the first character and each further word
// begins a word (the query is an ICU pattern; a query that does not compile skips this pass), then titles
// that hold the query's characters in order. The empty query answers every item.
SearchBarItems filterSearchBarItems(std::string_view query, const FilterableItems& items);

// As filterSearchBarItems; when nothing matches and the query holds no Latin letter, the query is read
// again as typed on the Russian keyboard layout and matched once more.
SearchBarItems filterSearchBarItemsWithLayoutFallback(std::string_view query, const FilterableItems& items);

} // namespace tovra
