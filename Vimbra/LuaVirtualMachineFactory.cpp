#include "Vimbra/LuaVirtualMachineFactory.h"

#include "Platform/Log/Log.h"
#include "Vimbra/Internal/PatternMatching.h"
#include "Vimbra/Internal/PluginLibraries.h"
#include "Vimbra/Internal/Proxies.h"
#include "Vimbra/Internal/ScriptCall.h"
#include "Vimbra/Internal/TextLoaders.h"
#include "Vimbra/LuaVirtualMachineBase.h"

#include <cstdlib>
#include <lua.hpp>
#include <string>

namespace vimbra {

namespace {

// The bytes a state holds, against its cap.
struct MemoryBudget {
    std::size_t used = 0;
};

// The state's allocator: refuses to grow past kStateMemoryLimit, which Lua raises as its memory error in
// the running code (never a panic: the state itself is made well below the cap).
void* cappedAllocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& budget = *static_cast<MemoryBudget*>(userData);
    const std::size_t old = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        budget.used -= old;
        return nullptr;
    }
    if (newSize > old && newSize - old > kStateMemoryLimit - budget.used)
        return nullptr;
    void* resized = std::realloc(block, newSize);
    if (resized)
        budget.used = budget.used - old + newSize;
    return resized;
}

int panic(lua_State* L) {
    const char* message =
        lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "error object is not a string";
    platform::logError(std::string("Lua error outside a protected call: ") + message);
    std::abort();
}

// The owning machine: closes its state when the last reference goes.
class LuaVirtualMachineImpl final : public LuaVirtualMachineBase {
public:
    LuaVirtualMachineImpl(lua_State* state, std::unique_ptr<MemoryBudget> budget)
        : LuaVirtualMachineBase(state), m_budget(std::move(budget)),
          m_data(std::make_unique<Internal::StateData>()) {
        m_data->life = std::make_shared<Internal::StateLife>(state, m_data.get());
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
    // Outlives the state's close (members are destroyed after the destructor's body).
    std::unique_ptr<MemoryBudget> m_budget;
    std::unique_ptr<Internal::StateData> m_data;
};

} // namespace

std::shared_ptr<ostrel::LuaVirtualMachine> makeLuaVirtualMachine(bool registerStdlib) {
    auto budget = std::make_unique<MemoryBudget>();
    lua_State* state = lua_newstate(cappedAllocate, budget.get());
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
        Internal::installLimitedPatterns(state);
    }
    Internal::installTimeLimit(state);
    return machine;
}

} // namespace vimbra
