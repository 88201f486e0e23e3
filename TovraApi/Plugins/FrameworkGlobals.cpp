#include "FrameworkGlobals.h"

#include "Platform/Dispatch/MainQueue.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Util/Fatal.h"

#include <atomic>

namespace tovra {

namespace {

struct Globals {
    std::shared_ptr<LocalFileSystem> localFileSystem;
    // Set after the value is stored; readers that see it see the value.
    std::atomic<bool> localFileSystemSet{false};
};

Globals& globals() {
    // Never destroyed: the globals may be read while the process exits.
    static auto* instance = new Globals;
    return *instance;
}

} // namespace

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
