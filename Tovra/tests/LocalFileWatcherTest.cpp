/*
 * Checks how raw file events become the events a watcher's handler gets in file, folder and tree
 * mode. A table test passes hand-made batches straight to the static mapping; the other tests
 * watch real paths in a temporary folder. There the handlers collect events while the test runs
 * the main queue, so a test changes the disk, waits for an expected event, and lets more time pass
 * before asserting that something did not arrive.
 */
#include "Tovra/FileSystems/LocalFileWatcher.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "TempFolder.h"
#include "TovraApi/Errors/POSIXErrors.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {
namespace {

using namespace std::chrono_literals;
using platform::FileEvent;
using platform::FileEventKind;
using test::TempFolder;
using E = FileWatcherEvent;

// Three rows share one batch, so their results differ by mode alone. Repeats are dropped and the
// order of first appearance is kept: the two modified events of /w/dir/a give one modify, between
// its create and its delete_.
TEST(LocalFileWatcherRules, WhatABatchGivesInEachMode) {
    const std::vector<FileEvent> batch = {
        {"/w/dir", FileEventKind::removed},    {"/w/dir/a", FileEventKind::created},
        {"/w/dir/a", FileEventKind::modified}, {"/w/dir/a", FileEventKind::modified},
        {"/w/dirX/b", FileEventKind::created}, {"/w/dir/sub/c", FileEventKind::renamed},
        {"/w/dir/a", FileEventKind::removed},
    };
    struct Case {
        const char* what;
        FileWatchMode mode;
        std::string watched;
        std::vector<FileEvent> batch;
        // Compared whole, order included. In folder mode a change inside becomes a modify of the
        // folder, while removed and renamed on the folder itself both become delete_, so the three
        // events of the third row give two.
        std::vector<E> expected;
    } const cases[] = {
        {"file: only the file, each kind once",
         FileWatchMode::file,
         "/w/dir/a",
         batch,
         {E::create("/w/dir/a"), E::modify("/w/dir/a"), E::delete_("/w/dir/a")}},
        {"folder: one modify of the folder after the delete_ of its removal",
         FileWatchMode::folder,
         "/w/dir",
         batch,
         {E::delete_("/w/dir"), E::modify("/w/dir")}},
        {"folder: its deletion or move away loses the watch",
         FileWatchMode::folder,
         "/w/dir",
         {{"/w/dir/a", FileEventKind::created},
          {"/w/dir", FileEventKind::removed},
          {"/w/dir", FileEventKind::renamed}},
         {E::modify("/w/dir"), E::delete_("/w/dir")}},
        {"tree: inside only, not the folder itself nor a sibling dirX",
         FileWatchMode::tree,
         "/w/dir",
         batch,
         {E::create("/w/dir/a"), E::modify("/w/dir/a"), E::rename("/w/dir/sub/c"), E::delete_("/w/dir/a")}},
        {"tree on /: every path but /",
         FileWatchMode::tree,
         "/",
         {{"/", FileEventKind::modified}, {"/x", FileEventKind::created}},
         {E::create("/x")}},
        {"rescan in file mode",
         FileWatchMode::file,
         "/w/dir/a",
         {{"/w/dir", FileEventKind::rescan}},
         {E::modify("/w/dir/a")}},
        {"rescan in tree mode",
         FileWatchMode::tree,
         "/w/dir",
         {{"/w/dir", FileEventKind::rescan}, {"/w/dir", FileEventKind::rescan}},
         {E::modify("/w/dir")}},
        {"empty batch", FileWatchMode::folder, "/w/dir", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalFileWatcher::eventsOf(c.mode, c.watched, c.batch), c.expected) << c.what;
}

void writeFile(const std::string& path, const std::string& text = "x") {
    // The stream is a temporary, closed at the end of the statement, so the text has left its
    // buffer before this returns. An existing file is truncated, not replaced.
    std::ofstream(path, std::ios::binary) << text;
}

struct LocalFileWatcherTest : testing::Test {
    TempFolder tmp;
    platform::FileEvents events; // its own, so that an overflow can be injected
    // Read without a lock, so the handler must run on the thread that runs the main queue.
    std::vector<E> seen;
    std::chrono::steady_clock::time_point lastArrival;

    void SetUp() override { platform::MainQueue::shared().drain(); }
    // Runs after the test's local watchers are gone but before the fixture's members are, so
    // queued work that refers to those members still finds them alive.
    void TearDown() override { platform::MainQueue::shared().drain(); }

    // Keep the returned pointer: dropping it stops the watch. The handler holds a bare pointer to
    // the fixture, so the watcher must not outlive it.
    std::shared_ptr<LocalFileWatcher> watch(const std::string& name, FileWatchMode mode) {
        return LocalFileWatcher::start(
            Path::get(tmp / name), mode,
            [this](FileWatcher&, const E& event) {
                seen.push_back(event);
                lastArrival = std::chrono::steady_clock::now();
            },
            events);
    }
    // Searches the whole of seen, so an event that came before the call satisfies it at once;
    // clear seen first to wait for a new one.
    bool waitFor(const E& event) {
        return platform::MainQueue::shared().runUntil(
            [&] { return std::find(seen.begin(), seen.end(), event) != seen.end(); },
            platform::test::waitLimit);
    }
    // Gives late events time to arrive.
    static void settle() {
        // The condition never holds, so the queue runs for the full 700 ms, well past the 250 ms a
        // batch stays open.
        platform::MainQueue::shared().runUntil([] { return false; }, 700ms);
    }
    bool sawPath(const std::string& path) const {
        return std::any_of(seen.begin(), seen.end(), [&](const E& e) { return e.path() == path; });
    }
};

TEST_F(LocalFileWatcherTest, FileModeSeesItsFileAndNotItsSiblings) {
    writeFile(tmp / "watched");
    auto watcher = watch("watched", FileWatchMode::file);
    writeFile(tmp / "sibling");
    writeFile(tmp / "watched", "changed");
    EXPECT_TRUE(waitFor(E::modify(tmp / "watched")));
    settle();
    EXPECT_FALSE(sawPath(tmp / "sibling"));
    ASSERT_EQ(::unlink((tmp / "watched").c_str()), 0);
    EXPECT_TRUE(waitFor(E::delete_(tmp / "watched")));
}

TEST_F(LocalFileWatcherTest, FolderModeGivesOneModifyPerBurstAndOneWhenDeleted) {
    std::filesystem::create_directories(tmp / "dir");
    auto watcher = watch("dir", FileWatchMode::folder);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i)
        writeFile(tmp / ("dir/f" + std::to_string(i)));
    EXPECT_TRUE(waitFor(E::modify(tmp / "dir")));
    settle();
    // A batch closes a quarter of a second after its first event, and the next opens with an event after
    // that: no more batches than the quarters of a second from the burst's start to the last arrival,
    // however slowly a busy machine wrote and delivered them (one on an idle one).
    EXPECT_GE(seen.size(), 1u);
    // The division drops the remainder: a last arrival 260 ms after the start allows one event,
    // 510 ms allows two.
    EXPECT_LE(seen.size(), std::size_t((lastArrival - start) / std::chrono::milliseconds(250)));
    EXPECT_TRUE(
        std::all_of(seen.begin(), seen.end(), [&](const E& e) { return e == E::modify(tmp / "dir"); }));

    // Otherwise the modify left by the burst would satisfy the wait below.
    seen.clear();
    std::filesystem::remove_all(tmp / "dir");
    EXPECT_TRUE(waitFor(E::modify(tmp / "dir")));
}

TEST_F(LocalFileWatcherTest, TreeModeFollowsNewFoldersAndStaysInside) {
    std::filesystem::create_directories(tmp / "dir");
    std::filesystem::create_directories(tmp / "dirX");
    auto watcher = watch("dir", FileWatchMode::tree);

    // Two new levels and a file follow at once, so the file must be reported even if it appears
    // before the watcher has caught up with its folder.
    std::filesystem::create_directories(tmp / "dir/new/deeper");
    writeFile(tmp / "dir/new/deeper/file");
    EXPECT_TRUE(waitFor(E::create(tmp / "dir/new/deeper/file")));

    // dirX begins with the watched name, so a bare prefix comparison would let it in. The marker
    // is written last: once it is seen, the earlier changes have had their chance to show.
    writeFile(tmp / "dirX/outside");
    ASSERT_EQ(::chmod((tmp / "dir").c_str(), 0700), 0); // the root itself
    writeFile(tmp / "dir/marker");
    EXPECT_TRUE(waitFor(E::create(tmp / "dir/marker")));
    EXPECT_TRUE(waitFor(E::modify(tmp / "dir/marker")));
    // Time for an event outside, or a second report of the marker, to show.
    settle();
    EXPECT_FALSE(sawPath(tmp / "dirX/outside"));
    EXPECT_FALSE(sawPath(tmp / "dir"));
    // One batch reports each (kind, path) once, however often the kernel told it.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), E::create(tmp / "dir/marker")), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), E::modify(tmp / "dir/marker")), 1);
}

TEST_F(LocalFileWatcherTest, LostEventsReachTheHandlerAsModifyOfTheWatchedPath) {
    writeFile(tmp / "file");
    std::filesystem::create_directories(tmp / "dir");
    // Declared before its watcher, whose handler refers to it, so that it is destroyed after it.
    std::vector<E> fileEvents;
    auto fileWatcher = LocalFileWatcher::start(
        Path::get(tmp / "file"), FileWatchMode::file,
        [&](FileWatcher&, const E& event) { fileEvents.push_back(event); }, events);
    auto treeWatcher = watch("dir", FileWatchMode::tree);
    events.simulateOverflow();
    EXPECT_TRUE(waitFor(E::modify(tmp / "dir")));
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return !fileEvents.empty(); },
                                                       platform::test::waitLimit));
    EXPECT_EQ(fileEvents, std::vector<E>{E::modify(tmp / "file")});
}

