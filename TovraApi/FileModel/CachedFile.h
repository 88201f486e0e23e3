#pragma once

#include "File.h"

namespace tovra {

// A file and its copy on the local disk; local is original itself when that is already local.
struct CachedFile {
    File original;
    File local;
};

} // namespace tovra
