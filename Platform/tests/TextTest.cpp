/*
 * Checks the text functions with tables of hand-written cases, then with generated texts that mix
 * valid characters and broken bytes. The tables pin exact results for decoding, normalisation,
 * case, categories, UTF-16 offsets, ordering and visible names. The generated tests check
 * relations instead, such as round trips and agreement with a slow comparison written here. Bytes
 * that are not valid UTF-8 run through much of the set: such a byte counts as one character of its
 * own, and the transforms have to keep it.
 */
#include "Platform/Text/Text.h"

#include "Platform/Text/VisibleName.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace platform::text;

namespace {

// Printable form of a UTF-8 text with every non-ASCII or invalid byte as \xNN, for failure messages.
std::string escaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        // A plain char may be signed; 0xFF would then be negative and print as more than two
        // hexadecimal digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
            out += buffer;
        }
    }
    return '"' + out + '"';
}

std::string joined(const std::vector<std::string_view>& parts) {
    std::string out;
    for (std::string_view part : parts)
        out += part;
    return out;
}

// Reduces a comparison result to -1, 0 or 1, because callers may rely on its sign but not on its
// size. For -7 it gives 0 - 1 = -1.
int sign(int value) {
    return (value > 0) - (value < 0);
}

// The invalid bytes of a text, in order.
std::string invalidBytes(std::string_view s) {
    std::string bytes;
    // A span without a code point stands for a single byte, so the byte at its offset is the whole
    // of it.
    for (const CodePointSpan& span : codePoints(s))
        if (!span.codePoint)
            bytes += s[span.offset];
    return bytes;
}

// Texts mixing valid fragments of every kind with random bytes (mostly invalid ones).
std::vector<std::string> randomTexts(unsigned seed, int count) {
    const std::vector<std::string> fragments = {"a",          "Z",
                                                "0",          "42",
                                                " ",          "\r\n",
                                                "\u00E9",     "e\u0301",
                                                "\u0301",     "\u00DF",
                                                "\u03A3",     "\u212A",
                                                "\uD55C",     "\u1100\u1161",
                                                "\U0001F600", "\U0001F468\u200D\U0001F469",
                                                "\U0001F1EB", "\u0345",
                                                "\u01C5",     "\u0130"};
    // The raw generator is used with a remainder because the standard fixes the output of mt19937
    // for a seed, so a failure can be repeated with the same texts elsewhere.
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    for (int n = 0; n < count; ++n) {
        std::string text;
        // A text gets 0 to 7 pieces, so empty ones occur. About one piece in four is a byte from
        // 0x80 to 0xFF, and neighbours can happen to form a valid character, such as 0xC3 followed
        // by 0xA9.
        for (int k = static_cast<int>(random() % 8); k > 0; --k) {
            if (random() % 4 == 0)
                text += static_cast<char>(0x80 + random() % 0x80);
            else
                text += fragments[random() % fragments.size()];
        }
        texts.push_back(text);
    }
    return texts;
}

// compareNoLocale written the slow and obvious way from its documented definition, to check the real one
// (whose ASCII fast path must agree with its general path) against.
int referenceCompare(std::string_view a, std::string_view b) {
    // One unit of comparison: a whole run of ASCII digits, or a single other code point or invalid
    // byte. A run keeps its number as text, so its length has no limit: "007" becomes significant
    // "7" with zeros 2, and "00" an empty significant with zeros 2.
    struct Element {
        bool digits;
        std::uint32_t value;     // code point, or 0x110000 + byte for an invalid byte
        std::string significant; // digit run without leading zeros
        std::size_t zeros;
    };
    auto elements = [](std::string_view text) {
        // Decomposing first puts marks in canonical order before folding can turn one into a
        // letter; decomposing again covers what folding produced.
        const std::string folded = nfd(caseFolded(nfd(text)));
        std::vector<Element> result;
        for (const CodePointSpan& span : codePoints(folded)) {
            // Invalid bytes are moved above the last code point, 0x10FFFF, so they sort after
            // valid characters and among themselves by value: 0xFF becomes 0x1100FF.
            const std::uint32_t value = span.codePoint
                                            ? static_cast<std::uint32_t>(*span.codePoint)
                                            : 0x110000 + static_cast<unsigned char>(folded[span.offset]);
            const bool digit = value >= '0' && value <= '9';
            // A zero counts as leading just while the run has no other digit: "0010" gives zeros 2
            // and significant "10", with its last zero kept.
            if (digit && !result.empty() && result.back().digits) {
                Element& run = result.back();
                if (run.significant.empty() && value == '0')
                    ++run.zeros;
                else
                    run.significant += static_cast<char>(value);
            } else if (digit) {
                result.push_back({true, 0, value == '0' ? "" : std::string(1, static_cast<char>(value)),
                                  value == '0' ? 1u : 0u});
            } else {
                result.push_back({false, value, "", 0});
            }
        }
        return result;
    };
    const std::vector<Element> x = elements(a);
    const std::vector<Element> y = elements(b);
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (x[i].digits && y[i].digits) {
            // Without leading zeros the longer number is the larger, and numbers of equal length
            // order like their text. So 9 comes before 10 by length, and 10 before 12 by the
            // second digit.
            if (x[i].significant.size() != y[i].significant.size())
                return x[i].significant.size() < y[i].significant.size() ? -1 : 1;
            if (x[i].significant != y[i].significant)
                return x[i].significant < y[i].significant ? -1 : 1;
        } else if (x[i].digits) {
            // No element outside a run has a value from '0' to '9', so one bound is enough: '-' is
            // 0x2D and goes before the digits, '_' is 0x5F and goes after them.
            return y[i].value < '0' ? 1 : -1;
        } else if (y[i].digits) {
            return x[i].value < '0' ? -1 : 1;
        } else if (x[i].value != y[i].value) {
            return x[i].value < y[i].value ? -1 : 1;
        }
    }
    // One list is the start of the other, and the shorter goes first. This is settled before
    // leading zeros are looked at, so "a02" sorts before "a2b".
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    // Both lists now have the same length with digit runs at the same places, so one index serves
    // both. "a2" has 0 leading zeros and "a02" has 1, so "a2" goes first.
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].digits && x[i].zeros != y[i].zeros)
            return x[i].zeros < y[i].zeros ? -1 : 1;
    return sign(a.compare(b));
}

