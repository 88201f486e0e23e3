#pragma once

#include "TovraApi/UI/SearchBarItem.h"
#include "TovraApi/UI/SearchBarQuery.h"

#include <memory>
#include <vector>

namespace tovra {

// A prepared result a search bar opens with instead of a first search; selectedIndex −1 selects nothing.
struct SearchBarDefaults {
    SearchBarQuery query;
    std::vector<std::shared_ptr<SearchBarItem>> items;
    int selectedIndex = -1;
};

} // namespace tovra
