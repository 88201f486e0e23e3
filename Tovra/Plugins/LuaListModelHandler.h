#pragma once

#include "Tovra/Plugins/LuaPluginBuilder.h"
#include "TovraApi/UI/ListModelHandler.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tovra {

class LuaPlugin;

// A list-model handler a Lua plug-in declared: each event runs its function, if any, in a coroutine with
// the context. Failures and suspensions are only logged, as
// "[ListModelHandler <plug-in>] '<event>()' failed: <text>", the event named as the plug-in's field is. Holds
// its plug-in weakly.
class LuaListModelHandler final : public ListModelHandler {
public:
    LuaListModelHandler(const LuaListModelHandlerInfo& info, std::weak_ptr<LuaPlugin> plugin)
        : m_locationChanged(info.locationChanged), m_modelRefreshed(info.modelRefreshed),
          m_stateUpdated(info.stateUpdated), m_modelRefreshedName(info.modelRefreshedName),
          m_stateUpdatedName(info.stateUpdatedName), m_plugin(std::move(plugin)) {}

    void locationChanged(const ActionContext& context) override;
    void modelRefreshed(const ActionContext& context) override;
    void stateUpdated(const ActionContext& context) override;

private:
    void run(std::int64_t function, const std::string& event, const ActionContext& context) const;

    std::int64_t m_locationChanged;
    std::int64_t m_modelRefreshed;
    std::int64_t m_stateUpdated;
    // The names the plug-in gave those two functions.
    std::string m_modelRefreshedName;
    std::string m_stateUpdatedName;
    std::weak_ptr<LuaPlugin> m_plugin;
};

} // namespace tovra
