#pragma once

#include <memory>

namespace tovra {

class LocalFileSystem;

// The one local file system, set once at start-up. Reading it before then stops the process: that is a
// fault of the host program. Once set it never changes, so any thread may read it.
const std::shared_ptr<LocalFileSystem>& localFileSystem();

namespace Internal {

// Stores the local file system. Called once, on the main thread, by the framework's initialisation;
// a second call, a call off the main thread or an empty pointer stops the process.
void setLocalFileSystem(std::shared_ptr<LocalFileSystem> fileSystem);

} // namespace Internal

} // namespace tovra
