#include "TovraApplication.h"

#include "Platform/Log/Log.h"
#include "TovraApi/Errors/TovraError.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace tovra {

namespace {

constexpr const char* applicationIdentifier = "org.dovel.tovra";

// The user's caches folder as the XDG base-directory rules give it.
Path userCachesFolder() {
    const char* variable = std::getenv("XDG_CACHE_HOME");
    if (variable && variable[0] == '/')
        return Path::get(variable);
    return Path::userHome().appendingComponent(".cache");
}

// Creates path and its missing parents; gives the errno of the first failure, 0 on success.
int makeFolders(const Path& path) {
    const auto bytes = path.fileSystemRepresentation();
    if (::mkdir(bytes.data(), 0700) == 0)
        return 0;
    const int error = errno;
    if (error == EEXIST)
        return 0;
    if (error != ENOENT || path.isRoot())
        return error;
    if (const int parentError = makeFolders(path.parent()))
        return parentError;
    if (::mkdir(bytes.data(), 0700) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

} // namespace

Path TovraApplication::cachesFolder() {
    const Path folder = userCachesFolder().appendingComponent(applicationIdentifier);
    struct stat status;
    if (::stat(folder.fileSystemRepresentation().data(), &status) != 0) {
        if (const int error = makeFolders(folder))
            platform::logWarning("Cannot create the caches folder " + folder.rawValue() + ": " +
                                 TovraError::posixRaw(error).description());
    }
    return folder;
}

} // namespace tovra
