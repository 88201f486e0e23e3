#include "Vimbra/Internal/PluginLibraries.h"

#include <lua.hpp>

namespace vimbra::Internal {

namespace {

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

} // namespace

void restrictPluginLibraries(lua_State* L) {
    luaL_checkstack(L, 4, nullptr);
    const int top = lua_gettop(L);
    if (pushLibrary(L, "debug")) {
        lua_newtable(L);
        lua_pushcclosure(L, scriptRegistry, 1);
        lua_setfield(L, -2, "getregistry");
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
