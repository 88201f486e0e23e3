#include "Vimbra/Internal/TextLoaders.h"

#include "Vimbra/Internal/ScriptCall.h"

#include <cstring>
#include <lua.hpp>

namespace vimbra::Internal {

namespace {

// The library's own forms, loading text chunks only. They keep nothing in upvalues: a script must
// not find a loader that accepts binary chunks.

constexpr const char* kTextOnly = "t";
constexpr int kReaderSlot = 5;

// A reader that is a C function (os.time: an endless numeral) runs no Lua instruction: the clock is
// checked here.
const char* readPiece(lua_State* L, void*, size_t* size) {
    checkTimeLimit(L);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, kReaderSlot);
    return lua_tolstring(L, kReaderSlot, size);
}

// The mode given to the library for the script's mode: text where the script allows it, else none, so
// that every chunk is refused.
const char* allowedMode(const char* scriptMode) {
    return std::strchr(scriptMode, 't') ? kTextOnly : "";
}

// After a load with allowedMode(scriptMode): the library's refusal of the chunk named with the script's
// mode, as the library words it for a text chunk; a binary chunk is refused as in text mode.
void nameScriptMode(lua_State* L, int status, const char* scriptMode) {
    if (status != LUA_ERRSYNTAX || std::strchr(scriptMode, 't'))
        return;
    const char* message = lua_tostring(L, -1);
    const bool text = message && std::strcmp(message, "attempt to load a text chunk (mode is '')") == 0;
    const bool binary = message && std::strcmp(message, "attempt to load a binary chunk (mode is '')") == 0;
    if (!text && !binary)
        return;
    lua_pop(L, 1);
    lua_pushfstring(L, "attempt to load a %s chunk (mode is '%s')", text ? "text" : "binary",
                    text ? scriptMode : kTextOnly);
}

int loaded(lua_State* L, int status, int environment) {
    if (status == LUA_OK) {
        if (environment != 0) {
            lua_pushvalue(L, environment);
            if (!lua_setupvalue(L, -2, 1))
                lua_pop(L, 1);
        }
        return 1;
    }
    luaL_pushfail(L);
    lua_insert(L, -2);
    return 2;
}

// load(chunk [, chunkname [, mode [, env]]]): text chunks only. Lua reads a long comment or a run of blanks
// without allocating or running an instruction, so the clock is read before each load: a loop of loads of
// a long text meets the limit within a turn.
int load(lua_State* L) {
    checkTimeLimit(L);
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    const char* mode = luaL_optstring(L, 3, "bt");
    const int environment = lua_isnone(L, 4) ? 0 : 4;
    int status = LUA_OK;
    if (text) {
        const char* chunkName = luaL_optstring(L, 2, text);
        status = luaL_loadbufferx(L, text, length, chunkName, allowedMode(mode));
    } else {
        const char* chunkName = luaL_optstring(L, 2, "=(load)");
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_settop(L, kReaderSlot);
        status = lua_load(L, readPiece, nullptr, chunkName, allowedMode(mode));
    }
    nameScriptMode(L, status, mode);
    return loaded(L, status, environment);
}

// loadfile([filename [, mode [, env]]]): text chunks only.
int loadFile(lua_State* L) {
    checkTimeLimit(L);
    const char* file = luaL_optstring(L, 1, nullptr);
    const char* mode = luaL_optstring(L, 2, "bt");
    const int environment = lua_isnone(L, 3) ? 0 : 3;
    const int status = luaL_loadfilex(L, file, allowedMode(mode));
    nameScriptMode(L, status, mode);
    return loaded(L, status, environment);
}

int doFileResults(lua_State* L, int, lua_KContext) {
    return lua_gettop(L) - 1;
}

// dofile([filename]).
int doFile(lua_State* L) {
    checkTimeLimit(L);
    const char* file = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (luaL_loadfilex(L, file, kTextOnly) != LUA_OK)
        return lua_error(L);
    lua_callk(L, 0, LUA_MULTRET, 0, doFileResults);
    return doFileResults(L, 0, 0);
}

// require's searcher of Lua files, over the text-only loadfile: the module's file found on package.path,
// loaded as text.
constexpr const char* kLuaSearcher = R"(
local searchers, searchpath, loadfile, error = package.searchers, package.searchpath, loadfile, error
local package = package
searchers[2] = function(name)
    local file, message = searchpath(name, package.path)
    if not file then
        return message
    end
    local chunk, failure = loadfile(file)
    if not chunk then
        error(("error loading module '%s' from file '%s':\n\t%s"):format(name, file, failure), 2)
    end
    return chunk, file
end
)";

} // namespace

void installTextOnlyLoaders(lua_State* L) {
    luaL_checkstack(L, 2, nullptr);
    lua_pushcfunction(L, load);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, loadFile);
    lua_setglobal(L, "loadfile");
    lua_pushcfunction(L, doFile);
    lua_setglobal(L, "dofile");
    const int top = lua_gettop(L);
    if (lua_getglobal(L, "package") == LUA_TTABLE &&
        luaL_loadbufferx(L, kLuaSearcher, std::strlen(kLuaSearcher), "=searcher", kTextOnly) == LUA_OK)
        lua_pcall(L, 0, 0, 0);
    lua_settop(L, top);
}

} // namespace vimbra::Internal
