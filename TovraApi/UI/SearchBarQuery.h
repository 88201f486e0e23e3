#pragma once

#include "TovraApi/UI/SearchBarPredicate.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// What the search bar holds: the typed text (without tokens) and the filter tokens.
struct SearchBarQuery {
    std::string text;
    std::vector<std::shared_ptr<SearchBarPredicate>> predicates;

    static const SearchBarQuery& empty();
    bool isEmpty() const { return text.empty() && predicates.empty(); }
};

} // namespace tovra
