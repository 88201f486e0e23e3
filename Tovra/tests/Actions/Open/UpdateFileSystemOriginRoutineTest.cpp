/*
 * Checks that a changed local copy is written back to the file system it came from, and that the
 * copy is given up afterwards. The fixture builds a remote and a cache file system; start() makes
 * the routine and waits until it watches the copy, a test then edits the cache, and dispose() ends
 * the routine and runs its queued work by hand. The outcome is read from the remote's content, the
 * notifications and the removal count.
 */
#include "Tovra/Actions/Open/UpdateFileSystemOriginRoutine.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

// /a.bin on a non-local file system, its copy /cache/a.bin on a local test file system that reports
// changes to its watchers, and what the routine posts and removes.
struct RoutineFixture : test::FileActionFixture {
    std::shared_ptr<test::TestFileSystem> remote = test::TestFileSystem::make({.name = "remote"});
    std::shared_ptr<test::TestFileSystem> cache =
        test::TestFileSystem::make({.name = "cache", .isLocal = true});
    std::vector<std::string> notifications;
    int copiesRemoved = 0;

    RoutineFixture() {
        remote->addFile("/a.bin", "old");
        cache->addFile("/cache/a.bin", "old");
    }
    std::shared_ptr<UpdateFileSystemOriginRoutine> start(bool inPlace = false) {
        const File original = remote->get(Path::get("/a.bin"));
        // In place, the original stands in as its own copy, so there is no second file to watch or
        // write back.
        const CachedFile copy{original, inPlace ? original : cache->get(Path::get("/cache/a.bin"))};
        // Both callbacks capture the fixture, so it has to outlive the routine; the tests declare
        // it first.
        auto routine = UpdateFileSystemOriginRoutine::make(
            copy, {environment(), [this](const std::string& text) { notifications.push_back(text); }},
            [this] { ++copiesRemoved; });
        // An edit made before the watcher is up could go unnoticed. In place no watcher ever
        // comes, and waiting for one would run into the limit and fail.
        if (!inPlace) {
            EXPECT_TRUE(waitFor([&] { return routine->isWatching(); }));
        }
        return routine;
    }
    // Disposes the routine and runs the write-back it queued, if any.
    void dispose(UpdateFileSystemOriginRoutine& routine) {
        routine.dispose();
        // With nothing to write, the copy is removed without a task being submitted; with a
        // change, a task appears first. The wait accepts either sign. drain() has to follow
        // runAll(), so that whatever the work posts to the main queue has run before the tests
        // look.
        ASSERT_TRUE(waitFor([&] { return copiesRemoved > 0 || !queue->submitted.empty(); }));
        queue->runAll();
        platform::MainQueue::shared().drain();
    }
    bool waitFor(const std::function<bool()>& done) {
        return platform::MainQueue::shared().runUntil(done, platform::test::waitLimit);
    }
};

TEST(UpdateFileSystemOriginRoutineTest, AChangedCopyIsWrittenBackWhenTheFileSystemGoes) {
    using Event = FileWatcherEvent;
    struct Case {
        const char* name;
        std::function<void(test::TestFileSystem&)> save;
        bool written;
    };
    const std::string path = "/cache/a.bin";
    const std::vector<Case> cases{
        {"no change", [](test::TestFileSystem&) {}, false},
        {"saved in place", [&](test::TestFileSystem& fs) { fs.addFile(path, "new content"); }, true},
        {"renamed over the copy",
         [&](test::TestFileSystem& fs) {
             fs.addFile("/cache/a.bin~", "new content");
             fs.file("/cache/a.bin~").rename(Path::get(path));
             // The event names the path the file was renamed to, which is the copy's. The last
             // case emits the same kind of event for a neighbour, and that must not cause a write.
             fs.emit(Event::rename(path));
         },
         true},
        {"deleted and created again",
         [&](test::TestFileSystem& fs) {
             fs.file(path).delete_();
             fs.addFile(path, "new content");
         },
         true},
        {"changed, then deleted",
         [&](test::TestFileSystem& fs) {
             // The copy was changed but no longer exists at disposal, so the remote keeps "old".
             fs.addFile(path, "new content");
             fs.file(path).delete_();
         },
         false},
        {"another file renamed",
         [](test::TestFileSystem& fs) {
             fs.addFile("/cache/other", "x");
             fs.emit(Event::rename("/cache/other"));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoutineFixture f;
        const auto routine = f.start();
        c.save(*f.cache);
        f.dispose(*routine);
        EXPECT_FALSE(routine->isWatching());
        EXPECT_EQ(f.remote->content("/a.bin"), c.written ? "new content" : "old");
        EXPECT_EQ(f.notifications, c.written ? std::vector<std::string>{"File \"a.bin\" was updated"}
                                             : std::vector<std::string>{});
        // The copy goes once the routine is done with it.
        EXPECT_EQ(f.copiesRemoved, 1);
    }
}

TEST(UpdateFileSystemOriginRoutineTest, NothingIsWatchedInPlaceAndAClosedOriginIsReported) {
    {
        RoutineFixture f;
        const auto routine = f.start(true);
        EXPECT_FALSE(routine->isWatching());
        f.dispose(*routine);
        EXPECT_TRUE(f.notifications.empty());
        // The content would look the same after a needless rewrite, so the opened streams are
        // counted instead.
        EXPECT_EQ(f.remote->callCount(test::TestOperation::openOutputStream), 0);
    }
    {
        RoutineFixture f;
        const auto routine = f.start();
        f.cache->addFile("/cache/a.bin", "new content");
        // The origin goes away while the copy holds a change that is not yet written. The routine
        // must then report the failure, submit no task and still give up the copy.
        f.remote.reset();
        f.dispose(*routine);
        EXPECT_TRUE(f.queue->submitted.empty());
        EXPECT_EQ(f.notifications, std::vector<std::string>{"Can't update \"a.bin\""});
        EXPECT_EQ(f.copiesRemoved, 1);
    }
}

} // namespace
} // namespace tovra
