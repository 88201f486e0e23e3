// Scripts written as a hostile or careless plug-in would write them. Each runs in a state of its own; every
// case must end in a Lua error, a logged line or a plain value, with the process alive, and once the state
// is closed no host object may be left (the live count) and nothing may leak (LeakSanitizer under
// ./test --sanitize).
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/tests/ParamName.h"
#include "Platform/tests/WaitLimit.h"
#include "Vimbra/Internal/PluginLibraries.h"
#include "Vimbra/Internal/Proxies.h"
#include "Vimbra/Internal/ScriptCall.h"
#include "Vimbra/ScriptTimeLimit.h"
#include "Vimbra/tests/LuaTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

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
    ChunkThenWait,    // a chunk, then the main queue is pumped until the global `finished` is set or a result
                      // is dropped (its state closed, or its coroutine no longer held)
};

struct HostileCase {
    const char* name;
    Run run;
    const char* script;
    // What the run gives: "ok" and the type of each value read, "error: " and the first line of the error
    // value, "read " and the type of the global, "finished", or "dropped". The outcome must contain it.
    const char* expected;
    // The global `registry` is the state's real registry, as only the host holds it: what the host keeps
    // there must survive any change.
    bool realRegistry = false;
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

// The global rawdebug is the library's own debug library (exposeRawDebug): cases that use it check what
// lies beneath the plug-in's debug library.
const HostileCase kCases[] = {
    // A released or forged proxy read by the host reads as a plain userdata, wherever the host meets it.
    {"ReleasedProxyAsChunkResult", Run::Chunk, "debug.getmetatable(c).__gc(c) return c", "ok LuaUserData"},
    {"ForgedProxyAsChunkResult", Run::Chunk,
     "local u = io.tmpfile() rawdebug.setmetatable(u, rawdebug.getmetatable(c)) return u, c",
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
            local name, value = rawdebug.getlocal(co, 0, i)
            if not name then break end
            if type(value) == 'userdata' then slot = i end
        end
        assert(slot, 'no slot')
        local ok, message
        callIt(function()
            local _, running = rawdebug.getupvalue(callIt, 1)
            rawdebug.setlocal(co, 0, slot, running)
            ok, message = coroutine.resume(co)
            collectgarbage()
        end)
        return ok, message)",
     "ok Bool String"},
    {"ContinuationReleasedByTheScript", Run::Chunk, R"(
        local co = coroutine.create(function() return g:slowAdd(1, 2) end)
        assert(coroutine.resume(co))
        for i = 1, 50 do
            local name, value = rawdebug.getlocal(co, 0, i)
            if not name then break end
            if type(value) == 'userdata' then debug.getmetatable(value).__gc(value) end
        end
        return coroutine.resume(co))",
     "ok Bool String"},

    // The proxy metatables are out of a script's plain reach; what the debug library does to them cannot
    // keep host objects alive past the state.
    {"MetatableIsLocked", Run::Chunk,
     "return getmetatable(c), getmetatable(select(2, rawdebug.getupvalue(callIt, 1)))", "ok String String"},
    {"FinaliserCleared", Run::Chunk,
     "debug.getmetatable(c).__gc = nil local q = p c = nil p = nil collectgarbage() return q.callback ~= nil",
     Internal::kHostMetatableFieldRefused},
    {"MetatableTakenAway", Run::Chunk, "debug.setmetatable(c, nil) c = nil collectgarbage()", "ok"},
    {"MetatableOfTheScriptsOwn", Run::Chunk, "debug.setmetatable(p, {})",
     Internal::kUserdataMetatableRefused},
    {"FileGivenTheProxyMetatable", Run::Chunk,
     "local f = io.tmpfile() rawdebug.setmetatable(f, rawdebug.getmetatable(c)) "
     "local same = rawequal(debug.getmetatable(f), debug.getmetatable(c)) f = nil collectgarbage() return "
     "same",
     "ok Bool"},

    // No script function can become a finaliser (Lua runs finalisers with hooks off, where the time limit
    // cannot stop them): any __gc field is refused, and the host's metatables keep their own.
    {"FinaliserOfATable", Run::Chunk,
     "setmetatable({}, {__gc = function() while true do end end}) collectgarbage()",
     Internal::kFinaliserRefused},
    {"FinaliserOfATableInACoroutine", Run::Coroutine,
     "setmetatable({}, {__gc = function() while true do end end}) collectgarbage()",
     Internal::kFinaliserRefused},
    {"FinaliserThatIsNotAFunction", Run::Chunk, "setmetatable({}, {__gc = false})",
     Internal::kFinaliserRefused},
    {"FinaliserThroughTheDebugLibrary", Run::Chunk,
     "debug.setmetatable({}, {__gc = function() while true do end end})", Internal::kFinaliserRefused},
    {"FinaliserAddedAfterTheMetatable", Run::Chunk,
     "local mt = {} local t = setmetatable({}, mt) mt.__gc = function() while true do end end "
     "t = nil collectgarbage() return getmetatable(setmetatable({}, mt)) == mt",
     Internal::kFinaliserRefused},
    {"FileFinaliserReplaced", Run::Chunk, "getmetatable(io.stdout).__gc = function() while true do end end",
     Internal::kHostMetatableFieldRefused},
    {"FileFinaliserReplacedInACoroutine", Run::Coroutine,
     "debug.getmetatable(io.tmpfile()).__gc = function() while true do end end",
     Internal::kHostMetatableFieldRefused},
    {"FileMetatableUnprotected", Run::Chunk, "getmetatable(io.stdout).__metatable = nil",
     Internal::kHostMetatableFieldRefused},
    {"ProxyFinaliserReplaced", Run::Chunk,
     "debug.getmetatable(c).__gc = function() while true do end end c = nil collectgarbage()",
     Internal::kHostMetatableFieldRefused},
    {"FileMetatableStillWorks", Run::Chunk,
     "local f = io.tmpfile() f:write('x') f:seek('set') local text = f:read('a') f:close() "
     "return text, getmetatable(io.stdout).__name, getmetatable(io.stdout) == debug.getmetatable(io.stderr)",
     "ok String String Bool"},
    {"IndexReplacedForEveryProxy", Run::Chunk,
     "debug.getmetatable(c).__index = function() return 'mine' end return c.value", "ok String"},
    {"MetatablesReplacedInTheRegistry", Run::Chunk, R"(
        for k, v in pairs(registry) do
            if type(v) == 'table' and rawget(v, '__metatable') then registry[k] = 'gone' end
        end
        setmetatable(registry, {__index = function() error('no registry') end})
        return p:range({from = 1, to = 2}).to, p.callback ~= nil, c:add(1))",
     "ok Int64 Bool Int64", true},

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
        local original = select(2, rawdebug.getupvalue(add, 1))
        rawdebug.setupvalue(add, 1, 'text') check('Invalid proxy object', add, c, 1)
        rawdebug.setupvalue(add, 1, 1 << 40) check('Invalid proxy object', add, c, 1)
        rawdebug.setupvalue(add, 1, -1) check('Invalid proxy object', add, c, 1)
        rawdebug.setupvalue(add, 1, p) check('Invalid proxy object', add, c, 1)
        rawdebug.setupvalue(add, 1, select(2, rawdebug.getupvalue(range, 1)))
        check('Unexpected receiver type', add, c, {from = 1, to = 2})
        rawdebug.setupvalue(add, 1, original)
        return c:add(1))",
     "ok Int64"},
    {"MethodTableReplaced", Run::Chunk, R"(
        local index = debug.getmetatable(c).__index
        rawdebug.setupvalue(index, 1, 42)
        local first = c:add(1)
        rawdebug.setupvalue(index, 1, {add = 'mine'})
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
        assert(not ok and message:find('expected a host object, got userdata'), message)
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
    {"LoadOfText", Run::Chunk,
     "assert(load('return 1')() == 1) local f, message = load('return 2', 'x', 'b') error(message, 0)",
     "error: attempt to load a text chunk (mode is 'b')"},

    // Values that do not fit.
    {"TextRangeAtTheExtremes", Run::Chunk, "return p:range({from = math.mininteger, to = math.maxinteger})",
     "error: bad argument #1 to 'range' (invalid value)"},
    {"TextRangeThatFits", Run::Chunk,
     "local r = p:range({from = -3, to = math.maxinteger - 3}) return r.from, r.to", "ok Int64 Int64"},
    {"ListWithHugeLength", Run::Chunk,
     "return p:count(setmetatable({}, {__len = function() return math.maxinteger end}))",
     "error: bad argument #1 to 'count' (invalid value)"},
    {"ListWithLengthBeyondItsElements", Run::Chunk,
     "return p:count(setmetatable({1, 2}, {__len = function() return (1 << 20) + 1 end}))",
     "error: bad argument #1 to 'count' (invalid value)"},
    {"ListMadeByAnIndexMetamethod", Run::Chunk,
     "return p:count(setmetatable({}, {__len = function() return 5 end, __index = function(_, k) return k "
     "end}))",
     "ok Int64"},
    {"ListWithLengthOfItsElements", Run::Chunk,
     "return p:count(setmetatable({1, 2, 3}, {__len = function() return 2 end}))", "ok Int64"},

    // Probes that the layer withstood before.
    {"ForgedProxyInEveryMetamethod", Run::Chunk, R"(
        local u = io.tmpfile() rawdebug.setmetatable(u, rawdebug.getmetatable(c))
        -- The members and operators Counter has reach the host, which refuses the forged value; for the
        -- operators it lacks Lua raises its own error without calling anything.
        local operations = {
            function() return u.value end, function() u.value = 1 end, function() return u[1] end,
            function() return u + 1 end, function() return -u end, function() return #u end,
            function() return u .. 'x' end, function() return tostring(u) end, function() return u // 2 end,
            function() return u:add(1) end,
        }
        local undefined = {
            function() return 1 - u end, function() return u * u end, function() return ~u end,
            function() return u < 1 end, function() return u <= 1 end, function() return u & 1 end,
        }
        for i, operation in ipairs(operations) do
            local ok, message = pcall(operation)
            if ok or not tostring(message):find('Invalid proxy object') then
                error('operation ' .. i .. ': ' .. tostring(message))
            end
        end
        for i, operation in ipairs(undefined) do
            local ok, message = pcall(operation)
            if ok or not tostring(message):find('attempt to %a+ [%a ]*Counter') then
                error('undefined operation ' .. i .. ': ' .. tostring(message))
            end
        end
        return #operations + #undefined)",
     "ok Int64"},
    {"NilErrorValue", Run::Chunk, "error(nil)", "error: stack traceback:"},
    {"TableErrorValue", Run::Coroutine, "error({})", "error: LuaTable"},
    {"ProxyErrorValue", Run::Chunk, "error(c)", "error: Counter(5)"},
    {"StackOverflowThroughHostCallbacks", Run::Chunk,
     "local function again() return p:callback(again) end return again()", "stack overflow"},
    {"StateClosedDuringAsyncCall", Run::CloseDuringAsync, "g:slowAdd(1, 2) c:add(1)", "dropped"},

    // A plug-in's debug.getregistry is a table of its own: the host's slots and pins are out of reach.
    {"PlugInRegistryIsItsOwn", Run::Chunk, R"(
        local r = debug.getregistry()
        r[1] = false r[2] = 1
        return r == debug.getregistry(), rawget(r, 'Vimbra.WrapperProxy'), print ~= nil)",
     "ok Bool LuaNull Bool"},
    {"PlugInUnpinsThroughItsRegistry", Run::ChunkThenWait, R"(
        co = coroutine.create(function() finished = g:slowAdd(1, 2) end)
        assert(coroutine.resume(co))
        local r = debug.getregistry()
        for k, v in pairs(r) do if v == co then r[k] = nil end end
        co = nil collectgarbage() collectgarbage())",
     "finished"},
    {"PlugInClearsTheMainThreadSlot", Run::CloseDuringAsync, "debug.getregistry()[1] = false g:slowAdd(1, 2)",
     "dropped"},
    {"PlugInClearsTheGlobalsSlot", Run::Coroutine, "debug.getregistry()[2] = 1 error('boom')",
     "error: test:1: boom"},
    // The same with the real registry: every value the host reads there is checked, and what it relies on
    // is not in the registry's integer slots.
    {"RegistryEntriesOfTheCoroutineCleared", Run::ChunkThenWait, R"(
        co = coroutine.create(function() finished = g:slowAdd(1, 2) end)
        assert(coroutine.resume(co))
        for k, v in pairs(registry) do if v == co then registry[k] = nil end end
        co = nil collectgarbage() collectgarbage())",
     "finished", true},
    {"RegistryEmptiedWhileACoroutineWaits", Run::ChunkThenWait, R"(
        co = coroutine.create(function() finished = g:slowAdd(1, 2) end)
        assert(coroutine.resume(co))
        for k in pairs(registry) do if k ~= 2 then registry[k] = nil end end
        co = nil collectgarbage() collectgarbage())",
     "dropped", true},
    {"MainThreadSlotClearedBeforeClosing", Run::CloseDuringAsync, "registry[1] = false g:slowAdd(1, 2)",
     "dropped", true},
    {"GlobalsSlotReplacedBeforeAnError", Run::Coroutine, "registry[2] = 1 error('boom')",
     "error: test:1: boom", true},
    {"GlobalsSlotReplacedBeforeAChunkError", Run::Chunk, "local r = registry r[2] = 1 error('boom')",
     "error: test:1: boom", true},

    // Libraries a plug-in does not hold: native code, and ending the application.
    {"LoadlibOfTheLuaLibrary", Run::Chunk, "return package.loadlib('liblua5.4-c++.so.0', 'luaopen_base')()",
     "attempt to call a nil value"},
    {"RequireOfANativeModule", Run::Chunk, R"(
        package.cpath = '/usr/lib/x86_64-linux-gnu/liblua5.4-c++.so.0;/usr/lib/x86_64-linux-gnu/lua/5.4/?.so'
        package.path = ''
        return require('lpeg'))",
     "module 'lpeg' not found"},
    {"NoCSearchers", Run::Chunk, "return package.cpath, #package.searchers, type(package.searchers[2])",
     "ok String Int64 String"},
    {"OsExit", Run::Chunk, "os.exit(7)", "error: os.exit is not available to plug-ins"},
    {"OsExitCaught", Run::Chunk,
     "local ok, message = pcall(os.exit, true, true) return ok, message, os.time()", "ok Bool String Int64"},
};

