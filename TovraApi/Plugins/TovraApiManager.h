#pragma once

#include <memory>

namespace tovra {

class GlobalContext;
class LocalFileSystem;

// Hands the framework its process-wide state.
class TovraApiManager {
public:
    // Stores both globals (localFileSystem(), globalContext()). Allowed once, on the main thread, before
    // anything reads them; a second call, a call off the main thread or a null argument stops the process.
    static void initialize(std::shared_ptr<LocalFileSystem> localFileSystem,
                           std::shared_ptr<GlobalContext> globalContext);
};

} // namespace tovra
