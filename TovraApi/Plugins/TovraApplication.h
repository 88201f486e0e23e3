#pragma once

#include "TovraApi/FileModel/Path.h"

namespace tovra {

// The application as plug-ins see it.
class TovraApplication {
public:
    // $XDG_CACHE_HOME/org.dovel.tovra (~/.cache/org.dovel.tovra when the variable is unset or not
    // absolute). Created with its missing parents (mode 0700) when it does not exist; the path is given
    // whether or not that worked, and a failure is logged.
    static Path cachesFolder();
};

} // namespace tovra
