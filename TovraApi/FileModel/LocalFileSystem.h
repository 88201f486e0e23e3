#pragma once

#include "TovraApi/FileModel/FileSystem.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tovra {

// The one file system of the local disk (localFileSystem() holds it).
class LocalFileSystem : public FileSystem {
public:
    // cachesFolder: where createTempFile and createTempDirectory make their items; created with its
    // missing parents when it does not exist at that time.
    explicit LocalFileSystem(Path cachesFolder) : m_cachesFolder(std::move(cachesFolder)) {}

    const Path& cachesFolder() const { return m_cachesFolder; }

    // The path text of the item the alias file at path refers to; none when path is not an alias file
    // or its target cannot be found. Throws TovraError.
    virtual std::optional<std::string> resolveAlias(const Path& path, const FileData& data) = 0;

    // A new empty file (mode 0600) in the caches folder, named prefix + a random UUID +
    // postfix. POSIX EIO when it cannot be created.
    File createTempFile(std::string_view prefix, std::string_view postfix);
    // The same for a new folder (mode 0700); fails with the POSIX error of the failed creation.
    File createTempDirectory(std::string_view prefix, std::string_view postfix);

    // Creates path and its missing parents (mode 0700); 0, or the errno value of the first failure.
    static int makeFolders(const Path& path);

private:
    Path m_cachesFolder;
};

// The one local file system, set once at start-up. Reading it before then stops the process: that is a
// fault of the host program. Once set it never changes, so any thread may read it.
const std::shared_ptr<LocalFileSystem>& localFileSystem();

namespace Internal {

// Stores the local file system. Called once, on the main thread, by the framework's initialisation;
// a second call, a call off the main thread or an empty pointer stops the process.
void setLocalFileSystem(std::shared_ptr<LocalFileSystem> fileSystem);

} // namespace Internal

} // namespace tovra