const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // man ZWJ woman ZWJ girl
// A flag is a pair of regional indicators. Two flags in a row are four of them with nothing
// between, so a split has to count in pairs.
const std::string kFrenchFlag = "\U0001F1EB\U0001F1F7";
const std::string kGermanFlag = "\U0001F1E9\U0001F1EA";

} // namespace

TEST(TextValidity, CodePointsAndInvalidBytes) {
    struct Case {
        std::string text;
        bool valid;
        std::vector<CodePointSpan> spans;
    };
    // A \x escape takes in as many hexadecimal digits as follow, so "a\xFF" "b" is written in two
    // pieces to keep the b out of the escape. Offsets and lengths are in bytes: a, é, € and the
    // emoji take 1, 2, 3 and 4, and so start at 0, 1, 3 and 6.
    const std::vector<Case> cases = {
        {"", true, {}},
        {"a\u00E9\u20AC\U0001F600",
         true,
         {{U'a', 0, 1}, {U'\u00E9', 1, 2}, {U'\u20AC', 3, 3}, {U'\U0001F600', 6, 4}}},
        {"a\xFF"
         "b",
         false,
         {{U'a', 0, 1}, {std::nullopt, 1, 1}, {U'b', 2, 1}}},
        // A truncated three-byte sequence: each byte is invalid on its own.
        {"\xE2\x82", false, {{std::nullopt, 0, 1}, {std::nullopt, 1, 1}}},
        // Overlong "/" and an encoded surrogate U+D800.
        {"\xC0\xAF", false, {{std::nullopt, 0, 1}, {std::nullopt, 1, 1}}},
        {"\xED\xA0\x80", false, {{std::nullopt, 0, 1}, {std::nullopt, 1, 1}, {std::nullopt, 2, 1}}},
        // Above U+10FFFF, then a stray continuation byte before a valid é.
        {"\xF4\x90\x80\x80",
         false,
         {{std::nullopt, 0, 1}, {std::nullopt, 1, 1}, {std::nullopt, 2, 1}, {std::nullopt, 3, 1}}},
        {"\x80\xC3\xA9", false, {{std::nullopt, 0, 1}, {U'\u00E9', 1, 2}}},
        {"\U0010FFFF", true, {{U'\U0010FFFF', 0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.text));
        EXPECT_EQ(isValidUtf8(c.text), c.valid);
        const std::vector<CodePointSpan> spans = codePoints(c.text);
        // The test has to stop here when the counts differ, because the loop indexes both lists by
        // the same number.
        ASSERT_EQ(spans.size(), c.spans.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].codePoint, c.spans[i].codePoint) << "span " << i;
            EXPECT_EQ(spans[i].offset, c.spans[i].offset) << "span " << i;
            EXPECT_EQ(spans[i].length, c.spans[i].length) << "span " << i;
        }
    }
}

TEST(TextValidity, FromCodePoint) {
    EXPECT_EQ(fromCodePoint(U'A'), "A");
    EXPECT_EQ(fromCodePoint(U'\u00E9'), "\u00E9");
    EXPECT_EQ(fromCodePoint(U'\U0001F600'), "\U0001F600");
    // A surrogate and a value past 0x10FFFF have no UTF-8 form, so both come back as U+FFFD.
    EXPECT_EQ(fromCodePoint(0xD800), "\uFFFD");
    EXPECT_EQ(fromCodePoint(0x110000), "\uFFFD");
}

