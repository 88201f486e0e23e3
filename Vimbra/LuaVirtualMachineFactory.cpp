#include "Vimbra/LuaVirtualMachineFactory.h"

#include "Platform/Log/Log.h"
#include "Vimbra/Internal/AsciiCase.h"
#include "Vimbra/Internal/CountedFiles.h"
#include "Vimbra/Internal/LimitedLoops.h"
#include "Vimbra/Internal/MemoryBudget.h"
#include "Vimbra/Internal/PatternMatching.h"
#include "Vimbra/Internal/PluginLibraries.h"
#include "Vimbra/Internal/Proxies.h"
#include "Vimbra/Internal/ScriptCall.h"
#include "Vimbra/Internal/TextLoaders.h"
#include "Vimbra/Internal/Traceback.h"
#include "Vimbra/LuaVirtualMachineBase.h"

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <lua.hpp>
#include <string>

namespace vimbra {

namespace {

int panic(lua_State* L) {
    const char* message =
        lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "error object is not a string";
    const Internal::StateData* data = Internal::stateData(L);
    platform::logError((data ? data->logPrefix : std::string()) +
                       "Lua error outside a protected call: " + message);
    std::abort();
}

// The owning machine: closes its state when the last reference goes.
class LuaVirtualMachineImpl final : public LuaVirtualMachineBase {
public:
    LuaVirtualMachineImpl(lua_State* state, std::unique_ptr<Internal::MemoryBudget> budget)
        : LuaVirtualMachineBase(state), m_budget(std::move(budget)),
          m_data(std::make_unique<Internal::StateData>()) {
        m_data->life = std::make_shared<Internal::StateLife>(state, m_data.get());
        m_budget->data = m_data.get();
        Internal::attachStateData(state, m_data.get());
    }

    ~LuaVirtualMachineImpl() override {
        // Closed for every retainer from here on: views retained by host objects that the finalisers below
        // release must not touch the state any more, and host members called by finalisers refuse.
        m_data->closing = true;
        m_data->life->open = false;
        lua_close(m_state);
        // Proxies whose finaliser a script took away (debug.setmetatable, a cleared __gc) were not released
        // by the close.
        Internal::releaseRemainingCells(*m_data);
    }

    LuaVirtualMachineImpl(const LuaVirtualMachineImpl&) = delete;
    LuaVirtualMachineImpl& operator=(const LuaVirtualMachineImpl&) = delete;

    bool isOpen() const override { return !m_data->closing; }

private:
    // Both outlive the state's close (members are destroyed after the destructor's body); the data is
    // destroyed before the budget that points to it.
    std::unique_ptr<Internal::MemoryBudget> m_budget;
    std::unique_ptr<Internal::StateData> m_data;
};

} // namespace

std::shared_ptr<ostrel::LuaVirtualMachine> makeLuaVirtualMachine(bool registerStdlib,
                                                                 std::size_t memoryLimit) {
    auto budget = std::make_unique<Internal::MemoryBudget>();
    budget->limit = memoryLimit;
    lua_State* state = lua_newstate(Internal::cappedAllocate, budget.get());
    if (!state) {
        platform::logError("Cannot create a Lua state");
        std::abort();
    }
    lua_atpanic(state, panic);
    auto machine = std::make_shared<LuaVirtualMachineImpl>(state, std::move(budget));
    // Every state with the standard libraries runs plug-ins: they hold what a plug-in may use.
    if (registerStdlib) {
        luaL_openlibs(state);
        Internal::installTextOnlyLoaders(state);
        Internal::restrictPluginLibraries(state);
        Internal::installCountedFiles(state);
        Internal::installLimitedPatterns(state);
        Internal::installAsciiCase(state);
        Internal::installLimitedLoops(state);
        Internal::installBoundedTraceback(state);
    }
    Internal::installTimeLimit(state);
    return machine;
}

std::size_t availableMemory(ostrel::LuaVirtualMachine& vm) {
    auto* machine = dynamic_cast<LuaVirtualMachineBase*>(&vm);
    void* userData = nullptr;
    if (!machine || lua_getallocf(machine->state(), &userData) != Internal::cappedAllocate || !userData)
        return std::numeric_limits<std::size_t>::max();
    const auto& budget = *static_cast<const Internal::MemoryBudget*>(userData);
    return budget.used < budget.limit ? budget.limit - budget.used : 0;
}

void setLogPrefix(ostrel::LuaVirtualMachine& vm, std::string prefix) {
    if (auto* machine = dynamic_cast<LuaVirtualMachineBase*>(&vm))
        if (Internal::StateData* data = Internal::stateData(machine->state()))
            data->logPrefix = std::move(prefix);
}

void yieldOnlyToScripts(ostrel::LuaVirtualMachine& vm) {
    if (auto* machine = dynamic_cast<LuaVirtualMachineBase*>(&vm))
        if (Internal::StateData* data = Internal::stateData(machine->state()))
            data->yieldsToScriptsOnly = true;
}

} // namespace vimbra
