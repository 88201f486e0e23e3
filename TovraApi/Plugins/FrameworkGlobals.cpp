/*
 * Keeps the global context in one process-wide holder, through which the functions below read, set
 * and test it.
 */
#include "TovraApi/Plugins/FrameworkGlobals.h"

#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Util/FrameworkGlobal.h"

namespace tovra {

namespace {

Internal::FrameworkGlobal<GlobalContext>& global() {
    // Created on first use and deliberately not deleted, so code that runs during static
    // destruction can still reach it.
    static auto* instance = new Internal::FrameworkGlobal<GlobalContext>("globalContext", "a global context");
    return *instance;
}

} // namespace

const std::shared_ptr<GlobalContext>& globalContext() {
    return global().get();
}

std::shared_ptr<Configuration> config() {
    return globalContext()->configuration();
}

void Internal::setGlobalContext(std::shared_ptr<GlobalContext> context) {
    global().set(std::move(context));
}

bool Internal::isGlobalContextSet() {
    return global().isSet();
}

} // namespace tovra
