#pragma once

#include "Ostrel/members/LuaMembers.h"
#include "Ostrel/values/LuaUserValue.h"

#include <memory>

namespace ostrel {

// Marks the object that a proxy userdata holds: a LuaBox, or a closure proxy of the machine.
class LuaProxy {
public:
    virtual ~LuaProxy() = default;
};

// The box that a proxy of a host object holds: the host value and, through it, its member table. Every
// push makes a new box, so one object may be held by several proxies; the proxy holds its box until Lua
// collects it (or the state closes), and the box holds the value.
class LuaBox : public LuaProxy {
public:
    explicit LuaBox(std::shared_ptr<LuaUserValue> value);

    virtual const std::shared_ptr<LuaUserValue>& value() const { return m_value; }
    virtual void setValue(std::shared_ptr<LuaUserValue> value);
    // In-place access to the held value.
    virtual LuaUserValue& valueRef() { return *m_value; }
    // The member table of the current value: asked of the value when it enters the box (a type hands out
    // the same table every time), so that a member access copies nothing.
    virtual const LuaMembers& members() const { return m_members; }

private:
    std::shared_ptr<LuaUserValue> m_value;
    LuaMembers m_members;
};

} // namespace ostrel
