/*
 * Checks the path text functions against tables of inputs and expected results, so that a change
 * in one edge case fails one named row. The paths are plain text here: no file is created or
 * looked up. Tests that depend on "~" run in a fixture that replaces $HOME before the body and
 * restores it afterwards, because the environment belongs to the whole process. The later tests
 * turn to matching, single characters and substrings, where one character may take several bytes
 * or code points.
 */
#include "TovraApi/FileModel/PathText.h"

#include "TovraApi/Errors/POSIXErrors.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace tovra {
namespace {

using namespace PathText;

TEST(PathTextTest, ComponentsAndExtensions) {
    // Rows are filled by position, so the order of the fields must stay the order of the values in
    // the table.
    struct Case {
        std::string text;
        std::vector<std::string> components;
        std::string last;
        std::string deletingLast;
        std::string extension;
        std::string deletingExtension;
    };
    // Repeated and trailing slashes yield no components, but only the trailing ones are cut from
    // the text: "/a//b/" has the components "/", "a" and "b", and without its extension it is
    // "/a//b". The dot that starts an extension needs text on both sides within the last
    // component, so ".profile" and "x." have none, while "ab.c." has "c.".
    const Case cases[] = {
        {"", {}, "", "", "", ""},
        {"/", {"/"}, "/", "", "", "/"},
        {"//", {"/"}, "/", "", "", "/"},
        {"a", {"a"}, "a", "", "", "a"},
        {"a/", {"a"}, "a", "", "", "a"},
        {"docs", {"docs"}, "docs", "", "", "docs"},
        {"/a", {"/", "a"}, "a", "/", "", "/a"},
        {"a/b", {"a", "b"}, "b", "a", "", "a/b"},
        {"/a//b/", {"/", "a", "b"}, "b", "/a", "", "/a//b"},
        {".profile", {".profile"}, ".profile", "", "", ".profile"},
        {"dir/.profile", {"dir", ".profile"}, ".profile", "dir", "", "dir/.profile"},
        {"a.b.c", {"a.b.c"}, "a.b.c", "", "c", "a.b"},
        {"a.txt/", {"a.txt"}, "a.txt", "", "txt", "a"},
        {"ab.c.", {"ab.c."}, "ab.c.", "", "c.", "ab"},
        {"x.", {"x."}, "x.", "", "", "x."},
        {"dir.d/file", {"dir.d", "file"}, "file", "dir.d", "", "dir.d/file"},
        {"//b", {"/", "b"}, "b", "/", "", "//b"},
        {"/a/b.tar.gz", {"/", "a", "b.tar.gz"}, "b.tar.gz", "/a", "gz", "/a/b.tar"},
        // The kernel splits at every "/" byte, marks after it or not.
        {"a/\u0301b", {"a", "\u0301b"}, "\u0301b", "a", "", "a/\u0301b"},
        // A dot with a combining mark on it is no dot.
        {"x.\u0301y", {"x.\u0301y"}, "x.\u0301y", "", "", "x.\u0301y"},
    };
    for (const auto& c : cases) {
        // Adds the input to each failure below, as the five expectations would not name the row by
        // themselves.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pathComponents(c.text), c.components);
        EXPECT_EQ(lastPathComponent(c.text), c.last);
        EXPECT_EQ(deletingLastPathComponent(c.text), c.deletingLast);
        EXPECT_EQ(pathExtension(c.text), c.extension);
        EXPECT_EQ(deletingPathExtension(c.text), c.deletingExtension);
    }
}

TEST(PathTextTest, Joining) {
    // Slashes at either end of the added component go, inner ones stay: "a" and "b//c" give
    // "a/b//c". A component made only of slashes adds nothing to "/a". After an empty base the
    // leading slash counts, so "" and "/b/" give "/b", an absolute path.
    const std::tuple<std::string, std::string, std::string> components[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b/", "/a/b"},     {"/", "b", "/b"},
        {"//", "b", "/b"},   {"/a", "/b/c/", "/a/b/c"}, {"/a", "", "/a"},
        {"/a", "///", "/a"}, {"/a/", "", "/a"},         {"", "/", "/"},
        {"", "b/", "b"},     {"", "/b/", "/b"},         {"a", "b//c", "a/b//c"},
    };
    for (const auto& [base, component, expected] : components)
        EXPECT_EQ(appendingPathComponent(base, component), expected) << base << " + " << component;

    // Trailing slashes of the base go first, so "a/" and "txt" give "a.txt". An empty extension
    // adds no dot. The extension is taken as it stands, even with a dot or slash in it: "a" and
    // ".x/y" give "a..x/y".
    const std::tuple<std::string, std::string, std::string> extensions[] = {
        {"a", "txt", "a.txt"}, {"a/", "txt", "a.txt"}, {"/", "txt", "/.txt"},   {"", "txt", ".txt"},
        {"a//", "", "a"},      {"", "", ""},           {"a", ".x/y", "a..x/y"},
    };
    for (const auto& [base, extension, expected] : extensions)
        EXPECT_EQ(appendingPathExtension(base, extension), expected) << base << " + " << extension;
}

TEST(PathTextTest, Slashes) {
    EXPECT_EQ(deletingTrailingSlashes("/a//"), "/a");
    // One slash must survive here, or the root would turn into an empty, relative path. Deleting
    // leading slashes has no such exception: "//" becomes "".
    EXPECT_EQ(deletingTrailingSlashes("///"), "/");
    EXPECT_EQ(deletingTrailingSlashes(""), "");
    EXPECT_EQ(deletingTrailingSlashes("/"), "/");
    EXPECT_EQ(deletingLeadingSlashes("///a/"), "a/");
    EXPECT_EQ(deletingLeadingSlashes("//"), "");
    EXPECT_TRUE(isAbsolutePath("/a"));
    EXPECT_FALSE(isAbsolutePath("a/b"));
    EXPECT_FALSE(isAbsolutePath(""));
}

TEST(PathTextTest, RelativePathTo) {
    // Shared leading components drop out, each base component left over becomes "..", and the rest
    // of the text follows. From "/a/b" to "/x/y" only the root is shared, which gives "../.." and
    // then "x/y". Whole components are compared, so "/ab" does not lie inside "/a". Equal paths
    // give "." and not an empty text.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/a/b/c", "/a", "b/c"}, {"/a", "/a/b/c", "../.."}, {"/x/y", "/a/b", "../../x/y"},
        {"/a/b", "/", "a/b"},    {"/", "/a", ".."},         {"/a", "/a", "."},
        {"/ab", "/a", "../ab"},
    };
    for (const auto& [text, base, expected] : cases)
        EXPECT_EQ(relativePathTo(text, base), expected) << text << " from " << base;
    // A relative text, a text with a trailing slash and an empty base are each refused. The first
    // pair fixes the element type, from which the two braced rows are then built.
    for (const auto& [text, base] : {std::pair{"a", "/b"}, {"/a/", "/b"}, {"/a", ""}}) {
        try {
            relativePathTo(text, base);
            // Reached only if the call returned. The failure is recorded without leaving the test,
            // so the remaining rows still run.
            ADD_FAILURE() << text << " from " << base;
        } catch (const TovraError& error) {
            // Catching the type alone would let a TovraError with another code pass.
            EXPECT_EQ(error, POSIXErrors::of<EINVAL>());
        }
    }
}

