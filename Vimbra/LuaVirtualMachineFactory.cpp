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

namespace vimbra {

namespace {

// The owning machine: closes its state when the last reference goes.
class LuaVirtualMachineImpl final : public LuaVirtualMachineBase {
public:
    explicit LuaVirtualMachineImpl(lua_State* state)
        : LuaVirtualMachineBase(state), m_data(std::make_unique<Internal::StateData>()) {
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
    std::unique_ptr<Internal::StateData> m_data;
};

} // namespace

std::shared_ptr<ostrel::LuaVirtualMachine> makeLuaVirtualMachine(bool registerStdlib) {
    lua_State* state = luaL_newstate();
    if (!state) {
        platform::logError("Cannot create a Lua state");
        std::abort();
    }
    auto machine = std::make_shared<LuaVirtualMachineImpl>(state);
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
