/*
 * Answers whether a path is readable by asking access(2) anew at each call, through one stateless
 * shared object.
 */
#include "Tovra/FileSystems/SandboxBookmarkManager.h"

#include <unistd.h>

namespace tovra {

SandboxBookmarkManager& SandboxBookmarkManager::shared() {
    static SandboxBookmarkManager manager;
    return manager;
}

bool SandboxBookmarkManager::ensureAccess(const Path& path) const {
    return ::access(path.fileSystemRepresentation().data(), R_OK) == 0;
}

} // namespace tovra
