/*
 * Keeps a host value and the member table cached from it in step.
 */
#include "Ostrel/members/LuaBox.h"

namespace ostrel {

namespace {
LuaMembers membersOf(const std::shared_ptr<LuaUserValue>& value) {
    return value ? value->luaMembers() : LuaMembers();
}
} // namespace

LuaBox::LuaBox(std::shared_ptr<LuaUserValue> value)
    : m_value(std::move(value)), m_members(membersOf(m_value)) {}

void LuaBox::setValue(std::shared_ptr<LuaUserValue> value) {
    // Read before the move below empties the parameter; null gets an empty table.
    m_members = membersOf(value);
    m_value = std::move(value);
}

} // namespace ostrel
