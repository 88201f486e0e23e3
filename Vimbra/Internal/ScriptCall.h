#pragma once

struct lua_State;

namespace vimbra::Internal {

struct StateData;

// Marks a call from the host into the state for its lifetime: the outermost one made on the main thread
// starts the time limit, which ends with it.
class ScriptCall {
public:
    explicit ScriptCall(lua_State* L);
    ~ScriptCall();
    ScriptCall(const ScriptCall&) = delete;
    ScriptCall& operator=(const ScriptCall&) = delete;

private:
    StateData* m_data;
};

// Installs the count hook of the time limit on a new state (threads made later inherit it), and wraps
// xpcall so that once the limit has passed the script's message handler is no longer called: Lua calls
// message handlers with hooks off after an error raised by a hook, so a handler that never ends could not
// be stopped. debug.sethook and debug.gethook, where the state has them, set and read the script's own hook,
// which the limit's hook runs: a script cannot switch the limit off by setting or clearing a hook.
void installTimeLimit(lua_State* L);

// Whether the running call has passed its deadline. Reads the clock.
bool timeLimitExpired(lua_State* L);

// Raises kScriptTooLong when the running call has passed its deadline; for C code that runs long without
// executing Lua instructions. Reads the clock.
void checkTimeLimit(lua_State* L);

} // namespace vimbra::Internal
