#include "Tovra/Actions/Open/FileCaching.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// A non-local file system holding /a.txt and /sub/b.txt, a real folder with local.txt, and the caching
// over the fixture's recording queue.
struct CachingFixture : test::FileActionFixture {
    test::TempFolder tmp;
    std::shared_ptr<test::TestFileSystem> remote = test::TestFileSystem::make({.name = "remote"});
    std::shared_ptr<FileCaching> caching = FileCaching::copying(environment());
    std::optional<FileCaching::Result> outcome;

    CachingFixture() {
        remote->addFile("/a.txt", "alpha");
        remote->addFolder("/sub");
        remote->addFile("/sub/b.txt", "beta");
        tmp.write("local.txt", "local");
    }
    ~CachingFixture() {
        // Whatever cache folder a failed check left behind.
        if (outcome)
            for (const auto& file : outcome->files)
                if (file.local != file.original)
                    fs::remove_all(fs::path(file.local.path().rawValue()).parent_path());
    }

    File remoteFile(const std::string& path) const { return remote->get(Path::get(path)); }
    File localFile(const std::string& name) const { return localFileSystem()->get(Path::get(tmp / name)); }

    void cache(const std::vector<File>& files) {
        caching->cache(files, [this](FileCaching::Result result) { outcome = std::move(result); });
    }
    // Lets the background steps come back until the copy task is queued or the outcome is in.
    bool waitForTaskOrOutcome() {
        return platform::MainQueue::shared().runUntil([this] { return outcome || !queue->submitted.empty(); },
                                                      platform::test::waitLimit);
    }
    bool waitForOutcome() {
        return platform::MainQueue::shared().runUntil([this] { return outcome.has_value(); },
                                                      platform::test::waitLimit);
    }
    static std::string content(const File& file) {
        std::ifstream stream(file.path().rawValue());
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
};

TEST(FileCachingTest, LocalFilesAreTheirOwnCopiesAtOnce) {
    CachingFixture f;
    f.cache({f.localFile("local.txt")});
    // Answered before cache() returned: no folder, no task.
    ASSERT_TRUE(f.outcome);
    EXPECT_FALSE(f.outcome->error);
    ASSERT_EQ(f.outcome->files.size(), 1u);
    EXPECT_EQ(f.outcome->files[0].local, f.localFile("local.txt"));
    EXPECT_EQ(f.outcome->files[0].original, f.localFile("local.txt"));
    f.outcome->deleteCachedFiles();
    f.outcome->registerCleanup();
    EXPECT_TRUE(f.queue->submitted.empty());
}

TEST(FileCachingTest, AMixedRequestCopiesEveryFileIntoOneNewFolder) {
    CachingFixture f;
    f.cache({f.remoteFile("/sub/b.txt"), f.localFile("local.txt"), f.remoteFile("/a.txt")});
    ASSERT_TRUE(f.waitForTaskOrOutcome());
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"Copy"}));
    f.queue->runAll();
    ASSERT_TRUE(f.waitForOutcome());
    ASSERT_FALSE(f.outcome->error) << Alerts::errorText(f.outcome->error).toStdString();
    const auto& files = f.outcome->files;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].original, f.remoteFile("/sub/b.txt"));
    EXPECT_EQ(files[1].original, f.localFile("local.txt"));
    const auto folder = files[0].local.path().parent();
    for (const auto& [file, text] : std::vector<std::pair<CachedFile, std::string>>{
             {files[0], "beta"}, {files[1], "local"}, {files[2], "alpha"}}) {
        EXPECT_TRUE(file.local.fileSystem()->isLocal());
        EXPECT_EQ(file.local.path().parent(), folder);
        EXPECT_EQ(file.local.path().name(), file.original.path().name());
        EXPECT_EQ(CachingFixture::content(file.local), text);
    }

    // Disposing the originals' file system removes the folder through a "Delete Cached" task.
    f.outcome->registerCleanup();
    EXPECT_EQ(f.queue->submitted.size(), 0u);
    f.remote->disposable().dispose();
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"Delete Cached"}));
    EXPECT_EQ(f.queue->submitted[0]->options.size(), 1u);
    f.queue->runAll();
    EXPECT_FALSE(fs::exists(folder.rawValue()));
}

