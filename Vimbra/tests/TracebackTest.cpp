// debug.traceback of plug-in states and the tracebacks of failed calls: the library's text, with its search
// for function names through package.loaded's tables done once and bounded.
#include "Vimbra/Internal/Traceback.h"

#include "Vimbra/tests/LuaTestSupport.h"

#include <lua.hpp>
#include <string>

namespace vimbra::test {
namespace {

// debug.traceback as the library makes it, through luaL_traceback.
int libraryTraceback(lua_State* L) {
    lua_State* L1 = L;
    int arg = 0;
    if (lua_isthread(L, 1)) {
        L1 = lua_tothread(L, 1);
        arg = 1;
    }
    const char* message = lua_tostring(L, arg + 1);
    if (!message && !lua_isnoneornil(L, arg + 1)) {
        lua_pushvalue(L, arg + 1);
        return 1;
    }
    luaL_traceback(L, L1, message, static_cast<int>(luaL_optinteger(L, arg + 2, L == L1 ? 1 : 0)));
    return 1;
}

class TracebackTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        lua_register(stateOf(*vm), "libraryTraceback", libraryTraceback);
    }

    // Runs a chunk that answers a text.
    std::string text(const std::string& code) {
        const ChunkResult result = runChunk(*vm, code);
        if (result.error)
            return "error: " + *result.error;
        return result.values.empty() ? "nothing" : result.values[0].as<std::string>().value_or("not a text");
    }
};

// `compare(...)` in each case makes both tracebacks at the same place with the same arguments.
TEST_F(TracebackTest, SameTextAsTheLibrary) {
    const std::string prelude = R"lua(
        local function compare(...)
            local ours, library = debug.traceback(...), libraryTraceback(...)
            if ours ~= library then error('ours:\n' .. tostring(ours) .. '\nlibrary:\n' .. tostring(library), 0) end
            return 'same'
        end
        local kit = {tool = function(f, ...) return (f(...)) end}
        package.loaded.kit = kit
        function globalHelper(f, ...) return (f(...)) end
        local function deep(n, ...) if n == 0 then return (compare(...)) end return (deep(n - 1, ...)) end
    )lua";
    const char* cases[] = {
        "return (compare('message'))",
        "return (compare())",
        "return (compare(nil, 2))",
        "return (compare('m', 50))",
        "return (compare(12))",
        "return (compare({}))",
        "return (compare('a\\0b'))",
        // named from package.loaded (modules, _G), from the calling code, or by their place
        "return (kit.tool(compare, 'm'))",
        "return (globalHelper(kit.tool, compare, 'm'))",
        "return (string.gsub('x', 'x', function() return (compare('m')) end))",
        "local t = {} function t:method() return (compare('m')) end return (t:method())",
        "local r table.sort({2, 1}, function(a, b) r = compare('m') return a < b end) return r",
        "return select(2, pcall(compare, 'm'))",
        "return (function() return (compare('m')) end)()",
        "local function tail() return compare('m') end return tail()",
        // every frame, or the first ten, the skip line and the last eleven
        "return (deep(5, 'm'))",
        "return (deep(18, 'm'))",
        "return (deep(19, 'm'))",
        "return (deep(20, 'm'))",
        "return (deep(40, 'm'))",
        "return (deep(300, 'm', 3))",
        // another thread: suspended, dead of an error, running none
        "local co = coroutine.create(function() globalHelper(coroutine.yield) end) coroutine.resume(co) "
        "return (compare(co, 'm'))",
        "local co = coroutine.create(function() deep(30, 'x') error('boom') end) coroutine.resume(co) "
        "return (compare(co, 'm', 1))",
        "local co = coroutine.create(function() end) return compare(co)",
    };
    for (const char* code : cases)
        EXPECT_EQ(text(prelude + code), "same") << code;
}

// The search for names reads at most kNameSearchFields fields: a function found only past them is named by
// its caller, as one found in none of package.loaded's tables. So is the traceback of a failed call.
TEST_F(TracebackTest, TheSearchForNamesIsBounded) {
    const std::string code = R"lua(
        local fields = ...
        local big = {string.byte(string.rep('x', fields), 1, -1)}
        local function named(trace) return trace('m') end
        big.named = named
        package.loaded.big = big
        return named(debug.traceback), named(libraryTraceback)
    )lua";
    for (const int fields : {1000, Internal::kNameSearchFields}) {
        SCOPED_TRACE(fields);
        lua_State* L = stateOf(*vm);
        ASSERT_EQ(luaL_loadstring(L, code.c_str()), LUA_OK);
        lua_pushinteger(L, fields);
        ASSERT_EQ(lua_pcall(L, 1, 2, 0), LUA_OK) << lua_tostring(L, -1);
        const std::string ours = lua_tostring(L, -2), library = lua_tostring(L, -1);
        lua_pop(L, 2);
        EXPECT_NE(library.find("in function 'big.named'"), std::string::npos) << library;
        const ChunkResult failed = runChunk(*vm, "package.loaded.big.fail = function() error('boom') end\n"
                                                 "package.loaded.big.fail()");
        ASSERT_TRUE(failed.error);
        if (fields < Internal::kNameSearchFields) {
            EXPECT_EQ(ours, library);
            EXPECT_NE(failed.error->find("in function 'big.fail'"), std::string::npos) << *failed.error;
        } else {
            EXPECT_NE(ours.find("in local 'named'"), std::string::npos) << ours;
            EXPECT_NE(failed.error->find("in field 'fail'"), std::string::npos) << *failed.error;
        }
    }
}

} // namespace
} // namespace vimbra::test
