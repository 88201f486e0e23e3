/*
 * Exercises FileEvents against a real folder under /tmp, where plain system calls create, rename,
 * change and remove files and folders. The fixture gives a test a fresh root and its own
 * FileEvents, and a Recorder keeps the batches that its handler receives. Handlers run on the
 * shared main queue, so a test subscribes, touches the disk, then runs the queue until an expected
 * event shows up. Checks that something did not happen let the queue run for a fixed time first.
 */
#include "Platform/FileEvents/FileEvents.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/tests/WaitLimit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// The ASSERT macros return from this helper only, so a failure is recorded while the calling test
// goes on. A new file with text in it gives both a created and a modified event.
void writeFile(const std::string& path, std::string_view text = "x") {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

// Collects the batches of one subscription on the main queue.
struct Recorder {
    std::vector<std::vector<FileEvent>> batches;
    // Overwritten by each batch, so it ends up as the time of the latest one.
    std::chrono::steady_clock::time_point lastArrival;

    // The handler keeps a pointer to this Recorder, which therefore must not move and must outlive
    // the subscription. The tests declare it first, so that it is destroyed last.
    FileEventHandler handler() {
        return [this](const std::vector<FileEvent>& batch) {
            batches.push_back(batch);
            lastArrival = std::chrono::steady_clock::now();
        };
    }
    std::vector<FileEvent> all() const {
        std::vector<FileEvent> events;
        for (const auto& batch : batches)
            events.insert(events.end(), batch.begin(), batch.end());
        return events;
    }
    // Compares the whole event, so the path and the kind must both match.
    bool has(const FileEvent& event) const {
        const auto events = all();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    bool hasPath(const std::string& path) const {
        const auto events = all();
        return std::any_of(events.begin(), events.end(), [&](const FileEvent& e) { return e.path == path; });
    }
    // Waits generously for an event to arrive.
    bool waitFor(const FileEvent& event) {
        // Running the queue is what lets the handler fill the batches. The condition looks at
        // everything received so far, so an event that came earlier satisfies it at once.
        return MainQueue::shared().runUntil([&] { return has(event); }, platform::test::waitLimit);
    }
};

// Subscriptions are locals of the test body and are gone before TearDown deletes the folder, while
// the FileEvents member lives until after it. The main queue is shared by the tests, hence the
// drain at both ends.
struct FileEventsTest : testing::Test {
    std::string root;
    FileEvents events; // an instance of its own, so that counts and limits are the test's alone

    void SetUp() override {
        MainQueue::shared().drain();
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tovra-events-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(root);
        MainQueue::shared().drain();
    }
    // Plain joining: a trailing slash in the argument is kept, which one test relies on.
    std::string at(const std::string& relative) const { return root + "/" + relative; }
    // Lets any event still under way arrive.
    static void settle() {
        // The condition is never true, so the full 700 ms pass, well over the quarter of a second
        // that a batch stays open.
        MainQueue::shared().runUntil([] { return false; }, 700ms);
    }
};

} // namespace

TEST_F(FileEventsTest, FolderScopeReportsEachKindWithTheEntryPath) {
    Recorder recorder;
    auto subscription = events.subscribe(root, FileEventScope::folder, recorder.handler());
    writeFile(at("new"));
    ASSERT_EQ(::rename(at("new").c_str(), at("moved").c_str()), 0);
    ASSERT_EQ(::chmod(at("moved").c_str(), 0600), 0);
    ASSERT_EQ(::unlink(at("moved").c_str()), 0);
    // The removal is the last change made, so once it has arrived the earlier events are expected
    // to be there and are checked below without waiting.
    ASSERT_TRUE(recorder.waitFor({at("moved"), FileEventKind::removed}));

    // The one rename counts twice, under the old name and the new. The modified event of "new"
    // comes from the write, that of "moved" from the chmod.
    struct Case {
        FileEvent event;
    } const cases[] = {
        {{at("new"), FileEventKind::created}},    {{at("new"), FileEventKind::modified}},
        {{at("new"), FileEventKind::renamed}},    {{at("moved"), FileEventKind::renamed}},
        {{at("moved"), FileEventKind::modified}}, {{at("moved"), FileEventKind::removed}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(recorder.has(c.event)) << c.event.path << " kind " << int(c.event.kind);
}

TEST_F(FileEventsTest, NamesArriveAsBytesAndTheFolderItselfAsRemovedOrRenamed) {
    ASSERT_EQ(::mkdir(at("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("b").c_str(), 0755), 0);
    Recorder a, b;
    auto watchA = events.subscribe(at("a"), FileEventScope::folder, a.handler());
    // Subscribed with a trailing slash, yet the event expected below carries the path without it.
    auto watchB = events.subscribe(at("b/"), FileEventScope::folder, b.handler());

    // These two bytes are not valid UTF-8, so a path that was decoded on the way would no longer
    // compare equal.
    const std::string odd = at("a/\xff\xfe");
    writeFile(odd);
    EXPECT_TRUE(a.waitFor({odd, FileEventKind::created}));

    // rmdir takes only an empty folder, so the file has to go first.
    ASSERT_EQ(::unlink(odd.c_str()), 0);
    ASSERT_EQ(::rmdir(at("a").c_str()), 0);
    EXPECT_TRUE(a.waitFor({at("a"), FileEventKind::removed}));
    ASSERT_EQ(::rename(at("b").c_str(), at("c").c_str()), 0);
    // The folder's own rename is reported under the path it was subscribed by, not under its new
    // name "c".
    EXPECT_TRUE(b.waitFor({at("b"), FileEventKind::renamed}));
}

TEST_F(FileEventsTest, SubscribingFailsWithTheErrnoOfTheWatch) {
    writeFile(at("file"));
    struct Case {
        std::string path;
        int error;
    } const cases[] = {{at("missing"), ENOENT}, {at("file"), ENOTDIR}};
    for (const auto& c : cases) {
        try {
            events.subscribe(c.path, FileEventScope::folder, [](const auto&) {});
            ADD_FAILURE() << c.path << " was watched";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), c.error) << c.path;
        }
    }
    // Neither failed attempt may leave a watch behind.
    EXPECT_EQ(events.watchCount(), 0u);
}

TEST_F(FileEventsTest, EventsOfABurstArriveInFewBatches) {
    Recorder recorder;
    auto subscription = events.subscribe(root, FileEventScope::folder, recorder.handler());
    // Taken before the first write, so that the span covers every batch. If the last one arrived
    // 600 ms later, 600 / 250 rounds down to 2 batches at most.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i)
        writeFile(at("f" + std::to_string(i)));
    // Created and modified per file.
    ASSERT_TRUE(
        MainQueue::shared().runUntil([&] { return recorder.all().size() >= 200; }, platform::test::waitLimit))
        << recorder.all().size();
    // A batch closes a quarter of a second after its first event, and the next opens with an event after
    // that: the batches are no more than the quarters of a second from the burst's start to the last
    // arrival, however slowly a busy machine wrote and delivered them (one or two on an idle one).
    EXPECT_LE(recorder.batches.size(), std::size_t((recorder.lastArrival - start) / 250ms));
}

TEST_F(FileEventsTest, TreeScopeFollowsFoldersThatAppearAndReportsWhatGotInBeforeTheirWatch) {
    ASSERT_EQ(::mkdir(at("dir").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("dir/old").c_str(), 0755), 0);
    // "outside" is a sibling of the watched "dir", and its contents exist before the subscription
    // starts, so nothing in it is reported until it is moved in.
    ASSERT_EQ(::mkdir(at("outside").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("outside/moved").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("outside/moved/deep").c_str(), 0755), 0);
    writeFile(at("outside/moved/deep/inside"));
    Recorder recorder;
    auto subscription = events.subscribe(at("dir"), FileEventScope::tree, recorder.handler());

    // A folder found by the first walk.
    writeFile(at("dir/old/f"));
    EXPECT_TRUE(recorder.waitFor({at("dir/old/f"), FileEventKind::created}));
    // Folders made faster than the events can be read: whatever lands in them is reported.
    std::filesystem::create_directories(at("dir/a/b/c"));
    writeFile(at("dir/a/b/c/x"));
    EXPECT_TRUE(recorder.waitFor({at("dir/a/b/c/x"), FileEventKind::created}));
    // A tree moved in: its contents are reported and then followed.
    ASSERT_EQ(::rename(at("outside/moved").c_str(), at("dir/moved").c_str()), 0);
    // This file was created before the subscription, so its created event can only come from
    // looking through the folder that was moved in.
    EXPECT_TRUE(recorder.waitFor({at("dir/moved/deep/inside"), FileEventKind::created}));
    // Two levels below "dir": its event needs a watch on "deep" itself, not just on the folder
    // that was moved.
    writeFile(at("dir/moved/deep/later"));
    EXPECT_TRUE(recorder.waitFor({at("dir/moved/deep/later"), FileEventKind::created}));
}

TEST_F(FileEventsTest, TreeScopeDropsFoldersMovedOutOrRemovedAndSharesWatches) {
    std::filesystem::create_directories(at("dir/sub/deeper"));
    Recorder tree, folder;
    auto treeWatch = events.subscribe(at("dir"), FileEventScope::tree, tree.handler());
    auto folderWatch = events.subscribe(at("dir/sub"), FileEventScope::folder, folder.handler());
    EXPECT_EQ(events.watchCount(), 3u); // dir/sub is watched once for both

    ASSERT_EQ(::rename(at("dir/sub").c_str(), at("gone").c_str()), 0);
    // Waits until the tree has seen the move, so that the next write happens after it had its
    // chance to drop the folders.
    EXPECT_TRUE(tree.waitFor({at("dir/sub"), FileEventKind::renamed}));
    writeFile(at("gone/deeper/after"));
    writeFile(at("dir/marker"));
    EXPECT_TRUE(tree.waitFor({at("dir/marker"), FileEventKind::created}));
    settle();
    // A watch left on "deeper" could report the file under the old path or the new one, so both
    // are ruled out.
    EXPECT_FALSE(tree.hasPath(at("dir/sub/deeper/after")));
    EXPECT_FALSE(tree.hasPath(at("gone/deeper/after")));
    // The folder subscription still holds the moved folder's watch; the tree gave up deeper's.
    EXPECT_EQ(events.watchCount(), 2u);

    folderWatch.reset();
    treeWatch.reset();
    EXPECT_EQ(events.watchCount(), 0u);
}

TEST_F(FileEventsTest, OverflowGivesEveryoneARescanAndTreesFindTheFoldersTheyMissed) {
    ASSERT_EQ(::mkdir(at("dir").c_str(), 0755), 0);
    Recorder tree, folder;
    auto treeWatch = events.subscribe(at("dir"), FileEventScope::tree, tree.handler());
    auto folderWatch = events.subscribe(root, FileEventScope::folder, folder.handler());
    ASSERT_EQ(events.watchCount(), 2u);

    // A folder that cannot be watched is logged and rescanned.
    ScopedLogCapture capture;
    // The limit equals the two watches already held, so they stay and the next folder is the first
    // to be refused.
    events.setWatchLimit(2);
    ASSERT_EQ(::mkdir(at("dir/missed").c_str(), 0755), 0);
    EXPECT_TRUE(tree.waitFor({at("dir"), FileEventKind::rescan}));
    EXPECT_EQ(capture.sink().lines().size(), 1u);
    // The overflow below is expected to give the same rescan event, and the one already recorded
    // would end that wait at once.
    tree.batches.clear();

    // Lifted before the overflow, so that the tree can now get its watch on "missed".
    events.setWatchLimit(std::nullopt);
    events.simulateOverflow();
    EXPECT_TRUE(tree.waitFor({at("dir"), FileEventKind::rescan}));
    EXPECT_TRUE(folder.waitFor({root, FileEventKind::rescan}));
    // "missed" had no watch before the overflow, so this event shows that the rescan also made the
    // tree look for new folders.
    writeFile(at("dir/missed/now"));
    EXPECT_TRUE(tree.waitFor({at("dir/missed/now"), FileEventKind::created}));
}

TEST_F(FileEventsTest, TheWatchLimitFailsANewSubscriptionWithoutLeavingWatches) {
    // With "dir" itself this makes three folders, so the limit of two is reached partway through
    // the tree, and the watches already placed have to be given back.
    std::filesystem::create_directories(at("dir/a"));
    std::filesystem::create_directories(at("dir/b"));
    events.setWatchLimit(2);
    try {
        events.subscribe(at("dir"), FileEventScope::tree, [](const auto&) {});
        ADD_FAILURE() << "three folders were watched with a limit of two";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOSPC);
    }
    EXPECT_EQ(events.watchCount(), 0u);
}

TEST_F(FileEventsTest, NoHandlerCallAfterCancelEvenForABatchUnderWay) {
    int calls = 0;
    auto subscription = events.subscribe(root, FileEventScope::folder, [&](const auto&) { ++calls; });
    writeFile(at("a"));
    subscription->cancel(); // the batch of "a" is still open, or already queued
    settle();
    EXPECT_EQ(calls, 0);
    // Cancelling again, and then destroying the cancelled subscription, must both be harmless.
    subscription->cancel();
    subscription.reset();
    EXPECT_EQ(events.watchCount(), 0u);

    // Cancelling from the handler itself.
    std::unique_ptr<FileEventSubscription> self;
    // The handler refers to "self", which is assigned by the time the queue runs it. It cancels
    // without resetting, so the subscription object stays alive during its own handler.
    self = events.subscribe(root, FileEventScope::folder, [&](const auto&) {
        ++calls;
        self->cancel();
    });
    writeFile(at("b"));
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return calls == 1; }, platform::test::waitLimit));
    // Written after the handler cancelled, so the count has to stay at 1.
    writeFile(at("c"));
    settle();
    EXPECT_EQ(calls, 1);
}
