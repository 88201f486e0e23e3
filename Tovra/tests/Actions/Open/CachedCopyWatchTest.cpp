/*
 * Covers how edits to a local copy of a file find their way back to the original on another file
 * system. One table checks the decision for a single watcher event: write back, ignore or stop
 * watching. The other tests feed events to a watch, or submit a write-back directly, then run the
 * fixture's queue by hand and compare the original's content and the notifications. Events are
 * handled by way of the main queue, so tests wait for an effect before they check it. Failures are
 * injected into the file system and the error alerts get prepared answers.
 */
#include "Tovra/Actions/Open/CachedCopyWatch.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Actions/Open/EditAction.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tovra {
namespace {

namespace fs = std::filesystem;
using Kind = FileWatcherEvent::Kind;
using Outcome = CachedCopyWatch::Outcome;

// /a.txt on a non-local file system with its copy copy/a.txt on the real disk, and what the watch posts.
struct WatchFixture : test::FileActionFixture {
    test::TempFolder tmp;
    std::shared_ptr<test::TestFileSystem> remote = test::TestFileSystem::make({.name = "remote"});
    std::vector<std::string> notifications;

    WatchFixture() {
        remote->addFile("/a.txt", "old");
        tmp.write("copy/a.txt", "old");
    }
    // Makes both files afresh from the fixture, so it needs remote to be set; tests that release
    // the file system use it beforehand.
    CachedFile copy() const {
        return {remote->get(Path::get("/a.txt")), localFileSystem()->get(Path::get(tmp / "copy/a.txt"))};
    }
    // The callback writes into this fixture, which therefore has to outlive any watch or task that
    // was given it.
    CachedCopyWatch::Environment watching() {
        return {environment(), [this](const std::string& text) { notifications.push_back(text); }};
    }
    std::string origin() const { return remote->content("/a.txt").value_or(""); }
    // Runs the main queue until done() holds or the time limit is reached; tests assert the
    // result, so a change that does not come fails instead of hanging.
    bool waitFor(const std::function<bool()>& done) {
        return platform::MainQueue::shared().runUntil(done, platform::test::waitLimit);
    }
};

FileInfo infoOf(std::int64_t size, std::int64_t modified) {
    // Any file: judge() reads only size and date (and the test can run before the framework is set up).
    static const auto files = test::TestFileSystem::make();
    FileInfo info(files->get(Path::get("/copy")));
    info.size = size;
    info.dateModified = modified;
    return info;
}

TEST(CachedCopyWatchTest, WhatAnEventOfTheCopyMeans) {
    const auto snapshot = infoOf(3, 100);
    struct Case {
        std::string name;
        Kind kind;
        // The file as found when the event is judged; empty means that nothing is at the path any
        // more.
        std::optional<FileInfo> now;
        std::optional<FileInfo> snapshot;
        Outcome outcome;
    };
    // A modify event counts as a save even with equal size and date. A create event is compared
    // with the snapshot: size 3 and date 100 again mean no change, while size 5 or date 200 mean a
    // save. A deletion or a rename ends the watch just when the file is really gone, whereas a
    // modify event for a missing file is ignored and leaves the end to a later event.
    const std::vector<Case> cases{
        {"saved in place", Kind::modify, infoOf(3, 100), snapshot, Outcome::writeBack},
        {"re-created unchanged", Kind::create, infoOf(3, 100), snapshot, Outcome::none},
        {"re-created with new content", Kind::create, infoOf(5, 100), snapshot, Outcome::writeBack},
        {"re-created later", Kind::create, infoOf(3, 200), snapshot, Outcome::writeBack},
        {"created without a snapshot", Kind::create, infoOf(3, 100), std::nullopt, Outcome::writeBack},
        // Editors rename a new file over the copy: a save, not the end of the watch.
        {"renamed over", Kind::rename, infoOf(4, 200), snapshot, Outcome::writeBack},
        {"deleted, re-created in the batch", Kind::delete_, infoOf(4, 200), snapshot, Outcome::none},
        {"deleted", Kind::delete_, std::nullopt, snapshot, Outcome::stop},
        {"moved away", Kind::rename, std::nullopt, snapshot, Outcome::stop},
        {"modified, then gone", Kind::modify, std::nullopt, snapshot, Outcome::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CachedCopyWatch::judge(c.kind, c.now, c.snapshot), c.outcome);
    }
}

TEST(CachedCopyWatchTest, SavesAreWrittenBackOneAtATimeTheLastContentWinning) {
    WatchFixture f;
    const auto watch = CachedCopyWatch::make(f.copy(), std::nullopt, f.watching());
    const std::string path = f.copy().local.path().rawValue();
    // Another file of the folder is no concern of the watch.
    watch->handle(FileWatcherEvent::rename(f.tmp / "copy/other.txt"));
    f.tmp.write("copy/a.txt", "first");
    watch->handle(FileWatcherEvent::modify(path));
    // The task is submitted from the main queue, not within handle(), so the test has to let that
    // queue run.
    ASSERT_TRUE(f.waitFor([&] { return !f.queue->submitted.empty(); }));
    f.tmp.write("copy/a.txt", "second save");
    watch->handle(FileWatcherEvent::modify(path));
    // The second waits for the first.
    platform::MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(200));
    // The wait above has a condition that never holds, so it lasts its full 200 ms and gives a
    // second task time to appear wrongly.
    ASSERT_EQ(f.queue->submitted.size(), 1u);
    EXPECT_EQ(f.queue->submitted[0]->options.size(), 1u);
    f.queue->runAll();
    // Finishing the first task submitted the one that was held back, so one is queued again and
    // needs its own runAll().
    ASSERT_EQ(f.queue->submitted.size(), 1u);
    f.queue->runAll();
    EXPECT_EQ(f.origin(), "second save");
    EXPECT_EQ(f.notifications,
              (std::vector<std::string>{"File \"a.txt\" was updated", "File \"a.txt\" was updated"}));

