/*
 * Checks expandPathPlaceholders against a home and XDG folders that belong to one test. A
 * PlaceholderEnvironment comes first in each test, since it redirects the environment variables
 * and provides the folder in which user-dirs.dirs is written. The tests then expand texts with
 * ${name} tokens and compare the results with paths built from that same folder. The variables
 * belong to the whole process, so two such environments must not overlap.
 */
#include "Tovra/Config/PathPlaceholders.h"

#include "Tovra/tests/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

namespace tovra {
namespace {

// Points HOME and the XDG folders into a temporary folder for one test and restores them afterwards.
class PlaceholderEnvironment {
public:
    // The old values are read before the first setenv and copied into strings, because the pointer
    // getenv returns may not survive a later setenv. nullopt records a variable that was not set,
    // which differs from one set to an empty text.
    PlaceholderEnvironment() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const char* value = std::getenv(name);
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    }
    // A variable that was unset before is removed again, not left empty. folder is a member, so it
    // still exists while this body runs.
    ~PlaceholderEnvironment() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // The file lands in the folder XDG_CONFIG_HOME points to, which is where the expansion is
    // expected to find it.
    void writeUserDirs(const std::string& text) { folder.write("config/user-dirs.dirs", text); }

    test::TempFolder folder;

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

// The folder names differ from the words in the tokens, so a path guessed from a token would fail:
// "${user.music}/x" has to give home + "/Musik/x".
TEST(PathPlaceholdersTest, EveryNameResolvesToItsFolderOrStaysAsWritten) {
    PlaceholderEnvironment env;
    env.writeUserDirs("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                      "XDG_DOWNLOAD_DIR=\"$HOME/In\"\n"
                      "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                      "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                      "XDG_PUBLICSHARE_DIR=\"$HOME/Offen\"\n"
                      "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    const std::string home = env.folder / "home";
    const std::map<std::string, std::string> expected{
        {"user.desktop", home + "/Schreibtisch"},
        {"user.documents", home + "/Dokumente"},
        {"user.downloads", home + "/In"},
        {"user.music", home + "/Musik"},
        {"user.pictures", home + "/Bilder"},
        {"user.public", home + "/Offen"},
        {"user.movies", home + "/Filme"},
        {"user.applications", env.folder / "data/applications"},
        {"user.trash", env.folder / "data/Trash/files"},
        {"user.caches", env.folder / "cache"},
        {"user.applicationSupport", env.folder / "config"},
        {"system.applications", "/usr/share/applications"},
        {"system.caches", "/var/cache"},
        {"all.applications", "/Applications"},
    };
    // A name added to or taken from the list stops the test here, so that the map above is looked
    // at again.
    ASSERT_EQ(pathPlaceholderNames().size(), 27u);
    for (const auto& name : pathPlaceholderNames()) {
        const std::string token = "${" + name + "}";
        const auto found = expected.find(name);
        // A name without an entry in the map must come back as its own token.
        const std::string folder = found == expected.end() ? token : found->second;
        EXPECT_EQ(expandPathPlaceholders(token + "/x"), folder + "/x") << name;
    }
}

// The limit counts per name: two different names in one text are both replaced, while a second
// ${user.downloads} stays. Matching respects case and needs the closing brace.
TEST(PathPlaceholdersTest, OnlyTheFirstExactTokenOfEachNameIsReplaced) {
    PlaceholderEnvironment env;
    env.writeUserDirs("XDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_MUSIC_DIR=\"$HOME/m\"\n");
    const std::string home = env.folder / "home";
    const struct {
        std::string text;
        std::string expanded;
    } cases[]{
        {"${all.applications}", "/Applications"},
        {"${user.downloads}/${user.downloads}", home + "/dl/${user.downloads}"},
        {"${User.Downloads}", "${User.Downloads}"},
        {"/plain/path", "/plain/path"},
        {"${user.nothing}/a", "${user.nothing}/a"},
        {"${user.downloads", "${user.downloads"},
        {"pre ${user.music}-${user.downloads} post", "pre " + home + "/m-" + home + "/dl post"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandPathPlaceholders(c.text), c.expanded) << c.text;
}

// Both the file and the variable change between calls in one process, so a value cached from the
// first expansion would fail.
TEST(PathPlaceholdersTest, AFolderIsReadAgainAtEachExpansion) {
    PlaceholderEnvironment env;
    env.writeUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/old\"\n");
    EXPECT_EQ(expandPathPlaceholders("${user.documents}"), env.folder / "home/old");
    env.writeUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/new\"\n");
    EXPECT_EQ(expandPathPlaceholders("${user.documents}"), env.folder / "home/new");
    ::setenv("XDG_CACHE_HOME", (env.folder / "elsewhere").c_str(), 1);
    EXPECT_EQ(expandPathPlaceholders("${user.caches}"), env.folder / "elsewhere");
}

} // namespace
} // namespace tovra
