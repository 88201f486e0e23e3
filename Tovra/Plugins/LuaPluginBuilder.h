#pragma once

#include "Tovra/Plugins/LuaActionInfo.h"
#include "Tovra/Plugins/PluginInfo.h"
#include "TovraApi/Configuration/KeyDoc.h"
#include "TovraApi/FileModel/Path.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// A listModelHandler() declaration: its event functions (kNoFunction when absent), and the field names
// the two events with another accepted name were declared under, which failures are logged with.
struct LuaListModelHandlerInfo {
    std::int64_t locationChanged = 0;
    std::int64_t modelRefreshed = 0;
    std::int64_t stateUpdated = 0;
    std::string modelRefreshedName = "modelReloaded";
    std::string stateUpdatedName = "stateUpdated";
};

// A contextMenuItemProvider() declaration: its item functions (kNoFunction when absent).
struct LuaContextMenuItemProviderInfo {
    std::int64_t forFolder = 0;
    std::int64_t forFiles = 0;
};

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
    std::vector<LuaListModelHandlerInfo> listModelHandlers;
    std::vector<LuaContextMenuItemProviderInfo> contextMenuItemProviders;
    std::vector<LuaOpenWithHandlerContributorInfo> openWithHandlerContributors;
    // configurationKey() declarations by key path; a later one of the same path replaces the earlier.
    std::map<std::vector<std::string>, KeyDoc> configurationKeyDocs;
};

} // namespace tovra
