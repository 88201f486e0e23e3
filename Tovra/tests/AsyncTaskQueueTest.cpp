/*
 * Checks how the queue orders, pauses, aborts and completes its tasks. A submitted task is
 * prepared at once; its steps run when the test calls runNext or startNext, and the result of a
 * step is applied on the main queue. That result completes the task, pauses it with a state, or
 * asks an error's fix() for another result. Gates hold a step at a chosen point so that the test
 * can act in between, and a fake clock drives the throttling of reports. The journal records what
 * happened in order, and most tests compare it as a whole.
 */
#include "Platform/Log/Log.h"
#include "Tovra/tests/TaskQueueFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tovra {
namespace {

using Phase = AsyncTaskPhase;
using Strings = std::vector<std::string>;
using test::Gate;
using test::ScriptTask;
using Result = AsyncTaskResult<ScriptTask>;

// A step that stops with state.
ScriptTask::Step pauseWith(int state) {
    // The returned step ignores the state it is given and stops with the one captured here.
    return [state](AsyncTaskContext&, int&) { return Result::pause(state); };
}

// An error whose answer is scripted; it writes "<name> fix begin" and "<name> fix end" to the journal.
class ScriptedError final : public AsyncTaskError {
public:
    ScriptedError(std::string name, std::shared_ptr<test::Journal> journal, std::function<Result()> answer)
        : m_name(std::move(name)), m_journal(std::move(journal)), m_answer(std::move(answer)) {}

