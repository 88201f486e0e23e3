/*
 * Turns a list of search bar items into their texts, so that a test can compare whole results at
 * once.
 */
#pragma once

#include "Tovra/Popups/ItemMatcher.h"
#include "TovraApi/UI/SearchBarItem.h"

#include <string>
#include <vector>

namespace tovra::test {

// The items' texts in order.
inline std::vector<std::string> itemTitles(const SearchBarItems& items) {
    std::vector<std::string> result;
    for (const auto& item : items)
        result.push_back(item->itemText());
    return result;
}

} // namespace tovra::test
