/*
 * Checks that a progress bar follows the task queue: which tasks count, when the bar shows stripes
 * instead of a value, and when it hides. Tests submit tasks to the fixture's queue, report
 * progress through a task's context, then call advance() so that the indicator's delayed update
 * reaches the bar. Nothing moves by itself: steps run only when the test starts them, and timers
 * fire only as the fake clock advances. The last test needs no bar, as it asks for the summary of
 * a queue directly.
 */
#include "Tovra/Shell/TaskProgressIndicator.h"

#include "Tovra/tests/TaskQueueFixture.h"
#include "Tovra/tests/WidgetApplication.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace tovra::test {

// The task queue's progress in a bar. A task's report reaches the listeners within 51 ms, a change of
// the list 50 ms later: advance() moves the fake clock past both.
class TaskProgressTest : public TaskQueueFixture {
protected:
    void SetUp() override {
        TaskQueueFixture::SetUp();
        // Needs the listener and clock that the base SetUp() installs, so it comes second.
        indicator = TaskProgressIndicator::attach(queue, bar);
    }
    void TearDown() override {
        // Detached first, because the base TearDown() advances the clock by a second and would
        // otherwise still drive updates into the bar.
        indicator->detach();
        TaskQueueFixture::TearDown();
    }
    void advance(std::chrono::milliseconds by = std::chrono::milliseconds(200)) {
        clock->advance(by);
        // Drained after the clock moves, so that work the timers put on the main queue has run
        // before the test looks at the bar.
        platform::MainQueue::shared().drain();
    }
    void setProgress(std::int64_t index, AsyncTaskProgress progress) {
        queue->at(index)->context()->setProgress(progress);
    }

    WidgetApplication app;
    QWidget window; // never shown: the bar's own hidden state is what counts
    // Deleted by window, its parent.
    GoodProgressBar* bar = new GoodProgressBar(&window);
    std::shared_ptr<TaskProgressIndicator> indicator;
};

TEST_F(TaskProgressTest, SumsTheRunningAndPausedTasks) {
    const struct {
        const char* what;
        AsyncTaskProgress running;
        AsyncTaskProgress paused;
        bool indeterminate;
        double shown;
    } cases[] = {
        {"0.4 + 0.3", AsyncTaskProgress::determinate(0.4), AsyncTaskProgress::determinate(0.3), false, 0.7},
        {"0.8 + 0.7, clamped", AsyncTaskProgress::determinate(0.8), AsyncTaskProgress::determinate(0.7),
         false, 1.0},
        {"one cannot tell", AsyncTaskProgress::determinate(0.4), AsyncTaskProgress::indeterminate(), true, 0},
    };
    for (const auto& c : cases) {
        submit("a");
        submit("b");
        queue->pause(task(1));
        ASSERT_EQ(phase(0), AsyncTaskPhase::running) << c.what;
        ASSERT_EQ(phase(1), AsyncTaskPhase::paused) << c.what;
        setProgress(0, c.running);
        setProgress(1, c.paused);
        advance();

        EXPECT_FALSE(bar->isHidden()) << c.what;
        EXPECT_EQ(bar->isIndeterminate(), c.indeterminate) << c.what;
        EXPECT_EQ(bar->isAnimating(), c.indeterminate) << c.what;
        // An indeterminate bar has no value to compare, so the 0 in that case is only a filler.
        if (!c.indeterminate) {
            EXPECT_DOUBLE_EQ(bar->progress(), c.shown) << c.what;
        }

        // The higher index goes first: if b leaves the queue at once, a still has index 0.
        queue->abort(task(1));
        queue->abort(task(0));
        steps.runNext(); // a's step returns; its abort ends it
        advance();
        // The second condition matters: runNext() with no waiting step only records a failure, so
        // the loop might never end.
        while (queue->count() > 0 && steps.pendingCount() > 0) {
            steps.runNext();
            advance();
        }
        // The next case reuses this queue and bar, so it must start from an empty queue.
        ASSERT_EQ(queue->count(), 0) << c.what;
        EXPECT_TRUE(bar->isHidden()) << c.what;
        EXPECT_FALSE(bar->isAnimating()) << c.what;
    }
}

TEST_F(TaskProgressTest, LeavingTheIndeterminateModeStopsTheStripes) {
    submit("a");
    setProgress(0, AsyncTaskProgress::indeterminate());
    advance();
    ASSERT_TRUE(bar->isAnimating());
    // A nonzero offset makes the reset to 0 below observable.
    bar->setShift(5);

    setProgress(0, AsyncTaskProgress::determinate(0.25));
    advance();
    EXPECT_FALSE(bar->isIndeterminate());
    EXPECT_FALSE(bar->isAnimating());
    EXPECT_EQ(bar->shift(), 0);
    EXPECT_DOUBLE_EQ(bar->progress(), 0.25);
}

TEST_F(TaskProgressTest, TheBarHidesShortlyAfterTheLastTaskLeft) {
    submit("a");
    advance();
    ASSERT_FALSE(bar->isHidden());

    steps.startNext();
    steps.joinAll();
    platform::MainQueue::shared().drain(); // the task completes and leaves the queue
    ASSERT_EQ(queue->count(), 0);
    EXPECT_TRUE(indicator->isUpdatePending());
    EXPECT_FALSE(bar->isHidden()); // not yet

    // 49 ms is just short of the 50 ms delay; the one more below completes it.
    advance(std::chrono::milliseconds(49));
    EXPECT_FALSE(bar->isHidden());
    advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(indicator->isUpdatePending());
}

TEST(TaskProgressSummaryTest, APendingTaskShowsTheBarAtZero) {
    // A queue that starts nothing keeps its task pending.
    StepQueue steps;
    // Holds a plain pointer to steps, which is therefore declared first and outlives it.
    const auto queue = AsyncTaskQueueImpl::make(0, {&steps, nullptr, nullptr, nullptr, nullptr});
    EXPECT_EQ(TaskProgressIndicator::summarize(*queue), (TaskProgressIndicator::Summary{true, false, 0}));

    auto journal = std::make_shared<Journal>();
    queue->submit(ScriptTask{"a", journal, std::make_shared<ScriptTask::Script>()}, 1, {},
                  [](std::optional<std::string>) {});
    ASSERT_EQ(queue->at(0)->context()->phase(), AsyncTaskPhase::pending);
    queue->at(0)->context()->setProgress(AsyncTaskProgress::determinate(0.5)); // pending counts nothing
    EXPECT_EQ(TaskProgressIndicator::summarize(*queue), (TaskProgressIndicator::Summary{false, false, 0}));
}

} // namespace tovra::test