    std::any fix() override {
        m_journal->add(m_name + " fix begin");
        // An answer that throws leaves through here, so "fix begin" then stands in the journal
        // without a "fix end".
        auto result = m_answer();
        m_journal->add(m_name + " fix end");
        // The std::any holds a Result of ScriptTask, the same type the task's own steps return.
        return result;
    }

private:
    std::string m_name;
    std::shared_ptr<test::Journal> m_journal;
    std::function<Result()> m_answer;
};

using AsyncTaskQueueTest = test::TaskQueueFixture;

TEST_F(AsyncTaskQueueTest, TasksRunOneAfterAnotherWithOneQueueChangeAtEachHandover) {
    submit("a");
    submit("b");
    submit("c");
    // Preparing happens at submission, for waiting tasks too, and not when their turn comes.
    EXPECT_EQ(journal->take(), (Strings{"a prepare", "b prepare", "c prepare"}));
    EXPECT_EQ(listener->queueChanges, 3);
    EXPECT_EQ((std::vector{phase(0), phase(1), phase(2)}),
              (std::vector{Phase::running, Phase::pending, Phase::pending}));

    for (const char* next : {"b", "c"}) {
        // Reset before each step, so the count covers one handover: the task that leaves and the
        // one that starts are told as a single change.
        listener->queueChanges = 0;
        steps.runNext();
        EXPECT_EQ(listener->queueChanges, 1) << next;
        // After a's step b and c are left, after b's step just c.
        EXPECT_EQ(queue->count(), next == std::string("b") ? 2 : 1);
        EXPECT_EQ(phase(0), Phase::running) << next;
        EXPECT_EQ(steps.pendingCount(), 1u);
    }
    listener->queueChanges = 0;
    steps.runNext();
    EXPECT_EQ(listener->queueChanges, 1) << "the last one leaves: nothing to start";
    EXPECT_EQ(queue->count(), 0);
    // "run 1" names the state a step starts from, here the first one. After "complete" stands the
    // value of the success, or "-" for an abort.
    EXPECT_EQ(journal->take(),
              (Strings{"a run 1", "a complete a", "b run 1", "b complete b", "c run 1", "c complete c"}));
}

TEST_F(AsyncTaskQueueTest, RunImmediatelyStartsBesideARunningTask) {
    submit("a");
    // The option takes effect although it is not the first in the list.
    submit("b", {}, {AsyncTaskRunOption::notification("x"), AsyncTaskRunOption::runImmediately()});
    EXPECT_EQ(phase(0), Phase::running);
    EXPECT_EQ(phase(1), Phase::running);
    EXPECT_EQ(queue->activeCount(), 2);
    EXPECT_EQ(steps.pendingCount(), 2u);
}

TEST_F(AsyncTaskQueueTest, APausedPendingTaskWaitsUntilResumed) {
    submit("a");
    submit("b");
    // b has not started yet, so the pause keeps it from being started at all.
    queue->pause(task(1));
    EXPECT_EQ(phase(1), Phase::paused);
    // a completes and leaves, so b moves to index 0.
    steps.runNext();
    ASSERT_EQ(queue->count(), 1);
    EXPECT_EQ(phase(0), Phase::paused) << "skipped by the scheduling";
    EXPECT_EQ(steps.pendingCount(), 0u);

    listener->queueChanges = 0;
    // Nothing else is running, so the resumed task starts at once instead of going back to
    // pending.
    queue->resume(task(0));
    EXPECT_EQ(phase(0), Phase::running);
    EXPECT_EQ(listener->queueChanges, 1);
    steps.runNext();
    EXPECT_EQ(journal->take(),
              (Strings{"a prepare", "b prepare", "a run 1", "a complete a", "b run 1", "b complete b"}));
}

TEST_F(AsyncTaskQueueTest, ResumeWhileTheStepExecutesIsDropped) {
    // The step runs on its own thread. entered tells the test that it has begun; goOn keeps it
    // there until the test has tried to resume.
    Gate entered, goOn;
    submit("a", {[&](AsyncTaskContext& context, int& state) {
               entered.open();
               EXPECT_TRUE(goOn.wait());
               // Still false after the resume, as that call was dropped and the task stayed
               // paused.
               EXPECT_FALSE(context.shouldContinue());
               return Result::pause(state + 1);
           }});
    steps.startNext();
    ASSERT_TRUE(entered.wait());
    queue->pause(task(0));
    queue->resume(task(0));
    EXPECT_EQ(phase(0), Phase::paused) << "the step still executes";
    goOn.open();
    steps.joinAll();
    // The step has returned, but its result is waiting in the main queue. Starting again now would
    // run without the state it brings.
    queue->resume(task(0));
    EXPECT_EQ(phase(0), Phase::paused) << "its result has not been applied yet";

    // Applies the pause with state 2; from here on a resume is possible.
    platform::MainQueue::shared().drain();
    EXPECT_EQ(phase(0), Phase::paused);
    queue->resume(task(0));
    EXPECT_EQ(phase(0), Phase::running);
    steps.runNext();
    // The second run starts from state 2, which the first step returned as 1 + 1.
    EXPECT_EQ(journal->take(), (Strings{"a prepare", "a run 1", "a run 2", "a complete a"}));
}

TEST_F(AsyncTaskQueueTest, AbortingAPausedTaskFinishesItsStateInTheBackground) {
    // The task stops with state 7, which the abort must later clean up.
    submit("a", {pauseWith(7)});
    submit("b");
    steps.runNext();
    ASSERT_EQ(phase(0), Phase::paused);
    ASSERT_EQ(phase(1), Phase::running) << "a paused task makes room";
    // Kept because the task has left the queue by the time its phase is read at the end.
    const auto context = task(0)->context();
    // The task has no step under way, so the abort starts one of its own that finishes state 7. It
    // waits behind b's step, which was started earlier.
    queue->abort(task(0));
    EXPECT_EQ(context->phase(), Phase::aborted);
    queue->abort(task(1)); // running: its step's result decides
    steps.runNext();       // b's step: a success stays a success
    steps.runNext();       // a's abort
    // The state is finished off the main thread, and the completion is still told, without a
    // value.
    EXPECT_EQ(journal->take(), (Strings{"a prepare", "b prepare", "a run 1", "b run 1", "b complete b",
                                        "a finish 7 background", "a complete -"}));
    EXPECT_EQ(queue->count(), 0);
    EXPECT_EQ(context->phase(), Phase::paused) << "a finished task reads paused";
}

TEST_F(AsyncTaskQueueTest, ATaskInErrorHoldsTheOthersBack) {
    std::vector<std::string> seen;
    // The answer runs while a is in phase error, so it can look at the queue and even submit to
    // it.
    const auto error = std::make_shared<ScriptedError>("a", journal, [&] {
        // A task in error is not counted as active, yet nothing else is started while its question
        // is open.
        seen.push_back("active " + std::to_string(queue->activeCount()));
        seen.push_back("a error " + std::to_string(phase(0) == Phase::error));
        seen.push_back("b pending " + std::to_string(phase(1) == Phase::pending));
        // A task submitted during the question is prepared but has to wait like the others.
        submit("c");
        seen.push_back("c pending " + std::to_string(phase(2) == Phase::pending));
        seen.push_back("steps " + std::to_string(steps.pendingCount()));
        return Result::pause(5);
    });
    submit("a", {[error](AsyncTaskContext&, int&) { return Result::error(error); }});
    submit("b");
    steps.runNext();
    EXPECT_EQ(seen, (Strings{"active 0", "a error 1", "b pending 1", "c pending 1", "steps 0"}));
    EXPECT_EQ(phase(0), Phase::running) << "went straight back to running, not through pending";
    EXPECT_EQ(steps.pendingCount(), 1u);
    // Three steps remain: a's second run, then b, then c.
    steps.runNext();
    steps.runNext();
    steps.runNext();
    // "c prepare" lies between a's "fix begin" and "fix end", and a goes on with state 5 from the
    // answer before b gets its turn.
    EXPECT_EQ(journal->take(),
              (Strings{"a prepare", "b prepare", "a run 1", "a fix begin", "c prepare", "a fix end",
                       "a run 5", "a complete a", "b run 1", "b complete b", "c run 1", "c complete c"}));
}

TEST_F(AsyncTaskQueueTest, ErrorAnswers) {
    struct Case {
        const char* what;
        std::function<Result()> answer;
        Strings expected;
    };
    // An answer is treated like the result of a step. A pause runs the task again from the given
    // state, a success completes it, and an abort finishes its state if it brings one.
    const Case cases[] = {
        {"pause",
         [] { return Result::pause(5); },
         {"t run 1", "t fix begin", "t fix end", "t run 5", "t complete t"}},
        {"abort with a state",
         [] { return Result::abort(9); },
         {"t run 1", "t fix begin", "t fix end", "t finish 9 background", "t complete -"}},
        {"abort without one",
         [] { return Result::abort(); },
         {"t run 1", "t fix begin", "t fix end", "t complete -"}},
        {"success",
         [] { return Result::success("answered"); },
         {"t run 1", "t fix begin", "t fix end", "t complete answered"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = std::make_shared<ScriptedError>("t", journal, c.answer);
        submit("t", {[error](AsyncTaskContext&, int&) { return Result::error(error); }});
        // Drops the "prepare" line, so the expected lists start with the first run.
        journal->take();
        // Pause and abort with a state need two steps, the other two answers one. The second
        // condition ends the loop if a task is stuck, and the next check then reports it.
        while (queue->count() > 0 && steps.pendingCount() > 0)
            steps.runNext();
        EXPECT_EQ(queue->count(), 0);
        EXPECT_EQ(journal->take(), c.expected);
    }
}

TEST_F(AsyncTaskQueueTest, AnErrorAnsweredByAnotherErrorAsksAgain) {
    const auto second = std::make_shared<ScriptedError>("second", journal, [] { return Result::pause(3); });
    const auto first =
        std::make_shared<ScriptedError>("first", journal, [second] { return Result::error(second); });
    // The step knows the first error alone; the second one comes from the first one's answer.
    submit("a", {[first](AsyncTaskContext&, int&) { return Result::error(first); }});
    // One step leads through both questions; the answer to the second one, a pause with state 3,
    // is what counts.
    steps.runNext();
    steps.runNext();
    EXPECT_EQ(journal->take(), (Strings{"a prepare", "a run 1", "first fix begin", "first fix end",
                                        "second fix begin", "second fix end", "a run 3", "a complete a"}));
}

// The answer dialog runs a modal loop, in which the main queue goes on: a second task's error arrives
// meanwhile and is asked only after the first answer.
TEST_F(AsyncTaskQueueTest, OneAnswerDialogAtATime) {
    // Each error must be asked exactly once, even though b's error turns up while the answer to a
    // is still open.
    int fixesOfA = 0, fixesOfB = 0;
    std::vector<std::string> seenDuringA;
    const auto errorB = std::make_shared<ScriptedError>("b", journal, [&] {
        ++fixesOfB;
        return Result::abort(4);
    });
    const auto errorA = std::make_shared<ScriptedError>("a", journal, [&] {
        ++fixesOfA;
        platform::MainQueue::shared().drain(); // the nested loop: b's error arrives here
        // b's error has been applied and shows in its phase, but its fix() has to wait until a has
        // its answer.
        seenDuringA.push_back("b error " + std::to_string(phase(1) == Phase::error));
        return Result::pause(2);
    });
    submit("a", {[errorA](AsyncTaskContext&, int&) { return Result::error(errorA); }});
    // Changes the state in place before failing; the answer then aborts with 4 and that state is
    // finished.
    submit("b", {[errorB](AsyncTaskContext&, int& state) {
               state = 4;
               return Result::error(errorB);
           }},
           {AsyncTaskRunOption::runImmediately()});
    // a's error reaches the main queue first.
    steps.startNext();
    // Joining without draining leaves a's result in the main queue. b's result is then queued
    // behind it, which fixes the order of the two errors.
    steps.joinAll();
    steps.startNext();
    steps.joinAll();
    // a's error is asked here, and its answer drains the queue again from inside.
    platform::MainQueue::shared().drain();
    EXPECT_EQ(seenDuringA, (Strings{"b error 1"}));
    steps.runNext(); // a's rerun
    steps.runNext(); // b's finish
    EXPECT_EQ(queue->count(), 0);
    EXPECT_EQ(fixesOfA, 1);
    EXPECT_EQ(fixesOfB, 1);
    const auto lines = journal->take();
    const Strings fixes(lines.begin() + 4, lines.begin() + 8);
    EXPECT_EQ(fixes, (Strings{"a fix begin", "a fix end", "b fix begin", "b fix end"}));
    EXPECT_EQ(Strings(lines.begin() + 8, lines.end()),
              (Strings{"a run 2", "a complete a", "b finish 4 background", "b complete -"}));
}

// A fix() that throws is a fault of its error; it must not keep the queue from asking about later errors.
TEST_F(AsyncTaskQueueTest, AFixThatThrowsHoldsNoLaterErrorBack) {
    // Catches the log, as the exception is reported there and not to the caller.
    platform::ScopedLogCapture log;
    // The lambda just throws, so its return type has to be written out.
    const auto broken = std::make_shared<ScriptedError>(
        "a", journal, []() -> Result { throw std::runtime_error("broken dialog"); });
    const auto fine = std::make_shared<ScriptedError>("b", journal, [] { return Result::abort(); });
    submit("a", {[broken](AsyncTaskContext&, int&) { return Result::error(broken); }});
    submit("b", {[fine](AsyncTaskContext&, int&) { return Result::error(fine); }},
           {AsyncTaskRunOption::runImmediately()});
    // The exception does not come out of this call; otherwise the test would end here.
    steps.runNext();
    steps.runNext();
    // a has a "fix begin" without an end, and b's question is still asked and answered.
    EXPECT_EQ(journal->take(), (Strings{"a prepare", "b prepare", "a run 1", "a fix begin", "b run 1",
                                        "b fix begin", "b fix end", "b complete -"}));
    EXPECT_TRUE(log.sink().contains("broken dialog"));
}

TEST_F(AsyncTaskQueueTest, ATaskAbortedWhileItsErrorIsAnsweredEndsAsAnAbort) {
    const auto error = std::make_shared<ScriptedError>("a", journal, [&] {
        // Sets the phase directly on the context, because queue->abort() does nothing while a task
        // is in phase error.
        std::dynamic_pointer_cast<AsyncTaskContextImpl>(task(0)->context())->setPhase(Phase::aborted);
        // Without the abort this answer would make the task run again from state 6. Now the state
        // is finished instead.
        return Result::pause(6);
    });
    submit("a", {[error](AsyncTaskContext&, int&) { return Result::error(error); }});
    submit("b");
    // Two steps: a's run with the question, then the finish of state 6.
    steps.runNext();
    steps.runNext();
    EXPECT_EQ(journal->take(), (Strings{"a prepare", "b prepare", "a run 1", "a fix begin", "a fix end",
                                        "a finish 6 background", "a complete -"}));
    ASSERT_EQ(queue->count(), 1);
    EXPECT_EQ(phase(0), Phase::running) << "the next task starts";
}

TEST_F(AsyncTaskQueueTest, APauseAfterAnAbortFinishesTheStateTheStepStartedFrom) {
    Gate entered, goOn;
    submit("a", {[&](AsyncTaskContext&, int& state) {
               // Together with the pause below this gives three candidates for the state to
               // finish: 1 at the start, 50 in place and 51 returned.
               state = 50; // changed in place
               entered.open();
               EXPECT_TRUE(goOn.wait());
               return Result::pause(51);
           }});
    steps.startNext();
    ASSERT_TRUE(entered.wait());
    // The step is under way, so the abort just marks the task; the rest follows when the step
    // returns.
    queue->abort(task(0));
    goOn.open();
    steps.joinAll();
    platform::MainQueue::shared().drain();
    // State 1 is finished, neither 50 nor 51. No further step had to be run: the finish was done
    // in the background before the step's thread ended.
    EXPECT_EQ(journal->take(), (Strings{"a prepare", "a run 1", "a finish 1 background", "a complete -"}));
    EXPECT_EQ(queue->count(), 0);
}

TEST_F(AsyncTaskQueueTest, AnAbortAfterTheStepReturnedWaitsForItsResult) {
    Gate goOn;
    submit("a", {[&](AsyncTaskContext&, int&) {
               EXPECT_TRUE(goOn.wait());
               return Result::pause(8);
           }});
    steps.startNext();
    // The phase is paused before the step returns, so state 8 counts as a regular pause and is
    // kept.
    queue->pause(task(0));
    goOn.open();
    steps.joinAll(); // the pause is on its way to the main thread
    // Comes between the return of the step and the drain, when the queue does not know the new
    // state yet.
    queue->abort(task(0));
    EXPECT_EQ(steps.pendingCount(), 0u) << "nothing more is started for it yet";
    platform::MainQueue::shared().drain();
    // The drain has applied the pause and started the abort as a step of its own, which finishes
    // state 8.
    steps.runNext();
    EXPECT_EQ(journal->take(), (Strings{"a prepare", "a run 1", "a finish 8 background", "a complete -"}));
    EXPECT_EQ(queue->count(), 0);
}

TEST_F(AsyncTaskQueueTest, PauseResumeAndAbortOnlyActInTheirPhases) {
    // Tries the three calls from inside the question, where they must leave phase error as it is.
    const auto error = std::make_shared<ScriptedError>("a", journal, [&] {
        queue->pause(task(0));
        queue->abort(task(0));
        queue->resume(task(0));
        EXPECT_EQ(phase(0), Phase::error);
        return Result::abort();
    });
    submit("a", {[error](AsyncTaskContext&, int&) { return Result::error(error); }});
    submit("b");
    // A running task cannot be resumed, and a pending one can be neither resumed nor aborted.
    queue->resume(task(0));
    queue->resume(task(1));
    queue->abort(task(1));
    EXPECT_EQ(phase(0), Phase::running);
    EXPECT_EQ(phase(1), Phase::pending);
    // One step is enough: the answer aborts without a state, so there is nothing to finish.
    steps.runNext();
    EXPECT_EQ(journal->take(),
              (Strings{"a prepare", "b prepare", "a run 1", "a fix begin", "a fix end", "a complete -"}));
}

// The quit: a step under way stops at its next check, a paused or pending task ends without another run, and
// a task submitted afterwards never runs; each ends as an abort (its state finished, its completion told).
TEST_F(AsyncTaskQueueTest, AbortAllEndsEveryTaskWithoutAnotherStep) {
    // Submitted and run first, so that b is paused with state 3 at index 0 when a and c are added
    // behind it.
    submit("b", {pauseWith(3)});
    steps.runNext();
    Gate entered, goOn;
    submit("a", {[&](AsyncTaskContext& context, int&) {
               entered.open();
               EXPECT_TRUE(goOn.wait());
               EXPECT_FALSE(context.shouldContinue());
               return Result::pause(2);
           }});
    submit("c");
    // Starts a on its own thread, where it stays at the gate until after abortAll().
    steps.startNext();
    ASSERT_TRUE(entered.wait());
    ASSERT_EQ((std::vector{phase(0), phase(1), phase(2)}),
              (std::vector{Phase::paused, Phase::running, Phase::pending}));
    // Empties the journal, so the final list holds just what the quit causes.
    journal->take();

    queue->abortAll();
    EXPECT_EQ((std::vector{phase(0), phase(1), phase(2)}),
              (std::vector{Phase::aborted, Phase::aborted, Phase::aborted}));
    // Submitted after the quit: the task is still prepared, but it is aborted at once.
    submit("d");
    EXPECT_EQ(phase(3), Phase::aborted);
    goOn.open();
    steps.joinAll();
    platform::MainQueue::shared().drain();
    // The finishes of the waiting tasks are steps of their own. The check in the loop stops the
    // test when tasks remain but no step does, which would otherwise go on for ever.
    while (queue->count() > 0) {
        ASSERT_GT(steps.pendingCount(), 0u) << "a task was left in the queue";
        steps.runNext();
    }
    auto lines = journal->take();
    // The finishes come in no order that the test relies on, so the lines are sorted before the
    // comparison.
    std::sort(lines.begin(), lines.end());
    // a finishes state 1, from which its step started, and not the 2 it returned after the abort.
    // c and d did not run and finish their first state, 1; b finishes the 3 it paused with.
    EXPECT_EQ(lines, (Strings{"a complete -", "a finish 1 background", "b complete -",
                              "b finish 3 background", "c complete -", "c finish 1 background",
                              "d complete -", "d finish 1 background", "d prepare"}));
}

// A quit while an error question is open (its modal loop runs the main queue): the question answered ends its
// task as an abort, a question waiting behind it is never asked, and an error that arrives later asks
// nothing.
TEST_F(AsyncTaskQueueTest, AbortAllAsksNoMoreErrorQuestions) {
    const auto errorB = std::make_shared<ScriptedError>("b", journal, [] { return Result::pause(4); });
    const auto errorC = std::make_shared<ScriptedError>("c", journal, [] { return Result::pause(5); });
    // Holds c's step until the quit has happened, so its error is certain to arrive afterwards.
    Gate cGoesOn;
    const auto errorA = std::make_shared<ScriptedError>("a", journal, [&] {
        // Plays the part of the dialog's modal loop. b's error is put into its phase here, but its
        // question waits for this one.
        platform::MainQueue::shared().drain(); // b's error arrives and waits
        EXPECT_EQ(phase(1), Phase::error);
        queue->abortAll();
        // Comes after abortAll(); opened earlier, c's error could arrive before the quit and wait
        // like b's.
        cGoesOn.open();
        return Result::pause(2); // as "Skip" would
    });
    submit("a", {[errorA](AsyncTaskContext&, int&) { return Result::error(errorA); }});
    submit("b", {[errorB](AsyncTaskContext&, int&) { return Result::error(errorB); }},
           {AsyncTaskRunOption::runImmediately()});
    submit("c", {[&, errorC](AsyncTaskContext&, int&) {
               EXPECT_TRUE(cGoesOn.wait());
               return Result::error(errorC);
           }},
           {AsyncTaskRunOption::runImmediately()});
    journal->take();
    steps.startNext(); // a
    steps.joinAll();
    steps.startNext(); // b
    steps.joinAll();
    // c must not be joined yet. It waits for the gate that a's answer opens, and that answer runs
    // in the drain on the next line.
    steps.startNext(); // c, until the quit
    platform::MainQueue::shared().drain();
    // The gate is open now, so c can end; the drain after it delivers its error.
    steps.joinAll();
    platform::MainQueue::shared().drain();
    // Runs the steps still left after the quit, so that the queue can empty.
    while (steps.pendingCount() > 0)
        steps.runNext();
    EXPECT_EQ(queue->count(), 0);
    auto lines = journal->take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "b fix begin"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "c fix begin"), 0);
    // The answer was a pause with state 2, which without the quit would have led to a second run.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "a run 2"), 0) << "a went on after its answer";
    // Each task is told of its end exactly once, whether or not its question was asked.
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(name) + " complete -"), 1) << name;
}