class HostileScriptTest : public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override { m_liveAtStart = LiveCount::value().load(); }
    void TearDown() override {
        vm.reset();
        EXPECT_EQ(LiveCount::value().load(), m_liveAtStart) << "host objects released exactly once";
    }

    std::shared_ptr<LuaVirtualMachine> vm = makeLuaVirtualMachine(true);

    void exposeRegistry() {
        lua_State* L = stateOf(*vm);
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        lua_setglobal(L, "registry");
    }

    // Pumps the main queue until the script has set the global `finished`.
    bool waitForFinished() {
        return platform::MainQueue::shared().runUntil([&] { return !vm->getGlobal("finished").isNull(); },
                                                      platform::test::waitLimit);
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
    // A host closure (its upvalue 1 is its closure proxy) that calls its argument.
    vm->pushClosure([](LuaVirtualMachine& state) {
        state.pushValue(1);
        return state.call(0, 1);
    });
    vm->setGlobal("callIt");
    exposeRawDebug(*vm);
    if (hostile.realRegistry)
        exposeRegistry();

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
        const bool dropped = platform::MainQueue::shared().runUntil(
            [&] { return !capture.sink().lines().empty(); }, platform::test::waitLimit);
        outcome = dropped ? "dropped" : "not dropped";
        break;
    }
    case Run::ChunkThenWait: {
        // Completions of calls that earlier cases left behind may come in meanwhile, dropped with their
        // closed states: a case whose script is to finish leaves those lines aside.
        platform::ScopedLogCapture capture;
        const bool toFinish = std::string(hostile.expected) == "finished";
        const auto ownLine = [&]() -> std::optional<std::string> {
            for (const auto& line : capture.sink().lines())
                if (!toFinish || line.text.find("its Lua state was closed") == std::string::npos)
                    return line.text;
            return std::nullopt;
        };
        const ChunkResult result = runChunk(*vm, hostile.script);
        ASSERT_FALSE(result.error) << *result.error;
        bool finished = false;
        const bool ended = platform::MainQueue::shared().runUntil(
            [&] {
                finished = !vm->getGlobal("finished").isNull();
                return finished || ownLine();
            },
            platform::test::waitLimit);
        outcome = !ended ? "neither" : finished ? "finished" : "dropped: " + *ownLine();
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

// The warnings of a state (errors in finalisers while it closes among them), one text per warning.
void collectWarning(void* target, const char* fragment, int toBeContinued) {
    auto& warnings = *static_cast<std::vector<std::string>*>(target);
    if (warnings.empty() || warnings.back().ends_with('\n'))
        warnings.emplace_back();
    warnings.back() += fragment;
    if (!toBeContinued)
        warnings.back() += '\n';
}

// Finalisers that run while the state closes meet a closed state: a member they call fails with the
// closed-state error (an asynchronous one starts nothing that could resume a freed coroutine), and the host
// objects are released all the same.
TEST(HostileStateTest, FinalisersCallingMembersWhileTheStateCloses) {
    const int liveAtStart = LiveCount::value().load();
    std::vector<std::string> warnings;
    {
        auto vm = makeLuaVirtualMachine(true);
        lua_setwarnf(stateOf(*vm), collectWarning, &warnings);
        vm->push(Gadget());
        vm->setGlobal("thing");
        vm->push(Counter(3));
        vm->setGlobal("c");
        const ChunkResult result = runChunk(*vm, R"(
            finalisers = {
                function() coroutine.wrap(function() return thing:slowAdd(3, 4) end)() end,
                function() return c:add(1) end,
                function() return c.value end,
            })");
        ASSERT_FALSE(result.error) << *result.error;
        // Scripts cannot give a table a finaliser: the host does, as a native plug-in could.
        lua_State* L = stateOf(*vm);
        lua_getglobal(L, "finalisers");
        for (int i = 1; i <= 3; ++i) {
            lua_newtable(L);
            lua_newtable(L);
            lua_rawgeti(L, -3, i);
            lua_setfield(L, -2, "__gc");
            lua_setmetatable(L, -2);
            lua_setglobal(L, ("keep" + std::to_string(i)).c_str());
        }
        lua_pop(L, 1);
        platform::ScopedLogCapture capture;
        vm.reset();
        platform::MainQueue::shared().runUntil([] { return false; }, 200ms);
        EXPECT_TRUE(capture.sink().lines().empty()) << capture.sink().texts().front();
    }
    ASSERT_EQ(warnings.size(), 3u);
    for (const auto& warning : warnings)
        EXPECT_NE(warning.find(Internal::kStateClosed), std::string::npos) << warning;
    EXPECT_EQ(LiveCount::value().load(), liveAtStart);
}

// Scripts that exhaust their state's memory end with Lua's memory error, wherever the host runs them: the
// host's own allocations around the call (the coroutine's traceback among them) never meet the limit where
// nothing would catch the error. A state that a script keeps full refuses calls with the same error, and
// works again once the script lets the memory go. The time limit reads a clock that stands still, so that
// only the memory limit can end them, however slow the machine.
TEST(MemoryLimitTest, ExhaustedMemoryEndsInLuasMemoryError) {
    struct StillClock {
        StillClock() {
            setScriptClock([] { return std::chrono::steady_clock::time_point(); });
        }
        ~StillClock() { setScriptClock(nullptr); }
    } const clock;
    constexpr std::size_t kLimit = std::size_t(8) * 1024 * 1024;
    const char* scripts[] = {
        "local t = {} for i = 1, 1e12 do t[i] = {i, tostring(i)} end",
        ("local t = {} for i = 1, 1e6 do local below = t t = setmetatable({}, {__index = function(_, k) "
         "return "
         "below[k] end}) end return t.x"),
        "kept = {} for i = 1, 1e12 do kept[i] = {i, tostring(i)} end",
        "local s = 'x' while true do s = s .. s end",
    };
    for (const char* script : scripts) {
        for (const bool coroutine : {false, true}) {
            SCOPED_TRACE(std::string(script) + (coroutine ? " (coroutine)" : " (chunk)"));
            const auto vm = makeLuaVirtualMachine(true, kLimit);
            std::string error;
            if (coroutine) {
                auto co = vm->newThread();
                ASSERT_TRUE(std::holds_alternative<LoadSuccess>(co->loadString(script, "=test")));
                const CollectedResumeResult result = co->resumeCollect(vm.get(), 0);
                ASSERT_TRUE(std::holds_alternative<CollectedError>(result));
                EXPECT_EQ(std::get<CollectedError>(result).code, LuaErrorCode::MemoryAllocationError);
                error = std::get<CollectedError>(result).value.description();
                vm->pop();
            } else {
                const ChunkResult result = runChunk(*vm, script);
                ASSERT_TRUE(result.error);
                error = *result.error;
            }
            EXPECT_EQ(firstLine(error), "not enough memory") << error;
            // The host's calls go on, whether the script keeps the memory or not.
            auto again = vm->newThread();
            ASSERT_TRUE(std::holds_alternative<LoadSuccess>(
                again->loadString("local t = {} for i = 1, 1e12 do t[i] = {i} end", "=again")));
            EXPECT_TRUE(std::holds_alternative<CollectedError>(again->resumeCollect(vm.get(), 0)));
            vm->pop();
            const ChunkResult freed =
                runChunk(*vm, "kept = nil collectgarbage() return #string.rep('ab', 1000)");
            ASSERT_FALSE(freed.error) << *freed.error;
            EXPECT_EQ(freed.values.at(0).as<std::int64_t>(), 2000);
        }
    }
}

// A clock that moves a second on every reading: the limit is reached after a few checks.
std::chrono::steady_clock::time_point racingClock() {
    static std::atomic<std::int64_t> seconds{0};
    return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds.fetch_add(1)));
}