// Sets $HOME for one test; the "~" operations of path text read it at every call.
class HomeFixture : public testing::Test {
protected:
    void SetUp() override {
        // getenv returns null for an unset variable. The value is copied into a string because the
        // setenv below may invalidate the pointer.
        if (const char* home = std::getenv("HOME"))
            m_saved = home;
        setenv("HOME", "/home/tester", 1);
    }
    void TearDown() override {
        // A variable that was unset is removed again, since an empty HOME is not the same as none.
        if (m_saved)
            setenv("HOME", m_saved->c_str(), 1);
        else
            unsetenv("HOME");
    }

private:
    // Empty when HOME was not set before the test.
    std::optional<std::string> m_saved;
};

using PathTextHomeTest = HomeFixture;

TEST_F(PathTextHomeTest, CanonicalizePath) {
    // "." components vanish and ".." removes the name before it: "a/./b/../c" becomes "a/c". With
    // no name left to remove, ".." stays, so "a/../.." gives ".." and "/.." is unchanged. An empty
    // result is written as ".". The "./" before a leading "~" keeps a later expansion from taking
    // that file name for the home folder.
    const std::pair<std::string, std::string> cases[] = {
        {"a/./b/../c", "a/c"},
        {"../a", "../a"},
        {"a/../..", ".."},
        {"", "."},
        {"/a/..", "/"},
        {"/..", "/.."},
        {"//a", "/a"},
        {"a/b/", "a/b"},
        {"../../x/..", "../.."},
        {"~", "/home/tester"},
        {"~/x/./y", "/home/tester/x/y"},
        {"~/..", "."}, // the home folder is one component
        // "~" elsewhere is a file named "~".
        {"a/~/b", "a/~/b"},
        {"/x/~", "/x/~"},
        {"~bob/x", "~bob/x"},
        // A file named "~" that ".." brings to the front stays a name.
        {"a/../~/x", "./~/x"},
        {"a/../~", "./~"},
        {"./~", "./~"},
        {"~/../~/x", "./~/x"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(canonicalizePath(text), expected) << text;
        // The canonical form is one: a second pass, or expanding it, changes nothing.
        EXPECT_EQ(canonicalizePath(expected), expected) << text;
        if (!text.starts_with('~')) {
            EXPECT_EQ(expandingTildeInPath(expected), expected) << text;
        }
    }
}

TEST_F(PathTextHomeTest, Tilde) {
    // Only a first component that is exactly "~" stands for the home folder; "a~", "~bob" and an
    // inner "~" are ordinary names.
    EXPECT_EQ(expandingTildeInPath("~"), "/home/tester");
    EXPECT_EQ(expandingTildeInPath("~/docs"), "/home/tester/docs");
    EXPECT_EQ(expandingTildeInPath("a~"), "a~");
    EXPECT_EQ(expandingTildeInPath("~bob/x"), "~bob/x");
    EXPECT_EQ(expandingTildeInPath("/a/~/b"), "/a/~/b");

    EXPECT_EQ(abbreviatingWithTildeInPath("/home/tester/docs"), "~/docs");
    EXPECT_EQ(abbreviatingWithTildeInPath("/home/tester"), "~");
    // The match must end at a component boundary: "/home/testers" begins with the same characters
    // as the home folder but is a different folder.
    EXPECT_EQ(abbreviatingWithTildeInPath("/home/testers/x"), "/home/testers/x");
    EXPECT_EQ(abbreviatingWithTildeInPath("/tmp"), "/tmp");

    // The trailing slash is part of the check: expanding must not double it, and abbreviating must
    // still find the folder. TearDown puts back the value saved before the test, so HOME may be
    // changed here again.
    setenv("HOME", "/home/other/", 1); // read again at every call
    EXPECT_EQ(expandingTildeInPath("~/docs"), "/home/other/docs");
    EXPECT_EQ(abbreviatingWithTildeInPath("/home/other/x"), "~/x");
}

TEST(PathTextTest, AbbreviatePath) {
    // Twenty-five pairs of a slash and a letter make 50 characters, the longest text this test
    // expects back whole whatever its number of components.
    const std::string fifty = "/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y";
    ASSERT_EQ(fifty.size(), 50u);
    EXPECT_EQ(abbreviatePath(fifty), fifty);
    // At 62 characters this is over the length, yet it has just three components, counting "/",
    // and stays whole.
    const std::string threeComponents = "/" + std::string(30, 'a') + "/" + std::string(30, 'b');
    EXPECT_EQ(abbreviatePath(threeComponents), threeComponents);

    // The result fits adding components from the front and the back in turn. "/", "file.txt" and 2
    // make 11; "Users", "Baz", "someone", "Bar", "Library" and "Foo", each with a slash, bring the
    // total to 45. "Application Support" would make it 65, so the ellipsis takes its place.
    EXPECT_EQ(abbreviatePath("/Users/someone/Library/Application Support/Foo/Bar/Baz/file.txt"),
              "/Users/someone/Library/\u2026/Foo/Bar/Baz/file.txt");

    // The adding stops at the first component that would bring the total over 49: "/", the last
    // component (20) and 2 make 23, a component of 25 and its slash make 49 and is kept.
    const std::string a25(25, 'a'), a26(26, 'a'), c20(20, 'c'), d3(3, 'd');
    EXPECT_EQ(abbreviatePath("/" + a25 + "/" + d3 + "/" + c20), "/" + a25 + "/\u2026/" + c20);
    // With 26 characters the front component would make 50, one too many. The adding ends there,
    // although the component of 3 behind it would still have fitted.
    EXPECT_EQ(abbreviatePath("/" + a26 + "/" + d3 + "/" + c20), "/\u2026/" + c20);
    // The back components keep their order in the text.
    const std::string c5(5, 'c'), a20(20, 'a');
    // From 23 the total goes to 29 with the front c5, 35 with the back c5 and 37 with "x". The
    // back a20 would make 58, which ends the adding, so d3 is left out too.
    EXPECT_EQ(abbreviatePath("/" + c5 + "/x/" + d3 + "/" + a20 + "/" + c5 + "/" + a20),
              "/" + c5 + "/x/\u2026/" + c5 + "/" + a20);

    // Characters, not bytes: 50 characters in 75 bytes stay as they are.
    std::string accents;
    for (int i = 0; i < 25; ++i)
        accents += "\u00e9/";
    EXPECT_EQ(abbreviatePath(accents), accents);
}

TEST(PathTextTest, FileSystemRepresentation) {
    // Far longer than usual path limits, to show that the text is not cut. The result holds one
    // byte more, the closing zero that C calls need.
    const std::string longText(5000, 'x');
    const auto bytes = fileSystemRepresentation(longText);
    EXPECT_EQ(bytes.size(), 5001u);
    EXPECT_EQ(bytes.back(), '\0');
    // The explicit length of 7 keeps the zero byte and what follows in the string. A C call would
    // read such a path as "/a", so it is refused instead of shortened.
    EXPECT_THROW(fileSystemRepresentation(std::string("/a\0/etc", 7)), TovraError);
}

TEST(PathTextTest, FuzzyMatches) {
    // The characters of the query must occur in the text in the same order, with gaps allowed.
    // "dcm" is found in "Documents" as D, c, m; "cod" is not, because no "o" comes after the "c".
    // An empty query matches even an empty text.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"Documents", "dcm", true},
        {"Documents", "DOC", true},
        {"Documents", "", true},
        {"Documents", "cod", false},
        {"ab", "abc", false},
        {"", "", true},
        {"", "a", false},
        {"caf\u00e9", "\u00e9", true},
        {"caf\u00e9", "e\u0301", true}, // canonically equivalent
        {"cafe\u0301", "\u00e9", true},
        {"cafe\u0301", "e", false}, // "e" with its accent is another character
        {"na\u00efve caf\u00e9", "\u00ef\u00e9", true},
        {"\u00c9COLE", "\u00e9c", true}, // case-insensitive beyond ASCII
        {"abc", "\u00e9", false},
    };
    for (const auto& [text, query, expected] : cases)
        EXPECT_EQ(fuzzyMatches(text, query), expected) << text << " / " << query;
}

