// coroutines, host yields, continuations, and retained views.
#include "Platform/Dispatch/MainQueue.h"
#include "Vimbra/tests/LuaTestSupport.h"

#include <thread>

namespace vimbra::test {
namespace {

// A coroutine has its own stack, separate from the one `vm` shows. Functions and resume values are
// pushed through the coroutine's view and results are read there, while the thread value on `vm`'s
// stack keeps the coroutine alive until the test pops it.
class CoroutineTest : public LuaTest {
protected:
    // A coroutine of the global function `name`, its view; the thread stays on the main stack.
    std::unique_ptr<LuaVirtualMachine> coroutineOf(const std::string& name) {
        // `newThread` leaves the thread value on `vm`'s stack, and the caller has to pop it. The
        // function is fetched onto the coroutine's own stack, where the first resume expects it.
        auto thread = vm->newThread();
        thread->fetchGlobal(name);
        return thread;
    }
};

TEST_F(CoroutineTest, FinishedCoroutineReportsItsResults) {
    ASSERT_FALSE(runChunk(*vm, "function two() return 1, 'b' end").error);
    auto co = coroutineOf("two");
    EXPECT_EQ(vm->getType(-1), LuaType::Thread);
    // The count in CallSuccess matches what is left on the coroutine's stack, where indices 1 and
    // 2 are the results in order.
    EXPECT_EQ(co->resume(nullptr, 0), ResumeResult(CallSuccess{2}));
    EXPECT_EQ(co->getTop(), 2);
    EXPECT_EQ(co->getInt(1), 1);
    EXPECT_EQ(co->getString(2), "b");
    vm->pop();
}

TEST_F(CoroutineTest, HostYieldThenResumeWithAValue) {
    vm->pushClosure([](LuaVirtualMachine& inner) {
        EXPECT_TRUE(inner.isYieldable());
        return inner.yield();
    });
    vm->setGlobal("wait");
    ASSERT_FALSE(runChunk(*vm, "function body(x) local got = wait(); return x, got end").error);
    auto co = coroutineOf("body");
    // Pushed above the function, this becomes `x`. The value pushed for the next resume is instead
    // what `wait()` returns, hence 1 and "answer".
    co->pushInt(1);
    EXPECT_EQ(co->resume(vm.get(), 1), ResumeResult(ResumeYield{}));
    co->pushString("answer");
    const CollectedResumeResult result = co->resumeCollect(vm.get(), 1);
    ASSERT_TRUE(std::holds_alternative<CollectedSuccess>(result));
    const auto& values = std::get<CollectedSuccess>(result).values;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].as<std::int64_t>(), 1);
    EXPECT_EQ(values[1].as<std::string>(), "answer");
    vm->pop();
}

TEST_F(CoroutineTest, ContinuationFinishesTheCall) {
    auto counter = std::make_shared<Counter>(3);
    std::weak_ptr<Counter> watch = counter;
    // The continuation takes its own copy of `counter`, since it runs during a later resume, after
    // this call has already left by yielding.
    vm->pushClosure([counter](LuaVirtualMachine& inner) {
        return inner.yieldWithContinuation([counter](LuaVirtualMachine& resumed) {
            // The resume's values are on top; the continuation's own results follow them.
            const std::int64_t given = *resumed.getInt(-1);
            // With 7 given and a counter of 3 this is 7 * 100 + 3 = 703. Returning 2 hands over
            // the top two values, so the given 7 below them is not a result.
            resumed.pushInt(given * 100 + counter->value);
            resumed.pushString("done");
            return 2;
        });
    });
    // From here the counter belongs to the closure and, later, the continuation. A reference kept
    // by the test would stop `watch` from expiring at the end.
    counter.reset();
    vm->setGlobal("pause");
    ASSERT_FALSE(runChunk(*vm, "function body() local a, b = pause(); return a, b end").error);
    auto co = coroutineOf("body");
    EXPECT_EQ(co->resume(nullptr, 0), ResumeResult(ResumeYield{}));
    co->pushInt(7);
    const CollectedResumeResult result = co->resumeCollect(nullptr, 1);
    ASSERT_TRUE(std::holds_alternative<CollectedSuccess>(result));
    const auto& values = std::get<CollectedSuccess>(result).values;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].as<std::int64_t>(), 703);
    EXPECT_EQ(values[1].as<std::string>(), "done");
    vm->pop();
    // Clearing the global lets go of the closure, as the pop above did of the coroutine. The
    // second collection picks up what finalisers in the first released.
    ASSERT_FALSE(runChunk(*vm, "pause = nil; collectgarbage(); collectgarbage()").error);
    EXPECT_TRUE(watch.expired()); // the continuation was released after it ran
}

