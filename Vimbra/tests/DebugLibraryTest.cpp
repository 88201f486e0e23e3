// What a plug-in's debug library answers for each kind of value it may be pointed at: a script's own Lua
// functions and tables, and the C functions, host objects and files that are not the script's. Each row
// runs in a fresh state; the answer is "ok" and the results, or "error: " and the error text.
#include "Vimbra/Internal/DebugLibrary.h"

#include "Vimbra/Internal/PluginLibraries.h"
#include "Vimbra/Internal/ScriptCall.h"
#include "Vimbra/tests/LuaTestSupport.h"

#include <cctype>
#include <string>

namespace vimbra::test {
namespace {

// One row of the table. `function` and `target` are labels for the test name and the failure
// message; what is actually run is decided by `code` alone, so a label that disagrees with the
// code goes unnoticed. The code is placed inside a function literal, which means that it may hold
// several statements but must return what it wants compared.
struct DebugCase {
    const char* function;
    const char* target;
    // The body of a function; `caught` runs it in a pcall, whose frame is the level of a C function.
    const char* code;
    // A std::string, not a pointer like the others, because rows for refused calls build their
    // text at run time through `refused`, while the remaining rows give a literal.
    std::string expected;
};

// Adds the prefix that the prelude's `outcome` puts before an error message, so a row can name the
// library's own message constant and follow it if the wording changes.
std::string refused(const char* text) {
    return std::string("error: ") + text;
}

// The targets:
//   luaFunction(f): calls f, if given, from a frame of its own; its upvalue 1 is `shared`, a table;
//   math.random: a C function whose upvalue is its generator's state;
//   hostFunction(f): a host function that calls f;
//   hostObject: a host object; file: a file of the io library; scriptTable: a table of the script's.
const char* const kPrelude = R"(
    local shared = {}
    function luaFunction(f)
        if not f then return shared end
        local results = table.pack(f())
        return table.unpack(results, 1, results.n)
    end
    file = io.tmpfile()
    scriptTable = {}
    local function show(value, nested)
        local kind = type(value)
        if kind == 'string' then return "'" .. value .. "'" end
        if kind == 'nil' or kind == 'boolean' or kind == 'number' then return tostring(value) end
        if kind ~= 'table' or nested then return kind end
        local fields = {}
        for k, v in pairs(value) do fields[#fields + 1] = tostring(k) .. '=' .. show(v, true) end
        table.sort(fields)
        return '{' .. table.concat(fields, ',') .. '}'
    end
    function outcome(body)
        local results = table.pack(pcall(body))
        if not results[1] then return 'error: ' .. tostring(results[2]):gsub('^test:%d+: ', '') end
        local parts = {'ok'}
        for i = 2, results.n do parts[#parts + 1] = show(results[i]) end
        return table.concat(parts, ' ')
    end
    -- Runs body(...) from a host function's frame and gives its results.
    function fromHost(body, ...)
        local arguments, results = table.pack(...)
        hostFunction(function() results = table.pack(body(table.unpack(arguments, 1, arguments.n))) end)
        return table.unpack(results, 1, results.n)
    end
)";

// Builds the expected text at compile time by joining adjacent literals, so `name` and `text` must
// be string literals, while `#n` turns the bare number into one. ARGUMENT_ERROR(1, "getlocal",
// "number expected, got table") becomes "error: bad argument #1 to 'getlocal' (number expected,
// got table)".
#define ARGUMENT_ERROR(n, name, text) "error: bad argument #" #n " to '" name "' (" text ")"

// Stack levels count from the debug function itself at 0. In a plain row level 1 is the row's
// function and level 2 the `pcall` around it, a C function. Inside luaFunction(function() ... end)
// level 2 is luaFunction instead, whose frame survives because it calls `f` within `table.pack`
// and not as a tail call. Inside `hostFunction` and `fromHost` level 2 is the host function. A
// wrapper added in between shifts these numbers. A bare "ok" means no results at all, while "ok
// nil" means one nil.
const DebugCase kCases[] = {
    // Upvalues: of Lua functions only.
    {"getupvalue", "Lua function", "return debug.getupvalue(luaFunction, 1)", "ok 'shared' {}"},
    {"getupvalue", "C function", "return debug.getupvalue(math.random, 1)", "ok"},
    {"getupvalue", "host function", "return debug.getupvalue(hostFunction, 1)", "ok"},
    {"getupvalue", "host object", "return debug.getupvalue(hostObject, 1)",
     ARGUMENT_ERROR(1, "getupvalue", "function expected, got Counter")},
    {"getupvalue", "file", "return debug.getupvalue(file, 1)",
     ARGUMENT_ERROR(1, "getupvalue", "function expected, got FILE*")},
    {"getupvalue", "table", "return debug.getupvalue(scriptTable, 1)",
     ARGUMENT_ERROR(1, "getupvalue", "function expected, got table")},

    {"setupvalue", "Lua function", "return debug.setupvalue(luaFunction, 1, {}), luaFunction() ~= nil",
     "ok 'shared' true"},
    {"setupvalue", "C function", "return debug.setupvalue(math.random, 1, {})",
     ARGUMENT_ERROR(1, "setupvalue", "Lua function expected")},
    {"setupvalue", "host function", "return debug.setupvalue(hostFunction, 1, hostObject)",
     ARGUMENT_ERROR(1, "setupvalue", "Lua function expected")},
    {"setupvalue", "host object", "return debug.setupvalue(hostObject, 1, {})",
     ARGUMENT_ERROR(1, "setupvalue", "function expected, got Counter")},
    {"setupvalue", "file", "return debug.setupvalue(file, 1, {})",
     ARGUMENT_ERROR(1, "setupvalue", "function expected, got FILE*")},
    {"setupvalue", "table", "return debug.setupvalue(scriptTable, 1, {})",
     ARGUMENT_ERROR(1, "setupvalue", "function expected, got table")},

    {"upvalueid", "Lua function", "return debug.upvalueid(luaFunction, 1)", "ok userdata"},
    {"upvalueid", "C function", "return debug.upvalueid(math.random, 1)", "ok nil"},
    {"upvalueid", "host function", "return debug.upvalueid(hostFunction, 1)", "ok nil"},
    {"upvalueid", "host object", "return debug.upvalueid(hostObject, 1)",
     ARGUMENT_ERROR(1, "upvalueid", "function expected, got Counter")},
    {"upvalueid", "file", "return debug.upvalueid(file, 1)",
     ARGUMENT_ERROR(1, "upvalueid", "function expected, got FILE*")},
    {"upvalueid", "table", "return debug.upvalueid(scriptTable, 1)",
     ARGUMENT_ERROR(1, "upvalueid", "function expected, got table")},

    {"upvaluejoin", "Lua function",
     "local own = {} local function other() return own end debug.upvaluejoin(other, 1, luaFunction, 1) "
     "return other() == luaFunction()",
     "ok true"},
    {"upvaluejoin", "C function", "return debug.upvaluejoin(luaFunction, 1, math.random, 1)",
     ARGUMENT_ERROR(3, "upvaluejoin", "Lua function expected")},
    {"upvaluejoin", "host function", "return debug.upvaluejoin(hostFunction, 1, luaFunction, 1)",
     ARGUMENT_ERROR(1, "upvaluejoin", "Lua function expected")},
    {"upvaluejoin", "host object", "return debug.upvaluejoin(luaFunction, 1, hostObject, 1)",
     ARGUMENT_ERROR(3, "upvaluejoin", "function expected, got Counter")},
    {"upvaluejoin", "file", "return debug.upvaluejoin(file, 1, luaFunction, 1)",
     ARGUMENT_ERROR(1, "upvaluejoin", "function expected, got FILE*")},
    {"upvaluejoin", "table", "return debug.upvaluejoin(luaFunction, 1, scriptTable, 1)",
     ARGUMENT_ERROR(3, "upvaluejoin", "function expected, got table")},

    // Locals: at the levels of Lua functions only; a function's parameter names as the library gives them.
    {"getlocal", "Lua function", "return debug.getlocal(luaFunction, 1)", "ok 'f'"},
    {"getlocal", "level of a Lua function", "return luaFunction(function() return debug.getlocal(2, 1) end)",
     "ok 'f' function"},
    {"getlocal", "temporary of a Lua level", "return luaFunction(function() return debug.getlocal(2, 2) end)",
     "ok nil"},
    // A frame that failed in a Lua instruction shows its whole register window, where a C function it
    // called left its working values: only the named locals are read.
    {"getlocal", "failed coroutine",
     "local co = coroutine.create(function() local s = ('x'):rep(9000):gsub('x', 'yy') local x = nil + 1 "
     "end) "
     "coroutine.resume(co) local names = {} "
     "for n = 1, 250 do names[#names + 1] = debug.getlocal(co, 0, n) end return table.concat(names, ',')",
     "ok 's'"},
    {"getlocal", "C function", "return debug.getlocal(math.random, 1)", "ok nil"},
    {"getlocal", "level of a C function", "return debug.getlocal(2, 1)", "ok nil"},
    {"getlocal", "level of a host function", "return fromHost(debug.getlocal, 2, 1)", "ok nil"},
    {"getlocal", "C level of a coroutine",
     "local co = coroutine.create(coroutine.yield) coroutine.resume(co, hostObject) "
     "return debug.getlocal(co, 0, 1)",
     "ok nil"},
    {"getlocal", "host object", "return debug.getlocal(hostObject, 1)",
     ARGUMENT_ERROR(1, "getlocal", "number expected, got Counter")},
    {"getlocal", "file", "return debug.getlocal(file, 1)",
     ARGUMENT_ERROR(1, "getlocal", "number expected, got FILE*")},
    {"getlocal", "table", "return debug.getlocal(scriptTable, 1)",
     ARGUMENT_ERROR(1, "getlocal", "number expected, got table")},

    {"setlocal", "level of a Lua function",
     "return luaFunction(function() return debug.setlocal(2, 1, 0) end)", "ok 'f'"},
    {"setlocal", "temporary of a Lua level",
     "return luaFunction(function() return debug.setlocal(2, 2, 0) end)", "ok nil"},
    {"setlocal", "level of a C function", "return debug.setlocal(2, 1, 0)",
     ARGUMENT_ERROR(1, "setlocal", "level of a Lua function expected")},
    {"setlocal", "level of a host function", "hostFunction(function() debug.setlocal(2, 1, 0) end)",
     ARGUMENT_ERROR(1, "setlocal", "level of a Lua function expected")},
    {"setlocal", "C level of a coroutine",
     "local co = coroutine.create(coroutine.yield) coroutine.resume(co, hostObject) "
     "return debug.setlocal(co, 0, 1, 'text')",
     ARGUMENT_ERROR(2, "setlocal", "level of a Lua function expected")},
    {"setlocal", "Lua function", "return debug.setlocal(luaFunction, 1, 0)",
     ARGUMENT_ERROR(1, "setlocal", "number expected, got function")},
    {"setlocal", "host object", "return debug.setlocal(hostObject, 1, 0)",
     ARGUMENT_ERROR(1, "setlocal", "number expected, got Counter")},
    {"setlocal", "file", "return debug.setlocal(file, 1, 0)",
     ARGUMENT_ERROR(1, "setlocal", "number expected, got FILE*")},
    {"setlocal", "table", "return debug.setlocal(scriptTable, 1, 0)",
     ARGUMENT_ERROR(1, "setlocal", "number expected, got table")},

    // getinfo: everything but a C function found on the stack.
    {"getinfo", "Lua function",
     "local i = debug.getinfo(luaFunction, 'fS') return i.what, i.func == luaFunction", "ok 'Lua' true"},
    {"getinfo", "level of a Lua function",
     "return luaFunction(function() return debug.getinfo(2, 'f').func == luaFunction end)", "ok true"},
    {"getinfo", "C function", "local i = debug.getinfo(math.random) return i.what, i.func == math.random",
     "ok 'C' true"},
    {"getinfo", "level of a C function", "local i = debug.getinfo(2) return i.what, i.name, i.func",
     "ok 'C' 'pcall' nil"},
    {"getinfo", "level of a host function",
     "local i = fromHost(debug.getinfo, 2, 'fSl') return i.what, i.currentline, i.func", "ok 'C' -1 nil"},
    {"getinfo", "host object", "return debug.getinfo(hostObject)",
     ARGUMENT_ERROR(1, "getinfo", "number expected, got Counter")},
    {"getinfo", "file", "return debug.getinfo(file)",
     ARGUMENT_ERROR(1, "getinfo", "number expected, got FILE*")},
    {"getinfo", "table", "return debug.getinfo(scriptTable)",
     ARGUMENT_ERROR(1, "getinfo", "number expected, got table")},

    // Metatables: host metatables reach scripts as stand-ins; a userdata's can only be removed and given
    // back; a host metatable goes on no other value.
    {"getmetatable", "Lua function", "return debug.getmetatable(luaFunction)", "ok nil"},
    {"getmetatable", "C function", "return debug.getmetatable(math.random)", "ok nil"},
    {"getmetatable", "host object", "return getmetatable(debug.getmetatable(hostObject))",
     "ok 'host metatable'"},
    {"getmetatable", "file", "return getmetatable(debug.getmetatable(file)), debug.getmetatable(file).__name",
     "ok 'host metatable' 'FILE*'"},
    {"getmetatable", "table", "return debug.getmetatable(setmetatable(scriptTable, {})) ~= nil", "ok true"},
    {"getmetatable (base)", "host object", "return getmetatable(hostObject)", "ok 'Vimbra.WrapperProxy'"},
    {"getmetatable (base)", "file", "return getmetatable(file) == debug.getmetatable(file)", "ok true"},

    {"setmetatable", "Lua function",
     "debug.setmetatable(luaFunction, {__index = {x = 1}}) local x = luaFunction.x "
     "debug.setmetatable(luaFunction, nil) return x",
     "ok 1"},
    {"setmetatable", "C function", "return debug.setmetatable(math.random, debug.getmetatable(file))",
     refused(Internal::kHostMetatableRefused)},
    {"setmetatable", "host object, nil and back",
     "local mt = debug.getmetatable(hostObject) debug.setmetatable(hostObject, nil) "
     "local bare = debug.getmetatable(hostObject) debug.setmetatable(hostObject, mt) "
     "return bare, hostObject.value",
     "ok nil 5"},
    {"setmetatable", "host object, the files' metatable",
     "return debug.setmetatable(hostObject, debug.getmetatable(file))",
     refused(Internal::kUserdataMetatableRefused)},
    {"setmetatable", "host object, a table of the script's", "return debug.setmetatable(hostObject, {})",
     refused(Internal::kUserdataMetatableRefused)},
    {"setmetatable", "file, nil and back",
     "local mt = debug.getmetatable(file) debug.setmetatable(file, nil) debug.setmetatable(file, mt) "
     "return file:write('x') == file",
     "ok true"},
    {"setmetatable", "file, a host object's metatable",
     "return debug.setmetatable(file, debug.getmetatable(hostObject))",
     refused(Internal::kUserdataMetatableRefused)},
    {"setmetatable", "light userdata, the files' metatable",
     "return debug.setmetatable(debug.upvalueid(luaFunction, 1), debug.getmetatable(file))",
     refused(Internal::kHostMetatableRefused)},
    {"setmetatable", "table", "return debug.setmetatable(scriptTable, {}) == scriptTable", "ok true"},
    {"setmetatable", "table, the files' metatable",
     "return debug.setmetatable(scriptTable, debug.getmetatable(file))",
     refused(Internal::kHostMetatableRefused)},
    {"setmetatable", "table, a finaliser", "return debug.setmetatable(scriptTable, {__gc = print})",
     refused(Internal::kFinaliserRefused)},
    {"setmetatable (base)", "table, the files' metatable",
     "return setmetatable(scriptTable, getmetatable(file))", refused(Internal::kHostMetatableRefused)},
    {"setmetatable (base)", "host object", "return setmetatable(hostObject, {})",
     ARGUMENT_ERROR(1, "setmetatable", "table expected, got Counter")},
    {"setmetatable (base)", "table", "return setmetatable(scriptTable, {}) == scriptTable", "ok true"},

    // User values: every full userdata is the host's.
    {"getuservalue", "host object", "return debug.getuservalue(hostObject)", "ok nil"},
    {"getuservalue", "file", "return debug.getuservalue(file, 1)", "ok nil"},
    {"getuservalue", "table", "return debug.getuservalue(scriptTable)", "ok nil"},
    {"getuservalue", "Lua function", "return debug.getuservalue(luaFunction)", "ok nil"},
    {"setuservalue", "host object", "return debug.setuservalue(hostObject, scriptTable)",
     refused(Internal::kSetuservalueRefused)},
    {"setuservalue", "file", "return debug.setuservalue(file, scriptTable)",
     refused(Internal::kSetuservalueRefused)},
    {"setuservalue", "table", "return debug.setuservalue(scriptTable, 1)",
     refused(Internal::kSetuservalueRefused)},

    // The rest.
    {"getregistry", "-", "local r = debug.getregistry() return type(r), r == debug.getregistry()",
     "ok 'table' true"},
    {"sethook", "Lua function", "return debug.sethook(luaFunction, 'l')", refused(Internal::kSethookRefused)},
    {"sethook", "C function", "return debug.sethook(print, 'c')", refused(Internal::kSethookRefused)},
    {"sethook", "-", "return debug.sethook()", "ok"},
    {"gethook", "-", "return debug.gethook()", "ok nil"},
    {"traceback", "text", "return (debug.traceback('x'):gsub('\\n.*', ''))", "ok 'x'"},
    {"traceback", "host object", "return debug.traceback(hostObject) == hostObject", "ok true"},
    {"traceback", "file", "return debug.traceback(file) == file", "ok true"},
    {"traceback", "table", "return debug.traceback(scriptTable) == scriptTable", "ok true"},
    {"debug", "-", "return debug.debug()", refused(Internal::kDebugRefused)},
    {"setcstacklimit", "-", "return debug.setcstacklimit(100)", "ok 200"},
};

// The answer of the code, run as the body of a function in a fresh state with the targets.
std::string outcomeOf(const std::string& code) {
    // A fresh state for each call, because some rows change more than their target: functions
    // share a single metatable in Lua, and so do numbers, so one set by a row would otherwise
    // reach the next.
    const auto vm = makeLuaVirtualMachine(true);
    // The 5 is what a row reads back as `hostObject.value` after taking the metatable off and
    // putting it on again. Argument errors name this object's type as `Counter`.
    vm->push(Counter(5));
    vm->setGlobal("hostObject");
    // The script's function is copied from index 1 to the top and called with no arguments and no
    // results wanted. Results therefore have to leave through a variable the function captures,
    // which is how `fromHost` in the prelude passes them on. While the function runs, this closure
    // is the host frame that the level rows look at.
    vm->pushClosure([](LuaVirtualMachine& inner) {
        inner.pushValue(1);
        return inner.call(0, 0);
    });
    vm->setGlobal("hostFunction");
    exposeRawDebug(*vm);
    // Runs after the host values are set, and before the row, which needs its globals. Its
    // `outcome` strips the leading `test:<line>: ` from errors, so expected texts carry no
    // position. It prints strings in quotes, and tables as sorted `key=value` fields, since
    // `pairs` promises no order. Functions, userdata and nested tables appear by type alone, which
    // keeps addresses out of the text. For getupvalue on luaFunction this gives "ok 'shared' {}".
    const ChunkResult prelude = runChunk(*vm, kPrelude);
    // Told apart by its own prefix: neither this text nor the one for a missing outcome begins
    // with "ok" or "error: ", so a failure of the set-up cannot pass for an answer.
    if (prelude.error)
        return "prelude: " + *prelude.error;
    // The row's code becomes the body of the function given to `outcome`, which runs it under
    // `pcall`; an error raised by the row is thus part of the answer. A syntax error in the row is
    // not caught there: it fails this whole chunk and surfaces as "no outcome: " with the message.
    const ChunkResult result = runChunk(*vm, "return outcome(function() " + code + " end)");
    // `outcome` returns exactly one string, so any other count means that the chunk did not get as
    // far as answering. Checking this first also keeps the index 0 below within range.
    if (result.error || result.values.size() != 1)
        return "no outcome: " + result.error.value_or("");
    return result.values[0].as<std::string>().value_or("no text");
}

// Not derived from LuaTest: there is no shared `vm`, since `outcomeOf` makes and closes a state
// for each row.
class DebugLibraryTest : public testing::TestWithParam<DebugCase> {};

TEST_P(DebugLibraryTest, AnswersForTheTarget) {
    const DebugCase& row = GetParam();
    // The comparison is of the full text, so a row fixes the number of results, their order and
    // the exact wording of an error. The labels are printed because the generated test name leaves
    // out the target.
    EXPECT_EQ(outcomeOf(row.code), row.expected) << row.function << " on " << row.target;
}

// `ValuesIn` takes its size from the array, so a new row in the table becomes a new test without a
// change here. Adding one in the middle renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(Rows, DebugLibraryTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DebugCase>& info) {
                             // Names within a suite must be unique, and many rows share a function
                             // name, so the row's index goes in front: the first row is
                             // `0_getupvalue`.
                             std::string name = std::to_string(info.index) + "_" + info.param.function;
                             // GoogleTest accepts letters, digits and underscores in a name, so
                             // the labels with "(base)" need replacing: "getmetatable (base)" ends
                             // up as `getmetatable__base_`. The cast matters because
                             // `std::isalnum` is undefined for a negative `char`.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// On a script's own values the plug-in's functions answer as the library's own, errors included.
TEST(DebugLibraryAsTheLibrary, OnTheScriptsOwnValues) {
    // These calls have no expected text of their own, as the library's answer serves as the
    // reference. They go through edge cases: indices past the end (99), missing arguments,
    // arguments of the wrong type, varargs at -2, other coroutines and invalid option strings.
    // Upvalue 2 of luaFunction is its `_ENV`, so that row compares the list of globals. A call
    // belongs here when the two libraries are meant to agree; where they differ on purpose it
    // belongs in the table above.
    const char* const calls[] = {
        "return debug.getupvalue(luaFunction, 2)",
        "return debug.getupvalue(luaFunction, 99)",
        "return debug.getupvalue(luaFunction)",
        "return debug.getupvalue()",
        "return debug.setupvalue(luaFunction, 99, 1)",
        "return debug.setupvalue(luaFunction, 1)",
        "return debug.upvalueid(luaFunction, 99)",
        "return debug.upvalueid(luaFunction, 'x')",
        "return debug.getlocal(1, 1)",
        "local a, b = 1, 2 return debug.getlocal(1, 2)",
        "return debug.getlocal(1, 99)",
        "return debug.getlocal(99, 1)",
        "return debug.getlocal(luaFunction, 2)",
        "return debug.getlocal(1, 'x')",
        "return (function(...) return debug.getlocal(1, -2) end)(4, 5)",
        "local co = coroutine.create(function(x) coroutine.yield() end) coroutine.resume(co, 7) "
        "return debug.getlocal(co, 1, 1)",
        "local co = coroutine.create(function(x) coroutine.yield() end) coroutine.resume(co, 7) "
        "return debug.setlocal(co, 1, 1, 8), debug.getlocal(co, 1, 1)",
        "local a = 1 return debug.setlocal(1, 1, 5), a",
        "return debug.setlocal(1, 99, 5)",
        "return debug.setlocal(99, 1, 5)",
        "return debug.setlocal(1, 1)",
        "return debug.getinfo(1)",
        "return debug.getinfo(1, 'SlnurtfL').func ~= nil",
        "return debug.getinfo(99)",
        "return debug.getinfo(1, 'x')",
        "return debug.getinfo(1, '>S')",
        "return debug.getinfo(luaFunction, 'SlnurtL')",
        "return debug.getinfo(luaFunction).func == luaFunction",
        "return debug.getinfo(print, 'Su')",
        "return debug.getinfo()",
        "local co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) "
        "return debug.getinfo(co, 1, 'Sl')",
        "return luaFunction(function() return debug.getinfo(2, 'fu') end)",
        "return debug.setmetatable(scriptTable, 1)",
        "return debug.setmetatable(scriptTable)",
        "return debug.setmetatable(1, {__index = {}}) == 1, debug.setmetatable(1, nil)",
        "return setmetatable(setmetatable(scriptTable, {__metatable = 1}), {})",
        "return setmetatable(1, {})",
        "return setmetatable(scriptTable, 1)",
        "return debug.getuservalue(1)",
    };
    for (const char* call : calls) {
        // Copied because the replacement below changes the text, while `call` is still needed for
        // the other run and for the failure messages.
        std::string original = call;
        // The step of 9 is the length of "rawdebug.", which itself contains "debug."; a shorter
        // step could find the same place again and never finish. In "return debug.getinfo()" the
        // match is at 7 and the search goes on from 16. Later uses in the same call are replaced
        // too, so the two libraries are not mixed within one run.
        for (std::size_t at = 0; (at = original.find("debug.", at)) != std::string::npos; at += 9)
            original.replace(at, 6, "rawdebug.");
        // The two runs use separate states, so a call that sets a local, an upvalue or a metatable
        // cannot influence the run it is compared with.
        const std::string outcome = outcomeOf(call);
        // Equality alone would also hold if both runs failed in the set-up with the same text, so
        // the answer must first be shown to come from the call itself.
        EXPECT_TRUE(outcome.starts_with("ok") || outcome.starts_with("error: ")) << call << ": " << outcome;
        // Can hold across two states because the answer shows functions, userdata and nested
        // tables by type; printed addresses would differ from one state to the other.
        EXPECT_EQ(outcome, outcomeOf(original)) << call;
    }
}

// The C closures of the libraries keep their upvalues, whatever a script sets there, and keep working.
TEST(DebugLibraryCClosures, KeepTheirUpvalues) {
    // Six closures, five values and three indices make 6 * 5 * 3 = 90 attempts, and 90 refusals
    // mean that none got through; the inner `assert` adds that no upvalue can be read either. The
    // results after the count show the closures still at their starting point: `gmatch` gives its
    // first match 'a', the empty `/dev/null` gives nil, and the wrapped coroutine yields 1 and
    // then 2. math.random(1, 1) has one possible result, so the seed does not affect the expected
    // text.
    EXPECT_EQ(outcomeOf(R"(
        local gmatch = string.gmatch('a b', '%a')
        local lines = io.lines(os.tmpname and '/dev/null' or nil)
        local wrapped = coroutine.wrap(function() coroutine.yield(1) coroutine.yield(2) end)
        local closures = {math.random, math.randomseed, lines, gmatch, wrapped, hostFunction}
        local refused = 0
        for _, f in ipairs(closures) do
            for _, value in ipairs({{}, io.stdout, hostObject, 'text', 1}) do
                for n = 1, 3 do
                    if not pcall(debug.setupvalue, f, n, value) then refused = refused + 1 end
                    assert(debug.getupvalue(f, n) == nil)
                end
            end
        end
        math.randomseed(7)
        return refused, math.random(1, 1), gmatch(), lines(), wrapped(), wrapped())"),
              "ok 90 1 'a' nil 1 2");
}

} // namespace
} // namespace vimbra::test
