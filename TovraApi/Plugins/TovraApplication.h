#pragma once

#include "TovraApi/FileModel/Path.h"
#include "TovraApi/Plugins/ApiVersion.h"

#include <string>

namespace tovra {

// The application as plug-ins see it.
//
// Lua: "apiVersion", "version", "cachesFolder", "configurationFolder", "themesFolder", "pluginsFolder"
// and "pluginFolder" (the folder of the plug-in whose state reads it, nil elsewhere).
class TovraApplication : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("TovraApplication")

    // The plug-in API version this application offers.
    ApiVersion apiVersion{2, 2};
    std::string version;

    // Made once: API 2.2, and the program's version (the project's, from the build).
    static const TovraApplication& instance();

    // $XDG_CACHE_HOME/org.dovel.tovra (~/.cache/org.dovel.tovra when the variable is unset or not
    // absolute). Created with its missing parents (mode 0700) when it does not exist; the path is given
    // whether or not that worked, and a failure is logged.
    static Path cachesFolder();

    ostrel::LuaMembers luaMembers() const override;
};

} // namespace tovra
