/*
 * Checks the popover that lists the queue's tasks, one row per task with a pause and an abort
 * button. The tests submit scripted tasks, run their steps by hand and compare each row with the
 * phase and progress of its task. Clicks and keys go the other way, from the popover to the queue.
 * Row reports are throttled by a fake clock, so a test calls settle() or advances the clock before
 * it reads a row that may lag behind. The fakes at the top supply the one action whose hotkey
 * closes the popover.
 */
#include "Tovra/Tasks/AsyncOperationCellView.h"
#include "Tovra/Tasks/AsyncTaskViewController.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "Tovra/tests/DialogTestSupport.h"
#include "Tovra/tests/TaskQueueFixture.h"
#include "TovraApi/Tasks/AsyncTaskError.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"

#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::pressKey;
using test::ScriptTask;

// Its apply() does nothing, so when the popover closes on this action's hotkey, the popover did it
// by itself.
class ShowQueueAction final : public Action {
public:
    std::string id() const override { return "core.queue"; }
    std::string name() const override { return "Show Queue"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext&) const override {}
};

// Knows one action, "core.queue", bound to the given hotkeys.
class FakeActionRepository final : public ActionRepository {
public:
    // Tests assign this directly, also while a popover is open.
    std::vector<Hotkey> queueHotkeys;

    std::vector<std::shared_ptr<Action>> actions() const override { return {showQueue}; }
    std::shared_ptr<Action> action(const std::string& id) const override {
        return id == "core.queue" ? showQueue : nullptr;
    }
    // Finds nothing for a hotkey. The closing key therefore has to be recognised through the
    // hotkeys of "core.queue".
    std::shared_ptr<Action> action(const Hotkey&) const override { return nullptr; }
    std::vector<Hotkey> getHotkeys(const Action& a) const override {
        return a.id() == "core.queue" ? queueHotkeys : std::vector<Hotkey>{};
    }
    std::vector<Hotkey> getHotkeys(BaseAction) const override { return {}; }

    std::shared_ptr<Action> showQueue = std::make_shared<ShowQueueAction>();
};

// An error whose answer is given by the test while the task waits in phase error.
class ProbeError final : public AsyncTaskError {
public:
    explicit ProbeError(std::function<void()> whileAsked) : m_whileAsked(std::move(whileAsked)) {}
    // Runs the test's checks first, while the task is still in phase error, then answers with an
    // abort that carries state 7. The state has to be finished, which is why the task needs one
    // more step to leave the queue.
    std::any fix() override {
        m_whileAsked();
        return AsyncTaskResult<ScriptTask>::abort(7);
    }

private:
    std::function<void()> m_whileAsked;
};

class AsyncTaskPopoverTest : public test::TaskQueueFixture {
protected:
    AsyncTaskViewController::Services services() {
        // The functions capture the fixture and the theme is handed out by reference, so a popover
        // must not outlive the fixture. Popovers are locals of the test bodies, which end first.
        return {queue, [this]() -> const Theme& { return theme; }, [this] { return actions; }};
    }

    // n tasks named t0 …, each with indeterminate progress; t0 runs (its step waits), the others wait.
    void submitTasks(int n) {
        // The tasks are submitted first and changed in a second loop, so the first one is already
        // running when its progress is set.
        for (int i = 0; i < n; ++i)
            submit("t" + std::to_string(i));
        // Indeterminate progress is what gives a running or pending row its moving stripes.
        for (int i = 0; i < n; ++i)
            queue->at(i)->context()->setProgress(AsyncTaskProgress::indeterminate());
        // Delivers the reports that wait in the main queue, so a test starts with none of them
        // left over.
        platform::MainQueue::shared().drain();
    }

    QString image(AsyncTaskViewController& popover, int row) {
        return AsyncOperationCellView::imageOf(*popover.cell(row)->pauseButton());
    }
    bool animating(AsyncTaskViewController& popover, int row) {
        return popover.cell(row)->progress()->isAnimating();
    }

    // Lets held-back progress reports through.
    void settle() {
        // One second is well past the throttle's interval; the drain then delivers what the
        // advanced clock has released.
        clock->advance(std::chrono::seconds(1));
        platform::MainQueue::shared().drain();
    }

