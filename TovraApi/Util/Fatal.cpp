/*
 * Logs first, because abort() ends the process without unwinding the stack.
 */
#include "TovraApi/Util/Fatal.h"

#include "Platform/Log/Log.h"

#include <cstdlib>
#include <string>

namespace tovra {

void fatalError(std::string_view message) {
    platform::logError("Fatal error: " + std::string(message));
    std::abort();
}

} // namespace tovra
