#pragma once

#include "TovraApi/Plugins/ApiVersion.h"

#include <optional>
#include <string>

namespace tovra {

// What a Lua plug-in declares about itself with plugin().
struct PluginInfo {
    std::string id;
    std::string name;
    std::optional<std::string> author;
    std::optional<std::string> email;
    std::optional<std::string> url;
    // The version the plug-in is written for; checked when it loads.
    ApiVersion targetApiVersion;
    // Kept and shown; the version check does not read it.
    ApiVersion minApiVersion;
};

} // namespace tovra