class TimeLimitTest : public testing::Test {
protected:
    void SetUp() override {
        setScriptClock(racingClock);
        // The host's debug.sethook, as the debugger module has it.
        Internal::pushHostSethook(stateOf(*vm));
        lua_setglobal(stateOf(*vm), "sethook");
    }
    void TearDown() override { setScriptClock(nullptr); }
    std::shared_ptr<LuaVirtualMachine> vm = makeLuaVirtualMachine(true);
};

// Endless scripts on the main thread end with the time limit's error, reported like any other script error,
// however the script tries to carry on; the state stays usable.
TEST_F(TimeLimitTest, EndlessScriptsEndOnTheMainThread) {
    const char* scripts[] = {
        "while true do end",
        "return (string.rep('a', 40)):find(string.rep('a-', 40) .. 'b')",
        "while true do pcall(string.find, string.rep('a', 40), string.rep('a-', 40) .. 'b') end",
        "local function again() return again() end again()",
        "while true do pcall(function() while true do end end) end",
        "while true do xpcall(function() while true do end end, function() while true do end end) end",
        "xpcall(function() error('x') end, function() while true do end end)",
        "debug.traceback = function() while true do end end while true do end",
        "local t <close> = setmetatable({}, {__close = function() while true do end end}) while true do end",
        "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
        "local t = setmetatable({}, {__index = function(t, k) while true do end end}) return t.x",
        // table.sort runs its order function without the count hook, checking the clock itself.
        "table.sort({3, 1, 2}, function() while true do end end)",
        "table.sort({3, 1, 2}, function(a, b) made = coroutine.wrap(function() while true do end end) return "
        "a < "
        "b end) made()",
        // Hooks run beside the limit's: setting or clearing one does not switch it off, and Lua runs a hook
        // function with hooks off, so it runs in a thread of its own where the limit reaches it.
        "debug.sethook() while true do end",
        "sethook(function() end, 'l') while true do end",
        "sethook(function() end, '', 1000000000) while true do end",
        ("coroutine.resume(coroutine.create(function() debug.sethook() while true do end end)) while true do "
         "end"),
        "sethook(function() while true do end end, 'l')\nlocal a = 1",
        "sethook(function() while true do end end, '', 1) local a = 1",
        "sethook(function() while true do pcall(error) end end, 'c') print()",
        "coroutine.wrap(function() sethook(function() while true do end end, 'l')\nlocal a = 1 end)()",
        "local co = coroutine.create(function() sethook(function() while true do end end, 'l')\nlocal a = 1 "
        "end)\n"
        "coroutine.resume(co) while true do end",
        // A coroutine that the limit ended with its hooks off keeps its to-be-closed variables: their
        // __close would run with hooks off.
        ("coroutine.wrap(function() local t <close> = setmetatable({}, {__close = function() while true do "
         "end "
         "end}) while true do end end)()"),
        ("while true do pcall(coroutine.wrap(function() local t <close> = setmetatable({}, {__close = "
         "function() "
         "while true do end end}) while true do end end)) end"),
    };
    for (const char* script : scripts) {
        const ChunkResult result = runChunk(*vm, script);
        ASSERT_TRUE(result.error) << script;
        EXPECT_TRUE(firstLine(*result.error).ends_with(kScriptTooLong)) << script << ": " << *result.error;
        // A hook that is left set would run again in the next call.
        lua_State* L = stateOf(*vm);
        Internal::pushHostSethook(L);
        lua_call(L, 0, 0);
        const ChunkResult after = runChunk(*vm, "local n = 0 for i = 1, 1000 do n = n + i end return n");
        ASSERT_FALSE(after.error) << script << ": " << *after.error;
        EXPECT_EQ(after.values.at(0).as<std::int64_t>(), 500500);
    }
}

