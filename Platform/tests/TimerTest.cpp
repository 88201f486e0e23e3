/*
 * Tests timers scheduled with runAfter, mostly on a fake clock that moves when a test says so. A
 * timer takes two steps: advancing the clock makes it due, and draining the main queue runs its
 * callback. The fixture's advance does both, and one test splits them to show the callback waits
 * for the drain. The last test uses the real clock. The queue and the timers are shared by the
 * whole process, so the fixture empties the queue before and after each test.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Platform/tests/WaitLimit.h"

#include <gtest/gtest.h>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

struct FakeClockTimers : testing::Test {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();

    void SetUp() override {
        MainQueue::shared().drain();
        MainTimers::shared().installClock(clock);
    }
    void TearDown() override {
        // The fake clock must still be installed here: leftover callbacks hold references to
        // locals of a finished test and must not reach the next one.
        clock->advance(24h); // flush what a failing test left
        MainQueue::shared().drain();
        MainTimers::shared().installClock(nullptr);
    }
    void advance(std::chrono::milliseconds by) {
        clock->advance(by);
        MainQueue::shared().drain();
    }
};

} // namespace

TEST_F(FakeClockTimers, FireInDueOrderAndNeverEarly) {
    std::vector<int> fired;
    runAfter(300ms, [&] { fired.push_back(3); });
    runAfter(100ms, [&] { fired.push_back(1); });
    runAfter(200ms, [&] { fired.push_back(2); });
    runAfter(200ms, [&] { fired.push_back(22); }); // same due time: scheduling order

    // The clock stands at 99, 100, 250 and 1250 ms after the four steps; the stop at 250 takes
    // both 200 ms timers and leaves the 300 ms one.
    advance(99ms);
    EXPECT_TRUE(fired.empty());
    advance(1ms);
    EXPECT_EQ(fired, (std::vector<int>{1}));
    advance(150ms);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 22}));
    advance(1s);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 22, 3}));
    EXPECT_EQ(MainTimers::shared().pendingCount(), 0u);
}

TEST_F(FakeClockTimers, JumpingPastSeveralDueTimesKeepsTheirOrder) {
    std::vector<int> fired;
    // Scheduled from 50 ms down to 10 ms, so scheduling order is the reverse of due order. i is
    // captured by value because the loop variable is gone when the callback runs.
    for (int i = 5; i >= 1; --i)
        runAfter(i * 10ms, [&, i] { fired.push_back(i); });
    advance(1s);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(FakeClockTimers, ItemsRunOnTheMainQueueNotOnTheClock) {
    bool fired = false;
    runAfter(10ms, [&] { fired = true; });
    // Moves the clock without draining, unlike the fixture's advance.
    clock->advance(10ms);
    EXPECT_FALSE(fired);
    MainQueue::shared().drain();
    EXPECT_TRUE(fired);
}

TEST_F(FakeClockTimers, CancelledTimerDoesNotRun) {
    bool fired = false;
    auto handle = runAfter(10ms, [&] { fired = true; });
    handle.cancel();
    advance(20ms);
    EXPECT_FALSE(fired);
}

TEST(SteadyClockTimers, FiresAfterItsDelay) {
    MainTimers::shared().installClock(nullptr);
    const auto start = Clock::now();
    // The default time point means "not fired yet" and is what the wait below tests for.
    Clock::time_point firedAt{};
    runAfter(30ms, [&] { firedAt = Clock::now(); });
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return firedAt != Clock::time_point{}; },
                                             platform::test::waitLimit));
    // Only the lower bound is checked, as a loaded machine may fire late. start is taken before
    // scheduling, so the measured time includes the full delay.
    EXPECT_GE(firedAt - start, 30ms);
}
