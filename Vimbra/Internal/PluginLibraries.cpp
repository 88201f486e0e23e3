#include "Vimbra/Internal/PluginLibraries.h"

#include "Vimbra/Internal/Proxies.h"

#include <cstring>
#include <lua.hpp>

namespace vimbra::Internal {

namespace {

// Registry keys: host metatable -> its stand-in, and stand-in -> host metatable (both with weak keys), and
// the metatable of the stand-ins.
const char kStandInOfKey = 0;
const char kHostMetatableOfKey = 0;
const char kStandInMetatableKey = 0;

// Looks the value at the index up in the registry table under key; pushes what it finds (nil for nothing).
int pushLookUp(lua_State* L, const void* key, int index) {
    index = lua_absindex(L, index);
    pushWeakRegistryTable(L, key);
    lua_pushvalue(L, index);
    const int type = lua_rawget(L, -2);
    lua_remove(L, -2);
    return type;
}

// __index of a stand-in: the field of its host metatable, read raw.
int standInIndex(lua_State* L) {
    if (pushLookUp(L, &kHostMetatableOfKey, 1) != LUA_TTABLE)
        return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

bool isProtectedField(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING)
        return false;
    const char* name = lua_tostring(L, index);
    return std::strcmp(name, "__gc") == 0 || std::strcmp(name, "__metatable") == 0;
}

// __newindex of a stand-in: sets the field of its host metatable, except __gc and __metatable.
int standInNewIndex(lua_State* L) {
    lua_settop(L, 3);
    if (isProtectedField(L, 2))
        return luaL_error(L, "%s", kHostMetatableFieldRefused);
    if (pushLookUp(L, &kHostMetatableOfKey, 1) != LUA_TTABLE)
        return 0;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    return 0;
}

void pushStandInMetatable(lua_State* L) {
    luaL_checkstack(L, 3, nullptr);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kStandInMetatableKey) == LUA_TTABLE)
        return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 3);
    lua_pushcfunction(L, standInIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, standInNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushliteral(L, "host metatable");
    lua_setfield(L, -2, "__metatable");
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kStandInMetatableKey);
}

// Replaces the metatable argument at the index, when it is a stand-in, by its host metatable. Answers
// whether the argument is then a host metatable.
bool resolveStandIn(lua_State* L, int index) {
    luaL_checkstack(L, 3, nullptr);
    if (pushLookUp(L, &kHostMetatableOfKey, index) == LUA_TTABLE) {
        lua_replace(L, index);
        return true;
    }
    lua_pop(L, 1);
    const bool host = pushLookUp(L, &kStandInOfKey, index) == LUA_TTABLE;
    lua_pop(L, 1);
    return host;
}

// Raises the refusal when the metatable at index has a __gc field (even false).
void refuseFinaliser(lua_State* L, int index) {
    lua_pushliteral(L, "__gc");
    if (lua_rawget(L, index) != LUA_TNIL)
        luaL_error(L, "%s", kFinaliserRefused);
    lua_pop(L, 1);
}

// Registry keys of the library's own setmetatable and debug.setmetatable. The wrappers keep nothing in
// upvalues: through debug.getupvalue a script would find the originals, which take any finaliser. Neither
// original runs script code, so a script never finds one on the stack either.
const char kSetmetatableKey = 0;
const char kDebugSetmetatableKey = 0;

// Calls the library's own function, kept in the registry under key, with the arguments and answers its
// results.
int callLibraryFunction(lua_State* L, const void* key) {
    luaL_checkstack(L, 1, nullptr);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TFUNCTION)
        return luaL_error(L, "library function missing");
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The library's check of a metatable argument, made here: the library's own function, called from C, would
// name neither the function nor the script's line in its errors.
void checkMetatableArgument(lua_State* L) {
    const int type = lua_type(L, 2);
    luaL_argexpected(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table");
}

// setmetatable(table, metatable) through the library's, after the library's checks.
int limitedSetmetatable(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    checkMetatableArgument(L);
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL)
        return luaL_error(L, "cannot change a protected metatable");
    if (lua_type(L, 2) == LUA_TTABLE && !resolveStandIn(L, 2))
        refuseFinaliser(L, 2);
    return callLibraryFunction(L, &kSetmetatableKey);
}