TEST(TextNormalisation, NfcNfdTable) {
    struct Case {
        std::string text, nfc, nfd;
    };
    const std::vector<Case> cases = {
        {"plain ASCII", "plain ASCII", "plain ASCII"},
        {"\u00E9", "\u00E9", "e\u0301"},
        {"e\u0301", "\u00E9", "e\u0301"},
        {"\u212B", "\u00C5", "A\u030A"}, // ANGSTROM SIGN
        {"\uD55C", "\uD55C", "\u1112\u1161\u11AB"},
        {"\u1112\u1161\u11AB", "\uD55C", "\u1112\u1161\u11AB"},
        // Marks put in canonical order: dot below (220) before acute (230).
        {"a\u0301\u0323", "\u1EA1\u0301", "a\u0323\u0301"},
        // Invalid bytes are kept; the valid runs between them are normalised on their own.
        {"caf\xFF"
         "e\u0301",
         "caf\xFF\u00E9",
         "caf\xFF"
         "e\u0301"},
        {"e\xFF\u0301", "e\xFF\u0301", "e\xFF\u0301"},
        {"\xE2\x82\u00E9\xC0", "\xE2\x82\u00E9\xC0",
         "\xE2\x82"
         "e\u0301\xC0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.text));
        EXPECT_EQ(nfc(c.text), c.nfc);
        EXPECT_EQ(nfd(c.text), c.nfd);
    }
}

TEST(TextNormalisation, CanonicalEquality) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    // Equality here covers spelling, not case. Byte 0xFF must also differ from a real U+FFFD,
    // which a lossy decoding would make of it.
    const std::vector<Case> cases = {
        {"caf\u00E9", "cafe\u0301", true},
        {"\u00C5", "\u212B", true},
        {"\uD55C", "\u1112\u1161\u11AB", true},
        {"a\u0301\u0323", "a\u0323\u0301", true},
        {"abc", "abc", true},
        {"\xFF\u00E9",
         "\xFF"
         "e\u0301",
         true},
        {"cafe", "caf\u00E9", false},
        {"abc", "ABC", false},
        {"\xFF", "\xFE", false},
        {"\xFF", "\uFFFD", false},
        {"\u00E9", "\u00C9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.a) + " vs " + escaped(c.b));
        EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal);
        EXPECT_EQ(canonicallyEqual(c.b, c.a), c.equal);
        // Equal texts need equal hashes, or a hash table would miss them. Nothing is asked of
        // unequal texts, as they may share a hash.
        if (c.equal) {
            EXPECT_EQ(canonicalHash(c.a), canonicalHash(c.b));
        }
    }
}

