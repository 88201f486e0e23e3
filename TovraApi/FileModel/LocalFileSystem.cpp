#include "LocalFileSystem.h"

#include "Platform/Uuid/Uuid.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/TovraApplication.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {

namespace {

// Makes a fresh name in the caches folder and lets create try it; a name that exists already is
// answered with EEXIST by the creation itself and another name is tried, so nothing can slip in between
// a check and the creation. create gives 0 or an errno value; so does this, with the path it made.
template <class Create>
int createUniquelyNamed(std::string_view prefix, std::string_view postfix, Create&& create, Path& path) {
    const Path folder = TovraApplication::cachesFolder();
    while (true) {
        std::string name(prefix);
        name += platform::randomUuidText();
        name += postfix;
        path = folder.appendingComponent(name);
        const int error = create(path.fileSystemRepresentation().data());
        if (error != EEXIST)
            return error;
    }
}

} // namespace

File LocalFileSystem::createTempFile(std::string_view prefix, std::string_view postfix) {
    Path path = Path::root();
    const int error = createUniquelyNamed(
        prefix, postfix,
        [](const char* bytes) {
            const int descriptor = ::open(bytes, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (descriptor < 0)
                return errno;
            ::close(descriptor);
            return 0;
        },
        path);
    if (error != 0)
        throw POSIXErrors::of<EIO>();
    return localFileSystem()->get(path);
}

File LocalFileSystem::createTempDirectory(std::string_view prefix, std::string_view postfix) {
    Path path = Path::root();
    const int error = createUniquelyNamed(
        prefix, postfix, [](const char* bytes) { return ::mkdir(bytes, 0700) == 0 ? 0 : errno; }, path);
    if (error != 0)
        throw TovraError::posixRaw(error);
    return localFileSystem()->get(path);
}

} // namespace tovra
