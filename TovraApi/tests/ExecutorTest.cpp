/*
 * Checks that an Executor job computes in the background, delivers on the main thread, and drops
 * results that a newer submission has replaced. ManualQueue stands in for the background queue, so
 * a test decides with release when each computation finishes. The result then waits in the main
 * queue until drainMain runs it, and record stores it in delivered. Positions in the queue count
 * submissions: the first is 0, the second 1. The two tests at the end work without the fixture.
 */
#include "TovraApi/Tasks/Executor.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/tests/WaitLimit.h"

#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tovra {
namespace {

// Holds work items until the test releases them; each released item runs on a thread of its own.
class ManualQueue final : public platform::DispatchQueue {
public:
    void async(platform::WorkItem item) override {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
    }
    std::string label() const override { return "manual"; }

    std::size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

    // Runs the item submitted at position index (counting from the first ever) and waits for it.
    void release(std::size_t index) {
        platform::WorkItem item;
        {
            std::lock_guard lock(m_mutex);
            // The item is moved out but its slot stays, so later positions do not shift. A
            // position that was not submitted yet makes at() throw.
            item = std::move(m_items.at(index));
        }
        ASSERT_TRUE(item) << "released twice";
        // The item runs outside the lock, so it could submit more work without blocking itself.
        // The join means that the computation is over when release returns, and data it wrote can
        // be read without a lock.
        std::thread(item).join();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<platform::WorkItem> m_items;
};

class ExecutorTest : public testing::Test {
protected:
    void SetUp() override {
        // Anything an earlier test left in the main queue must not run in the middle of this one.
        platform::MainQueue::shared().drain();
        m_previous = Internal::replaceExecutorBackgroundQueue(&queue);
    }
    void TearDown() override {
        // The queue is a member of this fixture, so the executor must stop using it before the
        // fixture is destroyed. Draining comes after that, while the callbacks from record, which
        // hold a pointer to the fixture, can still run.
        Internal::replaceExecutorBackgroundQueue(m_previous);
        platform::MainQueue::shared().drain();
    }

    static void drainMain() { platform::MainQueue::shared().drain(); }

    ManualQueue queue;
    std::vector<std::string> delivered;