TEST_F(AsyncTaskQueueTest, ListenersAreRemovedByIdentity) {
    const auto other = std::make_shared<test::RecordingListener>();
    queue->addListener(other);
    // Added twice on purpose: the listener is then called twice for one change.
    queue->addListener(other);
    submit("a");
    EXPECT_EQ(other->queueChanges, 2);
    // One call removes both entries, as the unchanged count after the next submission shows.
    queue->removeListener(other);
    submit("b");
    EXPECT_EQ(other->queueChanges, 2);
    EXPECT_EQ(listener->queueChanges, 2);
}

TEST_F(AsyncTaskQueueTest, CompletionSound) {
    struct Case {
        const char* condition;
        bool active;
        bool plays;
    };
    // The last two rows leave the setting out and behave like "backgroundOnly". An unknown word
    // such as "sometimes" does not fall back to that: it is silent even in the background.
    const Case cases[] = {
        {"always", true, true},           {"always", false, true},         {"foregroundOnly", true, true},
        {"foregroundOnly", false, false}, {"backgroundOnly", true, false}, {"backgroundOnly", false, true},
        {"never", true, false},           {"never", false, false},         {"sometimes", false, false},
        {nullptr, false, true},           {nullptr, true, false},
    };
    for (const auto& c : cases) {
        // The queue sees the new text on the next call, without being created again.
        configuration =
            c.condition ? std::string("behavior: {completionSoundCondition: \"") + c.condition + "\"}" : "";
        activity->active = c.active;
        EXPECT_EQ(queue->isCompletionSoundAllowed(), c.plays)
            << (c.condition ? c.condition : "default") << c.active;
    }

    // With sounds allowed in both states, what is played below depends on the tasks' options
    // alone.
    configuration = "behavior: {completionSoundCondition: \"always\"}";
    using Option = AsyncTaskRunOption;
    submit("plain");
    submit("nameless", {}, {Option::notification(std::nullopt)});
    submit("missing", {}, {Option::notification("missing")});
    // Has two named sounds behind one without a name: the nameless one is passed over, the first
    // named one is played and "bell" is not.
    submit("named", {},
           {Option::runImmediately(), Option::notification(std::nullopt), Option::notification("glass"),
            Option::notification("bell")});
    // Ends as an abort, so its "bell" stays silent.
    submit("failed", {[](AsyncTaskContext&, int&) { return Result::abort(); }},
           {Option::notification("bell")});
    while (steps.pendingCount() > 0)
        steps.runNext();
    EXPECT_EQ(queue->count(), 0);
    // Of the five tasks just "named" makes a sound. The others have no notification, one without a
    // name, the name "missing", or no success.
    EXPECT_EQ(player->played(), (Strings{"glass"}));
}