TEST(FileCachingTest, AnAbortedCopyFailsWithEIOAndLeavesNoFolder) {
    CachingFixture f;
    f.cache({f.remoteFile("/a.txt")});
    ASSERT_TRUE(f.waitForTaskOrOutcome());
    ASSERT_EQ(f.queue->submitted.size(), 1u);
    // The task ends without having run: no result.
    auto entry = std::move(f.queue->submitted[0]);
    f.queue->submitted.clear();
    entry->task->finish();
    entry->task->complete();
    ASSERT_TRUE(f.waitForOutcome());
    ASSERT_TRUE(f.outcome->error);
    EXPECT_EQ(Alerts::errorText(f.outcome->error),
              Alerts::errorText(std::make_exception_ptr(POSIXErrors::of<EIO>())));
    EXPECT_TRUE(f.outcome->files.empty());
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"Delete Cached"}));
    f.queue->runAll();
}

TEST(FileCachingTest, OneFileGivesOnePairOrAnError) {
    // A caching that answers with two pairs for one file.
    class TwoPairs final : public FileCaching {
    public:
        void cache(const std::vector<File>& files, std::function<void(Result)> done) override {
            Result result;
            result.files = {{files[0], files[0]}, {files[0], files[0]}};
            done(std::move(result));
        }
    };
    CachingFixture f;
    std::optional<FileCaching::Result> one;
    TwoPairs().cacheOne(f.localFile("local.txt"),
                        [&](FileCaching::Result result) { one = std::move(result); });
    ASSERT_TRUE(one);
    ASSERT_TRUE(one->error);
    EXPECT_EQ(Alerts::errorText(one->error),
              Alerts::errorText(std::make_exception_ptr(GenericErrors::unknown())));
    one.reset();
    f.caching->cacheOne(f.localFile("local.txt"),
                        [&](FileCaching::Result result) { one = std::move(result); });
    ASSERT_TRUE(one);
    EXPECT_FALSE(one->error);
    EXPECT_EQ(one->files.size(), 1u);
}

// A failure names what it could not copy: one file by its full path (from the archive's own path for a
// member), several by the first one's name and a count.
TEST(FileCachingTest, AFailureNamesItsFiles) {
    const auto disk = test::TestFileSystem::make();
    disk->addFile("/home/u/arc.zip");
    const auto archive = test::TestFileSystem::make();
    archive->setParent(disk->file("/home/u/arc.zip"));
    const File a = archive->file("/docs/a.txt"), b = archive->file("/b.txt"), c = archive->file("/c.txt");
    const std::pair<std::vector<File>, std::string> cases[] = {
        {{a}, "\"/home/u/arc.zip!//docs/a.txt\""},
        {{disk->file("/home/u/arc.zip")}, "\"/home/u/arc.zip\""},
        {{a, b}, "\"a.txt\" and 1 other file"},
        {{a, b, c}, "\"a.txt\" and 2 other files"},
    };
    for (const auto& [files, text] : cases)
        EXPECT_EQ(FileCaching::namedFiles(files), text);
}

// An application's failure about the copies names each member as the pane shows it, never the caches
// folder; a local file, its own copy, stays as it is, and so does a longer path that only starts alike.
TEST(FileCachingTest, AnApplicationsFailureNamesMembersAsThePaneShowsThem) {
    const auto disk = test::TestFileSystem::make();
    disk->addFile("/home/u/arc.zip");
    disk->addFile("/home/u/plain.txt");
    const auto archive = test::TestFileSystem::make();
    archive->setParent(disk->file("/home/u/arc.zip"));
    const std::vector<CachedFile> copies = {
        {archive->file("/top/a.txt"), disk->file("/cache/org.dovel.tovra/6472DC98/a.txt")},
        {disk->file("/home/u/plain.txt"), disk->file("/home/u/plain.txt")},
    };
    const std::pair<std::string, std::string> cases[] = {
        {"Can't open \"/cache/org.dovel.tovra/6472DC98/a.txt\" with Vim: it failed",
         "Can't open \"/home/u/arc.zip!//top/a.txt\" with Vim: it failed"},
        {"Can't open \"/cache/org.dovel.tovra/6472DC98/a.txt\", \"/home/u/plain.txt\" with Vim: no",
         "Can't open \"/home/u/arc.zip!//top/a.txt\", \"/home/u/plain.txt\" with Vim: no"},
        {"\"/cache/org.dovel.tovra/6472DC98/a.txt.bak\"", "\"/cache/org.dovel.tovra/6472DC98/a.txt.bak\""},
    };
    for (const auto& [failure, shown] : cases)
        EXPECT_EQ(FileCaching::namedAsShown(failure, copies), shown);
}

} // namespace
} // namespace tovra
