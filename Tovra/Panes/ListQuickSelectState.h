#pragma once

#include "Tovra/Panes/QueryMatcher.h"
#include "TovraApi/UI/QuickSelectState.h"

#include <string>
#include <utility>

namespace tovra {

// A list model's quick-select value. Its matcher() matches the query as typed; the list model decides over
// its whole list between that and the query's second reading (queryMatcher()).
class ListQuickSelectState : public MutableQuickSelectState {
public:
    // Both readings of the query; by default the typed one alone.
    virtual QueryMatcher queryMatcher() const { return QueryMatcher(matcher()); }

    // Keeps the query and matches everything.
    class Inert;
};

class ListQuickSelectState::Inert final : public ListQuickSelectState {
public:
    std::string query() const override { return m_query; }
    Matcher matcher() const override { return {}; }
    void setQuery(std::string query) override { m_query = std::move(query); }

private:
    std::string m_query;
};

} // namespace tovra
