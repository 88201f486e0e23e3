#include "TovraApi/FileModel/LocalFileSystem.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Uuid/Uuid.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/Util/Fatal.h"

#include <atomic>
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

struct Globals {
    std::shared_ptr<LocalFileSystem> localFileSystem;
    // Set after the value is stored; readers that see it see the value.
    std::atomic<bool> localFileSystemSet{false};
};

Globals& globals() {
    // Never destroyed: the global may be read while the process exits.
    static auto* instance = new Globals;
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
    auto& state = globals();
    if (!state.localFileSystemSet.load(std::memory_order_acquire))
        fatalError("localFileSystem was read before the framework was initialised");
    return state.localFileSystem;
}

namespace Internal {

void setLocalFileSystem(std::shared_ptr<LocalFileSystem> fileSystem) {
    auto& state = globals();
    if (!platform::MainQueue::isMainThread())
        fatalError("the framework must be initialised on the main thread");
    if (state.localFileSystemSet.load(std::memory_order_acquire))
        fatalError("the framework was initialised twice");
    if (!fileSystem)
        fatalError("the framework was initialised without a local file system");
    state.localFileSystem = std::move(fileSystem);
    state.localFileSystemSet.store(true, std::memory_order_release);
}

} // namespace Internal

} // namespace tovra
