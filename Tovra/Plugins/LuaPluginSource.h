#pragma once

#include "Tovra/Plugins/PluginSource.h"

namespace tovra {

// The Lua plug-ins of the configuration folder's "Plugins" folder (LuaPluginLoader), checked against the
// application's API version; the framework globals give them the context and the local file system.
class LuaPluginSource final : public PluginSource {
public:
    std::vector<std::any> loadPlugins(GlobalContext& context) override;
};

} // namespace tovra
