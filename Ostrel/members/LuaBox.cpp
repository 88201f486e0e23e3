#include "Ostrel/members/LuaBox.h"

namespace ostrel {

LuaMembers LuaBox::members() const {
    return m_value->luaMembers();
}

} // namespace ostrel