// debug.setmetatable(value, metatable) through the library's, after the library's check.
int limitedDebugSetmetatable(lua_State* L) {
    checkMetatableArgument(L);
    if (lua_type(L, 2) == LUA_TTABLE && !resolveStandIn(L, 2)) {
        if (lua_type(L, 1) == LUA_TUSERDATA)
            return luaL_error(L, "%s", kUserdataMetatableRefused);
        refuseFinaliser(L, 2);
    }
    return callLibraryFunction(L, &kDebugSetmetatableKey);
}

// debug.getmetatable(value): the metatable, or the stand-in of a host metatable.
int limitedDebugGetmetatable(lua_State* L) {
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    if (pushLookUp(L, &kStandInOfKey, -1) == LUA_TTABLE)
        return 1;
    lua_pop(L, 1);
    return 1;
}

// debug.getregistry: the table in its upvalue, made with the state and belonging to the scripts.
int scriptRegistry(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}

int refuseExit(lua_State* L) {
    lua_pushstring(L, kExitRefused);
    return lua_error(L);
}

// Leaves the table of the library on top of the stack, or nothing when the state has no such library.
bool pushLibrary(lua_State* L, const char* name) {
    if (lua_getglobal(L, name) == LUA_TTABLE)
        return true;
    lua_pop(L, 1);
    return false;
}

// Replaces the function field of the library table on top of the stack by fn, and keeps the library's own
// in the registry under key.
void wrapField(lua_State* L, const char* name, lua_CFunction fn, const void* key) {
    lua_getfield(L, -1, name);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
    lua_pushcfunction(L, fn);
    lua_setfield(L, -2, name);
}

} // namespace

void addHostMetatable(lua_State* L, int index) {
    index = lua_absindex(L, index);
    luaL_checkstack(L, 4, nullptr);
    pushWeakRegistryTable(L, &kStandInOfKey);
    pushWeakRegistryTable(L, &kHostMetatableOfKey);
    lua_newtable(L);
    pushStandInMetatable(L);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_pushvalue(L, index);
    lua_rawset(L, -4); // stand-in -> host metatable
    lua_pushvalue(L, index);
    lua_insert(L, -2);
    lua_rawset(L, -4); // host metatable -> stand-in
    lua_pop(L, 2);
}

void restrictPluginLibraries(lua_State* L) {
    luaL_checkstack(L, 4, nullptr);
    const int top = lua_gettop(L);
    if (pushLibrary(L, "debug")) {
        lua_newtable(L);
        lua_pushcclosure(L, scriptRegistry, 1);
        lua_setfield(L, -2, "getregistry");
        wrapField(L, "setmetatable", limitedDebugSetmetatable, &kDebugSetmetatableKey);
        lua_pushcfunction(L, limitedDebugGetmetatable);
        lua_setfield(L, -2, "getmetatable");
    }
    lua_settop(L, top);
    lua_pushglobaltable(L);
    wrapField(L, "setmetatable", limitedSetmetatable, &kSetmetatableKey);
    lua_settop(L, top);
    // The file metatable of the io library: plain getmetatable gives its stand-in too.
    if (luaL_getmetatable(L, LUA_FILEHANDLE) == LUA_TTABLE) {
        addHostMetatable(L, -1);
        pushLookUp(L, &kStandInOfKey, -1);
        lua_setfield(L, -2, "__metatable");
    }
    lua_settop(L, top);
    if (pushLibrary(L, "os")) {
        lua_pushcfunction(L, refuseExit);
        lua_setfield(L, -2, "exit");
    }
    lua_settop(L, top);
    if (pushLibrary(L, "package")) {
        lua_pushnil(L);
        lua_setfield(L, -2, "loadlib");
        lua_pushliteral(L, "");
        lua_setfield(L, -2, "cpath");
        // The preload searcher and the Lua file searcher stay; the two C searchers go.
        if (lua_getfield(L, -1, "searchers") == LUA_TTABLE) {
            for (lua_Integer i = static_cast<lua_Integer>(lua_rawlen(L, -1)); i > 2; --i) {
                lua_pushnil(L);
                lua_rawseti(L, -2, i);
            }
        }
    }
    lua_settop(L, top);
}

} // namespace vimbra::Internal
