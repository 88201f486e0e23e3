/*
 * Checks where the configuration files lie and how a NodraFile is identified. Expected folders are
 * worked out from the environment of the test run, so the tests hold with or without
 * XDG_CONFIG_HOME set. Files also need the framework's local file system, and a death test pins
 * what happens when it is read too early.
 */
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <unordered_set>

namespace tovra {
namespace {

using test::TestFileSystem;

// Where the configuration folder must be for the environment the tests run in.
Path expectedConfigurationFolder() {
    // Only an absolute path counts, as the XDG rules demand. An unset, empty or relative variable
    // falls back to .config in the home folder.
    const char* variable = std::getenv("XDG_CONFIG_HOME");
    const Path base =
        variable && variable[0] == '/' ? Path::get(variable) : Path::userHome().appendingComponent(".config");
    return base.appendingComponent("org.dovel.tovra");
}

// Each folder as a path and as a File of the framework's local file system, whether it exists or not.
TEST(ConfigurationFilesTest, FoldersLieInTheXdgConfigurationFolder) {
    // Kept as a raw pointer because the check is for identity: each file must belong to this very
    // file system and not to an equal one.
    const FileSystem* local = TestFileSystem::sharedLocal().get();
    const std::string folder = expectedConfigurationFolder().rawValue();
    const struct {
        std::string expected;
        Path path;
        File file;
    } cases[] = {
        {folder, NodraFile::configurationDirectoryPath(), NodraFile::configurationDirectory()},
        {folder + "/Plugins", NodraFile::pluginsDirectoryPath(), NodraFile::pluginsDirectory()},
        {folder + "/Themes", NodraFile::themesDirectoryPath(), NodraFile::themesDirectory()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.path.rawValue(), c.expected);
        EXPECT_EQ(c.file.path(), c.path) << c.expected;
        EXPECT_EQ(c.file.fileSystem().get(), local) << c.expected;
    }
}

TEST(ConfigurationFilesDeathTest, FilesNeedTheFrameworksGlobals) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, where nothing is set yet
    // The plus sign turns the lambda into a plain function pointer, so it fits in one list with
    // the addresses of the static methods.
    for (File (*read)() : {&NodraFile::configurationDirectory, &NodraFile::pluginsDirectory,
                           &NodraFile::themesDirectory, +[] { return NodraFile::configuration().file(); }})
        EXPECT_DEATH(read(), "localFileSystem was read before");
}

TEST(ConfigurationFilesTest, FilesByNameAndByPath) {
    // Built from a name, the file gets the extension and the configuration folder added.
    const NodraFile favorites("favorites", false);
    EXPECT_EQ(favorites.path(),
              NodraFile::configurationDirectoryPath().appendingComponent("favorites.nodra"));
    EXPECT_EQ(favorites.name(), "favorites");
    EXPECT_EQ(favorites.fileName(), "favorites.nodra");
    EXPECT_FALSE(favorites.isConfig());

    const NodraFile& configuration = NodraFile::configuration();
    EXPECT_EQ(configuration.name(), "conf");
    EXPECT_EQ(configuration.fileName(), "conf.nodra");
    EXPECT_TRUE(configuration.isConfig());

    // Same path, different names: equal, and hashed alike.
    const NodraFile byPath(configuration.path(), true);
    EXPECT_EQ(byPath.name(), "conf.nodra");
    EXPECT_EQ(byPath.fileName(), "conf.nodra.nodra");
    EXPECT_EQ(byPath, configuration);
    EXPECT_EQ(std::hash<NodraFile>()(byPath), std::hash<NodraFile>()(configuration));
    EXPECT_EQ((std::unordered_set<NodraFile>{byPath, configuration}).size(), 1u);
}

TEST(ConfigurationFilesTest, DefaultConfigurationComesFromTheResourceFolder) {
    // mkdtemp writes the folder's final name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/tovra-resources-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const Path folder = Path::get(pattern);
    const Path conf = folder.appendingComponent("conf.nodra");
    std::ofstream(conf.rawValue()) << "behavior: {}\n";

    // Set before the default configuration is read, since its path is expected inside this folder.
    NodraFile::setResourceFolder(folder);
    const NodraFile& defaults = NodraFile::defaultConfiguration();
    EXPECT_EQ(defaults.path(), conf);
    EXPECT_EQ(defaults.name(), "conf.nodra");
    EXPECT_EQ(defaults.fileName(), "conf.nodra.nodra");
    EXPECT_TRUE(defaults.isConfig());
    // Comparing addresses shows that fileOf returns the shared object itself and not a copy of it.
    EXPECT_EQ(&fileOf(ConfigurationKind::defaultConfiguration), &defaults);
    EXPECT_EQ(&fileOf(ConfigurationKind::configuration), &NodraFile::configuration());

    ::unlink(conf.rawValue().c_str());
    ::rmdir(folder.rawValue().c_str());
}

} // namespace
} // namespace tovra