TEST_F(AsyncTaskQueueTest, ProgressReportsAreThrottled) {
    Gate written, more, writtenAgain, goOn;
    submit("a", {[&](AsyncTaskContext& context, int& state) {
               // Writes the values from 0 to 0.495 in a row from the step's thread; the second
               // loop goes on from 0.5 to 0.995.
               for (int i = 0; i < 100; ++i)
                   context.setProgress(AsyncTaskProgress::determinate(i / 200.0));
               written.open();
               EXPECT_TRUE(more.wait());
               for (int i = 100; i < 200; ++i)
                   context.setProgress(AsyncTaskProgress::determinate(i / 200.0));
               writtenAgain.open();
               EXPECT_TRUE(goOn.wait());
               return Result::pause(state);
           }});
    EXPECT_EQ(listener->changedTasks, (std::vector<std::int64_t>{0})) << "the first report is immediate";

    // Moves past the interval that began with the first report, so the next one may go out at
    // once.
    clock->advance(std::chrono::milliseconds(100));
    steps.startNext();
    ASSERT_TRUE(written.wait());
    // The writes come from another thread and have to go through the main queue. A request already
    // waiting there also covers the later writes.
    EXPECT_EQ(platform::MainQueue::shared().pendingCount(), 1u) << "one request for a hundred writes";
    platform::MainQueue::shared().drain();
    EXPECT_EQ(listener->changedTasks.size(), 2u) << "one now";
    more.open();
    ASSERT_TRUE(writtenAgain.wait());
    EXPECT_EQ(platform::MainQueue::shared().pendingCount(), 1u);
    // No time has passed since the last report, so this request sends nothing and sets a timer for
    // the rest of the interval.
    platform::MainQueue::shared().drain();
    EXPECT_EQ(listener->changedTasks.size(), 2u) << "the rest folded";
    // The held-back report comes 60 ms after the last one: at 59 ms there is still nothing, one
    // more millisecond lets it through.
    clock->advance(std::chrono::milliseconds(59));
    platform::MainQueue::shared().drain();
    EXPECT_EQ(listener->changedTasks.size(), 2u);
    clock->advance(std::chrono::milliseconds(1));
    platform::MainQueue::shared().drain();
    EXPECT_EQ(listener->changedTasks.size(), 3u) << "the deferred report";
    // A long wait without new writes brings no further report.
    clock->advance(std::chrono::seconds(1));
    platform::MainQueue::shared().drain();
    EXPECT_EQ(listener->changedTasks.size(), 3u) << "one timer only";

    // The step ends with a pause. Its report is not held back, because a second has passed since
    // the last one.
    goOn.open();
    steps.joinAll();
    platform::MainQueue::shared().drain();
    EXPECT_EQ(listener->changedTasks.size(), 4u) << "the pause";

    // A report of a task that left the queue reaches nobody.
    const auto context = task(0)->context();
    queue->abort(task(0));
    steps.runNext();
    ASSERT_EQ(queue->count(), 0);
    clock->advance(std::chrono::seconds(1));
    platform::MainQueue::shared().drain();
    // Taken after the abort's own reports have been delivered, so a difference can come from the
    // late title alone.
    const auto before = listener->changedTasks.size();
    context->setTitle("late");
    clock->advance(std::chrono::seconds(1));
    platform::MainQueue::shared().drain();
    EXPECT_EQ(listener->changedTasks.size(), before);
}

