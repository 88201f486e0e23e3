#pragma once

#include <memory>

namespace tovra {

class Configuration;
class GlobalContext;

// The application's global context, set once at start-up with the local file system (localFileSystem(),
// declared in LocalFileSystem.h); read before then, it stops the process. Never changes afterwards.
const std::shared_ptr<GlobalContext>& globalContext();

// The current configuration: the global context's, asked afresh on every read. Stops the process when
// read before the framework is initialised.
std::shared_ptr<Configuration> config();

namespace Internal {

// Stores the global context. Called once, on the main thread, by the framework's initialisation;
// a second call, a call off the main thread or an empty pointer stops the process.
void setGlobalContext(std::shared_ptr<GlobalContext> context);
// Whether the global context is set.
bool isGlobalContextSet();

} // namespace Internal

} // namespace tovra
