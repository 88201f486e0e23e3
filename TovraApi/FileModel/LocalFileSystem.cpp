#include "TovraApi/FileModel/LocalFileSystem.h"

#include "Platform/Uuid/Uuid.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/Util/FrameworkGlobal.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {

namespace {

// Makes a fresh name in folder and lets create try it; a name that exists already is answered with
// EEXIST by the creation itself and another name is tried, so nothing can slip in between a check and
// the creation. A missing folder is made once. create gives 0 or an errno value; so does this, with
// the path it made.
template <class Create>
int createUniquelyNamed(const Path& folder, std::string_view prefix, std::string_view postfix,
                        Create&& create, Path& path) {
    bool madeFolder = false;
    while (true) {
        std::string name(prefix);
        name += platform::randomUuidText();
        name += postfix;
        path = folder.appendingComponent(name);
        const int error = create(path.fileSystemRepresentation().data());
        if (error == ENOENT && !madeFolder) {
            madeFolder = true;
            if (const int folderError = LocalFileSystem::makeFolders(folder))
                return folderError;
            continue;
        }
        if (error != EEXIST)
            return error;
    }
}

Internal::FrameworkGlobal<LocalFileSystem>& global() {
    static auto* instance =
        new Internal::FrameworkGlobal<LocalFileSystem>("localFileSystem", "a local file system");
    return *instance;
}

} // namespace

File LocalFileSystem::createTempFile(std::string_view prefix, std::string_view postfix) {
    Path path = Path::root();
    const int error = createUniquelyNamed(
        m_cachesFolder, prefix, postfix,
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
    return get(path);
}

File LocalFileSystem::createTempDirectory(std::string_view prefix, std::string_view postfix) {
    Path path = Path::root();
    const int error = createUniquelyNamed(
        m_cachesFolder, prefix, postfix,
        [](const char* bytes) { return ::mkdir(bytes, 0700) == 0 ? 0 : errno; }, path);
    if (error != 0)
        throw TovraError::posixRaw(error);
    return get(path);
}

int LocalFileSystem::makeFolders(const Path& path) {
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

const std::shared_ptr<LocalFileSystem>& localFileSystem() {
    return global().get();
}

void Internal::setLocalFileSystem(std::shared_ptr<LocalFileSystem> fileSystem) {
    global().set(std::move(fileSystem));
}

} // namespace tovra