TEST_F(LocalFileWatcherTest, NothingArrivesAfterStop) {
    std::filesystem::create_directories(tmp / "dir");
    auto watcher = watch("dir", FileWatchMode::folder);
    writeFile(tmp / "dir/a"); // its batch is still open
    // The main queue has not run since the write, so stop must discard the pending batch rather
    // than deliver it.
    watcher->stop();
    settle();
    EXPECT_TRUE(seen.empty());
    watcher->stop();
    watcher->dispose();
    // The pointer is still held here, so it is stop, not destruction, that released the watch.
    EXPECT_EQ(events.watchCount(), 0u);

    // Stopping from the handler ends the batch there too.
    int calls = 0;
    auto self = LocalFileWatcher::start(
        Path::get(tmp / "dir"), FileWatchMode::tree,
        [&](FileWatcher& watcher, const E&) {
            // The two writes below make several events for one batch; a count of one shows that
            // the rest were dropped once the handler called stop.
            ++calls;
            watcher.stop();
        },
        events);
    writeFile(tmp / "dir/b");
    writeFile(tmp / "dir/c");
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return calls > 0; }, platform::test::waitLimit));
    settle();
    EXPECT_EQ(calls, 1);

    // A watcher dropped without stop stops too.
    auto dropped = watch("dir", FileWatchMode::folder);
    dropped.reset();
    EXPECT_EQ(events.watchCount(), 0u);
}

TEST_F(LocalFileWatcherTest, AWatchThatCannotStartThrowsEio) {
    for (const auto mode : {FileWatchMode::folder, FileWatchMode::tree, FileWatchMode::file}) {
        try {
            // The parent is absent as well as the path, and each mode must still throw EIO, not
            // ENOENT.
            watch("missing/thing", mode);
            ADD_FAILURE() << "a watch of nothing started";
        } catch (const TovraError& error) {
            EXPECT_EQ(error, POSIXErrors::of<EIO>());
        }
    }
}

} // namespace
} // namespace tovra
