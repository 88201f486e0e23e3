#pragma once

#include "Vimbra/ClosureProxy.h"
#include "Vimbra/LuaErrorImpl.h"

#include <cstdint>
#include <cxxabi.h>
#include <exception>
#include <memory>

struct lua_State;

namespace vimbra::Internal {

inline constexpr const char* kWrapperProxyName = "Vimbra.WrapperProxy";
inline constexpr const char* kClosureProxyName = "Vimbra.ClosureProxy";

enum class ProxyKind : std::uint8_t { Wrapper, Closure };

// The proxy cell, outside the Lua heap: one strong reference to the proxied object. `busy` counts the
// calls of a closure that are running: a script that releases the proxy meanwhile only marks it, and the
// last running call deletes it.
struct ProxyCell {
    ProxyKind kind;
    std::shared_ptr<ostrel::LuaProxy> object;
    std::uint32_t busy = 0;
    bool released = false;
};

// The block of a proxy userdata: the cell's address and a seal, the address mixed with a secret drawn at
// start-up. Scripts cannot write userdata memory, so a userdata that was only given a proxy metatable (a
// file handle, a host block) never carries a matching seal, and its memory is never taken for a cell.
// Release clears both, so a proxy released twice (a script can call the metatable's __gc itself) is
// simply dead.
struct ProxyBlock {
    ProxyCell* cell;
    std::uintptr_t seal;
};

// Pushes a new proxy userdata for the object, with the metatable of its kind (made on first use).
void pushProxy(lua_State* L, ProxyKind kind, std::shared_ptr<ostrel::LuaProxy> object);

// The live cell of a genuine proxy (of either kind) at the index, or null. Never reads memory that is not
// a proxy's: the block is read only when its size is a proxy's, and trusted only when the seal matches.
ProxyCell* genuineCell(lua_State* L, int index);

// The live wrapper cell at the index; null for a slot that is no proxy of a host object; the error "Invalid
// proxy object" for a userdata that carries the wrapper metatable without being a live wrapper proxy (a
// released proxy, a forged one, a closure proxy given the metatable).
ProxyCell* wrapperCell(lua_State* L, int index);

// As genuineCell, for the given kind; raises "Invalid proxy object" otherwise.
ProxyCell* requireCell(lua_State* L, int index, ProxyKind kind);

[[noreturn]] void raiseInvalidProxy(lua_State* L);
[[noreturn]] void raiseText(lua_State* L, const char* text);

// Pushes the C closure that calls the proxy (its only upvalue is the closure proxy userdata).
void pushClosureFunction(lua_State* L, std::shared_ptr<ClosureProxy> proxy);

// Suspends the running coroutine; on resumption the proxy is invoked and released.
[[noreturn]] void yieldWithContinuation(lua_State* L, std::shared_ptr<ClosureProxy> proxy);

// The traceback message handler of protected calls.
int messageHandler(lua_State* L);

// Raises the failure into Lua as a LuaErrorImpl proxy.
[[noreturn]] void raiseHostFailure(lua_State* L, std::exception_ptr failure);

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
