#include "Tovra/Panes/QuickSelectStateImpl.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"
#include "TovraApi/Configuration/Configuration.h"

#include <utility>

namespace tovra {

namespace {

using platform::text::Regex;
using MatchRange = QuickSelectState::MatchRange;

std::optional<MatchRange> toMatchRange(const std::optional<Regex::Range>& range) {
    if (!range)
        return std::nullopt;
    return MatchRange{range->location, range->length};
}

QuickSelectState::Matcher anywhere(std::optional<Regex> regex) {
    if (!regex)
        return {};
    return [regex = std::move(*regex)](std::string_view name) {
        return toMatchRange(regex.firstMatch(platform::text::toUtf16(name)));
    };
}

QuickSelectState::Matcher regexMatcher(std::string_view pattern) {
    return anywhere(Regex::compile(pattern, Regex::Syntax::Pattern));
}

QuickSelectState::Matcher substringMatcher(std::string_view text) {
    if (text.empty())
        return {};
    return anywhere(Regex::compile(text, Regex::Syntax::Literal));
}

QuickSelectState::Matcher prefixMatcher(std::string_view text) {
    if (text.empty())
        return {};
    std::optional<Regex> regex = Regex::compile(text, Regex::Syntax::Literal);
    if (!regex)
        return {};
    return [regex = std::move(*regex)](std::string_view name) {
        return toMatchRange(regex.prefixMatch(platform::text::toUtf16(name)));
    };
}

QuickSelectState::Matcher wordMatcher(std::string_view query) {
    std::u16string pattern = u"(?:\\b|_)(";
    pattern += Regex::escaped(platform::text::toUtf16(query));
    pattern += u")";
    return anywhere(Regex::compile(std::u16string_view(pattern), Regex::Syntax::Pattern));
}

} // namespace

QuickSelectState::Matcher makeQueryMatcher(std::string_view query, QuickSelectMode defaultMode) {
    if (query.empty() || query == "/" || query == "//")
        return {};
    const std::string_view rest = query.substr(1);
    switch (query.front()) {
    case '/':
        return regexMatcher(rest);
    case '\\':
        return substringMatcher(rest);
    case '^':
        return prefixMatcher(rest);
    default:
        break;
    }
    switch (defaultMode) {
    case QuickSelectMode::regex:
        return regexMatcher(query);
    case QuickSelectMode::substring:
        return substringMatcher(query);
    case QuickSelectMode::prefix:
        return prefixMatcher(query);
    case QuickSelectMode::word:
        break;
    }
    return wordMatcher(query);
}

QuickSelectStateImpl::QuickSelectStateImpl(CachedValue<QuickSelectMode> defaultMode)
    : m_defaultMode(std::move(defaultMode)) {}

QuickSelectStateImpl::QuickSelectStateImpl(std::shared_ptr<const Configuration> configuration)
    : QuickSelectStateImpl(CachedValue<QuickSelectMode>({configuration}, [configuration] {
          return configuration->get(QuickSelectConfiguration::defaultMode());
      })) {}

void QuickSelectStateImpl::setQuery(std::string query) {
    m_query = std::move(query);
    m_matcher = makeQueryMatcher(m_query, m_defaultMode.value());
}

} // namespace tovra
