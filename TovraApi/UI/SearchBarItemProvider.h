#pragma once

#include "TovraApi/UI/SearchBarItemCollector.h"
#include "TovraApi/UI/SearchBarQuery.h"

#include <memory>
#include <optional>

namespace tovra {

// Produces the search bar's items for a query.
class SearchBarItemProvider {
public:
    virtual ~SearchBarItemProvider() = default;
    // Hands the items to the collector, at once or later from any thread.
    virtual void provide(const SearchBarQuery& query,
                         const std::shared_ptr<SearchBarItemCollector>& collector) = 0;
    // The query that completes query with item; absent when the provider does not complete.
    virtual std::optional<SearchBarQuery> completedQuery(const SearchBarItem& item,
                                                         const SearchBarQuery& query) = 0;
};

} // namespace tovra
