/*
 * Holds one process-wide context behind a mutex and hands out copies, so a reader's shared
 * pointers stay alive even if setCurrent() swaps the context meanwhile. A context lacking one of
 * its three pointers counts as unset.
 */
#include "Tovra/State/StateContext.h"

#include "TovraApi/Util/Fatal.h"

#include <mutex>
#include <utility>

namespace tovra {

namespace {

std::mutex currentMutex;
StateContext currentContext;

} // namespace

StateContext StateContext::current() {
    std::lock_guard lock(currentMutex);
    if (!currentContext.configuration || !currentContext.localFileSystem || !currentContext.extensions)
        fatalError("The persisted state was read before its context was set");
    return currentContext;
}

StateContext StateContext::setCurrent(StateContext context) {
    std::lock_guard lock(currentMutex);
    return std::exchange(currentContext, std::move(context));
}

} // namespace tovra
