#pragma once

#include "Vimbra/Internal/StateLife.h"
#include "Vimbra/LuaVirtualMachineBase.h"

namespace vimbra::Internal {

// A view that pins its thread in the registry while it lives (see LuaVirtualMachine::retain).
class RetainedLuaVirtualMachine final : public LuaVirtualMachineBase {
public:
    RetainedLuaVirtualMachine(lua_State* state, std::shared_ptr<StateLife> life, int reference);
    ~RetainedLuaVirtualMachine() override;
    RetainedLuaVirtualMachine(const RetainedLuaVirtualMachine&) = delete;
    RetainedLuaVirtualMachine& operator=(const RetainedLuaVirtualMachine&) = delete;

    bool isOpen() const override;

private:
    std::shared_ptr<StateLife> m_life;
    int m_reference;
};

} // namespace vimbra::Internal
