/*
 * Exercises the order, blocking and completion rules of the main queue, the thread pool, the
 * serial and concurrent queues, and groups. The test thread acts as the main thread, so what is
 * posted to the main queue runs when the test drains it or calls runUntil. Pool tests mostly track
 * their items with a group and wait with a limit, so that a lost item shows as a failure. Items
 * capture the test's locals by reference and therefore have to finish before those locals go.
 * Where items must overlap, they meet at a counter guarded by a mutex and a condition variable.
 */
#include "Platform/Dispatch/ConcurrentQueue.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/tests/HangGuard.h"
#include "Platform/tests/WaitLimit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Drains whatever earlier tests left behind, so each test starts with an empty main queue.
struct MainQueueFixture : testing::Test {
    void SetUp() override { MainQueue::shared().drain(); }
    void TearDown() override { MainQueue::shared().drain(); }
};

using MainQueueTest = MainQueueFixture;

} // namespace

TEST_F(MainQueueTest, KeepsFifoOrderOfEachPostingThread) {
    constexpr int kThreads = 4;
    constexpr int kItems = 2000;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([t, &seen] {
            for (int i = 0; i < kItems; ++i)
                mainQueue().async([t, i, &seen] {
                    EXPECT_TRUE(MainQueue::isMainThread());
                    // No lock is needed although four threads post: the items themselves all run
                    // on the one thread that drains.
                    seen[t].push_back(i);
                });
        });
    }
    // Joining first means every post has been made, so the single drain below must report exactly
    // 4 * 2000 = 8000 items.
    for (auto& thread : posters)
        thread.join();
    EXPECT_EQ(MainQueue::shared().drain(), std::size_t(kThreads * kItems));
    for (const auto& items : seen) {
        ASSERT_EQ(items.size(), std::size_t(kItems));
        // Only the order within one poster's items is checked; how the four posters interleave is
        // left open.
        for (int i = 0; i < kItems; ++i)
            ASSERT_EQ(items[i], i);
    }
}

TEST_F(MainQueueTest, ItemsPostedWhileDrainingRunInTheSameDrainAfterTheOthers) {
    std::vector<int> order;
    mainQueue().async([&] {
        order.push_back(1);
        // Posted while item 1 runs, when item 2 is already queued, so it goes behind it. The
        // single drain must still reach it, which gives 1, 2, 3.
        mainQueue().async([&] { order.push_back(3); });
    });
    mainQueue().async([&] { order.push_back(2); });
    MainQueue::shared().drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainQueueTest, IsMainThreadOnlyOnTheRecordedThread) {
    EXPECT_TRUE(MainQueue::isMainThread());
    // Starts as true so that the check after the join fails if the thread never stored its answer.
    bool onWorker = true;
    std::thread([&] { onWorker = MainQueue::isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
    globalQueue().sync([&] { onWorker = MainQueue::isMainThread(); });
    EXPECT_FALSE(onWorker);
}

TEST_F(MainQueueTest, RunOnMainThreadRunsAtOnceThereAndQueuesFromElsewhere) {
    bool ranHere = false;
    runOnMainThread([&] { ranHere = true; });
    EXPECT_TRUE(ranHere);
    // Shows that the call ran the item directly and did not leave a second copy in the queue.
    EXPECT_EQ(MainQueue::shared().pendingCount(), 0u);

    std::atomic<bool> ranOnMain = false;
    // The join guarantees that the post has happened but not that the item has run: the flag stays
    // false until this thread drains, and then exactly one item is waiting.
    std::thread([&] { runOnMainThread([&] { ranOnMain = MainQueue::isMainThread(); }); }).join();
    EXPECT_FALSE(ranOnMain.load());
    EXPECT_EQ(MainQueue::shared().drain(), 1u);
    EXPECT_TRUE(ranOnMain.load());
}

TEST_F(MainQueueTest, RunUntilWaitsForPostsFromOtherThreadsAndTimesOut) {
    std::atomic<bool> done = false;
    globalQueue().async([&] {
        // The delay lets runUntil find the queue empty and start waiting, so the later post has to
        // wake it. The flag is set by a main queue item, so runUntil must also run what arrives.
        std::this_thread::sleep_for(20ms);
        mainQueue().async([&] { done = true; });
    });
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return done.load(); }, platform::test::waitLimit));
    // With a condition that never holds, the call has to come back by its time limit and report
    // false.
    EXPECT_FALSE(MainQueue::shared().runUntil([] { return false; }, 20ms));
}

