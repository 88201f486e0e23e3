#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

// ICU regular expressions over UTF-16 text, case-insensitive unless asked otherwise.
//
// A compiled Regex is immutable and cheap to copy (copies share the pattern); it may be used from several
// threads at once, because each match call makes its own matcher. Ranges are in UTF-16 units of the text
// given, which for a name is platform::text::toUtf16 of its bytes (an invalid byte is one unit).
namespace platform::text {

class Regex {
public:
    enum class Syntax {
        Pattern, // ICU regular-expression syntax
        Literal, // the text itself, no character is special
    };
    enum class Case { insensitive, sensitive };
    struct Range {
        std::size_t location;
        std::size_t length;
        bool operator==(const Range&) const = default;
    };

    // Nothing when the pattern does not compile.
    static std::optional<Regex> compile(std::u16string_view pattern, Syntax syntax = Syntax::Pattern,
                                        Case letterCase = Case::insensitive);
    static std::optional<Regex> compile(std::string_view utf8Pattern, Syntax syntax = Syntax::Pattern,
                                        Case letterCase = Case::insensitive);

    // The pattern that matches the text literally (every ASCII character other than a letter, a digit or
    // a space is escaped), for building a larger pattern around typed text.
    static std::u16string escaped(std::u16string_view text);

    // The first match anywhere in the text.
    std::optional<Range> firstMatch(std::u16string_view text) const;
    // A match that starts at the text's first unit.
    std::optional<Range> prefixMatch(std::u16string_view text) const;

private:
    struct Pattern;
    explicit Regex(std::shared_ptr<const Pattern> pattern) : m_pattern(std::move(pattern)) {}
    std::shared_ptr<const Pattern> m_pattern;
};

} // namespace platform::text