TEST_F(AsyncTaskQueueTest, ReportsNameTheTasksCurrentIndex) {
    submit("a");
    submit("b");
    // Forgets the reports from submitting.
    listener->changedTasks.clear();
    clock->advance(std::chrono::seconds(1));
    // Reported at once, while b is still at index 1 behind a.
    task(1)->context()->setTitle("b");
    steps.runNext(); // a leaves; b starts
    clock->advance(std::chrono::seconds(1));
    task(0)->context()->setTitle("b again");
    // The same task is named by 1 while a is ahead of it and by 0 after a has left.
    EXPECT_EQ(listener->changedTasks, (std::vector<std::int64_t>{1, 0, 0}));
}

// abortStep of a task without a state calls no completion.
TEST(QueueTaskImplTest, AbortStepWithoutAStateCallsNoCompletion) {
    // Works on the task object directly, without a queue or steps, so what it does runs on this
    // thread.
    const auto journal = std::make_shared<test::Journal>();
    auto task =
        QueueTaskImpl::make({}, {},
                            std::make_unique<AnyAsyncTask>(
                                ScriptTask{"t", journal, std::make_shared<ScriptTask::Script>()}, 3,
                                [journal](std::optional<std::string>) { journal->add("t complete"); }));
    // Uses up state 3, which it finishes itself. The completion is handed back and not called, so
    // the caller decides when it runs.
    auto first = task->abortStep();
    EXPECT_EQ(first.kind, QueueTaskResult::Kind::failure);
    ASSERT_TRUE(first.completionHandler);
    first.completionHandler();
    // The first call took the state, so this one has nothing to finish and no one to tell.
    const auto second = task->abortStep();
    EXPECT_EQ(second.kind, QueueTaskResult::Kind::failure);
    EXPECT_FALSE(second.completionHandler);
    // One finish and one completion for two calls. "main" shows that the state was finished on the
    // calling thread.
    EXPECT_EQ(journal->take(), (Strings{"t finish 3 main", "t complete"}));
}

} // namespace
} // namespace tovra
