#include "Tovra/Popups/ItemMatcher.h"

#include "Tovra/Panes/KeyboardLayout.h"
#include "Tovra/tests/SearchBarItemTitles.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

class Item final : public FilterableSearchBarItem {
public:
    Item(std::string name, std::string key, std::string title = {})
        : m_name(std::move(name)), m_key(std::move(key)), m_title(title.empty() ? m_name : std::move(title)) {
    }
    std::string itemText() const override { return m_title; }
    std::string filterName() const override { return m_name; }
    std::string filterKey() const override { return m_key; }

private:
    std::string m_name, m_key, m_title;
};

FilterableItems items(std::initializer_list<Item> list) {
    FilterableItems result;
    for (const Item& item : list)
        result.push_back(std::make_shared<Item>(item));
    return result;
}

TEST(ItemMatcherTest, PassesOrderTheMatches) {
    using Titles = std::vector<std::string>;
    const auto actions = items({{"Copy", "core.copy"},
                                {"Open Console", "core.console"},
                                {"Color Picker", "core.color"},
                                {"Open Folder", "core.open.folder"},
                                {"Copy Folder Path", "core.copy.path"},
                                {"Move (to trash)", "core.trash"}});
    struct Case {
        const char* query;
        Titles expected;
    };
    const Case cases[] = {
        // Prefix pass in item order, then the word pass (co after the first character).
        {"co", {"Copy", "Color Picker", "Copy Folder Path", "Open Console"}},
        // The leading dot keeps the word pass off a name's first character: Open Folder is fuzzy only.
        {"op f", {"Copy Folder Path", "Open Folder"}},
        // Not a pattern: the word pass is skipped, prefix and fuzzy still answer.
        {"(", {"Move (to trash)"}},
        {"move (", {"Move (to trash)"}},
        {"", {"Copy", "Open Console", "Color Picker", "Open Folder", "Copy Folder Path", "Move (to trash)"}},
        {"zzz", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::itemTitles(filterSearchBarItems(c.query, actions)), c.expected) << c.query;
}

TEST(ItemMatcherTest, EqualKeysAreListedOnceAfterThePrefixPass) {
    const auto themes = items({{"Dark", "Dark", "Dark (user)"},
                               {"Dark", "Dark", "Dark (built-in)"},
                               {"Solar Dark", "Solar Dark"},
                               {"Midnight", "Midnight", "Midnight Dark"}});
    EXPECT_EQ(test::itemTitles(filterSearchBarItems("dar", themes)),
              (std::vector<std::string>{"Dark (user)", "Dark (built-in)", "Solar Dark", "Midnight Dark"}));
    // Word pass: only the first of two equal keys.
    const auto twins = items({{"A Dark", "x", "one"}, {"B Dark", "x", "two"}});
    EXPECT_EQ(test::itemTitles(filterSearchBarItems("dark", twins)), std::vector<std::string>{"one"});
}

TEST(ItemMatcherTest, RussianLayoutRetry) {
    const auto list = items({{"Search", "search"}, {"Seashell", "shell"}, {"Open", "open"}});
    // ы у ф are the keys s e a.
    EXPECT_EQ(test::itemTitles(filterSearchBarItemsWithLayoutFallback("ыуф", list)),
              (std::vector<std::string>{"Search", "Seashell"}));
    EXPECT_TRUE(filterSearchBarItems("ыуф", list).empty());
    // A query with a Latin letter is never translated.
    EXPECT_TRUE(filterSearchBarItemsWithLayoutFallback("ыуфx", list).empty());
    // Something matched as typed: no retry.
    const auto cyrillic = items({{"ыуф", "cyr"}, {"Seashell", "shell"}});
    EXPECT_EQ(test::itemTitles(filterSearchBarItemsWithLayoutFallback("ыуф", cyrillic)),
              std::vector<std::string>{"ыуф"});
}

TEST(KeyboardLayoutTest, TranslatesRussianKeys) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"руддщ", "hello"},
        {"Руддщ", "Hello"},
        {"Э", "|"},
        {"э", "'"},
        {"БбЮю", "<,>."},
        {"ХъЖ", "{]:"},
        // The whole layout, row by row.
        {"йцукенгшщзхъфывапролджэячсмитьбю", "qwertyuiop[]asdfghjkl;'zxcvbnm,."},
        {"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ", "QWERTYUIOP{}ASDFGHJKL:|ZXCVBNM<>"},
        // Latin letters, digits, spaces and ё stay.
        {"ab 12 ёЁ", "ab 12 ёЁ"},
        // A letter with a combining mark is another character.
        {"й\xCC\x81", "й\xCC\x81"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translateKeyboardLayout(c.text), c.expected) << c.text;
}

TEST(KeyboardLayoutTest, LatinLetters) {
    EXPECT_TRUE(containsLatinLetter("12z"));
    EXPECT_TRUE(containsLatinLetter("йA"));
    for (const char* text : {"", "123 _-", "йцук", "a\xCC\x81", "\xEF\xBD\x81" /* fullwidth a */})
        EXPECT_FALSE(containsLatinLetter(text)) << text;
}

} // namespace
} // namespace tovra
