/*
 * Runs a bound action through its context's window; without a window it logs a warning and does
 * nothing.
 */
#include "TovraApi/UI/PreparedAction.h"

#include "Platform/Log/Log.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

void PreparedAction::run() const {
    if (!context.window) {
        platform::logWarning("Not running an action without a window");
        return;
    }
    context.window->run(action, context);
}

} // namespace tovra
