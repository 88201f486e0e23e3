#pragma once

#include "Vimbra/Internal/StateLife.h"
#include "Vimbra/LuaVirtualMachineBase.h"

#include <memory>

namespace vimbra::Internal {

// A view that pins its thread while it lives (see LuaVirtualMachine::retain). The pin is in the state's
// host table, out of every script's reach; a view made while the state closes pins nothing and is closed.
class RetainedLuaVirtualMachine final : public LuaVirtualMachineBase {
public:
    // `state` is running or suspended: it is pinned here.
    RetainedLuaVirtualMachine(lua_State* state, std::shared_ptr<StateLife> life);
    ~RetainedLuaVirtualMachine() override;
    RetainedLuaVirtualMachine(const RetainedLuaVirtualMachine&) = delete;
    RetainedLuaVirtualMachine& operator=(const RetainedLuaVirtualMachine&) = delete;

    // On the main thread also whether the pin still holds the thread, so that a thread the host no longer
    // holds is never touched.
    bool isOpen() const override;

private:
    std::shared_ptr<StateLife> m_life;
    bool m_pinned = false;
};

} // namespace vimbra::Internal
