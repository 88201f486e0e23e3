#include "Vimbra/Internal/PluginLibraries.h"

#include "Vimbra/Internal/DebugLibrary.h"
#include "Vimbra/Internal/Proxies.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <lua.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vimbra::Internal {

namespace {

constexpr const char* kShell = "/bin/sh";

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

// Registry table (weak keys): userdata -> the metatable it came with, kept once a script has changed it.
const char kOwnMetatableKey = 0;

// Pushes the metatable the userdata at the index came with (nil for none).
void pushOwnMetatable(lua_State* L, int index) {
    index = lua_absindex(L, index);
    if (pushLookUp(L, &kOwnMetatableKey, index) != LUA_TNIL)
        return;
    lua_pop(L, 1);
    if (!lua_getmetatable(L, index))
        lua_pushnil(L);
}

// Checks the metatable argument at index 2 of setmetatable and debug.setmetatable for the value at index 1,
// once a stand-in has been resolved: a userdata takes nil or the metatable it came with (which is kept for
// its return), anything else takes no host metatable and no finaliser.
void checkNewMetatable(lua_State* L) {
    const bool table = lua_type(L, 2) == LUA_TTABLE;
    const bool host = table && resolveStandIn(L, 2);
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        luaL_checkstack(L, 4, nullptr);
        pushOwnMetatable(L, 1);
        if (table && !lua_rawequal(L, 2, -1))
            luaL_error(L, "%s", kUserdataMetatableRefused);
        if (lua_istable(L, -1)) {
            pushWeakRegistryTable(L, &kOwnMetatableKey);
            lua_pushvalue(L, 1);
            lua_pushvalue(L, -3);
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    } else if (host) {
        luaL_error(L, "%s", kHostMetatableRefused);
    } else if (table) {
        refuseFinaliser(L, 2);
    }
}

// setmetatable(table, metatable) as the library's, with checkNewMetatable. Made here rather than around the
// library's own, so that the state keeps no function that takes any metatable.
int limitedSetmetatable(lua_State* L) {
    const int type = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argexpected(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table");
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL)
        return luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    checkNewMetatable(L);
    lua_setmetatable(L, 1);
    return 1;
}

// debug.setmetatable(value, metatable) as the library's, with checkNewMetatable.
int limitedDebugSetmetatable(lua_State* L) {
    const int type = lua_type(L, 2);
    luaL_argexpected(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table");
    lua_settop(L, 2);
    checkNewMetatable(L);
    lua_setmetatable(L, 1);
    return 1;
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

// os.execute as Lua's, with the command run by "/bin/sh -c" as the C library's system() runs it, except
// that the application keeps hearing SIGINT while it waits: system() ignores it until the command ends, and
// a quit asked for meanwhile would be lost. The command gets SIGINT and SIGQUIT at their defaults.
int executeCommand(lua_State* L) {
    const char* command = luaL_optstring(L, 1, nullptr);
    if (!command) {
        lua_pushboolean(L, ::access(kShell, X_OK) == 0);
        return 1;
    }
    posix_spawnattr_t attributes;
    if (const int error = ::posix_spawnattr_init(&attributes)) {
        errno = error;
        return luaL_execresult(L, -1);
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    char shellName[] = "sh";
    char option[] = "-c";
    char* const argv[] = {shellName, option, const_cast<char*>(command), nullptr};
    pid_t child = -1;
    const int error = ::posix_spawn(&child, kShell, nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    // As system() answers: a shell that could not run exits with 127.
    int status = W_EXITCODE(127, 0);
    // luaL_execresult reads errno for any status but 0, as Lua's own os.execute clears it before system():
    // it holds an error only when the wait failed, whatever an earlier call left there.
    int waitError = 0;
    if (error == 0) {
        pid_t waited;
        while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        if (waited < 0) {
            waitError = errno;
            status = -1;
        }
    }
    errno = waitError;
    return luaL_execresult(L, status);
}

// Leaves the table of the library on top of the stack, or nothing when the state has no such library.
bool pushLibrary(lua_State* L, const char* name) {
    if (lua_getglobal(L, name) == LUA_TTABLE)
        return true;
    lua_pop(L, 1);
    return false;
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
        lua_pushcfunction(L, limitedDebugSetmetatable);
        lua_setfield(L, -2, "setmetatable");
        lua_pushcfunction(L, limitedDebugGetmetatable);
        lua_setfield(L, -2, "getmetatable");
    }
    lua_settop(L, top);
    lua_pushcfunction(L, limitedSetmetatable);
    lua_setglobal(L, "setmetatable");
    restrictDebugLibrary(L);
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
        lua_pushcfunction(L, executeCommand);
        lua_setfield(L, -2, "execute");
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
