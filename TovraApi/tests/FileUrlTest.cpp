/*
 * Checks that FileUrl turns file URLs into paths and back, refuses malformed ones, and does so
 * independently of the process locale. Both tests use the static functions directly and share no
 * state.
 */
#include "TovraApi/FileModel/FileUrl.h"

#include "Platform/tests/ScopedLocale.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(FileUrlTest, Parse) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"file:///tmp/a%20b", "/tmp/a b"},
        {"file://localhost/etc/x", "/etc/x"},
        {"FILE:///x", "/x"},
        {"fIlE:///x", "/x"},
        {"file:/x", "/x"},
        {"file://", ""},
        {"file:///a?query#fragment", "/a"},
        {"file:///a%2Fb", "/a/b"},
        {"file:///%E2%80%8B", "/\u200B"},
        {"http://x/y", std::nullopt},
        {"file:///a b", std::nullopt},
        {"file:///\u00e9", std::nullopt},
        {"file:///a%2", std::nullopt},
        {"file:///a%g0", std::nullopt},
        {"file:///a%00", std::nullopt},
        {"file://ho st/a", std::nullopt},
        {"file:///a#b#c", std::nullopt},
    };
    // The table is checked through a lambda because it runs twice, first under the current locale
    // and again under the Turkish one.
    const auto check = [&] {
        for (const auto& [text, expected] : cases) {
            const auto url = FileUrl::parse(text);
            EXPECT_EQ(url ? std::optional(url->path()) : std::nullopt, expected) << text;
        }
    };
    check();
    // The prefix test is narrower than parse(): it wants both slashes, so "file:/x" is refused
    // here although parse() accepts it.
    for (const auto& [text, expected] :
         std::initializer_list<std::pair<const char*, bool>>{{"file:///x", true},
                                                             {"FILE:///x", true},
                                                             {"File://", true},
                                                             {"file:/x", false},
                                                             {"files:///x", false},
                                                             {"fil", false},
                                                             {"/x", false}})
        EXPECT_EQ(FileUrl::hasFilePrefix(text), expected) << text;
    // The scheme's case is folded without the locale: the Turkish one lowers no 'I' to 'i'.
    const platform::test::ScopedLocale turkish(platform::test::kTurkishLocale);
    // By this point the checks under the current locale have already run, so a machine without the
    // locale loses only the second round.
    if (!turkish.available())
        GTEST_SKIP() << "no " << platform::test::kTurkishLocale << " locale to check the scheme under";
    SCOPED_TRACE(platform::test::kTurkishLocale);
    check();
    EXPECT_TRUE(FileUrl::hasFilePrefix("FILE:///x"));
}

TEST(FileUrlTest, EveryByteButZeroComesBack) {
    // Zero is left out because parse() refuses "%00". The other 255 byte values, including those
    // that are not valid UTF-8, must survive encoding and decoding unchanged.
    std::string path = "/";
    for (int c = 1; c < 256; ++c)
        path.push_back(static_cast<char>(c));
    const auto url = FileUrl::fromPath(path);
    const auto parsed = FileUrl::parse(url.text());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path(), path);
    EXPECT_EQ(FileUrl::fromPath("/a b/c").text(), "file:///a%20b/c");
}

} // namespace
} // namespace tovra
