#pragma once

#include <memory>

namespace tovra {

class Configuration;
class ExtensionLookup;
class FileSystem;

// What reading persisted window and pane states needs: the configuration (defaults of missing fields,
// the default location), the local file system (local pointers) and the registered extensions (file-system
// providers of stored pointers).
struct StateContext {
    std::shared_ptr<const Configuration> configuration;
    std::shared_ptr<FileSystem> localFileSystem;
    std::shared_ptr<const ExtensionLookup> extensions;

    // The context TovraState's accessors read with. Reading it before setCurrent() stops the process.
    static StateContext current();
    // Installs the context (the shell at start-up; tests); gives back the previous one.
    static StateContext setCurrent(StateContext context);
};

} // namespace tovra
