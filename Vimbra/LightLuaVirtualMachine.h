#pragma once

#include "Vimbra/LuaVirtualMachineBase.h"

namespace vimbra {

// A non-owning view of an interpreter state: made for the state that calls a host callable, for each
// coroutine of newThread, for continuations and for raised errors. It never closes its state and must not
// be used after the state is closed; views handed to callbacks are for the duration of the callback (use
// retain() for longer).
class LightLuaVirtualMachine final : public LuaVirtualMachineBase {
public:
    using LuaVirtualMachineBase::LuaVirtualMachineBase;
};

} // namespace vimbra
