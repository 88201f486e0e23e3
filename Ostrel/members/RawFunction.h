#pragma once

#include "Ostrel/members/Member.h"
#include "Ostrel/values/LuaVirtualMachine.h"

#include <cstdint>
#include <string>

namespace ostrel {

// A function whose host code works on the Lua stack itself: it reads its arguments (in obj:f(a) the object
// is argument 1), pushes its results and gives their count. No count, receiver or type checks.
//
// It cannot be asynchronous: its host code would touch the Lua stack from a background thread. The
// constructor refuses isAsync (std::invalid_argument).
class RawFunction final : public RawMember, public FunctionMember {
public:
    RawFunction(std::string name, bool isAsync, LuaClosure fn);

    const std::string& name() const override { return m_name; }
    bool isAsync() const override { return false; }
    const LuaClosure& fn() const { return m_fn; }

    void push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>& receiver) const override;

private:
    std::string m_name;
    LuaClosure m_fn;
};

} // namespace ostrel