// Library functions that loop as long as an argument or a length asks, reading through metamethods that may
// be C functions, run no Lua instruction while they loop: each ends with the limit's error (or at once with
// its result or Lua's error), whatever it is given.
TEST_F(TimeLimitTest, LibraryLoopsEndWithinTheLimit) {
    struct LoopCase {
        const char* script;
        const char* expected; // the first line of the error, or "ok" for a result
    };
    const std::string tooLong = kScriptTooLong;
    const LoopCase cases[] = {
        {"return string.rep('', math.maxinteger)", "ok"},
        {"return string.rep('', math.maxinteger, '')", "ok"},
        {"return string.rep('x', math.maxinteger)", "resulting string too large"},
        {"return string.rep('', math.maxinteger, 'x')", "resulting string too large"},
        {"return string.rep('x', 1 << 30)", "not enough memory"},
        {"return #string.rep('x', 1 << 24)", "ok"},
        {"return table.concat(setmetatable({}, {__index = table.concat}), '', 1, math.maxinteger // 2)",
         kScriptTooLong},
        {"return table.concat(setmetatable({}, {__index = table.concat, __len = function() return "
         "math.maxinteger end}))",
         "C stack overflow"},
        {"return table.unpack(setmetatable({}, {__index = table.concat}), 1, 500000)", kScriptTooLong},
        {"return table.unpack({}, 1, math.maxinteger)", "too many results to unpack"},
        {"return table.move({}, 1, math.maxinteger - 1, 2)", kScriptTooLong},
        {"return table.move({}, 1, math.maxinteger - 1, 1, {})", kScriptTooLong},
        {"return table.move(setmetatable({}, {__index = table.concat}), 0, math.maxinteger, 1, {})",
         "too many elements to move"},
        {"table.insert(setmetatable({}, {__len = function() return math.maxinteger - 1 end}), 1, 'x')",
         kScriptTooLong},
        {"table.remove(setmetatable({}, {__len = function() return math.maxinteger - 1 end}), 1)",
         kScriptTooLong},
        {"table.sort(setmetatable({}, {__len = function() return (1 << 31) - 2 end}), math.type)",
         kScriptTooLong},
        {"table.sort(setmetatable({}, {__len = function() return 1 << 31 end}))", "array too big"},
        {"local chunk, message = load(os.time) return message", kScriptTooLong},
        {"return string.gsub(string.rep('a', 1 << 22), '', string.upper)", kScriptTooLong},
    };
    for (const LoopCase& loop : cases) {
        const ChunkResult result = runChunk(*vm, loop.script);
        const std::string outcome = result.error ? firstLine(*result.error) : "ok";
        EXPECT_NE(outcome.find(loop.expected), std::string::npos) << loop.script << ": " << outcome;
        const ChunkResult after = runChunk(*vm, "local n = 0 for i = 1, 1000 do n = n + i end return n");
        ASSERT_FALSE(after.error) << loop.script << ": " << *after.error;
    }
}

