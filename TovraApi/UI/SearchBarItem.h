#pragma once

#include <string>

namespace tovra {

// A row the search bar lists.
class SearchBarItem {
public:
    virtual ~SearchBarItem() = default;
    virtual std::string itemText() const = 0;
};

} // namespace tovra
