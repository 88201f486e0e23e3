/*
 * Covers the file system layer from small value types up to real files on disk. The first tests
 * compare features, watcher events and extension points in memory, using stub extensions that
 * exist just to be identified. The death test checks the process-wide local file system in child
 * processes, because a wrong read or a second set ends the process. The caches tests point
 * XDG_CACHE_HOME at a fresh temporary folder, create items there and inspect their modes, then put
 * the variable back.
 */
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/Compressor.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/FileModel/FileSystemProvider.h"
#include "TovraApi/FileModel/LazyDataProvider.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Plugins/TovraApplication.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unordered_set>

namespace tovra {
namespace {

using test::TestFileSystem;

TEST(FileSystemTest, IsVirtualExactlyWhenBuiltOnAnotherFileSystem) {
    auto base = TestFileSystem::make();
    auto view = TestFileSystem::make();
    EXPECT_FALSE(base->isVirtual());
    EXPECT_FALSE(base->isLocal());
    // Being virtual follows from having an underlying file system, so the same object changes its
    // answer here.
    view->setUnderlyingFileSystem(base);
    EXPECT_TRUE(view->isVirtual());
}

TEST(FileSystemTest, FeaturesAreMadeFromTheirExactText) {
    // Matching is exact: a different case or an empty text gives no feature instead of the nearest
    // one.
    const std::pair<const char*, std::optional<FileSystemFeature>> cases[] = {
        {"writeAccess", FileSystemFeature::writeAccess},
        {"dateAdded", FileSystemFeature::dateAdded},
        {"moveToTrash", FileSystemFeature::moveToTrash},
        {"movetotrash", std::nullopt},
        {"WriteAccess", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, feature] : cases) {
        EXPECT_EQ(fileSystemFeature(text), feature) << text;
        // Texts that name a feature must also come back unchanged from it, so the two conversions
        // cannot drift apart.
        if (feature) {
            EXPECT_EQ(rawValue(*feature), text);
        }
    }
}

TEST(FileSystemTest, WatcherEventsCompareByKindAndPath) {
    const auto create = FileWatcherEvent::create("/a");
    EXPECT_EQ(create, FileWatcherEvent::create("/a"));
    EXPECT_NE(create, FileWatcherEvent::modify("/a"));
    EXPECT_NE(create, FileWatcherEvent::create("/b"));
    EXPECT_EQ(create.path(), "/a");
    // Needs a hash that agrees with equality. Three events go in, the two equal creates fall
    // together, and the delete of the same path stays separate, leaving 2.
    const std::unordered_set<FileWatcherEvent> events{create, FileWatcherEvent::create("/a"),
                                                      FileWatcherEvent::delete_("/a")};
    EXPECT_EQ(events.size(), 2u);
}

// This stub and the three below implement the pure minimum; the test asks them for their extension
// type and does not open or serialize anything.
struct Provider final : FileSystemProvider {
    std::string id() const override { return "test"; }
    std::optional<std::vector<std::uint8_t>> serialize(const File&) override { return std::nullopt; }
    std::optional<File> deserialize(std::span<const std::uint8_t>) override { return std::nullopt; }
};
struct Contributor final : FileSystemContributor {
    std::string title() const override { return "Show Contents"; }
    FileSystemContributorKind kind() const override { return FileSystemContributorKind::archive; }
    bool canOpen(const File&) override { return false; }
    std::string formatName(const File&) override { return {}; }
    std::shared_ptr<FileSystem> open(const CachedFile&) override { throw GenericErrors::unsupported(); }
};
struct Decorations final : LazyDataProvider {
    std::vector<Icon> images(const FileInfo&) override { return {}; }
    std::optional<std::int64_t> highlightingColorIndex(const FileInfo&) override { return std::nullopt; }
};
struct Zipper final : Compressor {
    std::shared_ptr<FileSystem> open(const File&) override { throw GenericErrors::unsupported(); }
};

TEST(ExtensionTest, EachExtensionPointNamesItself) {
    const Provider provider;
    const Contributor contributor;
    const Decorations decorations;
    const Zipper zipper;
    // Kept in the same order as the points below, since the loop pairs the two lists by index.
    const std::vector<const Extension*> extensions = {&provider, &contributor, &decorations, &zipper};
    const std::vector<ExtensionType> points = {
        extensionTypeOf<FileSystemProvider>(), extensionTypeOf<FileSystemContributor>(),
        extensionTypeOf<LazyDataProvider>(), extensionTypeOf<Compressor>()};
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        EXPECT_EQ(extensions[i]->extensionType(), points[i]);
        // Comparing each extension with the other three points shows that the types are distinct,
        // not merely that each agrees with itself.
        for (std::size_t j = 0; j < points.size(); ++j) {
            if (i != j) {
                EXPECT_NE(extensions[i]->extensionType(), points[j]);
            }
        }
    }
    // Contributor does not override icon(), so this is the inherited default: no icon.
    EXPECT_FALSE(contributor.icon());
}

TEST(LocalFileSystemDeathTest, ReadingOrSettingTheGlobalWronglyStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, where nothing is set yet
    // The text is a pattern matched against what the dying process writes to standard error.
    EXPECT_DEATH(localFileSystem(), "localFileSystem was read before");
    // Both calls run in the child process, so the global of the test process stays unset. The
    // first call has to succeed for the second to be the one that stops it.
    EXPECT_DEATH(
        {
            Internal::setLocalFileSystem(TestFileSystem::make());
            Internal::setLocalFileSystem(TestFileSystem::make());
        },
        "initialised twice");
}

// The caches folder and temporary items under a temporary XDG_CACHE_HOME.
class CachesFolderTest : public testing::Test {
protected:
    // Creates just the temporary folder itself. The cache folder below it is left missing, so the
    // tests can see it being made.
    void SetUp() override {
        // A writable array, not a pointer to a literal, because mkdtemp() overwrites the X
        // characters with the name it picked.
        char pattern[] = "/tmp/tovra-caches-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        if (const char* previous = std::getenv("XDG_CACHE_HOME"))
            m_previous = previous;
        ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    }
    // Tells a variable that was unset from one that was set, even to an empty text, so later tests
    // in the process see the environment they would have had.
    void TearDown() override {
        if (m_previous)
            ::setenv("XDG_CACHE_HOME", m_previous->c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        std::filesystem::remove_all(home);
    }

    // A local file system whose caches folder is the application's one under home.
    std::shared_ptr<TestFileSystem> local() const {
        TestFileSystem::Options options;
        options.isLocal = true;
        options.cachesFolder = Path::get((home / "cache" / "org.dovel.tovra").string());
        return TestFileSystem::make(std::move(options));
    }

    // Gives the whole st_mode, file type included; callers mask with 0777 or use the S_IS macros.
    // lstat() does not follow a symbolic link, so a link would not pass as the folder or file it
    // points to. If the call fails, the failure is recorded and the zeroed status gives 0.
    static mode_t permissions(const std::filesystem::path& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status.st_mode;
    }

    std::filesystem::path home;

private:
    std::optional<std::string> m_previous;
};

TEST_F(CachesFolderTest, IsMadeWithItsParentsUnderTheUsersCachesFolder) {
    const Path folder = TovraApplication::cachesFolder();
    EXPECT_EQ(folder.rawValue(), (home / "cache" / "org.dovel.tovra").string());
    EXPECT_TRUE(S_ISDIR(permissions(folder.rawValue())));
    EXPECT_EQ(permissions(folder.rawValue()) & 0777, 0700u);
    // The folder now exists, and asking again must give the same path instead of failing.
    EXPECT_EQ(TovraApplication::cachesFolder(), folder);

    ::setenv("XDG_CACHE_HOME", "relative/cache", 1); // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(TovraApplication::cachesFolder().rawValue(),
              Path::userHome().rawValue() + "/.cache/org.dovel.tovra");
}

TEST_F(CachesFolderTest, TemporaryItemsAreNewPrivateAndInTheCachesFolder) {
    // The caches folder does not exist yet: the first item makes it with its parents.
    const auto local = this->local();
    const File first = local->createTempFile("edit-", ".txt");
    // Same prefix and suffix as the first, so just the generated middle part can keep the two
    // names apart.
    const File second = local->createTempFile("edit-", ".txt");
    const File folder = local->createTempDirectory("unpack-", "");
    const Path caches = local->cachesFolder();
    // The folder was made as a side effect of creating the first item and must be closed to other
    // users as well.
    EXPECT_EQ(permissions(caches.rawValue()) & 0777, 0700u);

    EXPECT_NE(first, second);
    // The cast brings both pointers to the same static type for the comparison.
    EXPECT_EQ(first.fileSystem(), std::static_pointer_cast<FileSystem>(local));
    for (const File& file : {first, second, folder})
        EXPECT_EQ(file.parent()->path(), caches);
    EXPECT_TRUE(first.name().starts_with("edit-"));
    EXPECT_TRUE(first.name().ends_with(".txt"));
    // "edit-" has 5 characters and ".txt" has 4, which leaves 36 for the generated part, 45 in
    // all.
    EXPECT_EQ(first.name().size(), 5 + 36 + 4);
    for (const File& file : {first, second}) {
        EXPECT_TRUE(S_ISREG(permissions(file.path().rawValue())));
        // Readable and writable by the owner alone, where the folder needs 0700 because entering
        // it takes the execute bit.
        EXPECT_EQ(permissions(file.path().rawValue()) & 0777, 0600u);
        EXPECT_EQ(std::filesystem::file_size(file.path().rawValue()), 0u);
    }
    EXPECT_TRUE(S_ISDIR(permissions(folder.path().rawValue())));
    EXPECT_EQ(permissions(folder.path().rawValue()) & 0777, 0700u);

    // A name holding a slash would leave the caches folder.
    EXPECT_THROW(local->createTempFile("../", ""), TovraError);
}

TEST_F(CachesFolderTest, FailuresAreEioForFilesAndTheSystemsErrorForFolders) {
    std::filesystem::create_directories(home / "cache");
    // Puts a regular file exactly where the caches folder belongs. The temporary stream closes at
    // the end of the statement, so the file is complete before the calls below.
    std::ofstream(home / "cache" / "org.dovel.tovra") << "in the way";
    const auto local = this->local();
    try {
        local->createTempFile("a", "");
        // Reached just when nothing was thrown; it fails the test and leaves it.
        FAIL();
    } catch (const TovraError& error) {
        // For a file the underlying cause is not passed on: the caller sees EIO, although the
        // obstacle is the same as for the folder below.
        EXPECT_EQ(error, POSIXErrors::of<EIO>());
    }
    try {
        local->createTempDirectory("a", "");
        FAIL();
    } catch (const TovraError& error) {
        // The system's own error comes through here: a path component that must be a folder is a
        // file.
        EXPECT_EQ(error, POSIXErrors::of<ENOTDIR>());
    }
}

} // namespace
} // namespace tovra
