// Asynchronous members: the host call runs on the global queue while the calling coroutine waits, and the
// main queue resumes it with the results.
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/tests/WaitLimit.h"
#include "Vimbra/tests/LuaTestSupport.h"

#include <future>
#include <thread>

namespace vimbra::test {
namespace {

using namespace std::chrono_literals;

bool waitFor(const std::function<bool()>& predicate,
             std::chrono::milliseconds timeout = platform::test::waitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class AsyncMemberTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        vm->push(gadget);
        vm->setGlobal("g");
    }

    void TearDown() override {
        openGate();
        platform::MainQueue::shared().drain();
        LuaTest::TearDown();
    }

    // Holds every asynchronous host call of the gadget until openGate().
    void holdSlowCalls() {
        gadget->record->onSlowCall = [future = m_gate.get_future().share()] { future.wait(); };
        m_gateHeld = true;
    }
    void openGate() {
        if (m_gateHeld)
            m_gate.set_value();
        m_gateHeld = false;
    }

    // Starts the global function as a coroutine; the thread is taken off the main stack again.
    ResumeResult start(LuaVirtualMachine& machine, const std::string& function) {
        auto co = machine.newThread();
        co->fetchGlobal(function);
        const ResumeResult result = co->resume(nullptr, 0);
        machine.pop();
        return result;
    }

    std::string outcome(const std::string& code) {
        const ChunkResult result = runInCoroutine(*vm, code);
        if (result.error)
            return "error: " + firstLine(*result.error);
        std::string text;
        for (const auto& value : result.values)
            text += (text.empty() ? "" : ", ") + value.debugDescription();
        return text;
    }

    std::shared_ptr<Gadget> gadget = std::make_shared<Gadget>("one");

private:
    std::promise<void> m_gate;
    bool m_gateHeld = false;
};

TEST_F(AsyncMemberTest, CoroutineWaitsUntilTheMainQueueDeliversTheResult) {
    holdSlowCalls();
    ASSERT_FALSE(runChunk(*vm, "function body() result = g:slowAdd(2, 3); after = 'ran' end").error);
    EXPECT_EQ(start(*vm, "body"), ResumeResult(ResumeYield{}));
    EXPECT_EQ(gadget->record->calls, 0);
    openGate();
    ASSERT_TRUE(waitFor([&] { return gadget->record->calls == 1; }));
    // The host call has ended, but nothing reaches the coroutine before the main queue runs.
    EXPECT_TRUE(vm->getGlobal("result").isNull());
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !vm->getGlobal("after").isNull(); },
                                                       platform::test::waitLimit));
    EXPECT_EQ(vm->getGlobal("result").as<std::int64_t>(), 5);
    EXPECT_EQ(gadget->record->offMainThread, 1);
}

TEST_F(AsyncMemberTest, ResultsOfEachKind) {
    const std::pair<const char*, const char*> cases[] = {
        {"return g:slowAdd(1, 2)", "3"},
        {"return select('#', g:slowParse('abc')), g:slowParse('abc')", "2, LuaNull(), 3"},
        {"local e, v = g:slowParse('fail'); return e.kind, e.description, v",
         "\"test\", \"cannot parse fail\", LuaNull()"},
        {"return select('#', g:slowParse('none')), g:slowParse('none')", "2, LuaNull(), LuaNull()"},
        {"return select('#', g:slowReset())", "0"},
        {"return g:slowParse('boom')",
         "error: Unexpected return type for 'slowParse()': expected 'LuaValue' or 'nil', got "
         "std::runtime_error(\"boom\")"},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(outcome(code), expected) << code;
    EXPECT_EQ(gadget->record->calls, 8);
    EXPECT_EQ(gadget->record->offMainThread, 8);
}

TEST_F(AsyncMemberTest, ChecksFailBeforeAnythingIsPosted) {
    EXPECT_EQ(outcome("return g:slowAdd(1)"),
              "error: Unexpected argument count for 'slowAdd()': expected 2, got 1");
    EXPECT_EQ(outcome("return g:slow_add(1, 'x')"),
              "error: bad argument #2 to 'slowAdd' (integer expected, got string)");
    platform::MainQueue::shared().drain();
    EXPECT_EQ(gadget->record->calls, 0);
}

TEST_F(AsyncMemberTest, OffTheMainThreadItReturnsAtOnce) {
    std::optional<CollectedResumeResult> result;
    std::thread([&] {
        auto machine = makeLuaVirtualMachine(true);
        machine->push(gadget);
        machine->setGlobal("g");
        if (runChunk(*machine, "function body() return g:slowAdd(20, 22) end").error)
            return;
        auto co = machine->newThread();
        co->fetchGlobal("body");
        result = co->resumeCollect(nullptr, 0);
    }).join();
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<CollectedSuccess>(*result));
    EXPECT_EQ(std::get<CollectedSuccess>(*result).values.at(0).as<std::int64_t>(), 42);
    EXPECT_EQ(gadget->record->calls, 1);
    EXPECT_EQ(platform::MainQueue::shared().pendingCount(), 0u);
}

