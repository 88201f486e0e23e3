#include "Vimbra/LuaVirtualMachineFactory.h"

#include "Platform/Log/Log.h"
#include "Vimbra/Internal/Proxies.h"
#include "Vimbra/Internal/StateLife.h"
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
        : LuaVirtualMachineBase(state), m_life(Internal::StateLife::registerState(state)),
          m_data(std::make_unique<Internal::StateData>()) {
        Internal::attachStateData(state, m_data.get());
    }

    ~LuaVirtualMachineImpl() override {
        // Marked first: views retained by host objects that the finalisers below release must not touch
        // the state any more.
        m_life->open = false;
        Internal::StateLife::unregisterState(m_state);
        lua_close(m_state);
        // Proxies whose finaliser a script took away (debug.setmetatable, a cleared __gc) were not released
        // by the close.
        Internal::releaseRemainingCells(*m_data);
    }

    LuaVirtualMachineImpl(const LuaVirtualMachineImpl&) = delete;
    LuaVirtualMachineImpl& operator=(const LuaVirtualMachineImpl&) = delete;

    bool isOpen() const override { return m_life->open; }

private:
    std::shared_ptr<Internal::StateLife> m_life;
    std::unique_ptr<Internal::StateData> m_data;
};

} // namespace

std::shared_ptr<ostrel::LuaVirtualMachine> makeLuaVirtualMachine(bool registerStdlib) {
    lua_State* state = luaL_newstate();
    if (!state) {
        platform::logError("Cannot create a Lua state");
        std::abort();
    }
    if (registerStdlib) {
        luaL_openlibs(state);
        Internal::installTextOnlyLoaders(state);
    }
    return std::make_shared<LuaVirtualMachineImpl>(state);
}

} // namespace vimbra