    // While task 0 waits in phase error: its row shows the pause image without stripes, and neither
    // button does anything.
    void whileAsked() {
        // Proves to the test that the question was really asked; without it, checks that did not
        // run would pass unnoticed.
        asked = true;
        // The row is redrawn by a report, so the pending one must arrive before the image and
        // stripes are read.
        settle();
        EXPECT_EQ(phase(0), AsyncTaskPhase::error);
        EXPECT_EQ(image(*popup, 0), "Async_Pause");
        EXPECT_FALSE(animating(*popup, 0));
        popup->cell(0)->pauseButton()->click();
        popup->cell(0)->abortButton()->click();
        EXPECT_EQ(phase(0), AsyncTaskPhase::error);
    }

    // As a member it exists before a test body creates its first widget, which Qt requires.
    test::WidgetTestApplication app;
    // Set by the test before it runs the failing step, because whileAsked() uses it without a null
    // check. Not owned.
    AsyncTaskViewController* popup = nullptr;
    bool asked = false;
    Theme theme = Theme::fromNodra(*nodra::emptyConfig());
    std::shared_ptr<FakeActionRepository> actions = std::make_shared<FakeActionRepository>();
};

TEST_F(AsyncTaskPopoverTest, AnEmptyQueueShowsNothing) {
    QWidget bar;
    // Both ways to open are checked: the static one returns null for an empty queue, the member
    // returns false and stays hidden.
    EXPECT_EQ(AsyncTaskViewController::showPopover(&bar, services()), nullptr);
    AsyncTaskViewController popover(services());
    EXPECT_FALSE(popover.show(&bar));
    EXPECT_FALSE(popover.isVisible());
}

// Each phase: the pause button's image, what its click and the abort click do, the stripes.
TEST_F(AsyncTaskPopoverTest, RowsFollowTheirTasksPhases) {
    // The step returns an error at once. Its answer runs whileAsked() and then aborts the task.
    submit("t0", {[this](AsyncTaskContext&, int&) {
               return AsyncTaskResult<ScriptTask>::error(
                   std::make_shared<ProbeError>([this] { whileAsked(); }));
           }});
    submit("t1");
    submit("t2");
    for (int i = 0; i < 3; ++i)
        queue->at(i)->context()->setProgress(AsyncTaskProgress::indeterminate());
    platform::MainQueue::shared().drain();
    AsyncTaskViewController popover(services());
    ASSERT_TRUE(popover.show(nullptr));
    // Must be set before steps.runNext() below, which leads to whileAsked().
    popup = &popover;

    // Our own images, from the resources.
    EXPECT_FALSE(popover.cell(0)->abortButton()->icon().pixmap(16).isNull());
    EXPECT_FALSE(popover.cell(0)->pauseButton()->icon().pixmap(16).isNull());

    // running and pending
    EXPECT_EQ(phase(0), AsyncTaskPhase::running);
    EXPECT_EQ(phase(1), AsyncTaskPhase::pending);
    // A pending row looks like a running one: it offers pause and its stripes move.
    for (int row : {0, 1}) {
        EXPECT_EQ(image(popover, row), "Async_Pause") << row;
        EXPECT_TRUE(animating(popover, row)) << row;
    }
    popover.cell(1)->abortButton()->click(); // abort is for running or paused tasks
    EXPECT_EQ(phase(1), AsyncTaskPhase::pending);

    // pending → paused → pending by the pause button
    popover.cell(2)->pauseButton()->click();
    settle();
    EXPECT_EQ(phase(2), AsyncTaskPhase::paused);
    EXPECT_EQ(image(popover, 2), "Async_Resume");
    EXPECT_FALSE(animating(popover, 2));
    popover.cell(2)->pauseButton()->click();
    settle();
    EXPECT_EQ(phase(2), AsyncTaskPhase::pending);
    EXPECT_EQ(image(popover, 2), "Async_Pause");

    // error: the step asks; while it does, both buttons do nothing
    steps.runNext();
    EXPECT_TRUE(asked);
    steps.runNext(); // t0's abort step: t1 starts
    settle();
    // With t0 gone the indexes have moved: row 0 is now t1 and row 1 is t2.
    ASSERT_EQ(queue->count(), 2);
    EXPECT_EQ(popover.table()->count(), 2);

    // running → paused → aborted by the buttons
    EXPECT_EQ(phase(0), AsyncTaskPhase::running);
    popover.cell(0)->pauseButton()->click();
    EXPECT_EQ(phase(0), AsyncTaskPhase::paused);
    popover.cell(0)->abortButton()->click();
    EXPECT_EQ(phase(0), AsyncTaskPhase::aborted);

    // aborted while its step is still under way: the row stops its stripes, the buttons do nothing
    settle();
    // The resume image belongs to the paused phase alone, so an aborted row is back to the pause
    // image.
    EXPECT_EQ(image(popover, 0), "Async_Pause");
    EXPECT_FALSE(animating(popover, 0));
    popover.cell(0)->abortButton()->click();
    popover.cell(0)->pauseButton()->click();
    EXPECT_EQ(phase(0), AsyncTaskPhase::aborted);
    // t1 is aborted but its step has not ended, so it still takes its place in the queue beside
    // t2.
    EXPECT_EQ(queue->count(), 2);
}

