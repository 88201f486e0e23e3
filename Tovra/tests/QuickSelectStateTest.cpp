#include "Tovra/Config/QuickSelectConfiguration.h"
#include "Tovra/Panes/QuickSelectStateImpl.h"
#include "TovraApi/Util/SimpleCounter.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <atomic>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <thread>

namespace tovra {
namespace {

using Range = QuickSelectState::MatchRange;
using Mode = QuickSelectMode;
constexpr Mode allModes[] = {Mode::regex, Mode::substring, Mode::word, Mode::prefix};

std::string describe(const std::optional<Range>& range) {
    return range ? "{" + std::to_string(range->location) + ", " + std::to_string(range->length) + "}"
                 : "no match";
}

struct MatchCase {
    const char* query;
    Mode mode;
    const char* name;
    std::optional<Range> expected;
};

void expectRanges(std::initializer_list<MatchCase> cases) {
    for (const MatchCase& item : cases) {
        const auto query = makeQueryMatcher(item.query, item.mode);
        ASSERT_TRUE(query) << item.query;
        // A list of this one name.
        const auto matcher = query.forNames(std::vector<std::string_view>{item.name});
        EXPECT_EQ(describe(matcher(item.name)), describe(item.expected))
            << item.query << " in " << rawValue(item.mode) << " mode, name " << item.name;
    }
}

TEST(QuickSelectQueryTest, QueriesWithoutMatcher) {
    // A lone prefix character, the clipboard gesture and a pattern that does not compile match nothing
    // and filter nothing, whatever the mode.
    for (const char* query : {"", "/", "//", "\\", "^", "/[", "/(a"}) {
        for (const Mode mode : allModes)
            EXPECT_FALSE(makeQueryMatcher(query, mode)) << query << " in " << rawValue(mode);
    }
    EXPECT_FALSE(makeQueryMatcher("[", Mode::regex));
    EXPECT_TRUE(makeQueryMatcher("[", Mode::word)) << "typed text is escaped in the word mode";
    EXPECT_TRUE(makeQueryMatcher("[", Mode::substring));
    EXPECT_TRUE(makeQueryMatcher("///", Mode::word)) << "a pattern of one slash";
}

TEST(QuickSelectQueryTest, MatchedRanges) {
    expectRanges({
        // Word: at a word start or from an underscore, case ignored.
        {"sel", Mode::word, "Select.txt", Range{0, 3}},
        {"sel", Mode::word, "my-select", Range{3, 3}},
        {"sel", Mode::word, "my_select.txt", Range{2, 4}},
        {"sel", Mode::word, "Preselect", std::nullopt},
        {"sel", Mode::word, "pre select", Range{4, 3}},
        {"a.b", Mode::word, "x a.b", Range{2, 3}},
        {"a.b", Mode::word, "x aXb", std::nullopt},
        {"c++", Mode::word, "my c++ notes", Range{3, 3}},
        // Substring: anywhere; only the first character of a query is special.
        {"^ab", Mode::substring, "ABc", Range{0, 2}},
        {"^ab", Mode::substring, "xab", std::nullopt},
        {"\\^ab", Mode::substring, "x^AB", Range{1, 3}},
        {"\\^ab", Mode::substring, "abc", std::nullopt},
        {"lect", Mode::substring, "Preselect", Range{5, 4}},
        {"a.c", Mode::substring, "abc", std::nullopt},
        // Prefix: at the start only; names shorter than the query never match.
        {"abc", Mode::prefix, "ABCD", Range{0, 3}},
        {"abc", Mode::prefix, "ab", std::nullopt},
        {"abc", Mode::prefix, "xabc", std::nullopt},
        {"\\abc", Mode::prefix, "xabc", Range{1, 3}},
        // Regular expressions: the whole first match.
        {"a.c", Mode::regex, "xAbc", Range{1, 3}},
        {"/^ab", Mode::word, "abc", Range{0, 2}},
        {"/^ab", Mode::word, "cab", std::nullopt},
        {"/(a)(b+)", Mode::prefix, "xABBy", Range{1, 3}},
        {"^ab", Mode::regex, "x^ab", std::nullopt},
        // Ranges count UTF-16 units of the drawn name: an emoji is two, an invalid byte one.
        {"sel", Mode::word, "\xF0\x9F\x98\x80sel", Range{2, 3}},
        {"sel", Mode::word,
         "\xFF"
         "sel",
         Range{1, 3}},
        {"x", Mode::substring, "\xF0\x9F\x98\x80\xFF\xC3\xA9x", Range{4, 1}},
        {"\xC3\xA9t\xC3\xA9", Mode::word, "L'\xC3\x89T\xC3\x89", Range{2, 3}},
        {"\xF0\x9F\x98\x80", Mode::prefix, "\xF0\x9F\x98\x80.png", Range{0, 2}},
        // Case is ignored by Unicode's rules, also for an ASCII query in a name that is not ASCII.
        {"SEL", Mode::word, "my_select", Range{2, 4}},
        {"kelvin", Mode::substring,
         "5 \xE2\x84\xAA"
         "elvin",
         Range{2, 6}},
        {"strasse", Mode::prefix,
         "STRA\xC3\x9F"
         "e",
         Range{0, 6}},
    });
}

// A query typed with the Russian layout active finds the Latin name on the same keys; a query that holds a
// Latin letter is never translated, and a name that matches as typed keeps that match.
TEST(QuickSelectQueryTest, RussianLayoutRetry) {
    expectRanges({
        {"руддщ", Mode::word, "hello.txt", Range{0, 5}},
        {"Руд", Mode::prefix, "Help", Range{0, 3}},
        {"дд", Mode::substring, "hello.txt", Range{2, 2}},
        {"р.д", Mode::regex, "hello.txt", Range{0, 3}},
        // The query's first character keeps its meaning: ^ anchors, \ finds anywhere, / is a pattern.
        {"^руд", Mode::word, "hello.txt", Range{0, 3}},
        {"^дд", Mode::word, "hello.txt", std::nullopt},
        {"\\дщ", Mode::prefix, "hello.txt", Range{3, 2}},
        {"/^ру", Mode::substring, "hello.txt", Range{0, 2}},
        // A Latin letter anywhere in the query: matched as typed only.
        {"рello", Mode::word, "hello.txt", std::nullopt},
        {"hруд", Mode::substring, "hhel", std::nullopt},
        // A name that holds the typed text matches as typed.
        {"руд", Mode::word, "рудник", Range{0, 3}},
        {"ру", Mode::word, "ру hello", Range{0, 2}},
        // Digits and ё have no Latin key of their own: only the letters around them are translated.
        {"ё1щ", Mode::substring, "ё1o", Range{0, 3}},
    });
}

// The list model filters in the background while rows are drawn: one matcher, called from several threads
// at once (run under ./test --sanitize).
TEST(QuickSelectQueryTest, OneMatcherServesManyThreads) {
    const std::vector<std::string> names = {"Select.txt", "my_select", "Preselect", "\xC3\xA9select", "x"};
    for (const Mode mode : allModes) {
        const auto matcher = makeQueryMatcher("sel", mode).typed;
        ASSERT_TRUE(matcher);
        std::vector<std::optional<Range>> expected;
        for (const auto& name : names)
            expected.push_back(matcher(name));
        std::atomic<int> mismatches = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                for (int round = 0; round < 200; ++round) {
                    for (std::size_t i = 0; i < names.size(); ++i)
                        mismatches += matcher(names[i]) == expected[i] ? 0 : 1;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(mismatches, 0) << rawValue(mode);
    }
}

TEST(QuickSelectStateTest, DefaultModeIsReadWhenTheQueryIsWritten) {
    auto counter = std::make_shared<SimpleCounter>();
    Mode configured = Mode::word;
    QuickSelectStateImpl state(CachedValue<Mode>({counter}, [&] { return configured; }));
    EXPECT_FALSE(state.isActive());
    EXPECT_FALSE(state.hasMatcher());

    state.setQuery("ab");
    EXPECT_TRUE(state.isActive());
    ASSERT_TRUE(state.hasMatcher());
    EXPECT_FALSE(state.matcher()("cab")) << "word mode";

    configured = Mode::substring;
    counter->inc();
    EXPECT_FALSE(state.matcher()("cab")) << "a configuration change alone keeps the matcher";

    state.modifyQuery([](std::string& query) { query += "c"; });
    EXPECT_EQ(state.query(), "abc");
    EXPECT_EQ(describe(state.matcher()("cabc")), describe(Range{1, 3})) << "the next write reads the mode";

    const QuickSelectStateImpl copy = state;
    state.setQuery("/");
    EXPECT_TRUE(state.isActive());
    EXPECT_FALSE(state.hasMatcher());
    EXPECT_TRUE(copy.hasMatcher()) << "a value: the copy keeps its own query";

    state.setQuery("");
    EXPECT_FALSE(state.isActive());
}

TEST(QuickSelectStateTest, DefaultModeFromTheConfiguration) {
    QuickSelectStateImpl state(std::make_shared<const test::TwoLayerConfiguration>(
        "behavior: {quickSelect: {defaultMode: \"prefix\"}}", ""));
    state.setQuery("ab");
    EXPECT_TRUE(state.matcher()("abc"));
    EXPECT_FALSE(state.matcher()("x ab"));
}

TEST(QuickSelectConfigurationTest, Keys) {
    const test::TwoLayerConfiguration empty("", "");
    EXPECT_EQ(empty.get(QuickSelectConfiguration::defaultMode()), Mode::word);
    EXPECT_TRUE(empty.get(QuickSelectConfiguration::activateOnAnyCharacter()));
    EXPECT_TRUE(empty.get(QuickSelectConfiguration::deactivateWhenUnfocused()));
    EXPECT_FALSE(empty.get(QuickSelectConfiguration::filterMatchedItems()));

    const struct {
        const char* value;
        Mode expected;
    } modes[] = {
        {"\"prefix\"", Mode::prefix}, {"\"regex\"", Mode::regex},  {"\"substring\"", Mode::substring},
        {"\"word\"", Mode::word},     {"\"Word\"", Mode::word},    {"3", Mode::word},
        {"null", Mode::word},         {"[\"regex\"]", Mode::word},
    };
    for (const auto& item : modes) {
        // The default file says regex: a bad user value still reads as word, never as the default file's.
        const test::TwoLayerConfiguration configuration(
            std::string("behavior: {quickSelect: {defaultMode: ") + item.value + "}}",
            "behavior: {quickSelect: {defaultMode: \"regex\"}}");
        EXPECT_EQ(configuration.get(QuickSelectConfiguration::defaultMode()), item.expected) << item.value;
    }
    EXPECT_EQ(QuickSelectConfiguration::defaultMode().serialize(Mode::substring)->asString(), "substring");

    const test::TwoLayerConfiguration set(
        "behavior: {quickSelect: {activateOnAnyCharacter: false, deactivateWhenUnfocused: false, "
        "filterMatchedItems: true}}",
        "");
    EXPECT_FALSE(set.get(QuickSelectConfiguration::activateOnAnyCharacter()));
    EXPECT_FALSE(set.get(QuickSelectConfiguration::deactivateWhenUnfocused()));
    EXPECT_TRUE(set.get(QuickSelectConfiguration::filterMatchedItems()));

    const auto& slice = *QuickSelectConfiguration::instance();
    EXPECT_EQ(slice.basePath(), ConfigurationPath({"behavior", "quickSelect"}));
    EXPECT_EQ(slice.description(), "'Quick Select' behavior");
    std::vector<std::string> names;
    for (const auto& key : slice.keys())
        names.push_back(key->path().path().back());
    EXPECT_EQ(names, (std::vector<std::string>{"defaultMode", "activateOnAnyCharacter",
                                               "deactivateWhenUnfocused", "filterMatchedItems"}));
    const auto& doc = *QuickSelectConfiguration::defaultMode().doc();
    EXPECT_EQ(doc.description(), "Default matching mode");
    EXPECT_EQ(doc.examples(), (std::vector<std::string>{"word", "regex", "substring"}));
}

} // namespace
} // namespace tovra
