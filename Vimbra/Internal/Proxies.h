#pragma once

#include "Vimbra/ClosureProxy.h"
#include "Vimbra/Internal/StateLife.h"
#include "Vimbra/LuaErrorImpl.h"

#include <chrono>
#include <cstdint>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct lua_State;

namespace ostrel {
class SharedMethod;
}

namespace vimbra::Internal {

inline constexpr const char* kWrapperProxyName = "Vimbra.WrapperProxy";
inline constexpr const char* kClosureProxyName = "Vimbra.ClosureProxy";

// Closures are the functions pushed by the host; a continuation is the closure that finishes a yielded
// host call, kept on the suspended coroutine's stack.
enum class ProxyKind : std::uint8_t { Wrapper, Closure, Continuation };

// Links of the per-state list of live cells.
struct CellLinks {
    CellLinks* previous = this;
    CellLinks* next = this;
};

// The proxy cell, outside the Lua heap: one strong reference to the proxied object. `busy` counts the
// calls of a closure that are running: a script that releases the proxy meanwhile only marks it, and the
// last running call deletes it. Every live cell is on its state's list, so that closing the state releases
// the cells whose finaliser a script took away.
struct ProxyCell : CellLinks {
    ProxyKind kind;
    std::shared_ptr<ostrel::LuaProxy> object;
    std::uint32_t busy = 0;
    bool released = false;
    // Continuations only: the coroutine and the stack slot the proxy was pushed to.
    lua_State* thread = nullptr;
    int slot = 0;
};

// What Vimbra keeps per interpreter state, outside the reach of scripts (its address is in the extra space
// of every thread of the state). The Lua values it needs live in the host table (pushHostTable): a table in
// the registry under a light userdata key that only the host knows, read raw and checked for its type, so
// that nothing a script does to the registry makes host code run script code or read a wrong value.
struct StateData {
    CellLinks live;
    std::shared_ptr<StateLife> life;
    // Set when the state starts closing: host members called from then on (by finalisers) raise
    // kStateClosed.
    bool closing = false;
    // The pins of retained threads (thread → count); the host table holds each pinned thread.
    std::unordered_map<lua_State*, int> pins;
    // The shared methods that have a function in the state, which names its method by its position here.
    // Kept until the state has closed, so that a call never needs to keep its method.
    std::vector<std::shared_ptr<const ostrel::SharedMethod>> methods;
    std::unordered_map<const ostrel::SharedMethod*, std::size_t> methodPositions;
    // The time limit of calls from the host (see ScriptTimeLimit.h): the calls into the state that are
    // running, and the deadline of the outermost one when it was made on the main thread.
    int scriptCalls = 0;
    // Host code on an error or clean-up path that may use the memory reserve (HostMemoryReserve).
    int hostReserve = 0;
    // Host functions that wait on the user (ScriptTimePause) running in the state.
    int waitingOnUser = 0;
    bool limited = false;
    bool expired = false;
    std::chrono::steady_clock::time_point deadline;
    // The thread that runs in the state (RunningThread), or null outside every call into it.
    lua_State* running = nullptr;
    // The thread that the innermost coroutine.resume or coroutine.wrap of a script runs, or null.
    lua_State* scriptResumed = nullptr;
    // Set by yieldOnlyToScripts: coroutine.yield suspends scriptResumed only.
    bool yieldsToScriptsOnly = false;
    // What the state's own log lines begin with (setLogPrefix).
    std::string logPrefix;
    // The descriptors the state's scripts hold (see ScriptDescriptors.h).
    int descriptors = 0;
};

// Integer slots of the host table.
enum HostSlot : int {
    WrapperMetatableSlot = 1,
    ClosureMetatableSlot = 2,
    // Member table identity → the table of its shared methods' functions, filled on first use of each.
    MethodCacheSlot = 3,
    // Member table identity → the metatable of proxies of values with that table, whose "__index" finds a
    // method in that method table without leaving Lua's tables (made for tables that have shared methods).
    TypeMetatablesSlot = 4,
};

inline constexpr const char* kStateClosed = "The Lua state is closed";

// Pushes the state's host table, made anew when missing. A thread pinned by a retained view is in it under
// a light userdata key, its own address.
void pushHostTable(lua_State* L, StateData& data);
// Pushes the registry's table under key, made anew (with weak keys) when missing.
void pushWeakRegistryTable(lua_State* L, const void* key);
// Raises kStateClosed once the state has started closing (for trampolines only).
void requireOpen(lua_State* L);

// Sets up the state's data (metatables and caches) in a new state made by the factory.
void attachStateData(lua_State* L, StateData* data);
// Releases every cell that is still alive once the state has been closed, exactly once each.
void releaseRemainingCells(StateData& data);
// The data of the state that L belongs to; null for a state not made by the factory.
StateData* stateData(lua_State* L);

// The block of a proxy userdata: the cell's address and a seal, the address mixed with a secret drawn at
// start-up. Scripts cannot write userdata memory, so a userdata that was only given a proxy metatable (a
// file handle, a host block) never carries a matching seal, and its memory is never taken for a cell.
// Release clears both, so a proxy released twice (a script can call the metatable's __gc itself through
// the debug library) is simply dead.
struct ProxyBlock {
    ProxyCell* cell;
    std::uintptr_t seal;
};

// Pushes a new proxy userdata for the object, with the metatable of its kind (made on first use).
ProxyCell* pushProxy(lua_State* L, ProxyKind kind, std::shared_ptr<ostrel::LuaProxy> object);

// The live cell of a genuine proxy (of any kind) at the index, or null. Never reads memory that is not a
// proxy's: the block is read only when its size is a proxy's, and trusted only when the seal matches.
ProxyCell* genuineCell(lua_State* L, int index);

// The live wrapper cell at the index, or null for every other slot: a released or forged proxy included.
// Host reads use it; they never raise.
ProxyCell* wrapperCell(lua_State* L, int index);

// As genuineCell, for the given kind; raises "Invalid proxy object" otherwise. For trampolines only: they
// run inside a Lua call, where raising is safe.
ProxyCell* requireCell(lua_State* L, int index, ProxyKind kind);

[[noreturn]] void raiseInvalidProxy(lua_State* L);
[[noreturn]] void raiseText(lua_State* L, const char* text);

// Pushes the C closure that calls the proxy (its only upvalue is the closure proxy userdata).
void pushClosureFunction(lua_State* L, std::shared_ptr<ClosureProxy> proxy);

// Suspends the running coroutine; on resumption the proxy is invoked and released.
[[noreturn]] void yieldWithContinuation(lua_State* L, std::shared_ptr<ClosureProxy> proxy);

// Calls the function below the argCount arguments as lua_callk does, from a host closure; the proxy is
// invoked with the results once the call has returned (after a yield, as the closure's continuation). The
// proxy waits in the closure's own frame, below the function. Gives the proxy's result count.
int callWithContinuation(lua_State* L, int argCount, int resultCount, std::shared_ptr<ClosureProxy> proxy);

// Pushes the debug library's table when the globals (read raw) hold one with a traceback function.
bool pushDebugTable(lua_State* L);

// The traceback message handler of protected calls.
int messageHandler(lua_State* L);

// Raises the failure into Lua as a LuaErrorImpl proxy.
[[noreturn]] void raiseHostFailure(lua_State* L, std::exception_ptr failure);

// Whether a Lua error raised on L now is caught by a protected call or a resume: L runs a function (a
// suspended or dead coroutine does not, nor the main thread outside any call). Host code that may meet
// script code outside a protected call runs it through a protected call of its own.
bool canRaiseHere(lua_State* L);

// Runs host code called from Lua so that no C++ exception escapes into Lua: Lua's own error and yield
// unwinding (a thrown lua_longjmp pointer, caught here as void*) passes through; every other exception is
// raised as a host error object.
template <class Body> int guarded(lua_State* L, Body&& body) {
    std::exception_ptr failure;
    try {
        return body();
    } catch (void*) {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    raiseHostFailure(L, std::move(failure));
}

} // namespace vimbra::Internal
