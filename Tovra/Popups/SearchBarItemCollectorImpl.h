#pragma once

#include "TovraApi/UI/SearchBarItemCollector.h"
#include "TovraApi/UI/SearchBarQuery.h"

#include <memory>

namespace tovra {

class SearchBarWindowController;

// Hands one search's deliveries to its bar on the main thread; dropped once the bar is gone.
class SearchBarItemCollectorImpl final : public SearchBarItemCollector {
public:
    SearchBarItemCollectorImpl(SearchBarQuery query, std::weak_ptr<SearchBarWindowController> searchBar)
        : m_query(std::move(query)), m_searchBar(std::move(searchBar)) {}

    const SearchBarQuery& query() const { return m_query; }
    void collect(const std::vector<std::shared_ptr<SearchBarItem>>& items, bool isComplete) override;

private:
    SearchBarQuery m_query;
    std::weak_ptr<SearchBarWindowController> m_searchBar;
};

} // namespace tovra
