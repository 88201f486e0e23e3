#pragma once

#include <string>

namespace tovra {

// A filter token of a search-bar query.
class SearchBarPredicate {
public:
    virtual ~SearchBarPredicate() = default;
    virtual std::string predicateText() const = 0;
};

} // namespace tovra