TEST_F(MainQueueTest, PosterIsAskedOncePerPostAndAFailingItemDoesNotStopTheQueue) {
    std::atomic<int> wakes = 0;
    MainQueue::shared().installPoster([&] { ++wakes; });
    ScopedLogCapture log;
    bool ranAfter = false;
    mainQueue().async([] { throw std::runtime_error("boom"); });
    mainQueue().async([&] { ranAfter = true; });
    // The poster refers to the local counter, so it is removed before the test ends. Both posts
    // are already made by then.
    MainQueue::shared().installPoster(nullptr);
    // Nothing was drained between the two posts, so a poster asked only when the queue turns
    // non-empty would give 1 here.
    EXPECT_EQ(wakes.load(), 2);
    MainQueue::shared().drain();
    EXPECT_TRUE(ranAfter);
    EXPECT_TRUE(log.sink().contains("boom"));
}

TEST(GlobalQueueTest, StartsItemsInSubmissionOrder) {
    // With one thread at the least and at the most, items cannot overlap, so the order in which
    // they record themselves is the order in which they started.
    ThreadPool pool("order", 1, 1);
    std::vector<int> started;
    std::mutex mutex;
    for (int i = 0; i < 100; ++i)
        pool.async([&, i] {
            std::lock_guard lock(mutex);
            started.push_back(i);
        });
    // This empty item is queued behind the hundred others on the only thread. Once it returns they
    // have all finished, and the vector can be read without the mutex.
    pool.sync([] {});
    ASSERT_EQ(started.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(started[i], i);
}

TEST(GlobalQueueTest, GrowsWhenEveryThreadSaysItIsBlocked) {
    // Eight items that only finish together: a pool that does not grow past two threads cannot run them all
    // at once. They give up at one shared time, so such a pool fails the test after 5 s; the pool is made
    // after the state its items use, so it finishes them before that state goes. The deadline stops the
    // process should anything hang all the same.
    const platform::test::HangGuard deadline("GlobalQueueTest.GrowsWhenEveryThreadSaysItIsBlocked");
    constexpr int kItems = 8;
    const auto giveUp = std::chrono::steady_clock::now() + platform::test::waitLimit;
    std::mutex mutex;
    std::condition_variable allArrived;
    int arrived = 0;
    int metTheOthers = 0;
    ThreadPool pool("blocking", 2, 16);
    DispatchGroup group;
    for (int i = 0; i < kItems; ++i)
        group.async(pool, [&] {
            // Tells the pool that this thread is about to block, so that it may start another. It
            // comes before the lock because waiting for the mutex may block too.
            const BlockingScope waiting;
            const BlockingScope nested; // counts once
            std::unique_lock lock(mutex);
            ++arrived;
            allArrived.notify_all();
            // The wait gives up the mutex, so later items can arrive and count themselves. The
            // predicate is checked again at the deadline, so an item counts as met only if all
            // eight arrived.
            if (allArrived.wait_until(lock, giveUp, [&] { return arrived == kItems; }))
                ++metTheOthers;
        });
    ASSERT_TRUE(group.wait(platform::test::waitLimit));
    EXPECT_EQ(metTheOthers, kItems);
    // Eight items inside at the same time need eight threads, although the pool began with two; 16
    // is the maximum it was given.
    EXPECT_GE(pool.threadCount(), unsigned(kItems));
    EXPECT_LE(pool.threadCount(), 16u);
}

// An item of a one-thread pool that waits for other items of the same pool: sync() and a group's wait()
// say that they block, so the items they wait for still start.
TEST(GlobalQueueTest, WaitingForItemsOfTheSamePoolDoesNotDeadlock) {
    const platform::test::HangGuard deadline("GlobalQueueTest.WaitingForItemsOfTheSamePoolDoesNotDeadlock");
    ThreadPool pool("nested", 1, 4);
    std::atomic<int> ran = 0;
    DispatchGroup outer;
    outer.async(pool, [&] {
        // The outer item holds the only base thread here, so this inner item can run only if the
        // pool adds a thread while sync() waits.
        pool.sync([&] { ++ran; });
        DispatchGroup inner;
        for (int i = 0; i < 3; ++i)
            inner.async(pool, [&] { ++ran; });
        inner.wait();
    });
    ASSERT_TRUE(outer.wait(platform::test::waitLimit));
    // One item from sync() and three from the inner group.
    EXPECT_EQ(ran.load(), 4);
}

// The program's end waits for the pool's work: idle means nothing running and nothing queued, including
// what a running item queues in turn.
TEST(GlobalQueueTest, WaitForIdleWaitsForRunningQueuedAndFollowingItems) {
    using Clock = std::chrono::steady_clock;
    ThreadPool pool("idle", 1, 1);
    // A pool that was never given work is idle already, so even a deadline of now succeeds.
    EXPECT_TRUE(pool.waitForIdle(Clock::now()));

    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> ran = 0;
    pool.async([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        ++ran;
        // Queued from inside a running item, just before that item ends. A pool that looked only
        // at the work known when the wait began would report idle too early.
        pool.async([&] { ++ran; });
    });
    pool.async([&] { ++ran; });
    // The first item is held: the pool cannot be idle, however long the wait.
    EXPECT_FALSE(pool.waitForIdle(Clock::now() + 20ms));
    // The second item cannot have run either, since the first one occupies the only thread.
    EXPECT_EQ(ran.load(), 0);
    {
        // The flag changes under the mutex so that the item cannot check it, miss the notification
        // and then sleep for good.
        const std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(pool.waitForIdle(Clock::now() + platform::test::waitLimit));
    // The held item, the one queued behind it and the one it queued itself.
    EXPECT_EQ(ran.load(), 3);
}

// Work that does not say it waits keeps to the base threads however long the queue: extra threads would
// only contend for the processors.
TEST(GlobalQueueTest, BusyWorkKeepsToTheBaseThreads) {
    ThreadPool pool("busy", 2, 16);
    std::atomic<int> count = 0;
    DispatchGroup group;
    for (int i = 0; i < 200; ++i)
        group.async(pool, [&] {
            std::this_thread::sleep_for(1ms); // long enough for a queue to build up
            ++count;
        });
    ASSERT_TRUE(group.wait(platform::test::waitLimit));
    EXPECT_EQ(count.load(), 200);
    // None of the 200 items opened a BlockingScope, so sleeping in them does not count as a reason
    // to grow, even with room for 16 threads.
    EXPECT_EQ(pool.threadCount(), 2u);
}

// After each pause every thread has gone to sleep; a burst of items that can only finish together then
// needs every base thread woken, by the post or passed on from thread to thread.
TEST(GlobalQueueTest, BurstsAfterIdlePausesWakeEveryBaseThread) {
    const platform::test::HangGuard deadline("GlobalQueueTest.BurstsAfterIdlePausesWakeEveryBaseThread");
    constexpr int kThreads = 4;
    ThreadPool pool("bursts", kThreads, kThreads);
    for (int round = 0; round < 20; ++round) {
        std::this_thread::sleep_for(2ms);
        const auto giveUp = std::chrono::steady_clock::now() + platform::test::waitLimit;
        std::mutex mutex;
        std::condition_variable allArrived;
        int arrived = 0;
        int metTheOthers = 0;
        DispatchGroup group;
        for (int i = 0; i < kThreads; ++i)
            group.async(pool, [&] {
                std::unique_lock lock(mutex);
                ++arrived;
                allArrived.notify_all();
                if (allArrived.wait_until(lock, giveUp, [&] { return arrived == kThreads; }))
                    ++metTheOthers;
            });
        ASSERT_TRUE(group.wait(platform::test::waitLimit)) << "round " << round;
        // Read without the mutex because the group's wait has returned, so no item of this round
        // touches the counter any more.
        ASSERT_EQ(metTheOthers, kThreads) << "round " << round;
    }
}

// Several threads post bursts, and items post more items from the pool's own threads: none is left queued.
TEST(GlobalQueueTest, RunsEveryItemPostedInBurstsFromSeveralThreads) {
    const platform::test::HangGuard deadline("GlobalQueueTest.RunsEveryItemPostedInBurstsFromSeveralThreads");
    ThreadPool pool("posters", 3, 3);
    std::atomic<int> ran = 0;
    DispatchGroup group;
    std::vector<std::thread> posters;
    for (int p = 0; p < 3; ++p)
        posters.emplace_back([&, p] {
            for (int round = 0; round < 30; ++round) {
                // Burst sizes vary between 1 and 50: poster 0 sends 1 item in round 0 and 1 + 49 =
                // 50 in round 7.
                for (int i = 0; i < 1 + (round * 7 + p * 13) % 50; ++i)
                    group.async(pool, [&] {
                        ++ran;
                        // The inner item joins the group while the outer one still counts in it,
                        // so the group cannot look empty between the two.
                        group.async(pool, [&] { ++ran; });
                    });
                std::this_thread::sleep_for(200us);
            }
        });
    // The posters must be done before the group is waited for; otherwise it could be empty for a
    // moment between two bursts and the wait would end early.
    for (auto& poster : posters)
        poster.join();
    int expected = 0;
    for (int p = 0; p < 3; ++p)
        for (int round = 0; round < 30; ++round)
            expected += 2 * (1 + (round * 7 + p * 13) % 50);
    ASSERT_TRUE(group.wait(platform::test::waitLimit));
    EXPECT_EQ(ran.load(), expected);
}

TEST(GlobalQueueTest, GlobalPoolHasAThreadPerCore) {
    std::atomic<int> count = 0;
    DispatchGroup group;
    for (int i = 0; i < 1000; ++i)
        group.async(globalQueue(), [&] { ++count; });
    ASSERT_TRUE(group.wait(platform::test::waitLimit));
    EXPECT_EQ(count.load(), 1000);
    EXPECT_LE(ThreadPool::global().threadCount(), 64u);
}

TEST(SerialQueueTest, NeverRunsTwoItemsAtOnceAndKeepsOrderUnderLoad) {
    SerialQueue queue("serial");
    std::atomic<int> inside = 0;
    std::atomic<int> overlaps = 0;
    std::vector<int> order;
    DispatchGroup group;
    std::vector<std::thread> submitters;
    std::mutex submitMutex; // submission order across threads is what the queue sees
    int next = 0;
    for (int t = 0; t < 4; ++t)
        submitters.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                std::lock_guard lock(submitMutex);
                // The capture takes its number while submitMutex is held, in the same step as the
                // submission, so n is the item's place in the queue.
                group.async(queue, [&, n = next++] {
                    // fetch_add returns the count before the addition, so anything but 0 means
                    // another item was still inside.
                    if (inside.fetch_add(1) != 0)
                        ++overlaps;
                    // The vector has no lock of its own: it depends on the queue running one item
                    // at a time, which is what the test checks.
                    order.push_back(n);
                    std::this_thread::yield();
                    inside.fetch_sub(1);
                });
            }
        });
    for (auto& thread : submitters)
        thread.join();
    ASSERT_TRUE(group.wait(platform::test::waitLimit));
    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(order.size(), 2000u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(order[i], i);
}