TEST(TextCharacters, GraphemeClusterTable) {
    struct Case {
        std::string text;
        std::vector<std::string> characters;
    };
    // A carriage return with a line feed is one character, the reverse order is two. After an
    // invalid byte a combining mark has no base to join, so it stands alone.
    const std::vector<Case> cases = {
        {"", {}},
        {"abc", {"a", "b", "c"}},
        {"e\u0301", {"e\u0301"}},
        {"cafe\u0301!", {"c", "a", "f", "e\u0301", "!"}},
        {kFamily, {kFamily}},
        {"a" + kFamily + "b", {"a", kFamily, "b"}},
        {kFrenchFlag + kGermanFlag, {kFrenchFlag, kGermanFlag}},
        {"a\r\nb", {"a", "\r\n", "b"}},
        {"\n\r", {"\n", "\r"}},
        {"\u1100\u1161\u11A8", {"\u1100\u1161\u11A8"}}, // Hangul syllable from jamo
        {"\u00E9\r\n", {"\u00E9", "\r\n"}},
        // Invalid bytes: one character each, and they break a cluster.
        {"\xFF\xFE", {"\xFF", "\xFE"}},
        {"\xE2\x82", {"\xE2", "\x82"}},
        {"e\xFF\u0301", {"e", "\xFF", "\u0301"}},
        {"\xC0" + kFamily + "\x80", {"\xC0", kFamily, "\x80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.text));
        const std::vector<std::string_view> found = characters(c.text);
        ASSERT_EQ(found.size(), c.characters.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(found[i], c.characters[i]) << "character " << i;
        // The views are consecutive ranges of the text itself.
        std::size_t offset = 0;
        // Comparing addresses and not contents shows that each view points into the text and
        // starts where the one before it ended. The text therefore has to outlive the views.
        for (std::string_view character : found) {
            EXPECT_EQ(character.data(), c.text.data() + offset);
            offset += character.size();
        }
        EXPECT_EQ(offset, c.text.size());
        EXPECT_EQ(characterCount(c.text), c.characters.size());
        std::vector<std::string_view> visited;
        forEachCharacter(c.text, [&](std::string_view character) { visited.push_back(character); });
        EXPECT_EQ(visited, found);
    }
}

// The callback splits another text while the outer split is under way. If both moved one shared
// iterator, the outer pieces would no longer join to the whole. The outer text has three
// characters, and the inner one, a flag and an accented a, has two each time.
TEST(TextCharacters, NestedIterationInCallback) {
    const std::string outer = "e\u0301" + kFamily + "x";
    std::vector<std::string_view> visited;
    std::vector<std::size_t> innerCounts;
    forEachCharacter(outer, [&](std::string_view character) {
        visited.push_back(character);
        innerCounts.push_back(characterCount(kFrenchFlag + "a\u0301"));
    });
    EXPECT_EQ(joined(visited), outer);
    EXPECT_EQ(visited.size(), 3u);
    EXPECT_EQ(innerCounts, (std::vector<std::size_t>{2, 2, 2}));
}

TEST(TextCase, FullCaseMappingTable) {
    struct Case {
        std::string text, lower, upper, fold;
    };
    // Mappings may change the length: ß becomes SS in upper case and ss when folded. Folding also
    // ignores position, so a sigma that ends a word folds to U+03C3 although its lower case there
    // is U+03C2. Lower case therefore cannot stand in for folding in comparisons.
    const std::vector<Case> cases = {
        {"Hello, World 42", "hello, world 42", "HELLO, WORLD 42", "hello, world 42"},
        {"\u00DF", "\u00DF", "SS", "ss"},
        {"Stra\u00DFe", "stra\u00DFe", "STRASSE", "strasse"},
        {"\uFB01", "\uFB01", "FI", "fi"},           // ligature fi
        {"\u01C5", "\u01C6", "\u01C4", "\u01C6"},   // titlecase DŽ
        {"\u0130", "i\u0307", "\u0130", "i\u0307"}, // no Turkish rules without a locale
        {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2", "\u03A3\u0391\u03A3",
         "\u03C3\u03B1\u03C3"}, // final sigma
        {"\u00C9t\u00E9", "\u00E9t\u00E9", "\u00C9T\u00C9", "\u00E9t\u00E9"},
        // Invalid bytes stay; the runs around them are mapped.
        {"A\xFF\u00DF", "a\xFF\u00DF", "A\xFFSS", "a\xFFss"},
        {"\xC3"
         "A\xE2\x82",
         "\xC3"
         "a\xE2\x82",
         "\xC3"
         "A\xE2\x82",
         "\xC3"
         "a\xE2\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.text));
        EXPECT_EQ(lowercased(c.text), c.lower);
        EXPECT_EQ(uppercased(c.text), c.upper);
        EXPECT_EQ(caseFolded(c.text), c.fold);
    }
}

TEST(TextCase, GeneralCategoryTable) {
    struct Case {
        char32_t c;
        GeneralCategory category;
        bool upperOrTitle;
    };
    // These categories are coarser than Unicode's own: a fraction and a Roman numeral both give
    // OtherNumber, while a control, a private-use character and a value past 0x10FFFF give Other.
    const std::vector<Case> cases = {
        {U'A', GeneralCategory::UppercaseLetter, true},
        {U'a', GeneralCategory::LowercaseLetter, false},
        {U'\u01C5', GeneralCategory::TitlecaseLetter, true},
        {U'5', GeneralCategory::DecimalNumber, false},
        {U'\u00E9', GeneralCategory::LowercaseLetter, false},
        {U'\u00C9', GeneralCategory::UppercaseLetter, true},
        {U'\u02B0', GeneralCategory::ModifierLetter, false},
        {U'\u4E2D', GeneralCategory::OtherLetter, false},
        {U'\u00BD', GeneralCategory::OtherNumber, false},
        {U'\u2163', GeneralCategory::OtherNumber, false}, // ROMAN NUMERAL FOUR, a letter number
        {U'\u0301', GeneralCategory::Mark, false},
        {U'!', GeneralCategory::Punctuation, false},
        {U'+', GeneralCategory::Symbol, false},
        {U'\U0001F600', GeneralCategory::Symbol, false},
        {U' ', GeneralCategory::Separator, false},
        {U'\n', GeneralCategory::Other, false},
        {0xE000, GeneralCategory::Other, false},
        {0x110000, GeneralCategory::Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(generalCategory(c.c), c.category);
        EXPECT_EQ(isUppercaseOrTitlecase(c.c), c.upperOrTitle);
    }
}

TEST(TextCategory, SeparatorsAndFormatCharactersWithTheirNames) {
    struct Case {
        char32_t c;
        bool separatorOrFormat;
        const char* name;
    };
    // Name and flag are independent: the letter a has a name but is no separator, while a tab
    // gives false and an empty name. A value past 0x10FFFF is accepted as input.
    const std::vector<Case> cases = {
        {U' ', true, "space"},
        {0x00A0, true, "no-break space"},
        {0x200B, true, "zero width space"}, // Cf
        {0x2028, true, "line separator"},
        {0x2029, true, "paragraph separator"},
        {0xFEFF, true, "zero width no-break space"},
        {0xE0001, true, "language tag"},
        {U'a', false, "latin small letter a"},
        {U'\t', false, ""},  // a control: Cc, and no name of its own
        {0x0378, false, ""}, // unassigned
        {0x110000, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(isSeparatorOrFormat(c.c), c.separatorOrFormat);
        EXPECT_EQ(characterName(c.c), c.name);
    }
}

TEST(TextUtf16, OffsetsWithAstralCharacters) {
    // a (1 byte, 1 unit) 😀 (4, 2) b (1, 1) é (2, 1) 𝄞 (4, 2)
    const std::string text = "a\U0001F600b\u00E9\U0001D11E";
    ASSERT_EQ(text.size(), 12u);
    EXPECT_EQ(utf16Length(text), 7u);
    EXPECT_EQ(toUtf16(text), u"a\U0001F600b\u00E9\U0001D11E");

    struct ByteToUtf16 {
        std::size_t byte, utf16;
    };
    // An offset inside a character falls back to its start: bytes 2 and 4 lie within the emoji,
    // which starts at unit 1, so both give 1. An offset past the end is cut to the full length, so
    // 100 gives 7.
    const std::vector<ByteToUtf16> forward = {
        {0, 0}, {1, 1}, {2, 1}, {4, 1}, {5, 3}, {6, 4}, {7, 4}, {8, 5}, {11, 5}, {12, 7}, {100, 7},
    };
    for (const ByteToUtf16& c : forward)
        EXPECT_EQ(utf16Offset(text, c.byte), c.utf16) << "byte offset " << c.byte;

    struct Utf16ToByte {
        std::size_t utf16;
        std::optional<std::size_t> byte;
    };
    // The way back is strict. Units 2 and 6 are second halves of surrogate pairs and have no byte
    // offset, and neither has 8, past the end. The end itself, 7, gives 12.
    const std::vector<Utf16ToByte> backward = {
        {0, 0},
        {1, 1},
        {2, std::nullopt},
        {3, 5},
        {4, 6},
        {5, 8},
        {6, std::nullopt},
        {7, 12},
        {8, std::nullopt},
    };
    for (const Utf16ToByte& c : backward)
        EXPECT_EQ(byteOffset(text, c.utf16), c.byte) << "UTF-16 offset " << c.utf16;
}

TEST(TextUtf16, InvalidBytesAreOneUnitEach) {
    const std::string text = "a\xFF\xE2\x82"
                             "b\U0001F600";
    // The units are a, three invalid bytes, b and a surrogate pair: 1 + 3 + 1 + 2 = 7.
    EXPECT_EQ(utf16Length(text), 7u);
    EXPECT_EQ(utf16Offset(text, 2), 2u);
    EXPECT_EQ(utf16Offset(text, 4), 4u);
    EXPECT_EQ(byteOffset(text, 3), 3u);
    EXPECT_EQ(byteOffset(text, 5), 5u);
    EXPECT_EQ(byteOffset(text, 6), std::nullopt);
    const std::u16string units = toUtf16(text);
    // An invalid byte is carried as the low surrogate 0xDC00 plus its value, so 0xFF becomes
    // 0xDCFF. Valid text never yields a low surrogate on its own, which lets fromUtf16 restore the
    // exact bytes.
    EXPECT_EQ(units, (std::u16string{u'a', 0xDCFF, 0xDCE2, 0xDC82, u'b', 0xD83D, 0xDE00}));
    EXPECT_EQ(fromUtf16(units), text);
}

TEST(TextUtf16, FromUtf16) {
    struct Case {
        std::u16string units;
        std::string text;
    };
    // A surrogate without its partner becomes U+FFFD unless it carries an invalid byte. 0xDCC3
    // gives back 0xC3, but 0xDC41 would stand for the ASCII byte 0x41, which is never invalid, so
    // it is replaced as well.
    const std::vector<Case> cases = {
        {u"", ""},
        {u"h\u00E9\U0001F600", "h\u00E9\U0001F600"},
        {std::u16string{0xD800}, "\uFFFD"},
        {std::u16string{0xD800, u'a'}, "\uFFFDa"},
        {std::u16string{0xDC41}, "\uFFFD"},
        {std::u16string{0xDE00, 0xD83D}, "\uFFFD\uFFFD"},
        {std::u16string{u'x', 0xDCC3}, "x\xC3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.text));
        EXPECT_EQ(fromUtf16(c.units), c.text);
    }
}

TEST(TextCompare, NoLocaleTable) {
    struct Case {
        std::string a, b;
        int order;
    };
    // The 30-digit numbers do not fit a 64-bit integer, so digit runs cannot be compared by
    // converting them. Other rows fix the order of the levels: folded text and number values, then
    // leading zeros, then bytes.
    const std::vector<Case> cases = {
        {"file9", "File10", -1},
        {"file10", "file9", 1},
        {"file9.txt", "file10.txt", -1},
        {"99", "100", -1},
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
        {"abc", "ABD", -1},
        {"", "a", -1},
        {"a", "a", 0},
        {"A", "a", -1},    // equal ignoring case; bytes decide
        {"a2", "a02", -1}, // equal in value; fewer leading zeros first
        {"a0", "a00", -1},
        {"a02b", "a2c", -1}, // the first level decides before leading zeros
        {"x-1", "x1", -1},   // '-' is before digits
        {"x_1", "x1", 1},    // '_' is after digits
        {"x1", "xa", -1},
        {"STRASSE", "stra\u00DFe", -1}, // equal after folding; bytes decide
        {"e\u0301", "\u00E9", -1},      // canonically equivalent; bytes decide
        {"\u00E9", "f", -1},            // é folds to e + acute, before f
        {"\u00C9a", "\u00E9b", -1},
        {"\u212A", "j", 1},          // KELVIN SIGN is a k
        {"a\xFF", "a\U0010FFFF", 1}, // invalid bytes after every character
        {"a\xFE", "a\xFF", -1},
        {"file9\u00E9", "file10", -1},
        {"\u00E9file9", "\u00C9FILE10", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.a) + " vs " + escaped(c.b));
        EXPECT_EQ(sign(compareNoLocale(c.a, c.b)), c.order);
        // Swapping the arguments must flip the sign and leave 0 as it is, or the comparison could
        // not be used for sorting.
        EXPECT_EQ(sign(compareNoLocale(c.b, c.a)), -c.order);
    }
}

TEST(TextCompare, SortedOrderOfASmallSet) {
    // "File1" and "file1" tie until their bytes are compared; "file01" follows both, because its
    // leading zero counts before the bytes do.
    std::vector<std::string> names = {"File10", "file9",   "file1", "File1",     "file01",      "a",      "B",
                                      "\u00E9", "e\u0301", "f",     "file9\xFF", "Stra\u00DFe", "strasse"};
    std::sort(names.begin(), names.end(),
              [](const std::string& x, const std::string& y) { return compareNoLocale(x, y) < 0; });
    // "Straße" and "strasse" are equal after folding; 'S' is below 's'.
    const std::vector<std::string> expected = {"a",      "B",           "e\u0301", "\u00E9", "f",
                                               "File1",  "file1",       "file01",  "file9",  "file9\xFF",
                                               "File10", "Stra\u00DFe", "strasse"};
    // The names are all different and so never compare equal, which leaves one possible result
    // even though std::sort may reorder equal elements.
    EXPECT_EQ(names, expected);
}

// Sorting must see a strict total order: after sorting, every earlier text compares below every later
// one (transitivity), both ways round (antisymmetry), and only identical texts compare equal.
TEST(TextCompare, TotalOrderOnMixedTexts) {
    // Pieces change meaning when joined: "0" before "007" makes one digit run with three leading
    // zeros, and a mark attaches to the letter before it.
    const std::vector<std::string> fragments = {
        "a",       "A", "b",      "0",      "1",      "2",      "9",      "10",         "007", "\u00E9",
        "e\u0301", "E", "\u00DF", "ss",     "SS",     "\xFF",   "\xC3",   "\u212A",     "k",   "-",
        "_",       " ", "\u0301", "\u0323", "\u0345", "\u03B9", "\u1E9E", "\U0001F600", "z"};
    std::mt19937 random(12345);
    // The standard leaves the algorithm of these distributions open, so another library may draw
    // other texts from the same seed. The checks below do not depend on which texts come out.
    std::uniform_int_distribution<std::size_t> piece(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(0, 5);
    std::vector<std::string> texts;
    for (int n = 0; n < 300; ++n) {
        std::string text;
        for (int k = length(random); k > 0; --k)
            text += fragments[piece(random)];
        texts.push_back(text);
    }
    texts.push_back("file9");
    texts.push_back("File10");
    // The strict checks below would fail for two identical texts, so repeats are removed.
    // std::unique drops just neighbours, hence the sort by bytes before it.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::sort(texts.begin(), texts.end(),
              [](const std::string& x, const std::string& y) { return compareNoLocale(x, y) < 0; });
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(compareNoLocale(texts[i], texts[i]), 0) << escaped(texts[i]);
        for (std::size_t j = 0; j < texts.size(); ++j)
            ASSERT_EQ(sign(compareNoLocale(texts[i], texts[j])), referenceCompare(texts[i], texts[j]))
                << escaped(texts[i]) << " vs " << escaped(texts[j]);
        // Testing each later text and not just the next one finds a cycle such as a < b < c < a,
        // which a sort can leave hidden. ASSERT ends the test at the first bad pair, as 302 texts
        // would make 302 * 301 / 2 = 45451 of them.
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            ASSERT_LT(compareNoLocale(texts[i], texts[j]), 0)
                << escaped(texts[i]) << " vs " << escaped(texts[j]);
            ASSERT_GT(compareNoLocale(texts[j], texts[i]), 0)
                << escaped(texts[j]) << " vs " << escaped(texts[i]);
        }
    }
}

TEST(TextCompare, EqualsIgnoringCaseTable) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    // Unlike the first level of compareNoLocale, this relation counts leading zeros, so "a02" and
    // "a2" differ.
    const std::vector<Case> cases = {
        {"", "", true},
        {"Hello", "hELLO", true},
        {"stra\u00DFe", "STRASSE", true},
        {"\u00E9", "E\u0301", true},
        {"\u212A", "k", true},
        {"\u01C5", "\u01C6", true},
        {"a\xFF", "A\xFF", true},
        {"a\xFF", "a\xFE", false},
        {"\xFF", "\uFFFD", false},
        {"a02", "a2", false},
        {"a", "ab", false},
        {"ab", "a\u0301", false},
        {"e", "\u00E9", false},
        // Canonical caseless match normalises before folding: U+0345 (ccc 240) goes after U+0301 (230),
        // then folds to a starter iota; an iota written before the acute keeps the acute on the iota.
        {"\u03B1\u0345\u0301", "\u0391\u0301\u0345", true},
        {"\u03B1\u0345\u0301", "\u03B1\u0301\u03B9", true},
        {"\u03B1\u0345\u0301", "\u03B1\u03B9\u0301", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.a) + " vs " + escaped(c.b));
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal);
        EXPECT_EQ(equalsIgnoringCase(c.b, c.a), c.equal);
    }
}

TEST(TextCompare, HasPrefixTable) {
    struct Case {
        std::string text, prefix;
        bool caseInsensitive, expected;
    };
    // An empty prefix matches nothing, not even an empty text. A match has to end where a
    // character of the text ends: "a\r" is refused in "a\r\nb" because the line break is one
    // character. With folding, ß matches the two letters SS, so prefix and matched part may differ
    // in length.
    const std::vector<Case> cases = {
        {"", "", false, false},
        {"abc", "", true, false},
        {"abc", "ab", false, true},
        {"Abc", "ab", false, false},
        {"Abc", "ab", true, true},
        {"ab", "abc", true, false},
        {"STRASSE.txt", "stra\u00DF", true, true},
        {"\u00E9t\u00E9", "e\u0301", false, true},
        {"e\u0301t\u00E9", "\u00C9", true, true},
        {"e\u0301t\u00E9", "e", false, false},
        {"\xFFname", "\xFF", true, true},
        {"\xFFname", "\xFE", true, false},
        {"xab", "ab", true, false},
        {"a\r\nb", "a\r", false, false},
        {"Ab\u0301", "ab", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.text) + " / " + escaped(c.prefix) +
                     (c.caseInsensitive ? " ignoring case" : ""));
        EXPECT_EQ(hasPrefix(c.text, c.prefix, c.caseInsensitive), c.expected);
    }
}