TEST_F(CoroutineTest, ContinuationOfACoroutineNeverResumedIsReleased) {
    auto counter = std::make_shared<Counter>(3);
    std::weak_ptr<Counter> watch = counter;
    vm->pushClosure([](LuaVirtualMachine& inner) {
        // The captured Counter belongs to the continuation, so a drop in the live count shows that
        // a continuation which never ran was still destroyed.
        return inner.yieldWithContinuation([held = Counter(1)](LuaVirtualMachine&) { return 0; });
    });
    vm->setGlobal("pause");
    ASSERT_FALSE(runChunk(*vm, "function body() pause() end").error);
    {
        auto co = coroutineOf("body");
        EXPECT_EQ(co->resume(nullptr, 0), ResumeResult(ResumeYield{}));
    }
    // Read after the view has gone but while the thread is still on the stack, so the suspended
    // continuation's Counter is included.
    const int live = LiveCount::value().load();
    vm->pop(); // the only reference to the coroutine
    ASSERT_FALSE(runChunk(*vm, "collectgarbage(); collectgarbage()").error);
    EXPECT_EQ(LiveCount::value().load(), live - 1);
    (void)watch;
}

TEST_F(CoroutineTest, StateClosedWithASuspendedContinuation) {
    // A state of its own, because the test closes it while the fixture's `vm` stays open.
    auto local = makeLuaVirtualMachine(true);
    local->pushClosure([](LuaVirtualMachine& inner) {
        return inner.yieldWithContinuation([held = Counter(1)](LuaVirtualMachine&) { return 0; });
    });
    local->setGlobal("pause");
    ASSERT_FALSE(runChunk(*local, "function body() pause() end").error);
    auto co = local->newThread();
    co->fetchGlobal("body");
    EXPECT_EQ(co->resume(nullptr, 0), ResumeResult(ResumeYield{}));
    // The view goes before the state it points into.
    co.reset();
    local.reset(); // LuaTest's tear-down checks that the held copy was released exactly once
}

TEST_F(CoroutineTest, ErrorInsideACoroutineComesWithATraceback) {
    ASSERT_FALSE(runChunk(*vm, "function failing() error('broken') end").error);
    auto co = coroutineOf("failing");
    EXPECT_EQ(co->resume(nullptr, 0), ResumeResult(CallError{LuaErrorCode::RuntimeError}));
    // The message and its traceback are on the coroutine's own stack, not on `vm`'s. `test:1:` is
    // the chunk name and the line.
    const std::string text = *co->getString(-1);
    EXPECT_TRUE(text.starts_with("test:1: broken\nstack traceback:")) << text;
    EXPECT_NE(text.find("in function 'failing'"), std::string::npos) << text;
    // A dead coroutine cannot be resumed.
    const CollectedResumeResult again = co->resumeCollect(nullptr, 0);
    ASSERT_TRUE(std::holds_alternative<CollectedError>(again));
    EXPECT_TRUE(
        std::get<CollectedError>(again).value.description().starts_with("cannot resume dead coroutine"));
    vm->pop();
}

