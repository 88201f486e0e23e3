/*
 * Drives tasks one step at a time through the type-erased AnyAsyncTask, using a context whose
 * phase the tests set by hand. Small task types supply the steps: one counts down and can pause or
 * fail, one changes its state in place, and an inner and outer pair shows how one task's error is
 * settled on behalf of another. A pause or an abort may carry a state that the wrapper holds until
 * the task goes on or is finished, while success leaves none. The logs sit behind shared pointers,
 * so a test can still read them after handing its task over.
 */
#include "TovraApi/Tasks/AsyncTaskErrorWrapper.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/tests/support/TestAsyncTaskContext.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tovra {
namespace {

using test::TestAsyncTaskContext;

TEST(AsyncTaskProgressTest, ItemFraction) {
    struct Case {
        std::int64_t index;
        std::int64_t count;
        double expected;
    };
    // The fraction is clamped to 0 to 1, and a count of zero or less gives 0 instead of dividing:
    // item 7 of 4 is 1.0, item -1 of 4 is 0.0 and item 1 of 4 is 0.25.
    const Case cases[] = {{3, 0, 0.0}, {7, 4, 1.0},  {1, 4, 0.25}, {0, 4, 0.0},
                          {4, 4, 1.0}, {-1, 4, 0.0}, {2, -3, 0.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(AsyncTaskProgress::item(c.index, c.count), AsyncTaskProgress::determinate(c.expected))
            << c.index << "/" << c.count;
    }
    EXPECT_EQ(AsyncTaskProgress::item(std::uint64_t{1}, std::uint64_t{3}).value(), 1.0 / 3.0);
    // Guards the unsigned form: converted to a signed number, UINT64_MAX would be -1 and the
    // fraction 0 instead of 1.
    EXPECT_EQ(AsyncTaskProgress::item(UINT64_MAX, std::uint64_t{2}), AsyncTaskProgress::determinate(1.0));
    // Unknown progress is a state of its own and not the same as having done nothing yet.
    EXPECT_NE(AsyncTaskProgress::indeterminate(), AsyncTaskProgress::determinate(0.0));
}

TEST(AsyncTaskContextTest, ShouldContinueUnlessPausedOrAborted) {
    // The error phase counts as going on; only a pause or an abort tells a task to stop.
    const std::pair<AsyncTaskPhase, bool> cases[] = {
        {AsyncTaskPhase::pending, true}, {AsyncTaskPhase::running, true},  {AsyncTaskPhase::error, true},
        {AsyncTaskPhase::paused, false}, {AsyncTaskPhase::aborted, false},
    };
    TestAsyncTaskContext context;
    for (const auto& [phase, expected] : cases) {
        context.setPhase(phase);
        EXPECT_EQ(context.shouldContinue(), expected) << static_cast<int>(phase);
    }
}

TEST(AsyncTaskRunOptionTest, Equality) {
    using Option = AsyncTaskRunOption;
    EXPECT_EQ(Option::notification(std::nullopt), Option::notification(std::nullopt));
    // The optional text is part of the comparison, so two notification options are equal only if
    // both lack it or both have the same one.
    EXPECT_NE(Option::notification(std::nullopt), Option::notification("Glass"));
    EXPECT_EQ(Option::notification("Glass"), Option::notification("Glass"));
    EXPECT_NE(Option::notification(std::nullopt), Option::runImmediately());
    EXPECT_EQ(Option::runImmediately(), Option::runImmediately());
}

// Counts its state down to zero, one item per check of shouldContinue; fails once at failAt.
struct Countdown {
    using State = int;
    using Result = std::string;

    // An error that settles to an answer chosen beforehand. The std::any must hold a result of the
    // task that failed, as that is what resolve() is given.
    struct Failure final : AsyncTaskError {
        std::any answer;
        std::any fix() override { return answer; }
    };

    // The countdown only sees values above zero, so -1 never matches and the task doesn't fail.
    int failAt = -1;
    // Copies of the task share this log, which is how a test sees what the copy inside
    // AnyAsyncTask did.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();

    void prepare(AsyncTaskContext& context) {
        context.setTitle("Count");
        context.setProgress(AsyncTaskProgress::determinate(0));
    }
    AsyncTaskResult<Countdown> run(AsyncTaskContext& context, const State& state) {
        for (int left = state; left > 0; --left) {
            // Checked before the item is handled, so the paused state names the first item still
            // to do and none is skipped or repeated on resuming.
            if (!context.shouldContinue())
                return AsyncTaskResult<Countdown>::pause(left);
            if (left == failAt) {
                auto failure = std::make_shared<Failure>();
                // The answer is a pause one below the failing item. With failAt 2 the task resumes
                // at 1, so it doesn't meet 2 again although failAt is still set.
                failure->answer = AsyncTaskResult<Countdown>::pause(left - 1); // skip the item
                return AsyncTaskResult<Countdown>::error(failure);
            }
            log->push_back("item " + std::to_string(left));
        }
        return AsyncTaskResult<Countdown>::success("done");
    }
    void finish(const State& state) { log->push_back("finish " + std::to_string(state)); }
};
// Reports a mismatch with the task concept here, at compile time, rather than deep inside a
// template that uses it.
static_assert(AsyncTask<Countdown>);

TEST(AnyAsyncTaskTest, KeepsTheStateBetweenStepsAndCompletesOnce) {
    Countdown task;
    task.failAt = 2;
    const auto log = task.log;
    std::vector<std::optional<std::string>> completions;
    AnyAsyncTask erased(task, 3, [&](std::optional<std::string> result) { completions.push_back(result); });
    TestAsyncTaskContext context;
    erased.prepare(context);
    EXPECT_EQ(context.title(), "Count");

    // Paused before the first item: run returns at once and the state must still be 3.
    context.setPhase(AsyncTaskPhase::paused);
    EXPECT_EQ(erased.run(context), AnyAsyncTask::Step::pause);
    EXPECT_TRUE(erased.hasState());
    context.setPhase(AsyncTaskPhase::running);
    // Handles item 3, then fails at 2. The fix answers with a pause at 1, and the next run handles
    // item 1 and succeeds, which is why the log below lacks "item 2".
    EXPECT_EQ(erased.run(context), AnyAsyncTask::Step::error);
    EXPECT_EQ(erased.resolve(erased.error()->fix()), AnyAsyncTask::Step::pause);
    EXPECT_EQ(erased.run(context), AnyAsyncTask::Step::success);
    EXPECT_FALSE(erased.hasState());
    erased.finish(); // nothing left to finish
    // The second call must do nothing, since whoever submitted the task expects one completion.
    erased.complete();
    erased.complete();
    EXPECT_EQ(*log, (std::vector<std::string>{"item 3", "item 1"}));
    EXPECT_EQ(completions, (std::vector<std::optional<std::string>>{"done"}));
}

TEST(AnyAsyncTaskTest, AnAbortWithStateIsFinishedAndCompletesWithNothing) {
    Countdown task;
    const auto log = task.log;
    std::vector<std::optional<std::string>> completions;
    AnyAsyncTask erased(task, 4, [&](std::optional<std::string> result) { completions.push_back(result); });
    // The task is never run here; the failure only carries the abort that resolve() takes apart.
    auto failure = std::make_shared<Countdown::Failure>();
    failure->answer = AsyncTaskResult<Countdown>::abort(4);
    EXPECT_EQ(erased.resolve(failure->fix()), AnyAsyncTask::Step::abort);
    ASSERT_TRUE(erased.hasState());
    // The first call hands state 4 to the task and clears it, so the second finds nothing and
    // "finish 4" is logged once.
    erased.finish();
    erased.finish();
    erased.complete();
    EXPECT_EQ(*log, (std::vector<std::string>{"finish 4"}));
    // An aborted task still completes, with std::nullopt in place of a result.
    EXPECT_EQ(completions, (std::vector<std::optional<std::string>>{std::nullopt}));
}

// Consumes its state in place: each step takes the first item off the list and pauses with the rest.
struct Consumer {
    using State = std::vector<std::string>;
    using Result = std::monostate;

    std::shared_ptr<std::vector<std::string>> finished = std::make_shared<std::vector<std::string>>();

    void prepare(AsyncTaskContext&) {}
    // Takes the state by non-const reference, so the caller's list is changed directly. It must
    // not be empty, as erasing begin() of an empty vector is undefined.
    AsyncTaskResult<Consumer> run(AsyncTaskContext&, State& state) {
        state.erase(state.begin());
        return AsyncTaskResult<Consumer>::pause(state);
    }
    void finish(const State& state) {
        std::string items;
        // Joins the items into one string, so the list "b", "c" is recorded as "bc".
        for (const auto& item : state)
            items += item;
        finished->push_back(items);
    }
};

TEST(AnyAsyncTaskTest, FinishStepStartHandsOverTheStateTheStepBeganWith) {
    Consumer task;
    const auto finished = task.finished;
    AnyAsyncTask erased(task, {"a", "b", "c"}, [](std::optional<std::monostate>) {});
    TestAsyncTaskContext context;
    EXPECT_EQ(erased.run(context), AnyAsyncTask::Step::pause);
    EXPECT_EQ(erased.run(context), AnyAsyncTask::Step::pause); // began with "bc", changed it to "c"
    // The state is now "c", but the last step started from "b", "c", and that earlier list is what
    // must reach finish. The state is gone afterwards, so the two later calls record nothing.
    erased.finishStepStart();
    EXPECT_FALSE(erased.hasState());
    erased.finishStepStart();
    erased.finish();
    EXPECT_EQ(*finished, std::vector<std::string>{"bc"});
}

// A queue that only records what reaches it.
class RecordingQueue final : public AsyncTaskQueue {
public:
    std::int64_t count() const override { return static_cast<std::int64_t>(tasks.size()); }
    std::int64_t activeCount() const override { return 0; }
    std::shared_ptr<QueueTask> at(std::int64_t) const override { return nullptr; }
    void addListener(std::shared_ptr<AsyncTaskListener>) override {}
    void removeListener(const std::shared_ptr<AsyncTaskListener>&) override {}
    void pause(const std::shared_ptr<QueueTask>&) override {}
    void resume(const std::shared_ptr<QueueTask>&) override {}
    void abort(const std::shared_ptr<QueueTask>&) override {}

    std::vector<std::unique_ptr<AnyAsyncTask>> tasks;
    std::vector<std::vector<AsyncTaskRunOption>> options;
    // One context serves all submitted tasks, so they see the same phase, and a later title
    // replaces an earlier one.
    TestAsyncTaskContext context;

protected:
    // Prepares the task and then takes ownership of it without running it; the test does the steps
    // itself. Tasks and options are added together, so an index means the same submission in both
    // lists.
    void submitTask(std::unique_ptr<AnyAsyncTask> task, std::vector<AsyncTaskRunOption> runOptions) override {
        task->prepare(context);
        tasks.push_back(std::move(task));
        options.push_back(std::move(runOptions));
    }
};

TEST(AsyncTaskQueueTest, SubmitShortcutsFillInOptionsOrCompletion) {
    RecordingQueue queue;
    std::vector<std::optional<std::string>> completions;
    // The first call gives a completion and no options, the second options and no completion. Both
    // must arrive at submitTask with the absent part filled in.
    queue.submit(Countdown{}, 1, [&](std::optional<std::string> result) { completions.push_back(result); });
    queue.submit(Countdown{}, 1, {AsyncTaskRunOption::runImmediately()});
    ASSERT_EQ(queue.count(), 2);
    EXPECT_TRUE(queue.options[0].empty());
    EXPECT_EQ(queue.options[1], std::vector{AsyncTaskRunOption::runImmediately()});
    for (auto& task : queue.tasks) {
        EXPECT_EQ(task->run(queue.context), AnyAsyncTask::Step::success);
        // Harmless for the second task, which has no completion of its own, so only one "done" is
        // collected.
        task->complete();
    }
    EXPECT_EQ(completions, (std::vector<std::optional<std::string>>{"done"}));
}

// State and result types differ from those of Outer on purpose: an inner value passed on without
// conversion would not compile or would fail the cast in describe.
struct Inner {
    using State = int;
    using Result = std::string;
    void prepare(AsyncTaskContext&) {}
    AsyncTaskResult<Inner> run(AsyncTaskContext&, const State&) { return AsyncTaskResult<Inner>::abort(); }
    void finish(const State&) {}
};
struct Outer {
    using State = std::string;
    using Result = std::size_t;
    void prepare(AsyncTaskContext&) {}
    AsyncTaskResult<Outer> run(AsyncTaskContext&, const State&) { return AsyncTaskResult<Outer>::abort(); }
    void finish(const State&) {}
};

// An error that settles to whatever it was built with, including values that are no result at all,
// which the death test needs.
struct Answer final : AsyncTaskError {
    explicit Answer(std::any value) : value(std::move(value)) {}
    std::any value;
    std::any fix() override { return value; }
};

// Turns the inner outcome into one of the outer task: a state becomes text, a missing abort state
// stays missing, and a result becomes its length. The last line dereferences without a check, so
// it relies on a fixed result being a pause, an abort or a success.
AsyncTaskResult<Outer> wrapInner(AsyncTaskFixedResult<Inner> fixed) {
    if (const auto* pause = fixed.as<AsyncTaskFixedResult<Inner>::Pause>())
        return AsyncTaskResult<Outer>::pause("inner at " + std::to_string(pause->state));
    if (const auto* abort = fixed.as<AsyncTaskFixedResult<Inner>::Abort>())
        return AsyncTaskResult<Outer>::abort(
            abort->state ? std::optional("inner at " + std::to_string(*abort->state)) : std::nullopt);
    return AsyncTaskResult<Outer>::success(fixed.as<AsyncTaskFixedResult<Inner>::Success>()->result.size());
}

// What the outer task goes on with: the case and its state or result as text.
std::string describe(const std::any& value) {
    // Casting to a reference throws std::bad_any_cast if the wrapper returned anything but a
    // result of Outer, which fails the test.
    const auto& result = std::any_cast<const AsyncTaskResult<Outer>&>(value);
    if (const auto* pause = result.as<AsyncTaskResult<Outer>::Pause>())
        return "pause " + pause->state;
    if (const auto* abort = result.as<AsyncTaskResult<Outer>::Abort>())
        return "abort " + abort->state.value_or("-");
    if (const auto* success = result.as<AsyncTaskResult<Outer>::Success>())
        return "success " + std::to_string(success->result);
    return "error";
}

TEST(AsyncTaskErrorWrapperTest, SettlesTheInnerErrorAndWrapsTheOutcome) {
    // Each inner answer and the outer result it must turn into; "done" has four characters, hence
    // "success 4".
    const std::pair<AsyncTaskResult<Inner>, std::string> cases[] = {
        {AsyncTaskResult<Inner>::pause(3), "pause inner at 3"},
        {AsyncTaskResult<Inner>::abort(), "abort -"},
        {AsyncTaskResult<Inner>::abort(5), "abort inner at 5"},
        {AsyncTaskResult<Inner>::success("done"), "success 4"},
    };
    for (const auto& [inner, expected] : cases) {
        AsyncTaskErrorWrapper<Inner, Outer> wrapper(std::make_shared<Answer>(inner), wrapInner);
        EXPECT_EQ(describe(wrapper.fix()), expected);
    }
}

TEST(AsyncTaskErrorWrapperDeathTest, AnInnerErrorThatSettlesWronglyStopsTheProcess) {
    // The threadsafe style runs the test binary afresh for each death check instead of only
    // forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 42 is a plain int and not a result of Inner, so there is nothing to hand to wrapInner.
    AsyncTaskErrorWrapper<Inner, Outer> notAResult(std::make_shared<Answer>(42), wrapInner);
    EXPECT_DEATH(notAResult.fix(), "not a result of its task");
    // An answer of the right type is still refused when it is an error itself, as the wrapper
    // needs a settled outcome.
    AsyncTaskErrorWrapper<Inner, Outer> anotherError(
        std::make_shared<Answer>(AsyncTaskResult<Inner>::error(std::make_shared<Answer>(1))), wrapInner);
    EXPECT_DEATH(anotherError.fix(), "settled to another error");
}

} // namespace
} // namespace tovra