    // Deleted for good: later events write nothing.
    fs::remove(path);
    watch->handle(FileWatcherEvent::delete_(path));
    ASSERT_TRUE(f.waitFor([&] { return !watch->isWatching(); }));
    f.tmp.write("copy/a.txt", "after");
    watch->handle(FileWatcherEvent::modify(path));
    EXPECT_TRUE(f.queue->submitted.empty());
}

// A notification is one line: a line feed in the name shows as its symbol, written back or not.
TEST(CachedCopyWatchTest, ANameWithALineFeedIsNotifiedOnOneLine) {
    for (const bool gone : {false, true}) {
        WatchFixture f;
        // Both files are taken before the file system is released, because copy() reads through
        // it. The weak reference does not keep it alive.
        const WeakFile origin(f.copy().original);
        const File local = f.copy().local;
        if (gone)
            f.remote.reset();
        // The name for the message is passed apart from the files, so no file with a line feed has
        // to exist on disk.
        CachedCopyWatch::submitWriteBack(origin, local, "a\nb.txt", f.watching(), {}, {});
        f.queue->runAll();
        EXPECT_EQ(f.notifications, (std::vector<std::string>{gone ? "Can't update \"a\u240Ab.txt\""
                                                                  : "File \"a\u240Ab.txt\" was updated"}));
    }
}

// "was updated" only when the copy reached the original; every other way the write-back ends says
// "Can't update".
TEST(CachedCopyWatchTest, OnlyAWrittenCopyIsNotifiedAsUpdated) {
    using test::ScriptedAnswers;
    using test::TestOperation;
    // Builds a setup step that makes one operation on the original's file system fail with a
    // read-only error: once for 1, without end for -1. The values are captured by copy because the
    // step runs later, from the table.
    const auto failing = [](TestOperation operation, int times) {
        return [operation, times](WatchFixture& f) {
            f.remote->failOn(operation, std::nullopt, POSIXErrors::of<EROFS>(), {0, times});
        };
    };
    struct Case {
        std::string name;
        std::function<void(WatchFixture&)> arrange;
        // One answer for each alert that the case is expected to raise, in order.
        std::deque<TaskErrorAlertAnswer> answers;
        bool written;
    };
    const std::vector<Case> cases{
        {"written", {}, {}, true},
        {"write fails, Skip", failing(TestOperation::openOutputStream, -1), {ScriptedAnswers::skip()}, false},
        {"write fails, Skip for all",
         failing(TestOperation::openOutputStream, -1),
         {ScriptedAnswers::skip(true)},
         false},
        {"write fails, Abort",
         failing(TestOperation::openOutputStream, -1),
         {ScriptedAnswers::abort()},
         false},
        {"write fails once, Retry",
         failing(TestOperation::openOutputStream, 1),
         {ScriptedAnswers::retry()},
         true},
        {"copy gone, Skip",
         [](WatchFixture& f) { fs::remove(f.tmp / "copy/a.txt"); },
         {ScriptedAnswers::skip()},
         false},
        {"flush fails for good, Skip", failing(TestOperation::flush, -1), {ScriptedAnswers::skip()}, false},
        {"flush fails, Abort", failing(TestOperation::flush, -1), {ScriptedAnswers::abort()}, false},
        // Skip forces the flush once more, and that one writes.
        {"flush fails once, Skip", failing(TestOperation::flush, 1), {ScriptedAnswers::skip()}, true},
    };
    // Every case gets its own fixture and answers, so injected failures and notifications do not
    // carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchFixture f;
        const auto answers = ScriptedAnswers::install();
        answers->alerts = c.answers;
        f.tmp.write("copy/a.txt", "new");
        // Comes after the copy is written, since one case removes that copy again. The first case
        // has nothing to arrange.
        if (c.arrange)
            c.arrange(f);
        ASSERT_TRUE(CachedCopyWatch::submitWriteBack(WeakFile(f.copy().original), f.copy().local, "a.txt",
                                                     f.watching(), {}, {}));
        f.queue->runAll();
        ScriptedAnswers::uninstall();
        // Equal counts show that no alert came up beyond those planned and that none of the
        // answers was left over.
        EXPECT_EQ(answers->asked.size(), c.answers.size());
        EXPECT_EQ(f.notifications, (std::vector<std::string>{c.written ? "File \"a.txt\" was updated"
                                                                       : "Can't update \"a.txt\""}));
        // The original is compared just for the successful cases; for the others the notification
        // is what counts.
        if (c.written) {
            EXPECT_EQ(f.origin(), "new");
        }
    }
}

TEST(CachedCopyWatchTest, AnEditWhoseFileSystemIsGoneIsReported) {
    WatchFixture f;
    // The watch must not keep the original's file system alive, or releasing it below would have
    // no effect.
    const auto watch = CachedCopyWatch::make(f.copy(), std::nullopt, f.watching());
    const std::string path = f.tmp / "copy/a.txt";
    // The archive or other file system the copy came from was closed.
    f.remote.reset();
    f.tmp.write("copy/a.txt", "lost?");
    watch->handle(FileWatcherEvent::modify(path));
    ASSERT_TRUE(f.waitFor([&] { return !f.notifications.empty(); }));
    EXPECT_EQ(f.notifications, (std::vector<std::string>{"Can't update \"a.txt\""}));
    // The loss is noticed before a task is made, so the message comes without anything having run
    // on the queue. With no original left to write to, the watch also ends itself.
    EXPECT_TRUE(f.queue->submitted.empty());
    EXPECT_FALSE(watch->isWatching());
}

} // namespace
} // namespace tovra
