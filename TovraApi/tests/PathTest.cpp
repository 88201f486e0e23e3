/*
 * Pins how text becomes a normalised absolute path, and how that path is taken apart, joined and
 * written out again. Text comes in through get, which throws on bad text, through parse, which
 * gives nothing, or through resolve against a base path; they differ in how they read a leading
 * tilde and file URLs. A path is a string of bytes, so names that are not valid UTF-8 have to pass
 * through URLs, stored JSON and system calls unchanged. Expectations below the home folder are
 * computed from the home of the user who runs the tests.
 */
#include "TovraApi/FileModel/Path.h"

#include "Platform/tests/ScopedLocale.h"
#include "TovraApi/Errors/POSIXErrors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace tovra {
namespace {

std::string home() {
    return Path::userHome().rawValue();
}

std::string homeJoined(const std::string& rest) {
    // When the home folder is the root, plain joining would give "//x", a form that a normalised
    // path does not have.
    return home() == "/" ? "/" + rest : home() + "/" + rest;
}

TEST(PathTest, GetNormalises) {
    // A ".." at the root stays at the root: in "/a/../../b" the first one removes a, the second
    // has nothing left to remove, and b follows. Only the exact components "." and ".." are
    // special, so "..b" and "..." are ordinary names.
    const std::pair<std::string, std::string> cases[] = {
        {"/", "/"},
        {"//a///b", "/a/b"},
        {"/a/./b/../c", "/a/c"},
        {"/..", "/"},
        {"/a/../../b", "/b"},
        {"/a/b/", "/a/b"},
        {"/./.", "/"},
        {"/a/..b/.c", "/a/..b/.c"},
        {"/.a/.../b..", "/.a/.../b.."},
        {"/a/b/.", "/a/b"},
        {"/a/b/..", "/a"},
        {"/a/b//", "/a/b"},
        {"/a//", "/a"},
        // A file may be named "~": only a leading "~" is the home folder.
        {"/a/~", "/a/~"},
        {"/a/~/b", "/a/~/b"},
        {"/~", "/~"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Path::get(text).rawValue(), expected) << text;
}

TEST(PathTest, GetExpandsALeadingTilde) {
    EXPECT_EQ(Path::get("~"), Path::userHome());
    EXPECT_EQ(Path::get("~/"), Path::userHome());
    EXPECT_EQ(Path::get("~/x/.."), Path::userHome());
    // The tilde is expanded before the dots are collapsed, so ".." leaves the home folder instead
    // of cancelling the tilde.
    EXPECT_EQ(Path::get("~/.."), Path::userHome().parent());
    EXPECT_EQ(Path::get("~/docs/~").rawValue(), homeJoined("docs/~"));
    EXPECT_EQ(Path::userHome().rawValue().front(), '/');
}

TEST(PathTest, GetRefusesTextThatIsNotAPathWithEinval) {
    // The length is passed for the last text because a plain literal would end at the zero byte
    // and leave "/a", which is a valid path.
    const std::string texts[] = {"docs/a", "", "~bob", "~bob/x", "file:///x", std::string("/a\0b", 4)};
    for (const auto& text : texts) {
        try {
            Path::get(text);
            // Reached only if get did not throw.
            ADD_FAILURE() << "accepted " << text;
        } catch (const TovraError& error) {
            EXPECT_EQ(error, POSIXErrors::of<EINVAL>());
        }
    }
}

TEST(PathTest, Parse) {
    // Unlike get, parse also reads file URLs, with the scheme in any case and with localhost as
    // the host. The decoded path is then normalised like plain text.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"docs/a", std::nullopt},
        {"", std::nullopt},
        {"~bob", std::nullopt},
        {"FILE:///x", "/x"},
        {"File://localhost/x", "/x"},
        {"file://", std::nullopt},
        {"file:///tmp/a%20b", "/tmp/a b"},
        {"file://localhost/tmp/x/../y", "/tmp/y"},
        {"file:///caf%C3%A9", "/caf\u00e9"},
        {"file:///tmp/a b", std::nullopt},   // not a URL: a space must be escaped
        {"file:///tmp/%zz", std::nullopt},   // bad escape
        {"file:///tmp/a%00b", std::nullopt}, // a zero byte would cut the path at the system call
        {"file:relative", std::nullopt},
        {"/a//b/", "/a/b"},
        {std::string("/a\0b", 4), std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto path = Path::parse(text);
        // An absent path becomes an absent text, so accepted and refused inputs fit in one table.
        EXPECT_EQ(path ? std::optional(path->rawValue()) : std::nullopt, expected) << text;
    }
    EXPECT_EQ(Path::parse("~"), Path::userHome());
}

TEST(PathTest, GetFromUrl) {
    EXPECT_EQ(Path::get(*FileUrl::parse("file:///tmp/a%20b/../c")).rawValue(), "/tmp/c");
    // The URL itself parses, but it names no path, so the refusal comes from get.
    EXPECT_THROW(Path::get(*FileUrl::parse("file://")), TovraError);
}

TEST(PathTest, Resolve) {
    const auto base = Path::get("/a/b");
    // Relative text is joined to the base and then normalised, while an absolute path or a file
    // URL replaces the base. A tilde is an ordinary name here, and so is "file:" with no path
    // after it.
    const std::pair<std::string, std::string> cases[] = {
        {"c/../d", "/a/b/d"}, {"../../..", "/"},       {"/x", "/x"},
        {"", "/a/b"},         {"file:///z", "/z"},     {"~bob", "/a/b/~bob"},
        {"c/~", "/a/b/c/~"},  {"~", "/a/b/~"},         {"~/x", "/a/b/~/x"},
        {"/~/x", "/~/x"},     {"file:", "/a/b/file:"}, {"FILE:///z", "/z"},
        {"fIlE:///z", "/z"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(base.resolve(text).rawValue(), expected) << text;
    // All 12 bytes have to be given; without the length only "c" would be tested, and that
    // resolves without trouble.
    EXPECT_THROW(base.resolve(std::string("c\0/../../etc", 12)), TovraError);
}

// Only text a person typed reads "~" as the home folder.
TEST(PathTest, ResolveTypedText) {
    const auto base = Path::get("/a/b");
    // Only "~" alone or before a slash means the home folder; "~bob" remains a plain name below
    // the base.
    const std::pair<std::string, std::string> cases[] = {
        {"~", home()}, {"~/x", homeJoined("x")}, {"~bob", "/a/b/~bob"}, {"c/~", "/a/b/c/~"}, {"/x", "/x"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(base.resolveTypedText(text).rawValue(), expected) << text;
}

// Names a file may have on Linux that look like something else in text.
std::vector<std::string> oddNames() {
    // The names include a newline, bytes that are not UTF-8, and 255 bytes, the longest name that
    // Linux file systems commonly allow.
    return {"~", "~user", "..x", "file:", "a\nb", "\xff\xfe", std::string(255, 'n')};
}

// What a copy does: the relative text of an entry below the source, resolved against the target, must
// name the same entry below the target, whatever the names are.
TEST(PathTest, ARelativeStringResolvesToTheSameNamesBelowAnotherBase) {
    const Path source = Path::get("/src");
    const Path target = Path::get("/dst/t");
    EXPECT_EQ(target.resolve(source.relativeString(source)), target); // "."
    for (const auto& name : oddNames()) {
        SCOPED_TRACE(name);
        // The odd name is tried alone, as a folder and below a folder called "~". The start of the
        // relative text matters most: "~/notes.txt" has to end up as "/dst/t/~/notes.txt" and not
        // in the home folder.
        for (const auto& relative :
             {std::vector<std::string>{name}, std::vector<std::string>{name, "notes.txt"},
              std::vector<std::string>{"~", name}}) {
            Path entry = source;
            Path expected = target;
            for (const auto& component : relative) {
                entry = entry.appendingComponent(component);
                // The expected path grows by whole components and does not pass through resolve,
                // so it is an independent answer.
                expected = expected.appendingComponent(component);
            }
            EXPECT_EQ(target.resolve(entry.relativeString(source)), expected);
        }
    }
}

TEST(PathTest, Root) {
    const auto& root = Path::root();
    EXPECT_EQ(root.rawValue(), "/");
    EXPECT_TRUE(root.isRoot());
    EXPECT_EQ(root.name(), "/");
    // The root is its own parent, so a loop that walks upwards has to stop at isRoot and cannot
    // wait for an empty path.
    EXPECT_EQ(root.parent(), root);
    EXPECT_EQ(root.components(), std::vector<std::string>{"/"});
    EXPECT_TRUE(root.nonRootComponents().empty());
    EXPECT_EQ(root.pathExtension(), "");
    EXPECT_EQ(root.simplePathExtension(), "");
    EXPECT_EQ(root.renderTail(3), "/");
}

TEST(PathTest, NameParentAndComponents) {
    const auto a = Path::get("/a");
    EXPECT_EQ(a.parent(), Path::root());
    EXPECT_EQ(a.name(), "a");
    EXPECT_FALSE(a.isRoot());
    const auto abc = Path::get("/a/b/c");
    EXPECT_EQ(abc.parent().rawValue(), "/a/b");
    EXPECT_EQ(abc.name(), "c");
    // The root counts as the first component here; nonRootComponents leaves it out.
    EXPECT_EQ(abc.components(), (std::vector<std::string>{"/", "a", "b", "c"}));
    EXPECT_EQ(abc.nonRootComponents(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(PathTest, HasPrefix) {
    const auto ab = Path::get("/a/b");
    EXPECT_TRUE(ab.hasPrefix(Path::get("/a")));
    EXPECT_TRUE(ab.hasPrefix(ab));
    EXPECT_TRUE(ab.hasPrefix(Path::root()));
    // Prefixes go by whole components, so sharing the first bytes of a name is not enough.
    EXPECT_FALSE(Path::get("/ab").hasPrefix(Path::get("/a")));
    EXPECT_FALSE(Path::get("/a").hasPrefix(ab));
    EXPECT_TRUE(Path::root().hasPrefix(Path::root()));
}

TEST(PathTest, RelativeString) {
    // One ".." is written for each component of the parent that is not shared, followed by the
    // rest of the path. "/x/y" from "/a/b" shares only the root and gives "../../x/y"; "bc" and
    // "b" are different components, so "/a/bc" gives "../bc".
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/a/b/c", "/a", "b/c"},    {"/a", "/a/b/c", "../.."}, {"/x/y", "/a/b", "../../x/y"},
        {"/a/b", "/", "a/b"},       {"/", "/a", ".."},         {"/a/b", "/a/b", "."},
        {"/a/bc", "/a/b", "../bc"},
    };
    for (const auto& [path, parent, expected] : cases)
        EXPECT_EQ(Path::get(path).relativeString(Path::get(parent)), expected) << path << " from " << parent;
}

TEST(PathTest, RenderTailCountsCharacters) {
    const auto documents = Path::get("/Users/john/Documents");
    // "john/Documents" has 14 characters and fits into 15; with "Users/" in front it would have
    // 20.
    EXPECT_EQ(documents.renderTail(15), "john/Documents");
    EXPECT_EQ(documents.renderTail(100), "/Users/john/Documents");
    // A limit of zero or below means no limit, so the whole path comes back.
    EXPECT_EQ(documents.renderTail(0), "/Users/john/Documents");
    EXPECT_EQ(documents.renderTail(-4), "/Users/john/Documents");
    // The last name is kept whole even when it is longer than the limit.
    EXPECT_EQ(Path::get("/a/verylongname").renderTail(3), "verylongname");
    // Three characters in six bytes: "aaaa/ééé" is 8 characters.
    EXPECT_EQ(Path::get("/x/aaaa/\u00e9\u00e9\u00e9").renderTail(8), "aaaa/\u00e9\u00e9\u00e9");
    // One character short of the limit needed, so the folder is dropped as a whole and not
    // shortened.
    EXPECT_EQ(Path::get("/x/aaaa/\u00e9\u00e9\u00e9").renderTail(7), "\u00e9\u00e9\u00e9");
}

TEST(PathTest, Extensions) {
    struct Case {
        std::string name;
        // What pathExtension gives. It may have two parts, but only for known combinations:
        // "x.tar.gz" gives "tar.gz", while "x.foo.gz" gives just "gz".
        std::string extension;
        // What simplePathExtension gives. It is a separate answer and not simply the end of the
        // other one: for ".gz" it is empty while extension is "gz", and for ".foo.gz" it is the
        // other way round.
        std::string simple;
        // The name without extension and the dot before it, so it follows the first field and not
        // the simple one. When extension is empty the name stays whole, as with "a.".
        std::string withoutExtension;
    };
    const Case cases[] = {
        {"x.tar.gz", "tar.gz", "gz", "x"},
        {"X.TAR.GZ", "TAR.GZ", "GZ", "X"},
        {"x.foo.gz", "gz", "gz", "x.foo"},
        {"archive.tar.gz", "tar.gz", "gz", "archive"},
        {"libz.so.0", "so.0", "0", "libz"},
        {"a.b", "b", "b", "a"},
        {"a.", "", "", "a."},
        {".profile", "", "", ".profile"},
        {".gz", "gz", "", ""},
        {".foo.gz", "", "gz", ".foo.gz"},
        {"plain", "", "", "plain"},
        {"icon.9.png", "9.png", "png", "icon"},
        {"App.vshost.exe", "vshost.exe", "exe", "App"},
        {"x.V11.suo", "V11.suo", "suo", "x"},
        {"pkg.sisx.dm", "sisx.dm", "dm", "pkg"},
        {"PKG.SISX.DM", "SISX.DM", "DM", "PKG"},
        // Only ASCII letters fold: the Kelvin sign is no k.
        {"x.pac\u212A.gz", "gz", "gz", "x.pac\u212A"},
        {"file.TAR.Z", "TAR.Z", "Z", "file"},
        {"types.d.ts", "d.ts", "ts", "types"},
        {"a.b.c", "c", "c", "a.b"},
        // A dot carrying a combining mark is not a dot.
        {"a.\u0301b", "", "", "a.\u0301b"},
        {"r\u00e9sum\u00e9.tar.gz", "tar.gz", "gz", "r\u00e9sum\u00e9"},
    };
    const auto check = [&] {
        for (const auto& c : cases) {
            const auto path = Path::get("/dir/" + c.name);
            EXPECT_EQ(path.pathExtension(), c.extension) << c.name;
            EXPECT_EQ(path.simplePathExtension(), c.simple) << c.name;
            EXPECT_EQ(path.nameWithoutPathExtension(), c.withoutExtension) << c.name;
        }
    };
    check();
    // The Turkish locale lowers no 'I' to 'i': the table's extensions are folded without the locale.
    const platform::test::ScopedLocale turkish(platform::test::kTurkishLocale);
    // The first run has already done its checks by now, so a system without this locale loses only
    // the second one.
    if (!turkish.available())
        GTEST_SKIP() << "no " << platform::test::kTurkishLocale << " locale to check the extensions under";
    // Marks failures of the second run, which would otherwise look the same as those of the first.
    SCOPED_TRACE(platform::test::kTurkishLocale);
    check();
}

TEST(PathTest, IdentityIsByteExact) {
    // Two canonically equivalent names are two files on Linux.
    const auto composed = Path::get("/caf\u00e9");
    const auto decomposed = Path::get("/cafe\u0301");
    EXPECT_NE(composed, decomposed);
    EXPECT_FALSE(composed.hasPrefix(decomposed));
    // The doubled slash is normalised away, so the third path equals the first and two members
    // remain.
    EXPECT_EQ((std::unordered_set<Path>{composed, decomposed, Path::get("//caf\u00e9")}).size(), 2u);
}

TEST(PathTest, InvalidUtf8IsKept) {
    // Two bytes that can never occur in UTF-8, and a name that ends in the middle of a character.
    const std::string text = "/a/\xff\xfe.txt/n\xc3";
    const auto path = Path::get(text);
    EXPECT_EQ(path.rawValue(), text);
    EXPECT_EQ(path.name(), "n\xc3");
    EXPECT_EQ(path.parent().pathExtension(), "txt");
    // Bytes outside ASCII are escaped one by one, so the URL is plain text and can be read back
    // without loss.
    EXPECT_EQ(path.url().text(), "file:///a/%FF%FE.txt/n%C3");
    EXPECT_EQ(Path::parse(path.url().text()), path);
    EXPECT_EQ(Path::get(path.url()), path);

    const nlohmann::json stored = path;
    // The value is read from the JSON object directly; dump() would by default throw on text that
    // is not valid UTF-8.
    EXPECT_EQ(stored.at("rawValue").get<std::string>(), text);
    EXPECT_EQ(stored.get<Path>(), path);

    const auto bytes = path.fileSystemRepresentation();
    // The last byte is the terminator, which is not part of the path.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1), text);
    EXPECT_EQ(bytes.back(), '\0');
}

TEST(PathTest, FileSystemRepresentationIsNeverCut) {
    // Longer than the system's limit: the system call must refuse it, not act on a shorter path.
    std::string text;
    // Eleven bytes are added each time, so the loop ends at 5005, above the 4096 that Linux allows
    // for a path. Each name has only 10 bytes, so the refusal comes from the total length and not
    // from a single name.
    while (text.size() < 5000)
        text += "/abcdefghij";
    const auto bytes = Path::get(text).fileSystemRepresentation();
    ASSERT_EQ(bytes.size(), text.size() + 1);
    // Building the string from the pointer stops at the first zero byte, so equality shows that
    // the terminator stands at the end and not earlier.
    EXPECT_EQ(std::string(bytes.data()), text);
    EXPECT_EQ(::access(bytes.data(), F_OK), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(PathTest, Url) {
    const auto path = Path::get("/tmp/a b/50%?#");
    // An unescaped "?" or "#" would start the query or the fragment and cut the path, and an
    // unescaped "%" would be read as the start of an escape.
    EXPECT_EQ(path.url().text(), "file:///tmp/a%20b/50%25%3F%23");
    EXPECT_EQ(Path::get(path.url()), path);
}

TEST(PathTest, StoredForm) {
    const nlohmann::json stored = Path::get("/a/b");
    EXPECT_EQ(stored.dump(), R"({"rawValue":"/a/b"})");
    EXPECT_EQ(nlohmann::json::parse(R"({"rawValue":"/a/b"})").get<Path>(), Path::get("/a/b"));
    // Stored text is normalised again on reading, so a path written in another form still equals
    // its clean counterpart.
    EXPECT_EQ(nlohmann::json::parse(R"({"rawValue":"/a/./b//"})").get<Path>().rawValue(), "/a/b");
}

TEST(PathTest, StoredFormThatIsNotAnAbsolutePathFailsToDecode) {
    // The stored form is stricter than get and parse: a tilde and a file URL are refused as well,
    // and so is a bare string in place of the object.
    for (const char* text : {R"({"rawValue":"docs/a"})", R"({"rawValue":""})", R"({"rawValue":"~/x"})",
                             R"({"rawValue":"file:///x"})", R"({"rawValue":"/a\u0000b"})", R"({"raw":"/a"})",
                             R"({"rawValue":5})", R"("/a")"}) {
        // The failure arrives as the JSON library's own exception type and not as the TovraError
        // that get throws, so code that decodes a larger document can catch one kind.
        EXPECT_THROW(nlohmann::json::parse(text).get<Path>(), nlohmann::json::exception) << text;
    }
}

} // namespace
} // namespace tovra