TEST_F(AsyncTaskPopoverTest, HeightStopsAt400) {
    submitTasks(2);
    AsyncTaskViewController two(services());
    ASSERT_TRUE(two.show(nullptr));
    // Below the limit the table is as high as its rows, here two of them.
    EXPECT_EQ(two.tableHeight(), 2 * AsyncOperationCellView::rowHeight);
    two.close();

    // Adds 28 tasks to the two above, 30 in all, so that the rows are higher than the limit.
    for (int i = 2; i < 30; ++i)
        submit("t" + std::to_string(i));
    AsyncTaskViewController thirty(services());
    ASSERT_TRUE(thirty.show(nullptr));
    EXPECT_EQ(thirty.table()->count(), 30);
    // All 30 rows exist; just the height of the table is cut off.
    EXPECT_EQ(thirty.tableHeight(), AsyncTaskViewController::maximumTableHeight);
}

TEST_F(AsyncTaskPopoverTest, ClosesWhenTheLastTaskEndsAndStopsListening) {
    submitTasks(1);
    AsyncTaskViewController popover(services());
    ASSERT_TRUE(popover.show(nullptr));
    ASSERT_TRUE(popover.isVisible());
    // The success is applied within this call, so the popover is closed before the next line and
    // no clock has to move.
    steps.runNext(); // t0 succeeds and leaves the queue
    EXPECT_EQ(queue->count(), 0);
    EXPECT_FALSE(popover.isVisible());

    // No longer a listener: a new task leaves the closed popover alone.
    submit("later");
    // Delivers what the new task reported, so a popover still listening would have had its chance
    // to react.
    platform::MainQueue::shared().drain();
    EXPECT_EQ(popover.table()->count(), 1);
    EXPECT_FALSE(popover.isVisible());
}

TEST_F(AsyncTaskPopoverTest, ProgressOutsideZeroToOne) {
    submitTasks(1);
    AsyncTaskViewController popover(services());
    ASSERT_TRUE(popover.show(nullptr));
    const auto context = queue->at(0)->context();
    auto* bar = popover.cell(0)->progress();
    // The cases build on each other, so their order matters. Progress 1.5 is out of range: the bar
    // turns indeterminate and keeps the 0.5 of the case before. An item progress of -0.2 is shown
    // as -1, the same as an indeterminate one. Exactly 1.0 is still in range and makes the bar
    // determinate again.
    const struct {
        AsyncTaskProgress progress, item;
        bool indeterminate;
        double shownProgress, shownItem;
    } cases[] = {
        {AsyncTaskProgress::determinate(0.5), AsyncTaskProgress::determinate(0.25), false, 0.5, 0.25},
        {AsyncTaskProgress::determinate(1.5), AsyncTaskProgress::determinate(-0.2), true, 0.5, -1.0},
        {AsyncTaskProgress::determinate(1.0), AsyncTaskProgress::indeterminate(), false, 1.0, -1.0},
    };
    for (const auto& c : cases) {
        context->setProgress(c.progress);
        context->setItemProgress(c.item);
        clock->advance(std::chrono::seconds(1)); // past the report throttle
        platform::MainQueue::shared().drain();
        EXPECT_EQ(bar->isIndeterminate(), c.indeterminate) << c.progress.value();
        // For the indeterminate case this reads the value kept from before, not the one just set.
        EXPECT_DOUBLE_EQ(bar->progress(), c.shownProgress) << c.progress.value();
        EXPECT_DOUBLE_EQ(bar->itemProgress(), c.shownItem) << c.progress.value();
    }
    // The colours come from the theme that services() hands over, here the one made from an empty
    // configuration.
    EXPECT_EQ(bar->borderColor(), theme.asyncProgressBar().border);
    EXPECT_EQ(bar->itemProgressColor(), theme.asyncProgressBar().itemProgress);
}

