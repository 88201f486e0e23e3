// Scripts written as a hostile or careless plug-in would write them. Each runs in a state of its own; every
// case must end in a Lua error, a logged line or a plain value, with the process alive, and once the state
// is closed no host object may be left (the live count) and nothing may leak (LeakSanitizer under
// ./test --sanitize).
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"
#include "Vimbra/tests/LuaTestSupport.h"

#include <chrono>

namespace vimbra::test {
namespace {

using namespace std::chrono_literals;

// A live-counted object with the members the cases need: a text range and a list crossing as arguments,
// a method that reads its object after its arguments (whose conversion may run script code), and a host
// function that calls back into Lua.
class Probe final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Probe")
    Probe() { ++LiveCount::value(); }
    Probe(const Probe&) { ++LiveCount::value(); }
    ~Probe() override { --LiveCount::value(); }

    LuaMembers luaMembers() const override {
        static const LuaMembers members = [] {
            LuaMembersBuilder<Probe> builder;
            builder.addFunction("range", false, LuaArgMappings{{LuaArgMapping::from<TextRange>()}},
                                [](const Probe&, TextRange range) { return range; });
            builder.addFunction("count", false,
                                LuaArgMappings{{LuaArgMapping::from<std::vector<AnyLuaValue>>()}},
                                [](const Probe&, std::vector<AnyLuaValue> list) {
                                    return static_cast<std::int64_t>(list.size());
                                });
            builder.addFunction("label", false,
                                LuaArgMappings{{LuaArgMapping::from<std::vector<AnyLuaValue>>()}},
                                [](const Probe& self, std::vector<AnyLuaValue> list) {
                                    return self.name + " " + std::to_string(list.size());
                                });
            builder.addRawFunction("callback", false, [](const Probe&, LuaVirtualMachine& vm) {
                vm.pushValue(2);
                return vm.call(0, 1);
            });
            return builder.build();
        }();
        return members;
    }

