#pragma once

#include "Tovra/Plugins/NativePlugin.h"

#include <any>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// Loads the shared-object plug-ins (<Name>.plugin) of a folder. Modules stay loaded for the life of the
// process. Main thread, at start-up.
class NativePluginLoader {
public:
    // The running program's file.
    static std::string programPath();
    // The program's PlugIns folder, or the folder TOVRA_PLUGINS names.
    static std::string pluginFolder();

    // For each module of the folder whose name ends exactly in ".plugin", in listing order: its
    // NativePlugin record, the plug-in (std::shared_ptr<Plugin>) and its components. A folder that
    // cannot be listed gives nothing.
    static std::vector<std::any> loadPluginModules(const std::string& folder);

    // The module's plug-in; none for a file that is no loadable module (silently) and for a module
    // refused with an "Ignoring plugin " line: no factory or no object, another interface tag, a
    // factory that throws, an object that is no Plugin.
    static std::optional<NativePlugin> loadPluginModule(const std::string& path);

    // The entries of one plug-in: its record, the plug-in, its components.
    static void appendEntries(const NativePlugin& plugin, std::vector<std::any>& entries);
};

} // namespace tovra
