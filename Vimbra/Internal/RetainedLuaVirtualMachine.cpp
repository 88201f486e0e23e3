#include "Vimbra/Internal/RetainedLuaVirtualMachine.h"

#include "Platform/Dispatch/MainQueue.h"

#include <lua.hpp>

namespace vimbra::Internal {

RetainedLuaVirtualMachine::RetainedLuaVirtualMachine(lua_State* state, std::shared_ptr<StateLife> life,
                                                     int reference)
    : LuaVirtualMachineBase(state), m_life(std::move(life)), m_reference(reference) {}

RetainedLuaVirtualMachine::~RetainedLuaVirtualMachine() {
    if (!m_life || !m_life->open)
        return;
    if (platform::MainQueue::isMainThread()) {
        luaL_unref(m_state, LUA_REGISTRYINDEX, m_reference);
        return;
    }
    // The state belongs to the main thread: unpin there, unless it has been closed by then.
    platform::MainQueue::shared().async([life = m_life, state = m_state, reference = m_reference] {
        if (life->open)
            luaL_unref(state, LUA_REGISTRYINDEX, reference);
    });
}

bool RetainedLuaVirtualMachine::isOpen() const {
    return !m_life || m_life->open;
}

} // namespace vimbra::Internal
