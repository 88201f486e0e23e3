#pragma once

#include "TovraApi/FileModel/Path.h"

namespace tovra {

// Linux runs the application without a sandbox: there are no bookmarks to keep and nobody to ask, so
// access is simply whether the path can be read. Nothing is stored.
class SandboxBookmarkManager {
public:
    static SandboxBookmarkManager& shared();

    bool ensureAccess(const Path& path) const;
};

} // namespace tovra
