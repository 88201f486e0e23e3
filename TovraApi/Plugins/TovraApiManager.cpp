/*
 * Takes the process-wide file system and global context and passes both to the Internal setters
 * once three checks have succeeded.
 */
#include "TovraApi/Plugins/TovraApiManager.h"

#include "Platform/Dispatch/MainQueue.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Util/Fatal.h"

namespace tovra {

void TovraApiManager::initialize(std::shared_ptr<LocalFileSystem> localFileSystem,
                                 std::shared_ptr<GlobalContext> globalContext) {
    // Checked before either global is stored, so a refused call leaves both as they were.
    if (!platform::MainQueue::isMainThread())
        fatalError("the framework must be initialised on the main thread");
    // Only the global context is tested here, so it alone marks the framework as initialised; a
    // file system set by itself would not trip this check.
    if (Internal::isGlobalContextSet())
        fatalError("the framework was initialised twice");
    if (!localFileSystem || !globalContext)
        fatalError("the framework was initialised without its local file system or global context");
    Internal::setLocalFileSystem(std::move(localFileSystem));
    Internal::setGlobalContext(std::move(globalContext));
}

} // namespace tovra
