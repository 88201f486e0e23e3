#pragma once

#include "Tovra/Plugins/LuaActionInfo.h"
#include "Tovra/Plugins/PluginInfo.h"
#include "TovraApi/FileModel/Path.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tovra {

// An openWithContributor() declaration: the stored contributor function.
struct LuaOpenWithHandlerContributorInfo {
    std::int64_t function = 0;
};

// Collects what a Lua plug-in's script declares while it runs; LuaPlugin copies it once the script has
// finished.
struct LuaPluginBuilder {
    // The folder of a folder plug-in; absent for a single-file one.
    std::optional<Path> pluginDirectoryPath;
    // The last valid plugin() declaration.
    std::optional<PluginInfo> plugin;
    std::vector<LuaActionInfo> actions;
    std::vector<LuaOpenWithHandlerContributorInfo> openWithHandlerContributors;
};

} // namespace tovra
