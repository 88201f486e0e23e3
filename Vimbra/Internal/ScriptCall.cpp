#include "Vimbra/Internal/ScriptCall.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"
#include "Vimbra/Internal/Proxies.h"
#include "Vimbra/LuaVirtualMachineBase.h"
#include "Vimbra/ScriptTimeLimit.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <lua.hpp>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <thread>

namespace vimbra {

namespace {

std::atomic<ScriptClock> scriptClock{nullptr};
std::atomic<bool> stopped{false};

std::chrono::steady_clock::time_point now() {
    const ScriptClock clock = scriptClock.load(std::memory_order_relaxed);
    return clock ? clock() : std::chrono::steady_clock::now();
}

} // namespace

void setScriptClock(ScriptClock clock) {
    scriptClock.store(clock, std::memory_order_relaxed);
}

void checkScriptTime(ostrel::LuaVirtualMachine& vm) {
    if (auto* machine = dynamic_cast<LuaVirtualMachineBase*>(&vm);
        machine && Internal::stateData(machine->state()))
        Internal::checkTimeLimit(machine->state());
}

void pushHostSethook(ostrel::LuaVirtualMachine& vm) {
    auto* machine = dynamic_cast<LuaVirtualMachineBase*>(&vm);
    if (machine && Internal::stateData(machine->state())) {
        Internal::pushHostSethook(machine->state());
        return;
    }
    vm.pushNil();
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

// Threads in which the limit's error was raised (weak keys). Raised from a hook, it leaves the thread's
// hooks off for good unless a pcall in it catches the error; the to-be-closed variables of such a thread
// that died of it are not closed, since their __close would run with hooks off.
const char kHooksOffKey = 0;

// Whether co died of an error raised where its hooks were off.
bool diedWithHooksOff(lua_State* L, lua_State* co) {
    const int status = lua_status(co);
    if (status == LUA_OK || status == LUA_YIELD)
        return false;
    luaL_checkstack(L, 3, nullptr);
    pushWeakRegistryTable(L, &kHooksOffKey);
    lua_pushthread(co);
    lua_xmove(co, L, 1);
    const bool marked = lua_rawget(L, -2) != LUA_TNIL;
    lua_pop(L, 2);
    return marked;
}

[[noreturn]] void raiseTooLong(lua_State* L) {
    // From now on every instruction of every thread that meets the hook raises again, so that a script
    // that catches the error (pcall in a loop) cannot carry on.
    lua_sethook(L, timeHook, LUA_MASKCOUNT, 1);
    luaL_checkstack(L, 3, nullptr);
    pushWeakRegistryTable(L, &kHooksOffKey);
    lua_pushthread(L);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    raiseText(L, stopped ? kScriptStopped : kScriptTooLong);
}

bool expired(StateData& data) {
    if (!data.limited)
        return false;
    if (!data.expired && (stopped || now() >= data.deadline))
        data.expired = true;
    return data.expired;
}

// Once the limit has passed, thread L1 meets its check at its next instruction rather than at its next count
// event (which may be up to kScriptCheckInterval instructions away). Reads the clock.
void checkAtNextInstruction(lua_State* L, lua_State* L1) {
    StateData* data = stateData(L);
    if (data && expired(*data) && lua_gethookcount(L1) != 1)
        lua_sethook(L1, timeHook, LUA_MASKCOUNT, 1);
}

// After a caught error. An error can cost more than its instructions: Lua names a function that fails its
// argument check through every table in package.loaded, so a loop of such failures in a few instructions
// each would run many of those walks before the next count event.
void afterCaughtError(lua_State* L) {
    checkAtNextInstruction(L, L);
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

// The results of xpcall once the call has ended: true and the results, or false and the error value.
int xpcallResults(lua_State* L, int status, lua_KContext) {
    if (status != LUA_OK && status != LUA_YIELD) {
        afterCaughtError(L);
        lua_pushboolean(L, 0);
        lua_pushvalue(L, -2);
        return 2;
    }
    return lua_gettop(L) - 2;
}

// xpcall(f, handler, ...) as the library's, with the handler wrapped. Made here rather than through the
// library's own, which would be on the stack while f runs (debug.getinfo finds it there) and would call any
// handler.
int limitedXpcall(lua_State* L) {
    const int arguments = lua_gettop(L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    luaL_checkstack(L, 2, nullptr);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, limitedHandler, 1);
    lua_replace(L, 2);
    lua_pushboolean(L, 1); // the first result
    lua_pushvalue(L, 1);   // the function
    lua_rotate(L, 3, 2);   // both below the function's arguments
    const int status = lua_pcallk(L, arguments - 2, LUA_MULTRET, 2, 2, xpcallResults);
    return xpcallResults(L, status, 2);
}

// The results of pcall once the call has ended (extra: the slot below the results).
int pcallResults(lua_State* L, int status, lua_KContext extra) {
    if (status != LUA_OK && status != LUA_YIELD) {
        afterCaughtError(L);
        lua_pushboolean(L, 0);
        lua_pushvalue(L, -2);
        return 2;
    }
    return lua_gettop(L) - static_cast<int>(extra);
}

// pcall(f, ...) as the library's, reading the clock after a caught error.
int limitedPcall(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushboolean(L, 1); // the first result
    lua_insert(L, 1);
    const int status = lua_pcallk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, 0, pcallResults);
    return pcallResults(L, status, 0);
}

// Hooks that scripts set with debug.sethook are run by timeHook, so that setting or clearing one cannot
// switch the limit off. Registry table (weak keys): thread -> {function, mask, count, instructions since
// the last count event}.
const char kScriptHooksKey = 0;

enum ScriptHookSlot : lua_Integer { kHookFunction = 1, kHookMask, kHookCount, kHookDone };

void pushScriptHooks(lua_State* L) {
    pushWeakRegistryTable(L, &kScriptHooksKey);
}

lua_Integer integerSlot(lua_State* L, int table, ScriptHookSlot slot) {
    lua_rawgeti(L, table, slot);
    const lua_Integer value = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return value;
}

// The limit's count events, plus the events a script hook of mask and count asks for.
void installHook(lua_State* L, int scriptMask, lua_Integer scriptCount) {
    const lua_Integer count =
        scriptCount > 0 && scriptCount < kScriptCheckInterval ? scriptCount : kScriptCheckInterval;
    lua_sethook(L, timeHook, (scriptMask & ~LUA_MASKCOUNT) | LUA_MASKCOUNT, static_cast<int>(count));
}

// Pushes the script hook entry of thread L1 onto L, or nil.
int pushScriptHook(lua_State* L, lua_State* L1) {
    pushScriptHooks(L);
    lua_pushthread(L1);
    if (L1 != L)
        lua_xmove(L1, L, 1);
    const int type = lua_rawget(L, -2);
    lua_remove(L, -2);
    return type;
}

// Calls the hook function below its three arguments on top of L (the event, the line and L itself, whose
// level 0 is the function that met the hook), and pops them. Lua runs hooks with hooks off in their thread,
// so the function runs in a new thread, which has them on: the limit reaches it there.
// Only the limit's error leaves the hook (a handler of xpcall that it meets would run with hooks off; the
// wrapped xpcall no longer calls handlers by then); other errors are logged.
void runHookFunction(lua_State* L) {
    luaL_checkstack(L, 3, nullptr);
    lua_State* co = lua_newthread(L);
    StateData* data = stateData(L);
    lua_sethook(co, timeHook, LUA_MASKCOUNT, data && data->expired ? 1 : kScriptCheckInterval);
    lua_rotate(L, -5, 1);
    lua_xmove(L, co, 4);
    int results = 0;
    int status = LUA_OK;
    {
        const RunningThread running(co);
        status = lua_resume(co, L, 3, &results);
    }
    if (status != LUA_OK && status != LUA_YIELD) {
        if (data && expired(*data))
            raiseTooLong(L);
        const char* text = lua_tostring(co, -1);
        platform::logError((data ? data->logPrefix : std::string()) +
                           "Error in a debug hook: " + (text ? text : luaL_typename(co, -1)));
    }
    lua_pop(L, 1);
}

void runScriptHook(lua_State* L, lua_Debug* ar) {
    const int top = lua_gettop(L);
    // Without allocating where no script hook was ever set (a tick lands here between any two instructions).
    luaL_checkstack(L, 3, nullptr);
    const bool anyHooks = lua_rawgetp(L, LUA_REGISTRYINDEX, &kScriptHooksKey) == LUA_TTABLE;
    lua_settop(L, top);
    if (!anyHooks || pushScriptHook(L, L) != LUA_TTABLE) {
        lua_settop(L, top);
        installHook(L, 0, 0);
        return;
    }
    const int entry = lua_gettop(L);
    const int mask = static_cast<int>(integerSlot(L, entry, kHookMask));
    const lua_Integer count = integerSlot(L, entry, kHookCount);
    const char* event = nullptr;
    switch (ar->event) {
    case LUA_HOOKCALL:
        event = mask & LUA_MASKCALL ? "call" : nullptr;
        break;
    case LUA_HOOKTAILCALL:
        event = mask & LUA_MASKCALL ? "tail call" : nullptr;
        break;
    case LUA_HOOKRET:
        event = mask & LUA_MASKRET ? "return" : nullptr;
        break;
    case LUA_HOOKLINE:
        event = mask & LUA_MASKLINE ? "line" : nullptr;
        break;
    case LUA_HOOKCOUNT:
        if (count > 0) {
            const lua_Integer done = integerSlot(L, entry, kHookDone) + lua_gethookcount(L);
            event = done >= count ? "count" : nullptr;
            lua_pushinteger(L, event ? 0 : done);
            lua_rawseti(L, entry, kHookDone);
        }
        if (lua_gethookcount(L) != (count > 0 && count < kScriptCheckInterval ? count : kScriptCheckInterval))
            installHook(L, mask, count);
        break;
    }
    if (event) {
        lua_rawgeti(L, entry, kHookFunction);
        lua_pushstring(L, event);
        if (ar->event == LUA_HOOKLINE)
            lua_pushinteger(L, ar->currentline);
        else
            lua_pushnil(L);
        lua_pushthread(L);
        runHookFunction(L);
    }
    lua_settop(L, top);
}

// One instruction can run long without allocating or meeting the count hook: a comparison of two long
// texts (by memcmp, or by the locale's collation for < and <=). While a limited call runs on the main
// thread, a ticker thread signals it every kTickInterval; the handler has the thread that runs meet its
// check (which reads the clock) at its next instruction.
constexpr auto kTickInterval = std::chrono::milliseconds(100);
constexpr int kTickSignal = SIGURG; // ignored by default: a late tick after the handler is gone does nothing

// The thread that runs on the main thread in a call into any state, for the handler.
std::atomic<lua_State*> mainRunning{nullptr};
// Limited calls running on the main thread (main thread only).
int limitedCalls = 0;

struct Ticker {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t call = 0; // counts the limited calls started
    bool ticking = false;
    pthread_t mainThread{};
};

// Never destroyed: the ticker thread outlives static destruction.
Ticker& ticker() {
    static Ticker* const shared = new Ticker;
    return *shared;
}

void onTick(int) {
    if (lua_State* L = mainRunning.load(std::memory_order_relaxed))
        lua_sethook(L, timeHook, LUA_MASKCOUNT, 1);
}

void tick() {
    Ticker& shared = ticker();
    std::unique_lock lock(shared.mutex);
    for (;;) {
        shared.changed.wait(lock, [&] { return shared.ticking; });
        const std::uint64_t call = shared.call;
        if (!shared.changed.wait_for(lock, kTickInterval,
                                     [&] { return !shared.ticking || shared.call != call; }))
            ::pthread_kill(shared.mainThread, kTickSignal);
    }
}

void startTicking() {
    if (limitedCalls++ > 0)
        return;
    static std::once_flag started;
    std::call_once(started, [] {
        struct sigaction action {};
        action.sa_handler = onTick;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(kTickSignal, &action, nullptr);
        std::thread(tick).detach();
    });
    Ticker& shared = ticker();
    {
        const std::lock_guard lock(shared.mutex);
        ++shared.call;
        shared.ticking = true;
        shared.mainThread = ::pthread_self();
    }
    shared.changed.notify_one();
}

void stopTicking() {
    if (--limitedCalls > 0)
        return;
    Ticker& shared = ticker();
    {
        const std::lock_guard lock(shared.mutex);
        shared.ticking = false;
    }
    shared.changed.notify_one();
}

void timeHook(lua_State* L, lua_Debug* ar) {
    StateData* data = stateData(L);
    if (ar->event == LUA_HOOKCOUNT && data && expired(*data))
        raiseTooLong(L);
    if (lua_gethookmask(L) == LUA_MASKCOUNT && lua_gethookcount(L) == kScriptCheckInterval)
        return;
    runScriptHook(L, ar);
}

// The thread that debug.sethook and debug.gethook address, and the index of their first other argument.
lua_State* hookThread(lua_State* L, int& arg) {
    if (lua_isthread(L, 1)) {
        arg = 1;
        return lua_tothread(L, 1);
    }
    arg = 0;
    return L;
}

// debug.sethook([thread,] hook, mask [, count]) as the library's, over timeHook: the one the host's debugger
// module is given.
int hostSethook(lua_State* L) {
    int arg = 0;
    lua_State* L1 = hookThread(L, arg);
    int mask = 0;
    lua_Integer count = 0;
    if (!lua_isnoneornil(L, arg + 1)) {
        const char* smask = luaL_checkstring(L, arg + 2);
        luaL_checktype(L, arg + 1, LUA_TFUNCTION);
        count = luaL_optinteger(L, arg + 3, 0);
        mask = (std::strchr(smask, 'c') ? LUA_MASKCALL : 0) | (std::strchr(smask, 'r') ? LUA_MASKRET : 0) |
               (std::strchr(smask, 'l') ? LUA_MASKLINE : 0) | (count > 0 ? LUA_MASKCOUNT : 0);
    }
    luaL_checkstack(L, 4, nullptr);
    pushScriptHooks(L);
    lua_pushthread(L1);
    if (L1 != L)
        lua_xmove(L1, L, 1);
    if (mask == 0) {
        lua_pushnil(L);
    } else {
        lua_createtable(L, 4, 0);
        lua_pushvalue(L, arg + 1);
        lua_rawseti(L, -2, kHookFunction);
        lua_pushinteger(L, mask);
        lua_rawseti(L, -2, kHookMask);
        lua_pushinteger(L, count);
        lua_rawseti(L, -2, kHookCount);
    }
    lua_rawset(L, -3);
    installHook(L1, mask, count);
    return 0;
}

// Whether the limit's count hook, with the interval of no script hook, is the only hook of L.
bool onlyLimitHook(lua_State* L) {
    if (lua_gethook(L) != timeHook || lua_gethookmask(L) != LUA_MASKCOUNT)
        return false;
    const int top = lua_gettop(L);
    luaL_checkstack(L, 3, nullptr);
    const bool scriptHook = lua_rawgetp(L, LUA_REGISTRYINDEX, &kScriptHooksKey) == LUA_TTABLE &&
                            pushScriptHook(L, L) == LUA_TTABLE;
    lua_settop(L, top);
    return !scriptHook;
}

// A plug-in's debug.sethook: clears the thread's hook, and refuses a hook function.
int pluginSethook(lua_State* L) {
    int arg = 0;
    hookThread(L, arg);
    if (!lua_isnoneornil(L, arg + 1))
        raiseText(L, kSethookRefused);
    return hostSethook(L);
}

// coroutine.close(co) as the library's, except that a coroutine that died of the limit's error raised with
// its hooks off keeps its to-be-closed variables unclosed: false and the error, as for any other error. Made
// here rather than through the library's own, which would be on the stack while __close runs.
int limitedClose(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argexpected(L, co, 1, "thread");
    if (diedWithHooksOff(L, co)) {
        lua_pushboolean(L, 0);
        lua_pushstring(L, kScriptTooLong);
        return 2;
    }
    const char* refused = nullptr;
    if (co == L) {
        refused = "running";
    } else if (lua_status(co) == LUA_OK) {
        lua_Debug frame;
        if (lua_getstack(co, 0, &frame))
            refused = "normal";
    }
    if (refused)
        return luaL_error(L, "cannot close a %s coroutine", refused);
    if (lua_resetthread(co) == LUA_OK) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    lua_xmove(co, L, 1);
    return 2;
}

// Once the limit has passed, a coroutine meets its check at its first instruction, and so does its resumer
// after the resume (a loop that resumes coroutines that fail at once is caught like a loop of failed pcalls).
void prepareResume(lua_State* L, lua_State* co) {
    checkAtNextInstruction(L, co);
    checkAtNextInstruction(L, L);
}

// Marks co as the thread a script resumes, for the lifetime of the resume.
class ScriptResume {
public:
    explicit ScriptResume(lua_State* co) : m_data(stateData(co)) {
        if (m_data) {
            m_previous = m_data->scriptResumed;
            m_data->scriptResumed = co;
        }
    }
    ~ScriptResume() {
        if (m_data)
            m_data->scriptResumed = m_previous;
    }
    ScriptResume(const ScriptResume&) = delete;
    ScriptResume& operator=(const ScriptResume&) = delete;

private:
    StateData* m_data;
    lua_State* m_previous = nullptr;
};

// Whether a yield of the running thread L goes back to a script's resume. A call from the host (an action,
// a handler, the end of an asynchronous member's wait) resumes its thread itself and could never resume it
// again after a yield of the script's.
bool yieldReachesAScript(lua_State* L) {
    const StateData* data = stateData(L);
    return !data || !data->yieldsToScriptsOnly || data->scriptResumed == L;
}

// coroutine.yield(...) as the library's where it goes back to a script's resume; elsewhere Lua's error for
// a yield outside a coroutine.
int limitedYield(lua_State* L) {
    if (!yieldReachesAScript(L))
        raiseText(L, kYieldOutsideACoroutine);
    return lua_yield(L, lua_gettop(L));
}

// coroutine.isyieldable([co]) as the library's, false for the running thread where a yield would raise.
int limitedIsyieldable(lua_State* L) {
    lua_State* co = lua_isnone(L, 1) ? L : lua_tothread(L, 1);
    luaL_argexpected(L, co, 1, "thread");
    lua_pushboolean(L, lua_isyieldable(co) && (co != L || yieldReachesAScript(L)));
    return 1;
}

// coroutine.resume(co, ...) as the library's, with prepareResume.
int limitedResume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argexpected(L, co, 1, "thread");
    const int arguments = lua_gettop(L) - 1;
    if (!lua_checkstack(co, arguments)) {
        lua_pushboolean(L, 0);
        lua_pushliteral(L, "too many arguments to resume");
        return 2;
    }
    prepareResume(L, co);
    lua_xmove(L, co, arguments);
    int results = 0;
    int status = LUA_OK;
    {
        const RunningThread running(co);
        const ScriptResume byScript(co);
        status = lua_resume(co, L, arguments, &results);
    }
    if (status == LUA_OK || status == LUA_YIELD) {
        if (!lua_checkstack(L, results + 1)) {
            lua_pop(co, results);
            lua_pushboolean(L, 0);
            lua_pushliteral(L, "too many results to resume");
            return 2;
        }
        lua_pushboolean(L, 1);
        lua_xmove(co, L, results);
        return results + 1;
    }
    // The error is on co's stack, which is L's own when a coroutine resumes itself.
    lua_xmove(co, L, 1);
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

// The function of coroutine.wrap: upvalue 1 is the coroutine. As the library's, but the to-be-closed
// variables of a coroutine that died with its hooks off are left unclosed (see limitedClose).
int wrappedResume(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int arguments = lua_gettop(L);
    if (!lua_checkstack(co, arguments))
        raiseText(L, "too many arguments to resume");
    prepareResume(L, co);
    lua_xmove(L, co, arguments);
    int results = 0;
    int outcome = LUA_OK;
    {
        const RunningThread running(co);
        const ScriptResume byScript(co);
        outcome = lua_resume(co, L, arguments, &results);
    }
    if (outcome == LUA_OK || outcome == LUA_YIELD) {
        if (!lua_checkstack(L, results + 1)) {
            lua_pop(co, results);
            raiseText(L, "too many results to resume");
        }
        lua_xmove(co, L, results);
        return results;
    }
    int status = lua_status(co);
    if (status != LUA_OK && status != LUA_YIELD && !diedWithHooksOff(L, co))
        status = lua_resetthread(co);
    lua_xmove(co, L, 1);
    if (status != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// coroutine.wrap(f) over wrappedResume.
int limitedWrap(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, wrappedResume, 1);
    return 1;
}

// The key of the host's debug.sethook in the registry.
const char kHostSethookKey = 0;

// debug.gethook([thread]): the script's hook, its mask and count; fail when the thread has none.
int scriptGethook(lua_State* L) {
    int arg = 0;
    lua_State* L1 = hookThread(L, arg);
    luaL_checkstack(L, 4, nullptr);
    if (pushScriptHook(L, L1) != LUA_TTABLE) {
        luaL_pushfail(L);
        return 1;
    }
    const int entry = lua_gettop(L);
    const int mask = static_cast<int>(integerSlot(L, entry, kHookMask));
    lua_rawgeti(L, entry, kHookFunction);
    char smask[4] = {};
    char* p = smask;
    if (mask & LUA_MASKCALL)
        *p++ = 'c';
    if (mask & LUA_MASKRET)
        *p++ = 'r';
    if (mask & LUA_MASKLINE)
        *p++ = 'l';
    lua_pushstring(L, smask);
    lua_pushinteger(L, integerSlot(L, entry, kHookCount));
    return 3;
}

} // namespace

ScriptCall::ScriptCall(lua_State* L) : m_data(stateData(L)), m_running(L) {
    if (!m_data || m_data->scriptCalls++ > 0 || !platform::MainQueue::isMainThread())
        return;
    m_data->deadline = now() + kScriptTimeLimit;
    m_data->limited = true;
    m_data->expired = false;
    m_ticking = true;
    startTicking();
}

ScriptCall::~ScriptCall() {
    if (!m_data || --m_data->scriptCalls > 0)
        return;
    m_data->limited = false;
    m_data->expired = false;
    if (m_ticking)
        stopTicking();
}

RunningThread::RunningThread(lua_State* thread) : m_data(stateData(thread)) {
    if (!m_data)
        return;
    // Made while a CountHookPause had the hook off its creator.
    if (!lua_gethook(thread))
        installHook(thread, 0, 0);
    m_previous = m_data->running;
    m_data->running = thread;
    if (platform::MainQueue::isMainThread()) {
        m_onMain = true;
        m_previousOnMain = mainRunning.exchange(thread, std::memory_order_relaxed);
        // Once the program quits, a call made or a coroutine resumed stops before its first instruction.
        if (stopped)
            lua_sethook(thread, timeHook, LUA_MASKCOUNT, 1);
    }
}

RunningThread::~RunningThread() {
    if (!m_data)
        return;
    m_data->running = m_previous;
    if (!m_onMain)
        return;
    mainRunning.store(m_previousOnMain, std::memory_order_relaxed);
    // The thread that goes on (the resumer of a coroutine, the caller of a nested call into this state or
    // another) checks at its next instruction once the program quits or the limit has passed: catching the
    // error (false from coroutine.resume, a nested call whose failure the host only logs) carries it no
    // further.
    if (m_previousOnMain && (stopped || m_data->expired))
        lua_sethook(m_previousOnMain, timeHook, LUA_MASKCOUNT, 1);
}

CountHookPause::CountHookPause(lua_State* L) : m_L(L) {
    renew();
}

CountHookPause::~CountHookPause() {
    // Unless a script hook or a pending check took its place meanwhile.
    if (m_paused && lua_gethookmask(m_L) == 0)
        installHook(m_L, 0, 0);
}

void CountHookPause::renew() {
    StateData* data = stateData(m_L);
    if (!data)
        return;
    if (expired(*data))
        raiseTooLong(m_L);
    if (onlyLimitHook(m_L)) {
        lua_sethook(m_L, nullptr, 0, 0);
        m_paused = true;
    }
}

void installTimeLimit(lua_State* L) {
    lua_sethook(L, timeHook, LUA_MASKCOUNT, kScriptCheckInterval);
    luaL_checkstack(L, 2, nullptr);
    if (lua_getglobal(L, "xpcall") == LUA_TFUNCTION) {
        lua_pushcfunction(L, limitedXpcall);
        lua_setglobal(L, "xpcall");
    }
    lua_pop(L, 1);
    if (lua_getglobal(L, "pcall") == LUA_TFUNCTION) {
        lua_pushcfunction(L, limitedPcall);
        lua_setglobal(L, "pcall");
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, hostSethook);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kHostSethookKey);
    if (lua_getglobal(L, "debug") == LUA_TTABLE) {
        lua_pushcfunction(L, pluginSethook);
        lua_setfield(L, -2, "sethook");
        lua_pushcfunction(L, scriptGethook);
        lua_setfield(L, -2, "gethook");
    }
    lua_pop(L, 1);
    if (lua_getglobal(L, "coroutine") == LUA_TTABLE) {
        const bool close = lua_getfield(L, -1, "close") == LUA_TFUNCTION;
        lua_pop(L, 1);
        if (close) {
            lua_pushcfunction(L, limitedClose);
            lua_setfield(L, -2, "close");
        }
        lua_pushcfunction(L, limitedWrap);
        lua_setfield(L, -2, "wrap");
        lua_pushcfunction(L, limitedResume);
        lua_setfield(L, -2, "resume");
        lua_pushcfunction(L, limitedYield);
        lua_setfield(L, -2, "yield");
        lua_pushcfunction(L, limitedIsyieldable);
        lua_setfield(L, -2, "isyieldable");
    }
    lua_pop(L, 1);
}

void pushHostSethook(lua_State* L) {
    luaL_checkstack(L, 1, nullptr);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kHostSethookKey);
}

bool timeLimitExpired(lua_State* L) {
    StateData* data = stateData(L);
    return data && expired(*data);
}

void checkRunningThread(StateData& data) {
    if (data.running && expired(data) && lua_gethookcount(data.running) != 1)
        lua_sethook(data.running, timeHook, LUA_MASKCOUNT, 1);
}

void checkTimeLimit(lua_State* L) {
    StateData* data = stateData(L);
    if (data && expired(*data))
        raiseTooLong(L);
}

} // namespace Internal

void stopScripts() {
    stopped = true;
    // The thread that the quit returns into (the caller of a host function that ran a modal loop) checks
    // at its next instruction, whether or not the host function checks before it returns.
    if (lua_State* L = Internal::mainRunning.load(std::memory_order_relaxed))
        lua_sethook(L, Internal::timeHook, LUA_MASKCOUNT, 1);
}

} // namespace vimbra
