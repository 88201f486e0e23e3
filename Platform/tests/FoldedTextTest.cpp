#include "Platform/Text/FoldedText.h"

#include "Platform/tests/ScopedLocale.h"

#include <gtest/gtest.h>
#include <string>
#include <unicode/locid.h>
#include <vector>

namespace platform::text {
namespace {

// Names whose folds differ in length from the name, or reach across its characters.
const std::vector<std::pair<std::string, std::string>> foldCases{
    {"Gr\u00F6\u00DFe", "grosse"},
    {"Gr\u00F6sse.txt", "grosse.txt"},
    {"Gro\u0308sse", "grosse"},
    {"\u0130stanbul \u0131 i.txt", "istanbul \u0131 i.txt"},
    {"I\u0307stanbul", "istanbul"},
    {"DOSYA_i\u0131_1999", "dosya_i\u0131_1999"},
    {"Caf\u00E9", "cafe"},
    {"\uFB01le", "file"},
    {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C3"},
    {"\xff.TXT", "\xff.txt"},
    {"a\n\u0301b", "a\nb"},
    {"\uD55C\uAE00", "\u1112\u1161\u11AB\u1100\u1173\u11AF"},
    {"", ""},
};

TEST(FoldedText, FoldsLooselyCharacterByCharacterAsAWhole) {
    for (const auto& [text, folded] : foldCases) {
        EXPECT_EQ(looselyFolded(text), folded) << text;
        EXPECT_EQ(FoldedText(text).folded(), folded) << text;
    }
}

// A range of the fold names whole characters of the text, in bytes.
TEST(FoldedText, MapsFoldedRangesBackToTheTextsOwnCharacters) {
    using Range = FoldedText::Range;
    const struct {
        std::string text;
        std::size_t offset, length;
        Range expected;
    } cases[] = {
        {"Gr\u00F6\u00DFe", 0, 6, {0, 7}},
        {"Gr\u00F6\u00DFe", 3, 1, {4, 2}}, // one "s" of "ss" is the "ß"
        {"Gr\u00F6\u00DFe", 2, 2, {2, 4}},
        {"Gr\u00F6sse.txt", 0, 6, {0, 7}},
        {"\u0130stanbul \u0131 i.txt", 0, 8, {0, 9}},
        {"\u0130stanbul \u0131 i.txt", 9, 1, {10, 2}},
        {"I\u0307stanbul", 0, 8, {0, 10}},
        {"I\u0307stanbul", 1, 1, {3, 1}},
        {"\uFB01le", 1, 1, {0, 3}},
        {"x\xffy", 1, 1, {1, 1}},
        {"a\n\u0301b", 1, 2, {1, 4}},
        {"abc", 1, 0, {}},
        {"abc", 3, 1, {}},
        {"abc", 2, 5, {2, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldedText(c.text).original(c.offset, c.length), c.expected)
            << c.text << " " << c.offset << "+" << c.length;
}

// Turkish rules (a dotless "ı" for "I") apply in no locale: the fold is the same for everybody.
TEST(FoldedText, IsTheSameInATurkishLocale) {
    const test::ScopedLocale turkish(test::kTurkishLocale);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale before = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    for (const auto& [text, folded] : foldCases)
        EXPECT_EQ(FoldedText(text).folded(), folded) << text;
    EXPECT_EQ(looselyFolded("I\u0130\u0131i"), "ii\u0131i");
    icu::Locale::setDefault(before, status);
}

} // namespace
} // namespace platform::text
