/*
 * Derives two forms of a query text on demand: a stripped one for keyword matching and an
 * "attribute operator value" comparison. Both are kept in mutable members, so const calls may
 * write, and threads sharing an object need a lock. parse cuts the text from left to right into
 * variable, operator and value, and gives up at the first piece that is absent.
 */
#include "Tovra/LookUp/LookUpPreparedQuery.h"

#include "Platform/Text/Text.h"

#include <algorithm>

namespace tovra {

namespace {

bool isParseWhiteSpace(const platform::text::CodePointSpan& span) {
    return span.codePoint && platform::text::isWhiteSpace(*span.codePoint);
}

bool isParseOperator(const platform::text::CodePointSpan& span) {
    return span.codePoint && isLookUpOperatorCharacter(*span.codePoint);
}

} // namespace

std::string_view trimmedOfBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

const std::string& LookUpPreparedQuery::strippedQuery() const {
    if (!m_strippedQuery) {
        std::string lowered = platform::text::lowercased(m_query);
        std::erase(lowered, ' ');
        m_strippedQuery = std::move(lowered);
    }
    return *m_strippedQuery;
}

const std::vector<LookUpPreparedQuery::ParsedQuery>& LookUpPreparedQuery::parsedQueries() const {
    if (!m_parsedQueries) {
        // Set before parsing, so a text without a comparison is remembered as an empty list and
        // not parsed again.
        m_parsedQueries.emplace();
        if (auto parsed = parse(m_query))
            m_parsedQueries->push_back(std::move(*parsed));
    }
    return *m_parsedQueries;
}

std::optional<LookUpPreparedQuery::ParsedQuery> LookUpPreparedQuery::parse(std::string_view query) {
    const auto spans = platform::text::codePoints(query);
    const auto end = std::find_if(spans.begin(), spans.end(), [](const auto& span) {
        return isParseWhiteSpace(span) || isParseOperator(span);
    });
    // Needs a variable and something after it: "author" and "= Smith" both stop here.
    if (end == spans.end() || end == spans.begin())
        return std::nullopt;
    ParsedQuery parsed;
    parsed.variable = platform::text::lowercased(query.substr(0, end->offset));

    const std::string_view rest = trimmedOfBlanks(query.substr(end->offset));
    if (rest.empty())
        return std::nullopt;
    const auto restSpans = platform::text::codePoints(rest);
    const bool symbols = isParseOperator(restSpans.front());
    // A symbol operator ends at the first other character, a word at white space, so
    // "author=Smith" and "author is Smith" both work but "author isSmith" doesn't. The whole run
    // must be one keyword: "=!" is none.
    const auto runEnd = std::find_if(restSpans.begin(), restSpans.end(), [&](const auto& span) {
        return symbols ? !isParseOperator(span) : isParseWhiteSpace(span);
    });
    if (runEnd == restSpans.end())
        return std::nullopt;
    const auto oper =
        lookUpFilterOperatorFromKeyword(platform::text::lowercased(rest.substr(0, runEnd->offset)));
    if (!oper)
        return std::nullopt;
    parsed.oper = *oper;

    std::string_view value = trimmedOfBlanks(rest.substr(runEnd->offset));
    // Quotes are removed only as a pair. A lone quote is front and back at once and counts as
    // empty, as does an empty pair, so neither yields a comparison.
    if (!value.empty() && value.front() == '"' && value.back() == '"')
        value = value.size() < 2 ? std::string_view{} : value.substr(1, value.size() - 2);
    if (value.empty())
        return std::nullopt;
    parsed.value = std::string(value);
    return parsed;
}

} // namespace tovra