    std::string name = "a probe whose text lives on the heap, beyond any short-string buffer";
};

// How the host runs the script and reads what it leaves.
enum class Run {
    Chunk,            // a protected call; the results or the error value are read
    Coroutine,        // the body of a coroutine resumed by the host; the results or the error value are read
    Async,            // as Coroutine; the script waits for an asynchronous member and sets `finished` after
    GlobalRead,       // a chunk, then the host reads the global x outside any call
    GlobalWrite,      // a chunk, then the host assigns the global y outside any call and reads it back
    CloseDuringAsync, // the state is closed while the script waits for an asynchronous member
};

struct HostileCase {
    const char* name;
    Run run;
    const char* script;
    // What the run gives: "ok" and the type of each value read, "error: " and the first line of the error
    // value, "read " and the type of the global, "finished", or "dropped". The outcome must contain it.
    const char* expected;
};

std::string valuesText(const std::vector<AnyLuaValue>& values) {
    std::string text = "ok";
    for (const auto& value : values)
        text += " " + value.typeName();
    return text;
}

std::string outcomeOf(const CollectedResumeResult& result) {
    if (const auto* success = std::get_if<CollectedSuccess>(&result))
        return valuesText(success->values);
    if (std::holds_alternative<ResumeYield>(result))
        return "yield";
    return "error: " + firstLine(std::get<CollectedError>(result).value.description());
}

const HostileCase kCases[] = {
    // A released or forged proxy read by the host reads as a plain userdata, wherever the host meets it.
    {"ReleasedProxyAsChunkResult", Run::Chunk, "debug.getmetatable(c).__gc(c) return c", "ok LuaUserData"},
    {"ForgedProxyAsChunkResult", Run::Chunk,
     "local u = io.tmpfile() debug.setmetatable(u, debug.getmetatable(c)) return u, c",
     "ok LuaUserData Counter"},
    {"ReleasedProxyAsCoroutineResult", Run::Coroutine, "debug.getmetatable(c).__gc(c) return c",
     "ok LuaUserData"},
    {"ReleasedProxyAsErrorValue", Run::Chunk, "debug.getmetatable(c).__gc(c) error(c)", "error: LuaUserData"},
    {"ReleasedProxyAsCoroutineError", Run::Coroutine, "debug.getmetatable(c).__gc(c) error(c)",
     "error: LuaUserData"},
    {"ReleasedProxyAsGlobal", Run::GlobalRead, "debug.getmetatable(c).__gc(c) x = c", "read LuaUserData"},
    {"ReleasedProxyAsAsyncResult", Run::Async,
     "local v = g:slowAdd(1, 2) debug.getmetatable(c).__gc(c) finished = true return c", "finished"},
    {"ReleasedProxyAsAsyncError", Run::Async,
     "local v = g:slowAdd(1, 2) debug.getmetatable(c).__gc(c) finished = true error(c)", "finished"},

    // Script code that the host would run outside a protected call.
    {"FailingTracebackInCoroutine", Run::Coroutine,
     "debug.traceback = function() error('no traceback') end error('boom')", "error: test:1: boom"},
    {"TracebackThatIsNoFunction", Run::Coroutine, "debug.traceback = 42 error('boom')",
     "error: test:1: boom"},
    {"GlobalsWithFailingIndex", Run::GlobalRead,
     "setmetatable(_G, {__index = function() error('no globals') end})", "read LuaNull"},
    {"GlobalsWithFailingNewIndex", Run::GlobalWrite,
     "setmetatable(_G, {__newindex = function() error('read-only globals') end})", "read LuaNull"},
    {"ErrorValueWithFailingToString", Run::Chunk,
     "error(setmetatable({}, {__tostring = function() error('no text') end}))", "error: "},

    // The continuation of a yielded host call checks that its slot still holds its own proxy: here a script
    // puts the proxy of a running host function there and resumes the coroutine early.
    {"ContinuationSlotHoldsARunningClosure", Run::Chunk, R"(
        local co = coroutine.create(function() return g:slowAdd(1, 2) end)
        assert(coroutine.resume(co))
        local slot
        for i = 1, 50 do
            local name, value = debug.getlocal(co, 0, i)
            if not name then break end
            if type(value) == 'userdata' then slot = i end
        end
        assert(slot, 'no slot')
        local callback = p.callback
        local ok, message
        callback(p, function()
            local _, running = debug.getupvalue(callback, 1)
            debug.setlocal(co, 0, slot, running)
            ok, message = coroutine.resume(co)
            collectgarbage()
        end)
        return ok, message)",
     "ok Bool String"},
    {"ContinuationReleasedByTheScript", Run::Chunk, R"(
        local co = coroutine.create(function() return g:slowAdd(1, 2) end)
        assert(coroutine.resume(co))
        for i = 1, 50 do
            local name, value = debug.getlocal(co, 0, i)
            if not name then break end
            if type(value) == 'userdata' then debug.getmetatable(value).__gc(value) end
        end
        return coroutine.resume(co))",
     "ok Bool String"},

    // The proxy metatables are out of a script's plain reach; what the debug library does to them cannot
    // keep host objects alive past the state.
    {"MetatableIsLocked", Run::Chunk,
     "return getmetatable(c), getmetatable(select(2, debug.getupvalue(p.callback, 1)))", "ok String String"},
    {"FinaliserCleared", Run::Chunk,
     "debug.getmetatable(c).__gc = nil local q = p c = nil p = nil collectgarbage() return q.callback ~= nil",
     "ok Bool"},
    {"MetatableTakenAway", Run::Chunk,
     "debug.setmetatable(c, nil) debug.setmetatable(p, {}) c = nil collectgarbage()", "ok"},
    {"IndexReplacedForEveryProxy", Run::Chunk,
     "debug.getmetatable(c).__index = function() return 'mine' end return c.value", "ok String"},
    {"MetatablesReplacedInTheRegistry", Run::Chunk, R"(
        local registry = debug.getregistry()
        for k, v in pairs(registry) do
            if type(v) == 'table' and rawget(v, '__metatable') then registry[k] = 'gone' end
        end
        setmetatable(registry, {__index = function() error('no registry') end})
        return p:range({from = 1, to = 2}).to, p.callback ~= nil)",
     "ok Int64 Bool"},

    // A method's function names its method by an upvalue, which the debug library can replace; the metatable
    // of a type finds methods in a table that is an upvalue too.
    {"MethodUpvalueReplaced", Run::Chunk, R"(
        local add, range = c.add, p.range
        local function check(expected, ...)
            local ok, message = pcall(...)
            if ok or not tostring(message):find(expected, 1, true) then
                error(expected .. ' / ' .. tostring(message))
            end
        end
        local original = select(2, debug.getupvalue(add, 1))
        debug.setupvalue(add, 1, 'text') check('Invalid proxy object', add, c, 1)
        debug.setupvalue(add, 1, 1 << 40) check('Invalid proxy object', add, c, 1)
        debug.setupvalue(add, 1, -1) check('Invalid proxy object', add, c, 1)
        debug.setupvalue(add, 1, p) check('Invalid proxy object', add, c, 1)
        debug.setupvalue(add, 1, select(2, debug.getupvalue(range, 1)))
        check('Unexpected receiver type', add, c, {from = 1, to = 2})
        debug.setupvalue(add, 1, original)
        return c:add(1))",
     "ok Int64"},
    {"MethodTableReplaced", Run::Chunk, R"(
        local index = debug.getmetatable(c).__index
        debug.setupvalue(index, 1, 42)
        local first = c:add(1)
        debug.setupvalue(index, 1, {add = 'mine'})
        return first, c.add, c.value)",
     "ok Int64 String Int64"},
    // The object stays alive for its method while the script releases its proxy: converting the argument
    // runs the script's __len, which releases the receiver's proxy and collects.
    {"ReceiverReleasedDuringItsMethodCall", Run::Chunk, R"(
        local q, method = p, p.label
        p = nil
        local list = setmetatable({1}, {__len = function()
            debug.getmetatable(q).__gc(q)
            collectgarbage() collectgarbage()
            return 1
        end})
        local label = method(q, list)
        local ok, message = pcall(method, q, {})
        assert(not ok and message:find('Receiver is not passed'), message)
        return label)",
     "ok String"},

    // Precompiled chunks are refused by every loader.
    {"LoadOfDumpedFunction", Run::Chunk, "assert(load(string.dump(function() return 1 end)))",
     "attempt to load a binary chunk"},
    {"LoadOfDumpedFunctionInBinaryMode", Run::Chunk,
     "assert(load(string.dump(function() return 1 end), 'dump', 'b'))", "attempt to load a binary chunk"},
    {"LoadFileOfDumpedFunction", Run::Chunk, R"(
        local name = os.tmpname()
        local file = io.open(name, 'wb') file:write(string.dump(function() return 1 end)) file:close()
        local chunk, message = loadfile(name)
        local ok, failure = pcall(dofile, name)
        os.remove(name)
        assert(not chunk and not ok, 'loaded')
        error(message .. ' / ' .. failure))",
     "attempt to load a binary chunk"},
    {"RequireOfDumpedModule", Run::Chunk, R"(
        local name = os.tmpname()
        local file = io.open(name .. '.lua', 'wb') file:write(string.dump(function() return 1 end)) file:close()
        package.path = name .. '.lua'
        local ok, message = pcall(require, 'dumped')
        os.remove(name .. '.lua') os.remove(name)
        error((message:gsub('\n', ' '))))",
     "attempt to load a binary chunk"},
    {"LoadOfText", Run::Chunk, "return load('return 1')(), load('return 2', 'x', 'b')()", "ok Int64 Int64"},

    // Values that do not fit.
    {"TextRangeAtTheExtremes", Run::Chunk, "return p:range({from = math.mininteger, to = math.maxinteger})",
     "error: Unexpected argument type for 'range(<*>)'"},
    {"TextRangeThatFits", Run::Chunk,
     "local r = p:range({from = -3, to = math.maxinteger - 3}) return r.from, r.to", "ok Int64 Int64"},
    {"ListWithHugeLength", Run::Chunk,
     "return p:count(setmetatable({}, {__len = function() return math.maxinteger end}))",
     "error: Unexpected argument type for 'count(<*>)'"},
    {"ListWithLengthBeyondItsElements", Run::Chunk,
     "return p:count(setmetatable({1, 2}, {__len = function() return (1 << 20) + 1 end}))",
     "error: Unexpected argument type for 'count(<*>)'"},
    {"ListMadeByAnIndexMetamethod", Run::Chunk,
     "return p:count(setmetatable({}, {__len = function() return 5 end, __index = function(_, k) return k "
     "end}))",
     "ok Int64"},
    {"ListWithLengthOfItsElements", Run::Chunk,
     "return p:count(setmetatable({1, 2, 3}, {__len = function() return 2 end}))", "ok Int64"},

    // Probes that the layer withstood before.
    {"ForgedProxyInEveryMetamethod", Run::Chunk, R"(
        local u = io.tmpfile() debug.setmetatable(u, debug.getmetatable(c))
        local operations = {
            function() return u.value end, function() u.value = 1 end, function() return u[1] end,
            function() return u + 1 end, function() return 1 - u end, function() return u * u end,
            function() return -u end, function() return ~u end, function() return #u end,
            function() return u .. 'x' end, function() return u < 1 end, function() return u <= 1 end,
            function() return tostring(u) end, function() return u // 2 end, function() return u & 1 end,
            function() return u:add(1) end,
        }
        for i, operation in ipairs(operations) do
            local ok, message = pcall(operation)
            if ok or not tostring(message):find('Invalid proxy object') then
                error('operation ' .. i .. ': ' .. tostring(message))
            end
        end
        return #operations)",
     "ok Int64"},
    {"NilErrorValue", Run::Chunk, "error(nil)", "error: stack traceback:"},
    {"TableErrorValue", Run::Coroutine, "error({})", "error: LuaTable"},
    {"ProxyErrorValue", Run::Chunk, "error(c)", "error: Counter(5)"},
    {"StackOverflowThroughHostCallbacks", Run::Chunk,
     "local function again() return p:callback(again) end return again()", "stack overflow"},
    {"StateClosedDuringAsyncCall", Run::CloseDuringAsync, "g:slowAdd(1, 2) c:add(1)", "dropped"},
};