TEST(TextProperties, RandomTextsWithInvalidBytes) {
    for (const std::string& text : randomTexts(7, 500)) {
        SCOPED_TRACE(escaped(text));
        // Characters and code points tile the text; invalid bytes are one-byte code points.
        const std::vector<std::string_view> found = characters(text);
        EXPECT_EQ(joined(found), text);
        EXPECT_EQ(characterCount(text), found.size());
        // This is where the next span has to start. Reaching the size of the text at the end shows
        // that the spans leave no gap and do not overlap.
        std::size_t offset = 0;
        bool valid = true;
        for (const CodePointSpan& span : codePoints(text)) {
            EXPECT_EQ(span.offset, offset);
            if (!span.codePoint) {
                EXPECT_EQ(span.length, 1u);
                valid = false;
            }
            // The two offset functions are inverses at the start of a code point; inside one,
            // utf16Offset falls back to the start.
            EXPECT_EQ(byteOffset(text, utf16Offset(text, span.offset)), span.offset);
            offset += span.length;
        }
        EXPECT_EQ(offset, text.size());
        EXPECT_EQ(isValidUtf8(text), valid);
        // UTF-16 round trip, one unit per invalid byte.
        const std::u16string units = toUtf16(text);
        EXPECT_EQ(units.size(), utf16Length(text));
        EXPECT_EQ(fromUtf16(units), text);
        // Transforms keep the invalid bytes, in order.
        const std::string invalid = invalidBytes(text);
        for (const std::string& transformed :
             {nfc(text), nfd(text), lowercased(text), uppercased(text), caseFolded(text)})
            EXPECT_EQ(invalidBytes(transformed), invalid) << escaped(transformed);
        EXPECT_EQ(nfc(nfd(text)), nfc(text));
        EXPECT_TRUE(canonicallyEqual(text, nfd(text)));
        EXPECT_EQ(canonicalHash(text), canonicalHash(nfd(text)));
        // caseFolded(text) itself need not match: U+0345 folds to a starter, so folding before NFD differs.
        EXPECT_TRUE(equalsIgnoringCase(text, caseFolded(nfd(text))));
        EXPECT_TRUE(equalsIgnoringCase(text, nfc(text)));
        EXPECT_EQ(compareNoLocale(text, text), 0);
    }
}