TEST_F(CoroutineTest, LuaYieldsAreReportedWithoutACount) {
    ASSERT_FALSE(runChunk(*vm, "function gen() coroutine.yield(1, 2); return 3 end").error);
    auto co = coroutineOf("gen");
    EXPECT_EQ(co->resumeCollect(nullptr, std::vector<AnyLuaValue>{}).index(), 2u); // yield
    // Whatever the yield left is cleared first, so the second resume passes nothing and the final
    // results start with 3 rather than an old yielded value.
    co->popSlots(co->getTop());
    const CollectedResumeResult result = co->resumeCollect(nullptr, 0);
    ASSERT_TRUE(std::holds_alternative<CollectedSuccess>(result));
    EXPECT_EQ(std::get<CollectedSuccess>(result).values.at(0).as<std::int64_t>(), 3);
    vm->pop();
}

TEST_F(CoroutineTest, NewThreadLivesWhileReferenced) {
    auto counter = std::make_shared<Counter>(1);
    std::weak_ptr<Counter> watch = counter;
    {
        auto co = vm->newThread();
        // Once the local pointer is reset, the coroutine's stack is the counter's last owner, so
        // `watch` tells whether the coroutine itself has been collected.
        co->push(counter); // a value on the coroutine's own stack
    }
    counter.reset();
    ASSERT_FALSE(runChunk(*vm, "collectgarbage()").error);
    EXPECT_FALSE(watch.expired());
    vm->pop();
    ASSERT_FALSE(runChunk(*vm, "collectgarbage(); collectgarbage()").error);
    EXPECT_TRUE(watch.expired());
}

TEST_F(CoroutineTest, YieldOutsideACoroutineIsALuaError) {
    vm->pushClosure([](LuaVirtualMachine& inner) {
        // The closure runs on the main stack, where no resume is waiting for a yield, so the
        // attempt ends as an ordinary Lua error in `result`.
        EXPECT_FALSE(inner.isYieldable());
        return inner.yield();
    });
    vm->setGlobal("wait");
    const auto result = runChunk(*vm, "wait()");
    ASSERT_TRUE(result.error);
    EXPECT_NE(result.error->find("attempt to yield from outside a coroutine"), std::string::npos);
}

// A retained view pins its coroutine and knows when the state is gone (for completions that run later).
TEST_F(CoroutineTest, RetainedViewPinsItsCoroutine) {
    vm->pushClosure([](LuaVirtualMachine& inner) { return inner.yield(); });
    vm->setGlobal("wait");
    ASSERT_FALSE(runChunk(*vm, "function body() return wait() end").error);
    std::shared_ptr<LuaVirtualMachine> retained;
    {
        auto co = coroutineOf("body");
        EXPECT_EQ(co->resume(nullptr, 0), ResumeResult(ResumeYield{}));
        // The first view ends with this block, so the retained one has to hold the coroutine
        // independently of it.
        retained = co->retain();
    }
    vm->pop(); // the creating stack lets the coroutine go; the retained view still holds it
    ASSERT_FALSE(runChunk(*vm, "collectgarbage(); collectgarbage()").error);
    EXPECT_TRUE(retained->isOpen());
    // Becomes what `wait()` returns, and through it the result of `body`.
    retained->pushString("late");
    const CollectedResumeResult result = retained->resumeCollect(nullptr, 1);
    ASSERT_TRUE(std::holds_alternative<CollectedSuccess>(result));
    EXPECT_EQ(std::get<CollectedSuccess>(result).values.at(0).as<std::string>(), "late");
    retained.reset();
    ASSERT_FALSE(runChunk(*vm, "collectgarbage()").error);
}

TEST_F(CoroutineTest, RetainedViewOutlivesTheState) {
    auto local = makeLuaVirtualMachine(true);
    // The temporary view dies at the end of this statement; `retained` must not depend on it.
    auto retained = local->newThread()->retain();
    EXPECT_TRUE(retained->isOpen());
    local.reset();
    EXPECT_FALSE(retained->isOpen());
    retained.reset(); // must not touch the closed state
}

