#pragma once

#include "Tovra/Plugins/LuaPluginBuilder.h"
#include "TovraApi/UI/OpenWithHandlerContributor.h"

#include <cstdint>
#include <memory>

namespace tovra {

class LuaPlugin;

// "Open With" entries a Lua plug-in contributes: each request calls its function with a protected call on
// the plug-in's main state (a yield is an error) with the files and the context, and turns the returned
// list of {name = …, priority = …, apply = function} tables into LuaOpenWithHandlers. Failures are logged as
// "[OpenWithHandlerContributor <plug-in>] <text>"; the main stack is left as it was. Holds its plug-in
// weakly.
class LuaOpenWithHandlerContributor final : public OpenWithHandlerContributor {
public:
    LuaOpenWithHandlerContributor(const LuaOpenWithHandlerContributorInfo& info,
                                  std::weak_ptr<LuaPlugin> plugin)
        : m_handler(info.function), m_plugin(std::move(plugin)) {}

    std::vector<std::shared_ptr<OpenWithHandler>> handlers(const std::vector<FileInfo>& infos,
                                                           const ActionContext& context) override;

private:
    std::int64_t m_handler;
    std::weak_ptr<LuaPlugin> m_plugin;
};

} // namespace tovra