// Where the coroutine cannot be suspended, the call runs at once on the main thread: the script gets the
// result, never an error about yielding while the host call goes on in the background.
TEST_F(AsyncMemberTest, WhereTheCallerCannotYieldItRunsAtOnce) {
    const ChunkResult outside = runChunk(*vm, "return g:slowAdd(2, 3)"); // not in a coroutine
    ASSERT_FALSE(outside.error) << *outside.error;
    EXPECT_EQ(outside.values.at(0).as<std::int64_t>(), 5);
    EXPECT_EQ(platform::MainQueue::shared().pendingCount(), 0u);
    // Inside a coroutine, but called from a C function of the library (no yield across it).
    EXPECT_EQ(outcome("return (string.gsub('a', 'a', function() return tostring(g:slowAdd(1, 2)) end))"),
              "\"3\"");
    EXPECT_EQ(outcome("local t = {2, 1}; table.sort(t, function(a, b) return g:slowAdd(a, 0) < b end); "
                      "return t[1]"),
              "1");
    EXPECT_GE(gadget->record->calls, 3);
    EXPECT_EQ(gadget->record->offMainThread, 0);
}

TEST_F(AsyncMemberTest, FailingResumeIsLoggedOnce) {
    platform::ScopedLogCapture capture;
    ASSERT_FALSE(
        runChunk(*vm, "function failing() local v = g:slowAdd(1, 2); error('after ' .. v) end").error);
    EXPECT_EQ(start(*vm, "failing"), ResumeResult(ResumeYield{}));
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !capture.sink().lines().empty(); },
                                                       platform::test::waitLimit));
    platform::MainQueue::shared().drain();
    const auto lines = capture.sink().texts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Lua runtime error: test:1: after 3")) << lines[0];
    EXPECT_EQ(capture.sink().lines()[0].level, platform::LogLevel::Error);
}

// The coroutine is pinned while it waits: a script that drops it does not free it under the completion.
TEST_F(AsyncMemberTest, CoroutineDroppedByTheScriptIsStillResumedThenReleased) {
    holdSlowCalls();
    ASSERT_FALSE(runChunk(*vm,
                          "tracked = setmetatable({}, {__mode = 'k'})\n"
                          "function body() tracked[coroutine.running()] = true; result = g:slowAdd(4, 5) end")
                     .error);
    EXPECT_EQ(start(*vm, "body"), ResumeResult(ResumeYield{}));
    ASSERT_FALSE(runChunk(*vm, "collectgarbage(); collectgarbage()").error);
    openGate();
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !vm->getGlobal("result").isNull(); },
                                                       platform::test::waitLimit));
    EXPECT_EQ(vm->getGlobal("result").as<std::int64_t>(), 9);
    const ChunkResult left = runChunk(*vm, "collectgarbage(); collectgarbage(); return next(tracked) == nil");
    ASSERT_FALSE(left.error) << *left.error;
    EXPECT_EQ(left.values.at(0).as<bool>(), true); // unpinned after the completion
}

// The state goes while the host call runs: the host effect stays, the result is dropped, and nothing
// touches the closed state.
TEST_F(AsyncMemberTest, StateClosedWhileTheHostCallRuns) {
    holdSlowCalls();
    gadget->level = 5;
    auto machine = makeLuaVirtualMachine(true);
    machine->push(gadget);
    machine->setGlobal("g");
    ASSERT_FALSE(runChunk(*machine, "function body() g:slowReset(); after = true end").error);
    EXPECT_EQ(start(*machine, "body"), ResumeResult(ResumeYield{}));
    machine.reset();
    platform::ScopedLogCapture capture;
    openGate();
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !capture.sink().lines().empty(); },
                                                       platform::test::waitLimit));
    EXPECT_EQ(gadget->level, 0);
    const auto lines = capture.sink().texts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Dropped the result of 'slowReset()': its Lua state was closed");
}

// A script that resumes the waiting coroutine itself does not get the result early: the coroutine waits on.
TEST_F(AsyncMemberTest, EarlyResumeByTheScriptKeepsWaiting) {
    holdSlowCalls();
    const ChunkResult early = runChunk(*vm, "co = coroutine.create(function() result = g:slowAdd(1, 2) end)\n"
                                            "local first = coroutine.resume(co)\n"
                                            "local second = coroutine.resume(co, 'junk')\n"
                                            "return first, second, coroutine.status(co), result");
    ASSERT_FALSE(early.error) << *early.error;
    ASSERT_EQ(early.values.size(), 4u);
    EXPECT_EQ(early.values[0].as<bool>(), true);
    EXPECT_EQ(early.values[1].as<bool>(), true);
    EXPECT_EQ(early.values[2].as<std::string>(), "suspended");
    EXPECT_TRUE(early.values[3].isNull());
    openGate();
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !vm->getGlobal("result").isNull(); },
                                                       platform::test::waitLimit));
    EXPECT_EQ(vm->getGlobal("result").as<std::int64_t>(), 3);
    const ChunkResult status = runChunk(*vm, "return coroutine.status(co)");
    EXPECT_EQ(status.values.at(0).as<std::string>(), "dead");
}

} // namespace
} // namespace vimbra::test
