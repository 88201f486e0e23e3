#pragma once

struct lua_State;

namespace vimbra::Internal {

struct StateData;

// Marks the thread that runs in the state for its lifetime (a resume of it, a call made on it), the one that
// checkRunningThread and the main thread's ticks reach.
class RunningThread {
public:
    explicit RunningThread(lua_State* thread);
    ~RunningThread();
    RunningThread(const RunningThread&) = delete;
    RunningThread& operator=(const RunningThread&) = delete;

private:
    StateData* m_data;
    lua_State* m_previous = nullptr;
    lua_State* m_previousOnMain = nullptr;
    bool m_onMain = false;
};

// Marks a call from the host into the state for its lifetime (L runs): the outermost one made on the main
// thread starts the time limit, which ends with it.
class ScriptCall {
public:
    explicit ScriptCall(lua_State* L);
    ~ScriptCall();
    ScriptCall(const ScriptCall&) = delete;
    ScriptCall& operator=(const ScriptCall&) = delete;

private:
    StateData* m_data;
    RunningThread m_running;
    bool m_ticking = false;
};

// Takes the time limit's count hook off thread L for its lifetime where it is L's only hook (no script hook
// set through the host's debug.sethook, no check pending): for C code that calls script functions many times
// and checks the clock itself as it goes (table.sort's order function), whose instructions then run
// without meeting the hook at each one. renew() is such a check: it raises the limit's error once the running
// call has passed its deadline, and takes the hook off again where the main thread's tick put it back. The
// tick still reaches L meanwhile, so script code that runs long in one call meets its check as it would.
class CountHookPause {
public:
    explicit CountHookPause(lua_State* L);
    ~CountHookPause();
    CountHookPause(const CountHookPause&) = delete;
    CountHookPause& operator=(const CountHookPause&) = delete;

    void renew();

private:
    lua_State* m_L;
    bool m_paused = false;
};

// Installs the count hook of the time limit on a new state (threads made later inherit it; a thread made
// while a CountHookPause had it off gets it when it runs). Lua runs some
// code with hooks off, where the count hook cannot reach it; the state's libraries are narrowed so that no
// script code runs there:
// - xpcall: once the limit has passed the script's message handler is no longer called (after an error
//   raised by a hook, Lua calls it with hooks off);
// - debug.sethook refuses a hook function (kSethookRefused) and only clears; debug.gethook reads the hook
//   set through the host's debug.sethook (pushHostSethook), whose hook functions run in a thread of their
//   own with hooks on, beside the limit's hook: nothing switches the limit off. A hook function gets the
//   hooked thread as a third argument (level 0 of which is the function that met the hook);
// - coroutine.close and coroutine.wrap leave the to-be-closed variables of a coroutine that the limit's
//   error ended with its hooks off unclosed;
// - coroutine.resume and coroutine.wrap resume a coroutine, once the limit has passed, with its check at its
//   first instruction, and the resumer's at its next;
// - coroutine.yield and coroutine.isyieldable follow yieldOnlyToScripts where the state is marked so;
// - pcall and xpcall read the clock after a caught error and, once the limit has passed, put the caller's
//   check at its next instruction: an error may cost far more than its instructions (Lua names a function
//   that fails its argument check through every table in package.loaded).
void installTimeLimit(lua_State* L);

// Pushes the host's debug.sethook of a state made with installTimeLimit, for the host's debugger module.
void pushHostSethook(lua_State* L);

inline constexpr const char* kSethookRefused = "debug.sethook is not available to plug-ins";

// Lua's error for a yield where nothing would resume it; coroutine.yield raises it in a state marked with
// yieldOnlyToScripts unless the running thread is one a script resumes.
inline constexpr const char* kYieldOutsideACoroutine = "attempt to yield from outside a coroutine";

// Whether the running call has passed its deadline. Reads the clock.
bool timeLimitExpired(lua_State* L);

// For the allocator, which knows no thread: reads the clock and, once the running call has passed its
// deadline, has the running thread meet the limit's check at its next instruction.
void checkRunningThread(StateData& data);

// Raises kScriptTooLong when the running call has passed its deadline; for C code that runs long without
// executing Lua instructions. Reads the clock.
void checkTimeLimit(lua_State* L);

} // namespace vimbra::Internal
