/*
 * Checks the regular expression wrapper on UTF-16 text: where matches lie, how case and literal
 * syntax change them, which patterns are refused and that escaping keeps text literal. UTF-8
 * samples go through toUtf16 first, so expected ranges count UTF-16 units, not bytes. The last
 * case shares one compiled pattern between threads.
 */
#include "Platform/Text/Regex.h"

#include "Platform/Text/Text.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace platform::text {
namespace {

using Range = Regex::Range;

TEST(RegexTest, MatchesCaseInsensitivelyInUtf16Units) {
    struct Case {
        const char* pattern;
        Regex::Syntax syntax;
        std::string text;
        std::optional<Range> first;
        std::optional<Range> prefix;
    };
    // A range is a start and a length: b+ in "aBbc" matches "Bb", which starts at 1 and is 2 long.
    // The same row has no prefix match, because the text starts with a.
    const std::vector<Case> cases = {
        {"b+", Regex::Syntax::Pattern, "aBbc", Range{1, 2}, std::nullopt},
        {"^ab", Regex::Syntax::Pattern, "ABc", Range{0, 2}, Range{0, 2}},
        // Literal: the caret is a character.
        {"^ab", Regex::Syntax::Literal, "x^AB", Range{1, 3}, std::nullopt},
        {"^ab", Regex::Syntax::Literal, "abc", std::nullopt, std::nullopt},
        // Behind an emoji (two units) and an invalid byte (one unit).
        {"cat", Regex::Syntax::Literal,
         "\xF0\x9F\x98\x80\xFF"
         "Cat",
         Range{3, 3}, std::nullopt},
        {"ä", Regex::Syntax::Literal, "Ä", Range{0, 1}, Range{0, 1}},
    };
    for (const Case& c : cases) {
        const auto regex = Regex::compile(std::string_view(c.pattern), c.syntax);
        ASSERT_TRUE(regex) << c.pattern;
        const std::u16string text = toUtf16(c.text);
        EXPECT_EQ(regex->firstMatch(text), c.first) << c.pattern << " in " << c.text;
        EXPECT_EQ(regex->prefixMatch(text), c.prefix) << c.pattern << " in " << c.text;
    }
}

TEST(RegexTest, CaseSensitivePatternsTellLettersApart) {
    const auto sensitive =
        Regex::compile(std::string_view("^[a-z]+$"), Regex::Syntax::Pattern, Regex::Case::sensitive);
    ASSERT_TRUE(sensitive);
    EXPECT_TRUE(sensitive->firstMatch(toUtf16("abc")));
    EXPECT_FALSE(sensitive->firstMatch(toUtf16("aBc")));
    const auto insensitive = Regex::compile(std::string_view("^[a-z]+$"));
    ASSERT_TRUE(insensitive);
    EXPECT_TRUE(insensitive->firstMatch(toUtf16("aBc")));
}

TEST(RegexTest, InvalidPatternsDoNotCompile) {
    for (const char* pattern : {"[", "(", "a{2", "*"})
        EXPECT_FALSE(Regex::compile(std::string_view(pattern))) << pattern;
    // The bracket refused above compiles here, since a literal has no syntax to get wrong.
    EXPECT_TRUE(Regex::compile(std::string_view("["), Regex::Syntax::Literal));
}

TEST(RegexTest, EscapedTextMatchesItself) {
    const std::string typed = "a.b*(c)[d]{e}^$|\\/?+ f\tg";
    const auto regex = Regex::compile(std::u16string_view(u"x" + Regex::escaped(toUtf16(typed))));
    ASSERT_TRUE(regex);
    // The typed text is ASCII, so its 24 bytes are also 24 units; with the x before it the match
    // starts after the dash and is 25 long.
    EXPECT_EQ(regex->firstMatch(toUtf16("-x" + typed)), (Range{1, 1 + typed.size()}));
    EXPECT_FALSE(regex->firstMatch(toUtf16("xaXb")));
}

TEST(RegexTest, OnePatternServesManyThreads) {
    // An underscore is a word character, so \b does not hold between it and the s of
    // "my_select.txt". The other branch takes the underscore itself, and the match is "_sel", at 2
    // and 4 long.
    const auto regex = Regex::compile(std::string_view("(?:\\b|_)(sel)"));
    ASSERT_TRUE(regex);
    std::vector<std::thread> threads;
    // Threads write to separate elements, so the counts need no lock; they are read after the
    // joins.
    std::vector<int> hits(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                hits[t] += regex->firstMatch(u"my_select.txt") == Range{2, 4} ? 1 : 0;
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int count : hits)
        EXPECT_EQ(count, 2000);
}

} // namespace
} // namespace platform::text
