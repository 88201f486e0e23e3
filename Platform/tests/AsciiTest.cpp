#include "Platform/Text/Ascii.h"

#include "Platform/Text/Locale.h"
#include "Platform/tests/ScopedLocale.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <strings.h>

namespace {

using namespace platform::text;
using platform::test::ScopedLocale;

// Tokens fold the same in every locale; bytes of other characters are left alone.
TEST(AsciiTest, FoldsOnlyAsciiLettersInEveryLocale) {
    for (const char* locale : {"C", platform::test::kTurkishLocale}) {
        const ScopedLocale scoped(locale);
        if (!scoped.available())
            GTEST_SKIP() << "no " << locale << " locale";
        SCOPED_TRACE(locale);
        EXPECT_EQ(asciiLowered("FILE:///X"), "file:///x");
        EXPECT_EQ(asciiLowered("\xC4\xB0I\xC3\x89"), "\xC4\xB0i\xC3\x89"); // İIÉ: only the I
        EXPECT_TRUE(equalsIgnoringAsciiCase("APPLICATION", "application"));
        EXPECT_TRUE(equalsIgnoringAsciiCase("Tar.Gz", "tar.gz"));
        EXPECT_FALSE(equalsIgnoringAsciiCase("\xC4\xB0", "i")); // İ is no I
        EXPECT_FALSE(equalsIgnoringAsciiCase("ab", "abc"));
        EXPECT_FALSE(equalsIgnoringAsciiCase("[", "{")); // 0x5B and 0x7B differ by the case bit
        for (int c = 0x80; c < 0x100; ++c) {
            const char byte = static_cast<char>(c);
            EXPECT_FALSE(isAsciiAlpha(byte) || isAsciiSpace(byte) || isAsciiDigit(byte)) << c;
            EXPECT_EQ(asciiLower(byte), byte) << c;
            EXPECT_EQ(asciiUpper(byte), byte) << c;
        }
    }
}

// Matching ASCII text without its case, as names are matched against typed text.
TEST(AsciiTest, FindsAsciiTextIgnoringCase) {
    struct Case {
        std::string_view text, part;
        bool starts, contains;
    };
    const Case cases[] = {
        {"Makefile", "make", true, true}, {"Makefile", "FILE", false, true},
        {"Makefile", "", true, true},     {"", "", true, true},
        {"mak", "make", false, false},    {"Makefile", "files", false, false},
        {"x[y", "X{", false, false},      {"\xC4\xB0stanbul", "istanbul", false, false},
        {"aaab", "AAB", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.part));
        EXPECT_EQ(startsWithIgnoringAsciiCase(c.text, c.part), c.starts);
        EXPECT_EQ(containsIgnoringAsciiCase(c.text, c.part), c.contains);
    }
    EXPECT_TRUE(isAsciiText(""));
    EXPECT_TRUE(isAsciiText(std::string_view("a\0~\x7F", 4)));
    EXPECT_FALSE(isAsciiText("name\xC3\xA9"));
    EXPECT_FALSE(isAsciiText("\x80"));
}

// Under the user's locale the C library's case mappings and numbers follow it; the program's locale keeps
// the user's dates and takes C's case and numbers, which the libraries it uses (Lua among them) rely on.
TEST(ProgramLocaleTest, NumbersAndCaseAreCsDatesTheUsers) {
    for (const char* locale : {platform::test::kTurkishLocale, platform::test::kGermanLocale}) {
        const ScopedLocale scoped(locale);
        if (!scoped.available())
            GTEST_SKIP() << "no " << locale << " locale";
        SCOPED_TRACE(locale);
        useProgramLocale();
        EXPECT_EQ(std::toupper('i'), 'I');
        EXPECT_EQ(std::tolower('I'), 'i');
        EXPECT_EQ(strcasecmp("FILE", "file"), 0);
        char number[32];
        std::snprintf(number, sizeof number, "%g", 1.5);
        EXPECT_STREQ(number, "1.5");
        EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
        EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), locale);
        EXPECT_STREQ(std::setlocale(LC_COLLATE, nullptr), locale);
    }
}

} // namespace
