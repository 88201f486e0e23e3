#include "Vimbra/Internal/ScriptCall.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Vimbra/Internal/Proxies.h"
#include "Vimbra/LuaVirtualMachineBase.h"
#include "Vimbra/ScriptTimeLimit.h"

#include <atomic>
#include <lua.hpp>

namespace vimbra {

namespace {

std::atomic<ScriptClock> scriptClock{nullptr};

std::chrono::steady_clock::time_point now() {
    const ScriptClock clock = scriptClock.load(std::memory_order_relaxed);
    return clock ? clock() : std::chrono::steady_clock::now();
}

} // namespace

void setScriptClock(ScriptClock clock) {
    scriptClock.store(clock, std::memory_order_relaxed);
}

ScriptTimePause::ScriptTimePause(ostrel::LuaVirtualMachine& vm) : m_start(now()) {
    if (auto* machine = dynamic_cast<LuaVirtualMachineBase*>(&vm))
        m_data = Internal::stateData(machine->state());
    if (auto* data = static_cast<Internal::StateData*>(m_data))
        ++data->waitingOnUser;
}

ScriptTimePause::~ScriptTimePause() {
    auto* data = static_cast<Internal::StateData*>(m_data);
    if (!data)
        return;
    --data->waitingOnUser;
    if (data->limited && !data->expired)
        data->deadline += now() - m_start;
}

namespace Internal {

namespace {

void timeHook(lua_State* L, lua_Debug*);

[[noreturn]] void raiseTooLong(lua_State* L) {
    // From now on every instruction of every thread that meets the hook raises again, so that a script
    // that catches the error (pcall in a loop) cannot carry on.
    lua_sethook(L, timeHook, LUA_MASKCOUNT, 1);
    raiseText(L, kScriptTooLong);
}

bool expired(StateData& data) {
    if (!data.limited)
        return false;
    if (!data.expired && now() >= data.deadline)
        data.expired = true;
    return data.expired;
}

// The message handler given to the library's xpcall: upvalue 1 is the script's handler.
int limitedHandler(lua_State* L) {
    StateData* data = stateData(L);
    if (data && expired(*data))
        return 1; // the error value as it is
    luaL_checkstack(L, 1, nullptr);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int xpcallResults(lua_State* L, int, lua_KContext) {
    return lua_gettop(L);
}

// xpcall(f, handler, ...) through the library's own (upvalue 1), with the handler wrapped.
int limitedXpcall(lua_State* L) {
    luaL_checktype(L, 2, LUA_TFUNCTION);
    luaL_checkstack(L, 2, nullptr);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, limitedHandler, 1);
    lua_replace(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, xpcallResults);
    return xpcallResults(L, 0, 0);
}

void timeHook(lua_State* L, lua_Debug*) {
    StateData* data = stateData(L);
    if (data && expired(*data))
        raiseTooLong(L);
    if (lua_gethookcount(L) != kScriptCheckInterval)
        lua_sethook(L, timeHook, LUA_MASKCOUNT, kScriptCheckInterval);
}

} // namespace

ScriptCall::ScriptCall(lua_State* L) : m_data(stateData(L)) {
    if (!m_data || m_data->scriptCalls++ > 0 || !platform::MainQueue::isMainThread())
        return;
    m_data->deadline = now() + kScriptTimeLimit;
    m_data->limited = true;
    m_data->expired = false;
}

ScriptCall::~ScriptCall() {
    if (m_data && --m_data->scriptCalls == 0) {
        m_data->limited = false;
        m_data->expired = false;
    }
}

void installTimeLimit(lua_State* L) {
    lua_sethook(L, timeHook, LUA_MASKCOUNT, kScriptCheckInterval);
    luaL_checkstack(L, 2, nullptr);
    if (lua_getglobal(L, "xpcall") == LUA_TFUNCTION) {
        lua_pushcclosure(L, limitedXpcall, 1);
        lua_setglobal(L, "xpcall");
    } else {
        lua_pop(L, 1);
    }
}

bool timeLimitExpired(lua_State* L) {
    StateData* data = stateData(L);
    return data && expired(*data);
}

void checkTimeLimit(lua_State* L) {
    StateData* data = stateData(L);
    if (data && expired(*data))
        raiseTooLong(L);
}

} // namespace Internal

} // namespace vimbra