    std::function<void(std::string)> record() {
        return [this](std::string value) {
            // Checked on each delivery, so every test that uses record also checks the thread.
            EXPECT_TRUE(platform::MainQueue::isMainThread());
            delivered.push_back(std::move(value));
        };
    }

private:
    platform::DispatchQueue* m_previous = nullptr;
};

TEST_F(ExecutorTest, OneSubmissionIsDeliveredOnceOnTheMainThread) {
    Executor::Job<std::string> job;
    bool ranOffMain = false;
    job.submit(
        [&] {
            ranOffMain = !platform::MainQueue::isMainThread();
            return std::string("value");
        },
        record());
    EXPECT_TRUE(delivered.empty()); // submit returns first
    queue.release(0);
    EXPECT_TRUE(delivered.empty()); // delivery waits for the main queue
    drainMain();
    EXPECT_EQ(delivered, std::vector<std::string>{"value"});
    EXPECT_TRUE(ranOffMain);
    // A second drain shows that nothing was queued twice.
    drainMain();
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(ExecutorTest, NewerFinishingFirstIsDeliveredAndTheOlderDropped) {
    Executor::Job<std::string> job;
    job.submit([] { return std::string("A"); }, record());
    job.submit([] { return std::string("B"); }, record());
    // B finishes first and is delivered. When A finishes later, its result is out of date and is
    // dropped.
    queue.release(1);
    drainMain();
    EXPECT_EQ(delivered, std::vector<std::string>{"B"});
    queue.release(0);
    drainMain();
    EXPECT_EQ(delivered, std::vector<std::string>{"B"});
}

TEST_F(ExecutorTest, OlderFinishingFirstIsDroppedAndTheNewerStillDelivered) {
    Executor::Job<std::string> job;
    job.submit([] { return std::string("A"); }, record());
    job.submit([] { return std::string("B"); }, record());
    queue.release(0);
    drainMain();
    // A is dropped although B has not finished yet: what counts is the newest submission, not the
    // newest delivery.
    EXPECT_TRUE(delivered.empty());
    queue.release(1);
    drainMain();
    EXPECT_EQ(delivered, std::vector<std::string>{"B"});
}

TEST_F(ExecutorTest, DifferentJobsAreDeliveredInTheOrderTheirWorkFinishes) {
    Executor::Job<std::string> first, second;
    first.submit([] { return std::string("first"); }, record());
    second.submit([] { return std::string("second"); }, record());
    // The submissions belong to separate jobs, so neither replaces the other, and both results
    // arrive in the order the work was finished.
    queue.release(1);
    queue.release(0);
    drainMain();
    EXPECT_EQ(delivered, (std::vector<std::string>{"second", "first"}));
}

TEST_F(ExecutorTest, CopiesOfAJobAreTheSameJob) {
    Executor::Job<std::string> job;
    const auto copy = job;
    job.submit([] { return std::string("A"); }, record());
    // Copies share one state, so this submission replaces the one made through the original.
    // Submitting works on a const copy too.
    copy.submit([] { return std::string("B"); }, record());
    queue.release(0);
    queue.release(1);
    drainMain();
    EXPECT_EQ(delivered, std::vector<std::string>{"B"});
}

TEST_F(ExecutorTest, AJobIsSubmittedAgainAfterADelivery) {
    Executor::Job<std::string> job;
    job.submit([] { return std::string("A"); }, record());
    queue.release(0);
    drainMain();
    job.submit([] { return std::string("B"); }, record());
    // Positions go on counting after a release, so the second submission is 1 although the first
    // one is done.
    queue.release(1);
    drainMain();
    EXPECT_EQ(delivered, (std::vector<std::string>{"A", "B"}));
}

TEST_F(ExecutorTest, AFailingComputationIsLoggedAndDeliversNothing) {
    platform::ScopedLogCapture capture;
    Executor::Job<std::string> job;
    // The exception is thrown on a background thread, where it would end the process if nothing
    // caught it.
    job.submit([]() -> std::string { throw std::runtime_error("parser crashed"); }, record());
    queue.release(0);
    drainMain();
    EXPECT_TRUE(delivered.empty());
    bool logged = false;
    for (const auto& text : capture.sink().texts())
        logged = logged || text.find("An executor job failed") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ExecutorTest, MoveOnlyValues) {
    // A unique_ptr cannot be copied, so this would not even compile if the value were copied on
    // its way to the callback.
    Executor::Job<std::unique_ptr<int>> job;
    int received = 0;
    job.submit([] { return std::make_unique<int>(5); },
               [&](std::unique_ptr<int> value) { received = *value; });
    queue.release(0);
    drainMain();
    EXPECT_EQ(received, 5);
}

TEST(ExecutorDeathTest, SubmittingOffTheMainThreadStopsTheProcessInEveryBuild) {
    Executor::Job<int> job;
    // The death test runs the statement in a child process and compares what it prints on the
    // error stream with the text.
    EXPECT_DEATH(std::thread([&] { job.submit([] { return 1; }, [](int) {}); }).join(),
                 "submitted on the main thread");
}

// There is no fixture here, so the queue is not replaced and the computation really runs in the
// background.
TEST(ExecutorGlobalQueueTest, RunsOnTheGlobalQueue) {
    Executor::Job<int> job;
    std::optional<int> received;
    job.submit([] { return 6 * 7; }, [&](int value) { received = value; });
    // Runs the main queue on this thread until the value has arrived or the time limit is over.
    // The callback therefore writes received on the same thread that reads it.
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return received.has_value(); },
                                                       platform::test::waitLimit));
    EXPECT_EQ(received, 42);
}

} // namespace
} // namespace tovra
