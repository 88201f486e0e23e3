#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ostrel {

class LuaVirtualMachine;
class LuaUserValue;

// The member interfaces. A member is bound to one receiver: the member table's producer
// builds it anew for each access, with the receiver already bound into its callables. Member is a virtual
// base, so that a member can be of several kinds (a raw function is a RawMember and a FunctionMember).

// Pushes the member's Lua value for the receiver: exactly one value. The receiver is null for host
// functions pushed as plain Lua functions.
class Member {
public:
    virtual ~Member() = default;
    virtual void push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>& receiver) const = 0;
};

// A readable property with its bound getter.
template <class Result> class Property : public virtual Member {
public:
    virtual std::optional<Result> fn() const = 0;
    virtual const std::string& name() const = 0;
};

// A function member, as the member invocation reads it.
class FunctionMember : public virtual Member {
public:
    virtual const std::string& name() const = 0;
    virtual bool isAsync() const = 0;
};

// Marks raw functions; nothing tests for it.
class RawMember : public virtual Member {};

// A member that can be assigned: takes the value on top of the stack (which stays there). Not a Member
// itself; a writable member implements both.
class MutatingMember {
public:
    virtual ~MutatingMember() = default;
    virtual void set(LuaVirtualMachine& vm) const = 0;
};

} // namespace ostrel
