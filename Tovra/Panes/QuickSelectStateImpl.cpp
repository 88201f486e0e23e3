/*
 * Turns a quick-select query into a function from a name to the matched range. makeQueryMatcher
 * picks the syntax by the query's first character or else by the default mode, once for the query
 * as typed and again for its layout translation when there is one. Queries with something to match
 * end in patternMatcher, which binds a compiled pattern to an anchor and, for literal and word
 * queries, to a cheap ASCII filter that runs first. setQuery keeps the query and both matchers in
 * step.
 */
#include "Tovra/Panes/QuickSelectStateImpl.h"

#include "Platform/Text/Ascii.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"
#include "Tovra/Panes/KeyboardLayout.h"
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

// A literal query matches only names that contain it. Where both are ASCII, case folding is plain ASCII,
// so a name without the text is refused at once; every other name goes to the pattern.
class LiteralFilter {
public:
    explicit LiteralFilter(std::string_view text)
        : m_usable(platform::text::isAsciiText(text)), m_lowerText(platform::text::asciiLowered(text)) {}
    bool refuses(std::string_view name) const {
        // Unicode case folding pairs some non-ASCII characters with ASCII letters, as the Kelvin
        // sign with k, so a name holding such characters is left to the pattern.
        return m_usable && platform::text::isAsciiText(name) &&
               !platform::text::containsIgnoringAsciiCase(name, m_lowerText);
    }

private:
    bool m_usable;
    std::string m_lowerText;
};

enum class Anchor { anywhere, start };

QuickSelectState::Matcher patternMatcher(std::optional<Regex> regex, Anchor anchor,
                                         std::optional<LiteralFilter> filter = std::nullopt) {
    // An empty matcher tests false, which is how QueryMatcher sees that there is nothing to match.
    if (!regex)
        return {};
    return [regex = std::move(*regex), anchor, filter = std::move(filter)](std::string_view name) {
        // Checked before the conversion to UTF-16, so a refused name costs neither that nor a
        // pattern run.
        if (filter && filter->refuses(name))
            return std::optional<MatchRange>();
        const std::u16string text = platform::text::toUtf16(name);
        return toMatchRange(anchor == Anchor::start ? regex.prefixMatch(text) : regex.firstMatch(text));
    };
}

QuickSelectState::Matcher regexMatcher(std::string_view pattern) {
    return patternMatcher(Regex::compile(pattern, Regex::Syntax::Pattern), Anchor::anywhere);
}

QuickSelectState::Matcher literalMatcher(std::string_view text, Anchor anchor) {
    if (text.empty())
        return {};
    return patternMatcher(Regex::compile(text, Regex::Syntax::Literal), anchor, LiteralFilter(text));
}

QuickSelectState::Matcher wordMatcher(std::string_view query) {
    // For ab this builds (?:\b|_)(ab). An underscore is itself a word character, so x_ab has no
    // word boundary before ab and needs the second alternative. Escaping keeps a.b from matching
    // axb.
    std::u16string pattern = u"(?:\\b|_)(";
    pattern += Regex::escaped(platform::text::toUtf16(query));
    pattern += u")";
    // The filter gets the bare query, as whatever the pattern matches contains it.
    return patternMatcher(Regex::compile(std::u16string_view(pattern), Regex::Syntax::Pattern),
                          Anchor::anywhere, LiteralFilter(query));
}

QuickSelectState::Matcher typedQueryMatcher(std::string_view query, QuickSelectMode defaultMode) {
    if (query.empty() || query == "/" || query == "//")
        return {};
    // The query is not empty here, so both substr(1) and front() are valid.
    const std::string_view rest = query.substr(1);
    switch (query.front()) {
    case '/':
        return regexMatcher(rest);
    case '\\':
        return literalMatcher(rest, Anchor::anywhere);
    case '^':
        return literalMatcher(rest, Anchor::start);
    default:
        break;
    }
    switch (defaultMode) {
    case QuickSelectMode::regex:
        return regexMatcher(query);
    case QuickSelectMode::substring:
        return literalMatcher(query, Anchor::anywhere);
    case QuickSelectMode::prefix:
        return literalMatcher(query, Anchor::start);
    case QuickSelectMode::word:
        break;
    }
    return wordMatcher(query);
}

} // namespace

QueryMatcher makeQueryMatcher(std::string_view query, QuickSelectMode defaultMode) {
    QuickSelectState::Matcher typed = typedQueryMatcher(query, defaultMode);
    const auto retry = layoutRetryQuery(query);
    if (!retry)
        return QueryMatcher(std::move(typed));
    return QueryMatcher(std::move(typed), typedQueryMatcher(*retry, defaultMode));
}

QuickSelectStateImpl::QuickSelectStateImpl(CachedValue<QuickSelectMode> defaultMode)
    : m_defaultMode(std::move(defaultMode)) {}

QuickSelectStateImpl::QuickSelectStateImpl(std::shared_ptr<const Configuration> configuration)
    : QuickSelectStateImpl(CachedValue<QuickSelectMode>({configuration}, [configuration] {
          return configuration->get(QuickSelectConfiguration::defaultMode());
      })) {}

void QuickSelectStateImpl::setQuery(std::string query) {
    m_query = std::move(query);
    // Built from m_query because the parameter has already been moved from.
    m_matcher = makeQueryMatcher(m_query, m_defaultMode.value());
}

} // namespace tovra
