#pragma once

#include "TovraApi/FileModel/File.h"

namespace tovra {

// A file and its copy on the local disk; local is original itself when that is already local.
struct CachedFile {
    File original;
    File local;
};

} // namespace tovra