// The implementation keeps per-thread caches and iterators; threads must not disturb each other.
TEST(TextThreads, ConcurrentUseGivesTheSameResults) {
    const std::vector<std::string> texts = randomTexts(11, 400);
    auto work = [&texts] {
        // Each call sorts a copy of its own. The shared texts are just read, so the threads need
        // no lock.
        std::vector<std::string> sorted = texts;
        std::sort(sorted.begin(), sorted.end(),
                  [](const std::string& x, const std::string& y) { return compareNoLocale(x, y) < 0; });
        std::size_t characters = 0;
        // Nothing is claimed about how many texts equal their upper-case form; the total just has
        // to be the same in each thread.
        for (const std::string& text : texts)
            characters += characterCount(text) + (equalsIgnoringCase(text, uppercased(text)) ? 1 : 0);
        return std::make_pair(sorted, characters);
    };
    const auto expected = work();
    // The vector has its final size before the threads start, because each thread holds a
    // reference to its own element and growth would leave it dangling.
    std::vector<std::pair<std::vector<std::string>, std::size_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result, &work] { result = work(); });
    // The results may be read only after the joins. A std::thread destroyed while still joinable
    // would also end the program.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}

// Names that would read as other names, or as nothing, as text: every such character is shown by one
// visible symbol of the same UTF-16 length, a byte that is not UTF-8 by its value in hexadecimal (a real
// U+FFFD stays as it is, so the two differ); other names are kept byte for byte.
TEST(VisibleName, ShowsWhatWouldReadAsAnotherName) {
    struct Case {
        const char* what;
        std::string name;
        std::string shown;
    };
    // The control codes below 0x20 are shown as U+2400 plus their value, so a line feed, 0x0A,
    // becomes U+240A; DEL has U+2421. The C1 control, the line separator and the direction marks
    // share U+FFFD, so the visible text does not tell them apart.
    const Case cases[] = {
        {"plain", "newline.txt", "newline.txt"},
        {"a line feed", "new\nline.txt", "new\u240Aline.txt"},
        {"a carriage return and a tab", "a\rb\tc", "a\u240Db\u2409c"},
        {"an escape at the start", "\x1b[31mred", "\u241B[31mred"},
        {"DEL", "x\x7f", "x\u2421"},
        {"a C1 control", "a\u0085b", "a\uFFFDb"},
        {"a line separator", "a\u2028b", "a\uFFFDb"},
        {"a right-to-left override", "photo\u202Egnp.exe", "photo\uFFFDgnp.exe"},
        {"an isolate", "a\u2067b", "a\uFFFDb"},
        {"letters of other scripts", "\u00e9t\u00e9 \u65e5\u672c", "\u00e9t\u00e9 \u65e5\u672c"},
        {"a byte that is not UTF-8", "zz\xff\n", "zz\\xFF\u240A"},
        {"a real replacement character", "\uFFFD.txt", "\uFFFD.txt"},
        {"a truncated sequence, byte by byte", "a\xe2\x82.txt", "a\\xE2\\x82.txt"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        const std::string shown = platform::text::visibleName(c.name);
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_TRUE(platform::text::isValidUtf8(shown)) << c.what;
        // A real U+FFFD is shown unchanged and so does not count as invisible, while a broken byte
        // does.
        EXPECT_EQ(platform::text::hasInvisibleCharacters(c.name), c.name != c.shown) << c.what;
        // The symbols rebuild the visible text from the name.
        std::string rebuilt;
        std::size_t copied = 0;
        // For "zz\xff\n" the symbols sit at bytes 2 and 3: the first adds zz and the hexadecimal
        // form, the second adds U+240A with nothing between. Symbols must come in ascending order
        // without overlap, or the unsigned length given to substr would wrap around.
        for (const auto& symbol : platform::text::visibleSymbols(c.name)) {
            rebuilt += c.name.substr(copied, symbol.offset - copied) + symbol.shown;
            copied = symbol.offset + symbol.length;
        }
        EXPECT_EQ(rebuilt + c.name.substr(copied), c.shown) << c.what;
        // The end of the name maps to the end of the visible text: "zz\xff\n" has 4 units and its
        // visible form 7.
        EXPECT_EQ(platform::text::visibleUtf16Offset(c.name, utf16Length(c.name)), utf16Length(c.shown))
            << c.what;
    }
}

// A place in a name's UTF-16 form (a quick-select match, say) lands on the same character of the visible
// text: a control picture keeps the place, a byte's hexadecimal form moves what follows it.
TEST(VisibleName, PlacesOfTheNameMapToTheVisibleText) {
    struct Case {
        std::string name;
        std::size_t place;
        std::size_t shown;
    };
    // An invalid byte is one unit in the name and four in the visible text, so it moves what
    // follows by three. With two of them after the a, place 3 becomes 1 + 4 + 4 = 9. The clef
    // takes two units in both forms, so the end after it and one byte is 2 + 4 = 6. A place past
    // the end, 99, gives the visible length, 5.
    const Case cases[] = {
        {"abc", 2, 2},
        {"a\nb", 2, 2},
        {"\xff.txt", 0, 0},
        {"\xff.txt", 1, 4},
        {"a\xff\xfe"
         "b",
         3, 9},
        {"a\xff\xfe"
         "b",
         4, 10},
        {"\U0001D11E\xff", 2, 2},
        {"\U0001D11E\xff", 3, 6},
        {"x\xff", 99, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::text::visibleUtf16Offset(c.name, c.place), c.shown) << c.name << " " << c.place;
}