class HostileScriptTest : public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override { m_liveAtStart = LiveCount::value().load(); }
    void TearDown() override {
        vm.reset();
        EXPECT_EQ(LiveCount::value().load(), m_liveAtStart) << "host objects released exactly once";
    }

    std::shared_ptr<LuaVirtualMachine> vm = makeLuaVirtualMachine(true);

    // Pumps the main queue until the script has set the global `finished`.
    bool waitForFinished() {
        return platform::MainQueue::shared().runUntil([&] { return !vm->getGlobal("finished").isNull(); },
                                                      5s);
    }

    CollectedResumeResult startCoroutine(const char* script) {
        auto co = vm->newThread();
        const LoadResult loaded = co->loadString(script, "=test");
        if (std::holds_alternative<LoadError>(loaded))
            return CollectedError{co->collect(), LuaErrorCode::RuntimeError};
        auto result = co->resumeCollect(nullptr, 0);
        vm->pop(); // the coroutine: a waiting member keeps it
        return result;
    }

private:
    int m_liveAtStart = 0;
};

TEST_P(HostileScriptTest, EndsInAnErrorALogLineOrAValue) {
    const HostileCase& hostile = GetParam();
    vm->push(Counter(5));
    vm->setGlobal("c");
    vm->push(Probe());
    vm->setGlobal("p");
    vm->push(Gadget());
    vm->setGlobal("g");

    std::string outcome;
    switch (hostile.run) {
    case Run::Chunk: {
        const ChunkResult result = runChunk(*vm, hostile.script);
        outcome = result.error ? "error: " + firstLine(*result.error) : valuesText(result.values);
        break;
    }
    case Run::Coroutine:
        outcome = outcomeOf(startCoroutine(hostile.script));
        break;
    case Run::Async: {
        platform::ScopedLogCapture capture;
        const auto started = startCoroutine(hostile.script);
        ASSERT_TRUE(std::holds_alternative<ResumeYield>(started)) << outcomeOf(started);
        outcome = waitForFinished() ? "finished" : "not finished";
        break;
    }
    case Run::GlobalRead:
    case Run::GlobalWrite: {
        const ChunkResult result = runChunk(*vm, hostile.script);
        ASSERT_FALSE(result.error) << *result.error;
        if (hostile.run == Run::GlobalWrite) {
            vm->pushInt(1);
            vm->setGlobal("y");
        }
        outcome = "read " + vm->getGlobal(hostile.run == Run::GlobalRead ? "x" : "y").typeName();
        break;
    }
    case Run::CloseDuringAsync: {
        const auto started = startCoroutine(hostile.script);
        ASSERT_TRUE(std::holds_alternative<ResumeYield>(started)) << outcomeOf(started);
        platform::ScopedLogCapture capture;
        vm.reset();
        const bool dropped =
            platform::MainQueue::shared().runUntil([&] { return !capture.sink().lines().empty(); }, 5s);
        outcome = dropped ? "dropped" : "not dropped";
        break;
    }
    }
    EXPECT_NE(outcome.find(hostile.expected), std::string::npos) << outcome;
    // The state still works.
    if (vm) {
        const ChunkResult after = runChunk(*vm, "return 1 + 1");
        EXPECT_FALSE(after.error) << *after.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, HostileScriptTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

} // namespace
} // namespace vimbra::test
