#pragma once

#include "FileSystem.h"

#include <optional>
#include <string>
#include <string_view>

namespace tovra {

// The one file system of the local disk (localFileSystem() holds it).
class LocalFileSystem : public FileSystem {
public:
    // The path text of the item the alias file at path refers to; none when path is not an alias file
    // or its target cannot be found. Throws TovraError.
    virtual std::optional<std::string> resolveAlias(const Path& path, const FileData& data) = 0;

    // A new empty file (mode 0600) in the application's caches folder, named prefix + a random UUID +
    // postfix. POSIX EIO when it cannot be created.
    File createTempFile(std::string_view prefix, std::string_view postfix);
    // The same for a new folder (mode 0700); fails with the POSIX error of the failed creation.
    File createTempDirectory(std::string_view prefix, std::string_view postfix);
};

} // namespace tovra