TEST(PathTextTest, Characters) {
    EXPECT_EQ(characterAt("h\u00e9llo", 1), "\u00e9");
    // The index counts whole characters, so "e" with its combining accent is a single step.
    EXPECT_EQ(characterAt("he\u0301llo", 1), "e\u0301");
    EXPECT_EQ(characterAt("hello", 4), "o");
    // The last valid index is 4; an index equal to the length throws, as does a negative one.
    EXPECT_THROW(characterAt("hello", 5), TovraError);
    EXPECT_THROW(characterAt("h\u00e9llo", -1), TovraError);

    EXPECT_EQ(decapitalized("HTML"), "hTML");
    EXPECT_EQ(decapitalized(""), "");
    EXPECT_EQ(decapitalized("\u00c9lan"), "\u00e9lan");

    EXPECT_EQ(Character::lowercased("\u00c9"), "\u00e9");
    EXPECT_EQ(Character::zeroWidthSpace(), "\xE2\x80\x8B");
    // The set accepts ASCII and the combining marks from 0x300 to 0x36F. Code points are tested as
    // they are stored: "e" and its mark both pass, while the single code point 0xE9 fails,
    // although the two texts look alike.
    const Character::Set latinOrMark = [](char32_t c) { return c < 0x80 || (c >= 0x300 && c < 0x370); };
    EXPECT_TRUE(Character::matches("e\u0301", latinOrMark));
    EXPECT_FALSE(Character::matches("\u00e9", latinOrMark));
    // The byte 0xFF never occurs in UTF-8, so not even a set that accepts everything matches it.
    EXPECT_FALSE(Character::matches("\xff", [](char32_t) { return true; }));
}