TEST_F(AsyncTaskPopoverTest, KeysActOnTheSelectedRowOnlyWithoutModifiers) {
    submitTasks(2);
    AsyncTaskViewController popover(services());
    ASSERT_TRUE(popover.show(nullptr));
    // The keys are sent to the list widget itself, which is where the popover has to pick them up.
    QWidget& list = *popover.table();
    ASSERT_EQ(popover.table()->currentRow(), 0) << "the first row is selected at opening";

    pressKey(list, Qt::Key_Space, Qt::ShiftModifier); // default handling
    EXPECT_EQ(phase(0), AsyncTaskPhase::running);
    // Space switches between pause and resume: here it pauses the running task, further down it
    // resumes a paused one.
    pressKey(list, Qt::Key_Space);
    EXPECT_EQ(phase(0), AsyncTaskPhase::paused);
    // With Ctrl the key is not taken as an abort; the plain D below and the plain A further down
    // both abort.
    pressKey(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(phase(0), AsyncTaskPhase::paused);
    pressKey(list, Qt::Key_D);
    EXPECT_EQ(phase(0), AsyncTaskPhase::aborted);

    // Keys now reach the task in the second row; the aborted task 0 is still listed above it.
    popover.table()->setCurrentRow(1);
    pressKey(list, Qt::Key_P);
    EXPECT_EQ(phase(1), AsyncTaskPhase::paused);
    pressKey(list, Qt::Key_Space); // resumed: it runs, as task 0 no longer counts
    EXPECT_EQ(phase(1), AsyncTaskPhase::running);
    pressKey(list, Qt::Key_P);
    EXPECT_EQ(phase(1), AsyncTaskPhase::paused);
    pressKey(list, Qt::Key_A);
    EXPECT_EQ(phase(1), AsyncTaskPhase::aborted);
    // Clearing the selection leaves Qt's current row as it was, so a current row and a selected
    // row are two different things here.
    popover.table()->clearSelection();
    pressKey(list, Qt::Key_P); // no selected row: nothing
    EXPECT_EQ(phase(1), AsyncTaskPhase::aborted);
}

TEST_F(AsyncTaskPopoverTest, TheShowQueueKeyClosesOnlyWithoutModifiers) {
    submitTasks(1);
    // The hotkey itself has a modifier and the pressed keys match it, yet the popover stays open.
    actions->queueHotkeys = {*Hotkey::parse("ctrl+q")};
    AsyncTaskViewController popover(services());
    ASSERT_TRUE(popover.show(nullptr));
    pressKey(*popover.table(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(popover.isVisible());

    // Changed while the popover is open: the hotkeys are looked up when a key arrives, not once at
    // opening.
    actions->queueHotkeys = {*Hotkey::parse("q")};
    // A key without modifiers that is not bound to the action closes nothing.
    pressKey(*popover.table(), Qt::Key_W);
    EXPECT_TRUE(popover.isVisible());
    pressKey(*popover.table(), Qt::Key_Q);
    EXPECT_FALSE(popover.isVisible());
}

TEST_F(AsyncTaskPopoverTest, AReportRedrawsItsOwnRowOnly) {
    submitTasks(5);
    AsyncTaskViewController popover(services());
    ASSERT_TRUE(popover.show(nullptr));
    // Lets the reports from opening and submitting pass and the interval run out, so the next
    // title is reported at once.
    settle();
    queue->at(2)->context()->setTitle("first");  // reported at once
    queue->at(2)->context()->setTitle("second"); // held back by the report throttle
    queue->at(3)->context()->setTitle("three");  // task 3's own report
    // Task 3 has a throttle of its own: its title appears although task 2 has a report held back.
    // Drawing row 3 does not bring "second" into row 2 early.
    EXPECT_EQ(popover.cell(3)->title()->text(), "three");
    EXPECT_EQ(popover.cell(2)->title()->text(), "first");
    settle();
    EXPECT_EQ(popover.cell(2)->title()->text(), "second");
}

} // namespace
} // namespace tovra
