#pragma once

#include "Tovra/LookUp/LookUpFilterOperator.h"

#include <optional>
#include <string>
#include <vector>

namespace tovra {

// A look-up query text, with its stripped form and its comparison worked out once, at first use.
class LookUpPreparedQuery {
public:
    // One "attribute operator value" comparison; the variable is lower-cased, the value keeps its case.
    struct ParsedQuery {
        std::string variable;
        LookUpFilterOperator oper;
        std::string value;
        bool operator==(const ParsedQuery&) const = default;
    };

    explicit LookUpPreparedQuery(std::string query) : m_query(std::move(query)) {}

    const std::string& query() const { return m_query; }
    // Lower-cased, every U+0020 removed; other white space stays.
    const std::string& strippedQuery() const;
    // None or one comparison.
    const std::vector<ParsedQuery>& parsedQueries() const;

    // The comparison a text spells, if any.
    static std::optional<ParsedQuery> parse(std::string_view query);

private:
    std::string m_query;
    mutable std::optional<std::string> m_strippedQuery;
    mutable std::optional<std::vector<ParsedQuery>> m_parsedQueries;
};

// The text without leading and trailing spaces and tabs.
std::string_view trimmedOfBlanks(std::string_view text);

} // namespace tovra