TEST(PathTextTest, SubstringsAroundText) {
    EXPECT_EQ(substringAfter("a.b.c", "."), "b.c");
    EXPECT_EQ(substringBefore("a.b.c", "."), "a");
    // Backwards takes the last occurrence, at the second dot, where the plain search stops at the
    // first.
    EXPECT_EQ(substringAfter("a.b.c", ".", {.backwards = true}), "c");
    EXPECT_EQ(substringBefore("a.b.c", ".", {.backwards = true}), "a.b");
    EXPECT_EQ(substringAfter("a.b.c", "/"), std::nullopt);
    // An empty search text counts as not found, not as a match at the start.
    EXPECT_EQ(substringAfter("a.b.c", ""), std::nullopt);

    EXPECT_EQ(substringAfter("Hello World!", "WORLD"), std::nullopt);
    EXPECT_EQ(substringAfter("Hello World!", "WORLD", {.caseInsensitive = true}), "!");
    // Case folding makes "ß" equal to "SS". The match covers 6 characters of the text for 7 in the
    // query, so the cut must follow the range found in the text, not the query's length.
    EXPECT_EQ(substringAfter("Stra\u00dfe 5", "STRASSE", {.caseInsensitive = true}), " 5");

    EXPECT_EQ(substringAfter("caf\u00e9 au lait", "e\u0301"), " au lait");
    // A literal search compares without canonical equivalence, so the composed and decomposed
    // forms of the same letter differ.
    EXPECT_EQ(substringAfter("caf\u00e9 au lait", "e\u0301", {.literal = true}), std::nullopt);
    EXPECT_EQ(substringAfter("cafe\u0301 au lait", "e"), std::nullopt); // would split a character

    // Anchored allows a match only at the start of the text or, together with backwards, only at
    // its end.
    EXPECT_EQ(substringAfter("abcabc", "abc", {.anchored = true}), "abc");
    EXPECT_EQ(substringAfter("xabc", "abc", {.anchored = true}), std::nullopt);
    EXPECT_EQ(substringBefore("abcxab", "ab", {.backwards = true, .anchored = true}), "abcx");
    EXPECT_EQ(substringBefore("abcabx", "ab", {.backwards = true, .anchored = true}), std::nullopt);
}

TEST(PathTextTest, SubstringsAroundASetMember) {
    const Character::Set equals = [](char32_t c) { return c == U'='; };
    EXPECT_EQ(substringAfter("key=value", equals), "value");
    EXPECT_EQ(substringBefore("key=value", equals), "key");
    EXPECT_EQ(substringAfter("a=b=c", equals, {.backwards = true}), "c");
    EXPECT_EQ(substringAfter("abc", equals), std::nullopt);
    // The "=" is there but is not the first character, so the anchored search finds nothing.
    EXPECT_EQ(substringAfter("a=b", equals, {.anchored = true}), std::nullopt);
    const Character::Set eAcute = [](char32_t c) { return c == U'\u00e9'; };
    EXPECT_EQ(substringBefore("caf\u00e9s", eAcute), "caf");
}

} // namespace
} // namespace tovra
