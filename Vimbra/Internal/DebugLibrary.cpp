#include "Vimbra/Internal/DebugLibrary.h"

#include <cstring>
#include <lua.hpp>

namespace vimbra::Internal {

namespace {

// The thread that a debug function addresses and the index before its other arguments, as the library
// reads them.
lua_State* addressedThread(lua_State* L, int& arg) {
    if (lua_isthread(L, 1)) {
        arg = 1;
        return lua_tothread(L, 1);
    }
    arg = 0;
    return L;
}

void checkThreadStack(lua_State* L, lua_State* L1, int n) {
    if (L != L1 && !lua_checkstack(L1, n))
        luaL_error(L, "stack overflow");
}

bool isCFrame(lua_State* L1, lua_Debug& ar) {
    lua_getinfo(L1, "S", &ar);
    return std::strcmp(ar.what, "C") == 0;
}

// Lua's name of a slot of a Lua frame that no local names. Such a slot may still hold what a C function
// called from there left on its stack (a frame that met a hook or an error shows its whole register
// window), so it is no local of the script's.
constexpr const char* kTemporary = "(temporary)";

// The name of local n of the Lua frame, or null when it has none (it is a temporary).
const char* localName(lua_State* L1, lua_Debug& ar, int n) {
    const char* name = lua_getlocal(L1, &ar, n);
    if (!name)
        return nullptr;
    lua_pop(L1, 1);
    return std::strcmp(name, kTemporary) == 0 ? nullptr : name;
}

// debug.getupvalue(f, n): as the library's, but nothing for a C function.
int scriptGetupvalue(lua_State* L) {
    const int n = static_cast<int>(luaL_checkinteger(L, 2));
    luaL_checktype(L, 1, LUA_TFUNCTION);
    if (lua_iscfunction(L, 1))
        return 0;
    const char* name = lua_getupvalue(L, 1, n);
    if (!name)
        return 0;
    lua_pushstring(L, name);
    lua_insert(L, -2);
    return 2;
}

// debug.setupvalue(f, n, value): as the library's, for Lua functions only.
int scriptSetupvalue(lua_State* L) {
    luaL_checkany(L, 3);
    const int n = static_cast<int>(luaL_checkinteger(L, 2));
    luaL_checktype(L, 1, LUA_TFUNCTION);
    luaL_argcheck(L, !lua_iscfunction(L, 1), 1, kLuaFunctionExpected);
    const char* name = lua_setupvalue(L, 1, n);
    if (!name)
        return 0;
    lua_pushstring(L, name);
    return 1;
}

// debug.upvalueid(f, n): as the library's, but fail for a C function.
int scriptUpvalueid(lua_State* L) {
    const int n = static_cast<int>(luaL_checkinteger(L, 2));
    luaL_checktype(L, 1, LUA_TFUNCTION);
    void* id = lua_iscfunction(L, 1) ? nullptr : lua_upvalueid(L, 1, n);
    if (id)
        lua_pushlightuserdata(L, id);
    else
        luaL_pushfail(L);
    return 1;
}

// debug.getlocal([thread,] f | level, n): as the library's, but fail at the level of a C function and for a
// temporary.
int scriptGetlocal(lua_State* L) {
    int arg = 0;
    lua_State* L1 = addressedThread(L, arg);
    const int n = static_cast<int>(luaL_checkinteger(L, arg + 2));
    if (lua_isfunction(L, arg + 1)) { // the parameter names of a Lua function
        lua_pushvalue(L, arg + 1);
        lua_pushstring(L, lua_getlocal(L, nullptr, n));
        return 1;
    }
    lua_Debug ar;
    if (!lua_getstack(L1, static_cast<int>(luaL_checkinteger(L, arg + 1)), &ar))
        return luaL_argerror(L, arg + 1, "level out of range");
    if (isCFrame(L1, ar)) {
        luaL_pushfail(L);
        return 1;
    }
    checkThreadStack(L, L1, 1);
    const char* name = localName(L1, ar, n);
    if (!name) {
        luaL_pushfail(L);
        return 1;
    }
    lua_getlocal(L1, &ar, n);
    lua_xmove(L1, L, 1);
    lua_pushstring(L, name);
    lua_rotate(L, -2, 1);
    return 2;
}

// debug.setlocal([thread,] level, n, value): as the library's, for the levels of Lua functions only; a
// temporary is no local (nil, as for a missing one).
int scriptSetlocal(lua_State* L) {
    int arg = 0;
    lua_State* L1 = addressedThread(L, arg);
    const int level = static_cast<int>(luaL_checkinteger(L, arg + 1));
    const int n = static_cast<int>(luaL_checkinteger(L, arg + 2));
    lua_Debug ar;
    if (!lua_getstack(L1, level, &ar))
        return luaL_argerror(L, arg + 1, "level out of range");
    luaL_checkany(L, arg + 3);
    luaL_argcheck(L, !isCFrame(L1, ar), arg + 1, kLuaLevelExpected);
    lua_settop(L, arg + 3);
    checkThreadStack(L, L1, 1);
    if (!localName(L1, ar, n)) {
        luaL_pushfail(L);
        return 1;
    }
    lua_xmove(L, L1, 1);
    lua_pushstring(L, lua_setlocal(L1, &ar, n));
    return 1;
}

void setStringField(lua_State* L, const char* key, const char* value) {
    lua_pushstring(L, value);
    lua_setfield(L, -2, key);
}

void setIntegerField(lua_State* L, const char* key, lua_Integer value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

void setBooleanField(lua_State* L, const char* key, bool value) {
    lua_pushboolean(L, value);
    lua_setfield(L, -2, key);
}

// Moves the value that lua_getinfo left on top of L1 into the field of the table on top of L; with `drop`,
// discards it instead.
void takeInfoValue(lua_State* L, lua_State* L1, const char* key, bool drop) {
    if (drop) {
        lua_remove(L1, L == L1 ? -2 : -1);
        return;
    }
    if (L == L1)
        lua_rotate(L, -2, 1);
    else
        lua_xmove(L1, L, 1);
    lua_setfield(L, -2, key);
}

// debug.getinfo([thread,] f | level [, what]): as the library's, but "func" is left out at the level of a C
// function.
int scriptGetinfo(lua_State* L) {
    lua_Debug ar;
    int arg = 0;
    lua_State* L1 = addressedThread(L, arg);
    const char* options = luaL_optstring(L, arg + 2, "flnSrtu");
    checkThreadStack(L, L1, 3);
    luaL_argcheck(L, options[0] != '>', arg + 2, "invalid option '>'");
    const bool level = !lua_isfunction(L, arg + 1);
    if (!level) {
        options = lua_pushfstring(L, ">%s", options);
        lua_pushvalue(L, arg + 1);
        lua_xmove(L, L1, 1);
    } else if (!lua_getstack(L1, static_cast<int>(luaL_checkinteger(L, arg + 1)), &ar)) {
        luaL_pushfail(L);
        return 1;
    }
    if (!lua_getinfo(L1, options, &ar))
        return luaL_argerror(L, arg + 2, "invalid option");
    lua_newtable(L);
    if (std::strchr(options, 'S')) {
        lua_pushlstring(L, ar.source, ar.srclen);
        lua_setfield(L, -2, "source");
        setStringField(L, "short_src", ar.short_src);
        setIntegerField(L, "linedefined", ar.linedefined);
        setIntegerField(L, "lastlinedefined", ar.lastlinedefined);
        setStringField(L, "what", ar.what);
    }
    if (std::strchr(options, 'l'))
        setIntegerField(L, "currentline", ar.currentline);
    if (std::strchr(options, 'u')) {
        setIntegerField(L, "nups", ar.nups);
        setIntegerField(L, "nparams", ar.nparams);
        setBooleanField(L, "isvararg", ar.isvararg);
    }
    if (std::strchr(options, 'n')) {
        setStringField(L, "name", ar.name);
        setStringField(L, "namewhat", ar.namewhat);
    }
    if (std::strchr(options, 'r')) {
        setIntegerField(L, "ftransfer", ar.ftransfer);
        setIntegerField(L, "ntransfer", ar.ntransfer);
    }
    if (std::strchr(options, 't'))
        setBooleanField(L, "istailcall", ar.istailcall);
    // lua_getinfo pushed the function ('f') and then the lines ('L').
    if (std::strchr(options, 'L'))
        takeInfoValue(L, L1, "activelines", false);
    if (std::strchr(options, 'f')) {
        const int top = L == L1 ? -2 : -1;
        takeInfoValue(L, L1, "func", level && lua_iscfunction(L1, top));
    }
    return 1;
}

// debug.getuservalue(u [, n]): fail, as for a value without user values: every full userdata is the
// host's.
int scriptGetuservalue(lua_State* L) {
    luaL_optinteger(L, 2, 1);
    luaL_pushfail(L);
    return 1;
}

int refuseSetuservalue(lua_State* L) {
    return luaL_error(L, "%s", kSetuservalueRefused);
}

int refuseDebug(lua_State* L) {
    return luaL_error(L, "%s", kDebugRefused);
}

} // namespace

void restrictDebugLibrary(lua_State* L) {
    luaL_checkstack(L, 2, nullptr);
    if (lua_getglobal(L, "debug") == LUA_TTABLE) {
        const luaL_Reg functions[] = {
            {"getupvalue", scriptGetupvalue},
            {"setupvalue", scriptSetupvalue},
            {"upvalueid", scriptUpvalueid},
            {"getlocal", scriptGetlocal},
            {"setlocal", scriptSetlocal},
            {"getinfo", scriptGetinfo},
            {"getuservalue", scriptGetuservalue},
            {"setuservalue", refuseSetuservalue},
            {"debug", refuseDebug},
            {nullptr, nullptr},
        };
        luaL_setfuncs(L, functions, 0);
    }
    lua_pop(L, 1);
}

} // namespace vimbra::Internal
