#pragma once

#include "Ostrel/values/LuaValues.h"

namespace vimbra {

// A host callable kept alive from Lua by a closure proxy userdata (metatable "Vimbra.ClosureProxy").
class ClosureProxy : public ostrel::LuaProxy {
public:
    // Calls the held closure; answers the number of results it left on top of the stack.
    virtual std::int32_t invoke(ostrel::LuaVirtualMachine& vm) = 0;
};

// Holds a callable that cannot fail (pushClosure, yieldWithContinuation).
class ClosureProxyImpl final : public ClosureProxy {
public:
    explicit ClosureProxyImpl(ostrel::LuaClosure fn) : fn(std::move(fn)) {}
    std::int32_t invoke(ostrel::LuaVirtualMachine& vm) override { return fn(vm); }

    ostrel::LuaClosure fn;
};

// Holds a callable that can fail (pushThrowingClosure): a thrown error is raised into Lua as a
// LuaErrorImpl proxy.
class ThrowableClosureProxyImpl final : public ClosureProxy {
public:
    explicit ThrowableClosureProxyImpl(ostrel::LuaClosure fn) : fn(std::move(fn)) {}
    std::int32_t invoke(ostrel::LuaVirtualMachine& vm) override;

    ostrel::LuaClosure fn;
};

} // namespace vimbra