// The matcher counts the work of each of its loops (characters compared and copied), not only its calls:
// each case does a lot of it in a few calls, and ends with the limit's error.
TEST_F(TimeLimitTest, EveryMatcherLoopCountsItsWork) {
    const char* cases[] = {
        // a literal compared at every place: plain, without specials, in the matcher
        "return S:find(LITERAL, 1, true)",
        "return S:find(LITERAL)",
        "return S:match(LITERAL)",
        "for m in S:gmatch(LITERAL) do end",
        "return S:gsub(LITERAL, '')",
        // a long set read for every character, repeated at most or least, as a frontier or a class
        "return S:match('^' .. SET .. '*b')",
        "return S:match('^' .. SET .. '-b')",
        "return ('b'):rep(1 << 16):find('%f' .. SET)",
        "return S:find(SET .. 'b')",
        // a back reference compared in full, a balance
        "return S:match('^(a*)%1b')",
        "return ('('):rep(1 << 16):find('%b()')",
        // the replacement text
        "return ('a'):rep(1 << 8):gsub('a', ('x'):rep(1 << 16))",
    };
    for (const char* script : cases) {
        const std::string chunk = "local S, LITERAL, SET = ('a'):rep(1 << 16), ('a'):rep(1 << 10) .. 'b', "
                                  "'[' .. ('x'):rep(1 << 12) .. 'a]'\n" +
                                  std::string(script);
        const ChunkResult result = runChunk(*vm, chunk);
        EXPECT_EQ(result.error ? firstLine(*result.error) : "no error", kScriptTooLong) << script;
    }
}

// A call can cost far more than the few instructions of a loop that makes it: an error (Lua names a C
// function called from C that fails its argument check through every table in package.loaded), a long
// copy or match. Such a loop meets the limit within a few turns, not at the next count event: caught errors
// read the clock, and the library loops carry their work over from call to call.
TEST_F(TimeLimitTest, LoopsOfCostlyCallsMeetTheLimitWithinAFewTurns) {
    const char* loops[] = {
        "pcall(string.rep)",
        "xpcall(string.rep, function(m) return m end)",
        "coroutine.resume(coroutine.create(string.rep))",
        "pcall(coroutine.wrap(string.rep))",
        "local copy = ('x'):rep(1 << 20)",
        "local found = ('a'):rep(1 << 12):find(('a'):rep(8) .. 'b', 1, true)",
        // one instruction that copies long strings: the allocator reads the clock, in the thread that runs
        "local t = BIG .. 'y'",
        "local t = BIG .. 1 .. BIG .. 2.5 .. BIG",
        "coroutine.wrap(function() while true do turns = turns + 1 local t = BIG .. 'y' end end)()",
        "coroutine.resume(coroutine.create(function() while true do turns = turns + 1 local t = BIG .. 'y' "
        "end "
        "end))",
        // a long comment, read without allocating
        "COMMENT = COMMENT or '--[[' .. BIG .. ']]' local f = load(COMMENT, '=c')",
        // (last: the hook stays set)
        "sethook(function() while true do turns = turns + 1 local t = BIG .. 'y' end end, 'l')",
    };
    for (const char* loop : loops) {
        const ChunkResult result = runChunk(
            *vm, std::string("BIG = BIG or ('x'):rep(1 << 20) turns = 0 while true do turns = turns + 1 ") +
                     loop + " end");
        ASSERT_TRUE(result.error) << loop;
        // (coroutine.wrap puts the position of its caller before the error, as Lua's does)
        EXPECT_TRUE(firstLine(*result.error).ends_with(kScriptTooLong)) << loop << ": " << *result.error;
        const ChunkResult turns = runChunk(*vm, "return turns");
        ASSERT_FALSE(turns.error) << *turns.error;
        EXPECT_LT(turns.values.at(0).as<std::int64_t>().value_or(-1), 1000) << loop;
    }
}

// A comparison of two long texts is one instruction that neither allocates nor meets the count hook: a
// loop of them meets the limit through the main thread's ticks, long before the count hook would have come
// twice (each turn compares 16 MiB).
TEST_F(TimeLimitTest, LoopsOfLongComparisonsMeetTheLimit) {
    const char* loops[] = {"local same = A == B", "local less = A < B"};
    for (const char* loop : loops) {
        const ChunkResult result =
            runChunk(*vm, std::string("A, B = ('x'):rep(1 << 24), ('x'):rep(1 << 24) turns = 0 while true do "
                                      "turns = turns + 1 ") +
                              loop + " end");
        ASSERT_TRUE(result.error) << loop;
        EXPECT_EQ(firstLine(*result.error), kScriptTooLong) << loop;
        const ChunkResult turns = runChunk(*vm, "local n = turns A, B, turns = nil return n");
        ASSERT_FALSE(turns.error) << *turns.error;
        EXPECT_LT(turns.values.at(0).as<std::int64_t>().value_or(-1), kScriptCheckInterval / 5) << loop;
    }
}

// A traceback's search for names through package.loaded's tables reads the clock as it goes: a script's
// debug.traceback ends with the limit's error, and the traceback of a failed call stops looking there and
// keeps the call's own error.
TEST_F(TimeLimitTest, TracebacksWatchTheLimit) {
    const std::string big = "package.loaded.big = {string.byte(string.rep('x', 1 << 17), 1, -1)}\n";
    const ChunkResult traced = runChunk(*vm, big + "return debug.traceback('m')");
    ASSERT_TRUE(traced.error);
    EXPECT_EQ(firstLine(*traced.error), kScriptTooLong);
    const ChunkResult failed = runChunk(*vm, big + "error('boom')");
    ASSERT_TRUE(failed.error);
    EXPECT_TRUE(firstLine(*failed.error).ends_with(":2: boom")) << *failed.error;
    EXPECT_NE(failed.error->find("\nstack traceback:\n"), std::string::npos) << *failed.error;
}

