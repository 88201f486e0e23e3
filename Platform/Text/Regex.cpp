/*
 * Compiles patterns with ICU and runs them over UTF-16 text. Both compile overloads end in one ICU
 * call whose result is held behind a shared pointer, and both match methods go through run, which
 * builds a fresh matcher per call. ICU reports errors through a status code, and here a failure
 * becomes an empty optional: no Regex from compiling, no range from matching.
 */
#include "Platform/Text/Regex.h"

#include "Platform/Text/Text.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace platform::text {

// Defined here so that the header needs no ICU include.
struct Regex::Pattern {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// A read-only UnicodeString over the caller's units: no copy per match.
icu::UnicodeString alias(std::u16string_view text) {
    // The false says that the units need not end in a NUL. The caller's text must outlive the
    // returned string.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.data()),
                              static_cast<int32_t>(text.size()));
}

} // namespace

std::optional<Regex> Regex::compile(std::u16string_view pattern, Syntax syntax, Case letterCase) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    uint32_t flags = letterCase == Case::insensitive ? UREGEX_CASE_INSENSITIVE : 0;
    if (syntax == Syntax::Literal)
        flags |= UREGEX_LITERAL;
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(pattern.data()),
                                    static_cast<int32_t>(pattern.size()));
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status) || !compiled)
        return std::nullopt;
    return Regex(std::make_shared<const Pattern>(Pattern{std::move(compiled)}));
}

std::optional<Regex> Regex::compile(std::string_view utf8Pattern, Syntax syntax, Case letterCase) {
    // The temporary UTF-16 string lives until the inner compile returns, so the view stays valid.
    return compile(std::u16string_view(toUtf16(utf8Pattern)), syntax, letterCase);
}

std::u16string Regex::escaped(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (const char16_t unit : text) {
        const bool plain = unit >= 0x80 || unit == u' ' || (unit >= u'0' && unit <= u'9') ||
                           (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
        // Controls (a typed tab) are quoted too: a backslash before them would be an unknown escape.
        if (unit < 0x20 || unit == 0x7F) {
            // Two digits suffice for these units: a tab (0x09) becomes \x{09}.
            result += u"\\x{";
            static constexpr char16_t digits[] = u"0123456789ABCDEF";
            result += digits[(unit >> 4) & 0xF];
            result += digits[unit & 0xF];
            result += u'}';
            continue;
        }
        if (!plain)
            result += u'\\';
        result += unit;
    }
    return result;
}

namespace {

std::optional<Regex::Range> run(const icu::RegexPattern& pattern, std::u16string_view text, bool atStart) {
    UErrorCode status = U_ZERO_ERROR;
    // A named local, because the matcher refers to this string instead of copying it.
    const icu::UnicodeString input = alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return std::nullopt;
    // lookingAt anchors the match at the start but need not reach the end of the text; find
    // searches onwards.
    const bool found = atStart ? matcher->lookingAt(status) : matcher->find(status);
    if (U_FAILURE(status) || !found)
        return std::nullopt;
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status))
        return std::nullopt;
    // ICU's end is exclusive: a match from 3 to 7 gives {3, 4}, and an empty match has length 0.
    return Regex::Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

} // namespace

std::optional<Regex::Range> Regex::firstMatch(std::u16string_view text) const {
    return run(*m_pattern->pattern, text, false);
}

std::optional<Regex::Range> Regex::prefixMatch(std::u16string_view text) const {
    return run(*m_pattern->pattern, text, true);
}

} // namespace platform::text
