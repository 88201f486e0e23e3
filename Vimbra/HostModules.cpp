/*
 * Runs host source in a fresh Lua thread and keeps, per key, a registry table of functions that
 * may call guarded host functions. trustCaller fills that table and calledByTrusted looks the
 * caller up in it, so both need the same key pointer.
 */
#include "Vimbra/HostModules.h"

#include "Vimbra/Internal/Proxies.h"
#include "Vimbra/Internal/ScriptCall.h"
#include "Vimbra/LuaVirtualMachineBase.h"

#include <lua.hpp>
#include <string>

namespace vimbra {

namespace {

lua_State* stateOf(ostrel::LuaVirtualMachine& vm) {
    auto* machine = dynamic_cast<LuaVirtualMachineBase*>(&vm);
    return machine ? machine->state() : nullptr;
}

} // namespace

void runHostChunk(ostrel::LuaVirtualMachine& vm, std::string_view text, std::string_view chunkName,
                  std::int32_t argCount) {
    lua_State* L = stateOf(vm);
    if (!L)
        return;
    luaL_checkstack(L, 2, nullptr);
    const int base = lua_gettop(L) - argCount + 1;
    // A new thread has no script hook of its own: debug.sethook's functions are kept per thread.
    lua_State* co = lua_newthread(L);
    // With 5 values and argCount 2, base is 4: the thread goes to slot 4, the arguments to 5 and
    // 6. Its place on L's stack keeps it from being collected until the result replaces it.
    lua_rotate(L, base, 1);
    const std::string source(text);
    const std::string name(chunkName);
    if (!lua_checkstack(co, argCount + 1))
        Internal::raiseText(L, "stack overflow");
    if (luaL_loadbufferx(co, source.data(), source.size(), name.c_str(), "t") != LUA_OK) {
        lua_xmove(co, L, 1);
        lua_error(L);
    }
    // Moved after loading, so that the chunk lies beneath its arguments, as lua_resume expects.
    lua_xmove(L, co, argCount);
    int results = 0;
    int status = LUA_OK;
    {
        const Internal::RunningThread running(co);
        status = lua_resume(co, L, argCount, &results);
    }
    if (status != LUA_OK) {
        if (status == LUA_YIELD)
            Internal::raiseText(L, "the host's module yielded");
        lua_xmove(co, L, 1);
        lua_error(L);
    }
    // Of three results the upper two are popped, leaving the first; no result becomes nil, so
    // exactly one value is moved back.
    if (results == 0)
        lua_pushnil(co);
    else
        lua_pop(co, results - 1);
    lua_xmove(co, L, 1);
    lua_replace(L, base);
}

void trustCaller(ostrel::LuaVirtualMachine& vm, const void* key, std::int32_t index) {
    lua_State* L = stateOf(vm);
    if (!L)
        return;
    // Made absolute because the pushes below would shift a negative index.
    const int function = lua_absindex(L, index);
    if (lua_type(L, function) != LUA_TFUNCTION || lua_iscfunction(L, function))
        return;
    luaL_checkstack(L, 3, nullptr);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, key);
    }
    lua_pushvalue(L, function);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool calledByTrusted(ostrel::LuaVirtualMachine& vm, const void* key) {
    lua_State* L = stateOf(vm);
    lua_Debug frame;
    // Level 0 is the running host function, level 1 the one that called it.
    if (!L || !lua_getstack(L, 1, &frame))
        return false;
    luaL_checkstack(L, 3, nullptr);
    lua_getinfo(L, "f", &frame);
    bool trusted = false;
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) == LUA_TTABLE) {
        // The caller's function lies just beneath the table; lua_rawget swaps this copy for true
        // or nil.
        lua_pushvalue(L, -2);
        trusted = lua_rawget(L, -2) == LUA_TBOOLEAN;
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return trusted;
}

} // namespace vimbra