TEST_F(CoroutineTest, RetainedViewLetGoOffTheMainThreadUnpinsOnTheMainQueue) {
    auto counter = std::make_shared<Counter>(1);
    std::weak_ptr<Counter> watch = counter;
    std::shared_ptr<LuaVirtualMachine> retained;
    {
        auto co = vm->newThread();
        co->push(counter);
        retained = co->retain();
    }
    counter.reset();
    vm->pop();
    // Moving the pointer into the thread makes its last release happen there, and `join` ensures
    // that this is over before the collection. A Lua state must not be used from two threads at
    // once, so the unpinning has to wait for the main queue.
    std::thread([held = std::move(retained)]() mutable { held.reset(); }).join();
    ASSERT_FALSE(runChunk(*vm, "collectgarbage(); collectgarbage()").error);
    EXPECT_FALSE(watch.expired()); // not unpinned yet: that waits for the main queue
    // Runs the queued unpinning on this thread, after which the coroutine can be collected.
    platform::MainQueue::shared().drain();
    ASSERT_FALSE(runChunk(*vm, "collectgarbage(); collectgarbage()").error);
    EXPECT_TRUE(watch.expired());
}

// In a state whose host calls cannot take a script's yield, coroutine.yield suspends only a coroutine the
// script resumed itself; anywhere else (the host's coroutine, a host call made inside a script's coroutine)
// it raises Lua's error there, where the script can catch it.
TEST_F(CoroutineTest, AScriptYieldReachesOnlyTheScriptsOwnResume) {
    yieldOnlyToScripts(*vm);
    // hostRuns(f): runs f in a coroutine of the host's, as a call from the host into a plug-in does.
    vm->pushClosure([](LuaVirtualMachine& inner) {
        // Index 1 is the function the script passed. It reaches the new coroutine through the
        // global `pending`, since the two stacks share globals but not slots. A nested call may
        // overwrite `pending` without effect, because it is fetched at once.
        inner.pushValue(1);
        inner.setGlobal("pending");
        auto thread = inner.newThread();
        thread->fetchGlobal("pending");
        const CollectedResumeResult result = thread->resumeCollect(&inner, 0);
        inner.pop();
        // The outcome becomes text for the script to return. An error is cut at its first newline,
        // which keeps the traceback out of the comparison.
        if (std::holds_alternative<ResumeYield>(result))
            inner.pushString("suspended");
        else if (const auto* error = std::get_if<CollectedError>(&result))
            inner.pushString("error: " +
                             error->value.description().substr(0, error->value.description().find('\n')));
        else
            inner.pushString("finished");
        return 1;
    });
    vm->setGlobal("hostRuns");
    // The first two bodies yield straight to the host's coroutine, and the third catches that
    // error itself. Yields inside a coroutine the script resumes succeed, but the last row fails
    // again, because a host call lies between its `coroutine.yield` and the script's own resume.
    const struct {
        const char* body;
        const char* outcome;
    } cases[] = {
        {"coroutine.yield(1) reached = true", "error: attempt to yield from outside a coroutine"},
        {"local y = coroutine.yield y()", "error: attempt to yield from outside a coroutine"},
        {"local ok, e = pcall(coroutine.yield) assert(not ok and e == 'attempt to yield from outside a "
         "coroutine')",
         "finished"},
        {"assert(coroutine.isyieldable() == false)", "finished"},
        {"assert(coroutine.wrap(function() coroutine.yield(5) return 6 end)() == 5)", "finished"},
        {"local co = coroutine.create(function() assert(coroutine.isyieldable()) coroutine.yield(7) end) "
         "assert(select(2, coroutine.resume(co)) == 7)",
         "finished"},
        {"local co = coroutine.wrap(function() return hostRuns(function() coroutine.yield() end) end) "
         "assert(co() == 'error: attempt to yield from outside a coroutine')",
         "finished"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(runChunk(*vm, std::string("reached = false function body() ") + c.body + " end").error)
            << c.body;
        ASSERT_FALSE(runChunk(*vm, "outcome = hostRuns(body)").error) << c.body;
        vm->fetchGlobal("outcome");
        EXPECT_EQ(vm->getString(-1), c.outcome) << c.body;
        vm->pop();
        vm->fetchGlobal("reached");
        // The first body sets `reached` just after its yield, so false shows that the yield raised
        // and did not simply return.
        EXPECT_EQ(vm->getBool(-1), false) << c.body;
        vm->pop();
    }
}

} // namespace
} // namespace vimbra::test