// What scripts ordinarily do with the library functions whose loops are limited gives Lua's results and
// errors.
TEST(LimitedLoopsTest, OrdinaryUsesGiveLuasResults) {
    const auto vm = makeLuaVirtualMachine(true);
    const ChunkResult result = runChunk(*vm, R"lua(
        local function same(a, b) return table.concat(a, ',') == table.concat(b, ',') end
        local function fails(expected, f, ...)
            local ok, message = pcall(f, ...)
            assert(not ok and message:find(expected, 1, true), tostring(message))
        end
        assert(string.rep('ab', 3) == 'ababab' and ('ab'):rep(3, ',') == 'ab,ab,ab')
        assert(string.rep('ab', 0) == '' and string.rep('ab', -1) == '' and #string.rep('ab', 1000) == 2000)
        assert(string.rep('', 5, '-') == '----' and string.rep('x', 1, '-') == 'x')
        assert(table.concat({1, 2, 'x'}, ', ') == '1, 2, x' and table.concat({}) == '')
        assert(table.concat({1, 2, 3}, '', 2, 3) == '23' and table.concat({1, 2, 3}, '', 3, 2) == '')
        fails("invalid value (table) at index 2 in table for 'concat'", table.concat, {1, {}, 3})
        local many = {}
        for i = 1, 200 do many[i] = i end
        assert(select('#', table.unpack(many)) == 200 and select(200, table.unpack(many)) == 200)
        assert(select('#', table.unpack({1, 2, 3}, 2)) == 2 and select('#', table.unpack({}, 3, 1)) == 0)
        local t = {1, 2, 3}
        table.insert(t, 4) table.insert(t, 1, 0) table.insert(t, 3, 'm')
        assert(same(t, {0, 1, 'm', 2, 3, 4}))
        assert(table.remove(t) == 4 and table.remove(t, 1) == 0 and table.remove(t, 2) == 'm')
        assert(same(t, {1, 2, 3}) and table.remove({}) == nil and table.remove({}, 0) == nil)
        fails('position out of bounds', table.insert, {1}, 5, 'x')
        fails("wrong number of arguments to 'insert'", table.insert, {1}, 1, 2, 3)
        fails('position out of bounds', table.remove, {1}, 5)
        assert(same(table.move({1, 2, 3}, 1, 3, 2), {1, 1, 2, 3}))
        assert(same(table.move({1, 2, 3}, 2, 3, 1), {2, 3, 3}))
        assert(same(table.move({1, 2, 3}, 1, 3, 1, {}), {1, 2, 3}))
        fails("to 'table.concat' (table expected, got number)", table.concat, 1)
        -- Sorting: numbers, texts, an order function, stability of the result's content, and a list read
        -- and written through metamethods.
        math.randomseed(7)
        for _, n in ipairs({0, 1, 2, 3, 10, 101, 1000}) do
            local list, copy = {}, {}
            for i = 1, n do list[i] = math.random(1, 50) copy[i] = list[i] end
            table.sort(list)
            for i = 2, n do assert(list[i - 1] <= list[i]) end
            table.sort(copy, function(a, b) return a > b end)
            for i = 2, n do assert(copy[i - 1] >= copy[i]) end
            local sum1, sum2 = 0, 0
            for i = 1, n do sum1 = sum1 + list[i] sum2 = sum2 + copy[i] end
            assert(sum1 == sum2)
        end
        local words = {'pear', 'apple', 'fig', 'banana'}
        table.sort(words)
        assert(table.concat(words, ' ') == 'apple banana fig pear')
        local store = {5, 3, 9, 1}
        local proxy = setmetatable({}, {__index = store, __newindex = store, __len = function() return #store end})
        table.sort(proxy)
        assert(same(store, {1, 3, 5, 9}))
        fails('attempt to compare', table.sort, {1, 'x', 2})
        fails("bad argument #2 to 'table.sort'", table.sort, {2, 1}, 42)
        return true)lua");
    ASSERT_FALSE(result.error) << *result.error;
}

// No function a plug-in can reach keeps one of the library's own functions that it replaces: neither in an
// upvalue nor on the stack while script code runs, where a script would find, say, the setmetatable that
// takes a looping finaliser. Looked for with the library's own debug library, which sees more than a
// plug-in's; it is taken out of the globals before they are walked.
TEST_F(TimeLimitTest, WrappersExposeNoOriginal) {
    exposeRawDebug(*vm);
    const ChunkResult result = runChunk(*vm, R"lua(
        local rawdebug = rawdebug
        _G.rawdebug = nil
        local reachable, found = {}, {}
        local function walk(value, depth)
            if reachable[value] then return end
            reachable[value] = true
            if type(value) == 'table' and depth < 4 then
                for k, v in next, value do
                    if type(v) == 'table' or type(v) == 'function' then walk(v, depth + 1) end
                end
            end
        end
        walk(_G, 0)
        walk(debug.getmetatable(''), 0)
        walk(rawdebug.getmetatable(io.stdout), 0)
        -- Upvalues: every function there must be one that the globals give anyway.
        local functions = {}
        for value in next, reachable do
            if type(value) == 'function' then functions[#functions + 1] = value end
        end
        for _, f in ipairs(functions) do
            for i = 1, 255 do
                local name, value = rawdebug.getupvalue(f, i)
                if name == nil then break end
                if type(value) == 'function' and not reachable[value] then
                    found[#found + 1] = 'upvalue ' .. i .. ' of ' .. tostring(f)
                end
            end
        end
        -- The stack, from inside every library function that calls script code: a C function there must be
        -- one the globals give, or a closure over script functions only.
        local function check(where)
            for level = 2, 40 do
                local info = rawdebug.getinfo(level, 'fSu')
                if not info then break end
                if info.what == 'C' and not reachable[info.func] then
                    local harmless = info.nups > 0
                    for i = 1, info.nups do
                        local _, value = rawdebug.getupvalue(info.func, i)
                        if type(value) == 'function' and rawdebug.getinfo(value, 'S').what == 'C' then
                            harmless = false
                        end
                    end
                    if not harmless then found[#found + 1] = where .. ' level ' .. level end
                end
            end
        end
        local function reading(where, length)
            return setmetatable({}, {
                __index = function(_, i) check(where) return 'x' end,
                __newindex = function() check(where) end,
                __len = function() return length or 2 end,
                __lt = function() check(where) return false end,
            })
        end
        pcall(function() check('pcall') end)
        xpcall(function() check('xpcall') end, print)
        xpcall(function() error('x') end, function(m) check('xpcall handler') return m end)
        table.sort({3, 1, 2}, function(a, b) check('table.sort') return a < b end)
        table.sort({reading('table.sort <'), reading('table.sort <')})
        table.concat(reading('table.concat'))
        table.unpack(reading('table.unpack'))
        table.move(reading('table.move'), 1, 2, 1, reading('table.move'))
        table.insert(reading('table.insert'), 1, 'x')
        table.remove(reading('table.remove'), 1)
        local co = coroutine.create(function()
            local x <close> = setmetatable({}, {__close = function() check('coroutine.close') end})
            coroutine.yield()
        end)
        coroutine.resume(co)
        coroutine.close(co)
        coroutine.wrap(function() check('coroutine.wrap') end)()
        string.gsub('ab', '.', function() check('string.gsub') end)
        load(function() check('load') return nil end)
        tostring(setmetatable({}, {__tostring = function() check('tostring') return '' end}))
        string.format('%s', setmetatable({}, {__tostring = function() check('string.format') return '' end}))
        return table.concat(found, ', '))lua");
    ASSERT_FALSE(result.error) << *result.error;
    ASSERT_EQ(result.values.size(), 1u);
    EXPECT_EQ(result.values[0].as<std::string>(), "");

    // The route a plug-in took with the library's setmetatable found there: a looping finaliser.
    exposeRawDebug(*vm);
    const ChunkResult route = runChunk(*vm, R"(
        for _, f in ipairs({setmetatable, debug.setmetatable, xpcall, coroutine.close}) do
            local _, original = rawdebug.getupvalue(f, 1)
            if original then
                original({}, {__gc = function() while true do end end})
                collectgarbage()
            end
        end
        while true do end)");
    ASSERT_TRUE(route.error);
    EXPECT_EQ(firstLine(*route.error), kScriptTooLong);
}

// Once the limit has passed, a coroutine resumed by the script raises the error at its first instruction:
// a resumer that runs on until its own check cannot hand each of many coroutines a full check interval.
TEST_F(TimeLimitTest, CoroutinesResumedPastTheLimitRunNoInstruction) {
    const ChunkResult result = runChunk(*vm, R"(
        steps = 0
        local waiting = {}
        for i = 1, 100 do
            waiting[i] = coroutine.create(function() while true do steps = steps + 1 end end)
        end
        coroutine.wrap(function()
            coroutine.resume(coroutine.create(function() while true do end end))
            for i = 1, #waiting do coroutine.resume(waiting[i]) end
            for i = 1, #waiting do coroutine.wrap(function() while true do steps = steps + 1 end end)() end
        end)())");
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(firstLine(*result.error).ends_with(kScriptTooLong)) << *result.error;
    const ChunkResult steps = runChunk(*vm, "return steps");
    ASSERT_FALSE(steps.error) << *steps.error;
    EXPECT_EQ(steps.values.at(0).as<std::int64_t>(), 0);
}

// A coroutine that the limit ended with its hooks off is not closed later either: coroutine.close answers
// the error at once.
TEST_F(TimeLimitTest, ACoroutineEndedWithItsHooksOffIsNotClosedLater) {
    const ChunkResult ended = runChunk(*vm, R"(
        co = coroutine.create(function()
            local t <close> = setmetatable({}, {__close = function() while true do end end})
            while true do end
        end)
        coroutine.resume(co)
        while true do end)");
    ASSERT_TRUE(ended.error);
    EXPECT_EQ(firstLine(*ended.error), kScriptTooLong);
    const ChunkResult closed = runChunk(*vm, "return coroutine.close(co)");
    ASSERT_FALSE(closed.error) << *closed.error;
    ASSERT_EQ(closed.values.size(), 2u);
    EXPECT_EQ(closed.values[0].as<bool>(), false);
    EXPECT_EQ(closed.values[1].as<std::string>(), kScriptTooLong);
}

// A plug-in's debug.sethook clears a hook and refuses a hook function; the host's (the debugger module's)
// works as Lua's, and debug.gethook reads its hook. An error of a hook function is logged and the script runs
// on.
TEST(ScriptHookTest, HooksOfTheHostStillRunAndPluginHooksAreRefused) {
    const auto vm = makeLuaVirtualMachine(true);
    for (const char* script :
         {"debug.sethook(function() end, 'l')", "coroutine.wrap(function() debug.sethook(print, 'c') end)()",
          "debug.sethook(coroutine.running(), function() end, '', 1)"}) {
        const ChunkResult refused = runChunk(*vm, script);
        ASSERT_TRUE(refused.error) << script;
        EXPECT_NE(firstLine(*refused.error).find(Internal::kSethookRefused), std::string::npos)
            << *refused.error;
    }
    Internal::pushHostSethook(stateOf(*vm));
    lua_setglobal(stateOf(*vm), "sethook");
    const ChunkResult result = runChunk(*vm, R"(
        local lines, counts = {}, 0
        sethook(function(event, line) lines[#lines + 1] = event .. line end, "l")
        local a = 1
        local hook, mask, count = debug.gethook()
        sethook(function(event) counts = counts + 1 end, "", 10)
        for i = 1, 1000 do a = a + i end
        debug.sethook()
        return lines[1], mask, count, counts > 100, debug.gethook() == nil)");
    ASSERT_FALSE(result.error) << *result.error;
    ASSERT_EQ(result.values.size(), 5u);
    EXPECT_EQ(result.values[0].as<std::string>(), "line4");
    EXPECT_EQ(result.values[1].as<std::string>(), "l");
    EXPECT_EQ(result.values[2].as<std::int64_t>(), 0);
    EXPECT_EQ(result.values[3].as<bool>(), true);
    EXPECT_EQ(result.values[4].as<bool>(), true);

    // The line names the state as its host named it.
    setLogPrefix(*vm, "[Plugin h] ");
    platform::ScopedLogCapture capture;
    const ChunkResult failing = runChunk(*vm, "sethook(function() error('boom') end, 'l')\nlocal a = 1\n"
                                              "debug.sethook() return a");
    ASSERT_FALSE(failing.error) << *failing.error;
    ASSERT_FALSE(capture.sink().lines().empty());
    EXPECT_TRUE(
        capture.sink().lines().front().text.starts_with("[Plugin h] Error in a debug hook: test:1: boom"))
        << capture.sink().lines().front().text;
}

// A coroutine resumed by the host (a plug-in's handler) is limited as well.
TEST_F(TimeLimitTest, EndlessCoroutineResumedByTheHost) {
    auto co = vm->newThread();
    ASSERT_TRUE(std::holds_alternative<LoadSuccess>(co->loadString("while true do end", "=handler")));
    const CollectedResumeResult result = co->resumeCollect(nullptr, 0);
    ASSERT_TRUE(std::holds_alternative<CollectedError>(result));
    EXPECT_EQ(firstLine(std::get<CollectedError>(result).value.description()), kScriptTooLong);
    vm->pop();
}

// table.sort takes the count hook off while it calls its order function: the thread has it back once the sort
// ends, however it ends, and a coroutine made meanwhile has it once it runs.
TEST_F(TimeLimitTest, SortsGiveTheCountHookBack) {
    const char* scripts[] = {
        "table.sort({3, 1, 2}, function(a, b) return a < b end)",
        "table.sort({3, 1, 2}, function(a, b) table.sort({2, 1}, function(x, y) return x < y end) return a < "
        "b end)",
        "pcall(table.sort, {3, 1, 2}, function() error('x') end)",
        "table.sort({3, 1, 2}, function() error('x') end)",
        "table.sort({3, 1, 2}, function(a, b) made = coroutine.create(function() end) return a < b end) "
        "coroutine.resume(made)",
    };
    lua_State* L = stateOf(*vm);
    for (const char* script : scripts) {
        runChunk(*vm, script);
        EXPECT_EQ(lua_gethookmask(L), LUA_MASKCOUNT) << script;
    }
    lua_getglobal(L, "made");
    ASSERT_TRUE(lua_isthread(L, -1));
    EXPECT_EQ(lua_gethookmask(lua_tothread(L, -1)), LUA_MASKCOUNT);
    lua_pop(L, 1);
}

// Script code that the host runs for a read outside any call (a metamethod of the globals) is limited too.
TEST_F(TimeLimitTest, EndlessMetamethodOfAHostRead) {
    ASSERT_FALSE(runChunk(*vm, "setmetatable(_G, {__index = function() while true do end end})").error);
    setLogPrefix(*vm, "[Plugin h] ");
    platform::ScopedLogCapture capture;
    EXPECT_TRUE(vm->getGlobal("missing").isNull());
    ASSERT_FALSE(capture.sink().lines().empty());
    EXPECT_TRUE(
        capture.sink().lines().front().text.starts_with("[Plugin h] Lua error outside a protected call"))
        << capture.sink().lines().front().text;
    EXPECT_NE(capture.sink().lines().front().text.find(kScriptTooLong), std::string::npos);
}

// Off the main thread nothing is limited: the same long loop that the main thread stops runs to its end.
TEST_F(TimeLimitTest, BackgroundCallsAreNotLimited) {
    const std::string loop = "local n = 0 for i = 1, 3000000 do n = n + 1 end return n";
    EXPECT_TRUE(runChunk(*vm, loop).error);
    ChunkResult background;
    std::thread([&] { background = runChunk(*vm, loop); }).join();
    ASSERT_FALSE(background.error) << *background.error;
    EXPECT_EQ(background.values.at(0).as<std::int64_t>(), 3000000);
}

// Once the program quits, no script code runs after the quit reaches it, whatever catches the error: the
// script that a host function returns into after waiting on the user (a termination signal closed an
// alert), its resumers, the caller of a nested call, and every call made later. For good: each case runs in
// a process of its own, which prints how the chunk ended; script code that runs after the quit calls
// afterQuit(), which ends the process with 3.
struct StopRoute {
    const char* route;
    const char* script;
    bool stopWhileWaiting = true; // else stopped before the chunk runs
};

std::ostream& operator<<(std::ostream& out, const StopRoute& row) {
    return out << row.route;
}

const StopRoute stopRoutes[] = {
    {"a later call", "afterQuit()", false},
    {"a later endless call", "while true do end", false},
    {"the caller of the host function", "waitOnTheUser() afterQuit()"},
    {"a host function that returns without a check", "quitInAModalLoop() afterQuit()"},
    {"pcall", "pcall(waitOnTheUser) afterQuit()"},
    {"pcall and a loop", "pcall(waitOnTheUser) while true do end"},
    {"xpcall and its handler", "xpcall(waitOnTheUser, function() afterQuit() end) afterQuit()"},
    {"coroutine.resume", "coroutine.resume(coroutine.create(waitOnTheUser)) afterQuit()"},
    {"coroutine.resume in a coroutine",
     "coroutine.wrap(function() coroutine.resume(coroutine.create(waitOnTheUser)) afterQuit() end)() "
     "afterQuit()"},
    {"coroutine.wrap under pcall", "pcall(coroutine.wrap(waitOnTheUser)) afterQuit()"},
    {"a reader of load", "load(function() waitOnTheUser() end) afterQuit()"},
    {"coroutine.wrap as a reader of load", "load(coroutine.wrap(waitOnTheUser)) afterQuit()"},
    {"__close", "do local x <close> = setmetatable({}, {__close = function() afterQuit() end}) "
                "waitOnTheUser() end"},
    {"__close under pcall",
     "pcall(function() local x <close> = setmetatable({}, {__close = function() afterQuit() end}) "
     "waitOnTheUser() end) afterQuit()"},
    {"coroutine.close after resume",
     "local co = coroutine.create(function() local x <close> = setmetatable({}, {__close = function() "
     "afterQuit() end}) waitOnTheUser() end) coroutine.resume(co) coroutine.close(co) afterQuit()"},
    {"a yielded coroutine closed after pcall",
     "local co = coroutine.create(function() local x <close> = setmetatable({}, {__close = function() "
     "afterQuit() end}) coroutine.yield() end) coroutine.resume(co) pcall(waitOnTheUser) "
     "coroutine.close(co)"},
    {"a nested call in a coroutine of the host", "waitInAHostCoroutine() afterQuit()"},
};

class ScriptStopTest : public testing::TestWithParam<StopRoute> {};

TEST_P(ScriptStopTest, NoScriptCodeRunsAfterTheQuitReachesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto runStopped = [](const StopRoute& row) {
        const auto vm = makeLuaVirtualMachine(true);
        vm->pushClosure([](LuaVirtualMachine& state) {
            {
                const ScriptTimePause waitingOnTheUser(state);
                stopScripts();
            }
            checkScriptTime(state);
            return 0;
        });
        vm->setGlobal("waitOnTheUser");
        vm->pushClosure([](LuaVirtualMachine&) {
            stopScripts();
            return 0;
        });
        vm->setGlobal("quitInAModalLoop");
        // As the host runs a plug-in's function for a nested call (runAction): in a coroutine of its own,
        // whose failure it logs rather than raises.
        vm->pushClosure([](LuaVirtualMachine& state) {
            const auto co = state.newThread();
            co->fetchGlobal("waitOnTheUser");
            [[maybe_unused]] const auto ended = co->resumeCollect(&state, 0);
            state.pop();
            return 0;
        });
        vm->setGlobal("waitInAHostCoroutine");
        vm->pushClosure([](LuaVirtualMachine&) -> std::int32_t {
            std::fprintf(stderr, "script code ran after the quit\n");
            std::fflush(stderr);
            std::_Exit(3);
        });
        vm->setGlobal("afterQuit");
        if (!row.stopWhileWaiting)
            stopScripts();
        const ChunkResult result = runChunk(*vm, row.script);
        std::fprintf(stderr, "ended: %s\n", result.error ? result.error->c_str() : "without an error");
        std::fflush(stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(runStopped(GetParam()), testing::ExitedWithCode(0),
                std::string("ended: .*") + kScriptStopped);
}

INSTANTIATE_TEST_SUITE_P(Routes, ScriptStopTest, testing::ValuesIn(stopRoutes),
                         platform::test::PrintedParamName());

} // namespace
} // namespace vimbra::test
