#pragma once

#include "TovraApi/Plugins/Plugin.h"

#include <memory>
#include <string>

namespace tovra {

// A loaded native plug-in and the file it came from: its module, or the program for the core plug-in.
struct NativePlugin {
    std::shared_ptr<Plugin> plugin;
    std::string modulePath;
};

} // namespace tovra
