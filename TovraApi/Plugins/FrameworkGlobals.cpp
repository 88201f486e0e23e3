#include "TovraApi/Plugins/FrameworkGlobals.h"

#include "Platform/Dispatch/MainQueue.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Util/Fatal.h"

#include <atomic>

namespace tovra {

namespace {

struct Globals {
    std::shared_ptr<GlobalContext> globalContext;
    // Set after the value is stored; readers that see it see the value.
    std::atomic<bool> globalContextSet{false};
};

Globals& globals() {
    // Never destroyed: the globals may be read while the process exits.
    static auto* instance = new Globals;
    return *instance;
}

} // namespace

const std::shared_ptr<GlobalContext>& globalContext() {
    auto& state = globals();
    if (!state.globalContextSet.load(std::memory_order_acquire))
        fatalError("globalContext was read before the framework was initialised");
    return state.globalContext;
}

std::shared_ptr<Configuration> config() {
    return globalContext()->configuration();
}

namespace Internal {

void setGlobalContext(std::shared_ptr<GlobalContext> context) {
    auto& state = globals();
    if (!platform::MainQueue::isMainThread())
        fatalError("the framework must be initialised on the main thread");
    if (state.globalContextSet.load(std::memory_order_acquire))
        fatalError("the framework was initialised twice");
    if (!context)
        fatalError("the framework was initialised without a global context");
    state.globalContext = std::move(context);
    state.globalContextSet.store(true, std::memory_order_release);
}

bool isGlobalContextSet() {
    return globals().globalContextSet.load(std::memory_order_acquire);
}

} // namespace Internal

} // namespace tovra
