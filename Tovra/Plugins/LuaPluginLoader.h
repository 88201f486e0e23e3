#pragma once

#include "TovraApi/FileModel/Path.h"
#include "TovraApi/Plugins/ApiVersion.h"
#include "TovraApi/Plugins/Plugin.h"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

class FileSystem;
class GlobalContext;
class LuaPlugin;

// One plug-in location in the plug-ins folder: a script file, or a folder with its "init.lua".
struct LuaPluginPath {
    Path path;
    // Set for a folder plug-in: path/init.lua.
    std::optional<Path> initPath;

    const Path& script() const { return initPath ? *initPath : path; }
    std::optional<Path> folder() const { return initPath ? std::optional<Path>(path) : std::nullopt; }
};

// Finds and loads the Lua plug-ins of a folder, each in its own state with the tables tovra and tovrax.
// A plug-in that fails at any step is logged (if the failure says something) and left out; the others load.
// Runs on the main thread; every run of a script is under the state's time limit.
class LuaPluginLoader {
public:
    // What the loaded plug-ins are given.
    struct Environment {
        std::shared_ptr<GlobalContext> globalContext;
        std::shared_ptr<FileSystem> localFileSystem;
        // The application's version that plug-ins are checked against.
        ApiVersion apiVersion;
        // Shows the alert of a plug-in whose version is not accepted.
        PluginAlertPresenter presentAlert = showPluginAlert;
    };

    // The largest script read; larger files are skipped like unreadable ones.
    static constexpr std::int64_t kMaxScriptSize = 16 * 1024 * 1024;

    // Every entry of the folder, in listing order, that is a plug-in: a folder holding "init.lua", or a
    // non-folder whose extension is "lua" in any letter case. Dangling links are skipped; nothing is
    // reported, also when the folder cannot be listed.
    static std::vector<LuaPluginPath> findPluginPaths(const Path& folder);
    // Sets package.path and package.cpath for a folder plug-in (and package.pluginPath), or empties them for
    // a single-file one. Changes nothing when package is no table.
    static void setPackagePaths(ostrel::LuaVirtualMachine& vm, const std::optional<Path>& folder);
    // The script's text: a regular file (links followed) of at most kMaxScriptSize bytes; a UTF-8 byte-order
    // mark is dropped and UTF-16 with a byte-order mark converted. Absent for anything else (a FIFO, a
    // device, a folder) or when reading fails; never blocks on such a file.
    static std::optional<std::string> readScript(const Path& script);

    // The plug-ins of the folder that loaded, in listing order.
    static std::vector<std::shared_ptr<LuaPlugin>> loadPlugins(const Path& folder,
                                                               const Environment& environment);
    // loadPlugins as the global context registers it: each plug-in followed by its components.
    static std::vector<std::any> loadComponents(const Path& folder, const Environment& environment);
};

} // namespace tovra