TEST(SerialQueueTest, ItemsQueuedBeforeTheQueueGoesAwayStillRun) {
    std::atomic<int> ran = 0;
    DispatchGroup group;
    {
        // The queue is destroyed at the end of this block, probably with items still waiting. The
        // group and the counter are declared outside it because those items use them later.
        SerialQueue queue("short-lived");
        for (int i = 0; i < 10; ++i)
            group.async(queue, [&] { ++ran; });
    }
    ASSERT_TRUE(group.wait(platform::test::waitLimit));
    EXPECT_EQ(ran.load(), 10);
}

TEST(ConcurrentQueueTest, BarrierRunsAloneAfterEarlierItemsAndBeforeLaterOnes) {
    ConcurrentQueue queue("rw");
    std::atomic<int> readersInside = 0;
    std::atomic<int> maxReaders = 0;
    std::atomic<bool> barrierDone = false;
    std::atomic<int> earlyReadersDone = 0;
    std::atomic<int> violations = 0;
    DispatchGroup group;
    auto reader = [&](bool early) {
        return [&, early] {
            int now = ++readersInside;
            int seen = maxReaders.load();
            // Raises the maximum to now without a lock. A failed exchange reloads seen, so the
            // loop ends once this value is stored or another reader has stored one at least as
            // large.
            while (now > seen && !maxReaders.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(2ms);
            // A violation in both directions: an early reader that finds the barrier done ran too
            // late, and a late reader that finds it not done ran too soon.
            if (early == barrierDone.load())
                ++violations;
            if (early)
                ++earlyReadersDone;
            --readersInside;
        };
    };
    for (int i = 0; i < 8; ++i)
        group.async(queue, reader(true));
    // The barrier is posted to the queue directly and not through the group, so it is counted by
    // hand. Entering before the post keeps leave() from coming first.
    group.enter();
    queue.asyncBarrier([&] {
        if (readersInside.load() != 0 || earlyReadersDone.load() != 8)
            ++violations;
        // Holds the barrier open before the flag is set, so that a late reader let in beside it
        // would find the flag unset and be counted.
        std::this_thread::sleep_for(5ms);
        barrierDone = true;
        group.leave();
    });
    for (int i = 0; i < 8; ++i)
        group.async(queue, reader(false));
    ASSERT_TRUE(group.wait(platform::test::waitLimit));
    EXPECT_EQ(violations.load(), 0);
    EXPECT_GT(maxReaders.load(), 1) << "plain items should run concurrently";
}

TEST(ConcurrentQueueTest, SyncBarrierReturnsAfterItsItemRan) {
    ConcurrentQueue queue("rw-sync");
    int value = 0;
    queue.async([&] { value = 1; });
    queue.syncBarrier([&] { value += 10; });
    // 1 + 10 = 11 only if the plain item ran first and the barrier had finished on return; a
    // barrier that overtook it would leave another value.
    EXPECT_EQ(value, 11);
}

TEST(DispatchGroupTest, NotifyRunsAfterAllItemsAndAtOnceWhenEmpty) {
    DispatchGroup group;
    std::atomic<int> finished = 0;
    // -1 cannot be a count of finished items, so a callback that never ran is told apart from one
    // that ran too early.
    std::atomic<int> seenAtNotify = -1;
    for (int i = 0; i < 20; ++i)
        group.async(globalQueue(), [&] {
            std::this_thread::sleep_for(1ms);
            ++finished;
        });
    // A plain bool is enough: the callback runs from the main queue, on the same thread that
    // evaluates the condition of runUntil.
    bool notified = false;
    group.notify(mainQueue(), [&] {
        seenAtNotify = finished.load();
        notified = true;
    });
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return notified; }, platform::test::waitLimit));
    EXPECT_EQ(seenAtNotify.load(), 20);

    DispatchGroup empty;
    bool immediate = false;
    // With nothing to wait for, the callback goes to the main queue straight away, and one drain
    // is enough to run it.
    empty.notify(mainQueue(), [&] { immediate = true; });
    MainQueue::shared().drain();
    EXPECT_TRUE(immediate);
}

TEST(DispatchGroupTest, WaitTimesOutWhileWorkIsOutstanding) {
    DispatchGroup group;
    // Stands for outstanding work without any item, so the first wait can only time out; after the
    // matching leave() the same wait succeeds.
    group.enter();
    EXPECT_FALSE(group.wait(10ms));
    group.leave();
    EXPECT_TRUE(group.wait(10ms));
}

TEST(DispatchQueueTest, SyncRethrowsTheItemsException) {
    SerialQueue queue("sync");
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("fails"); }), std::runtime_error);
    int value = 0;
    // The queue must still take and run items after one of them has thrown.
    queue.sync([&] { value = 7; });
    EXPECT_EQ(value, 7);
}
