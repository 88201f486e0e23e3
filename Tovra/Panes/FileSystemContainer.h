#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <optional>

namespace tovra {

// The file a file system's root stands for (an archive), also through the views built on it (a flattened
// archive is named after the archive); none for a file system of its own.
inline std::optional<File> containerFile(FileSystem& fileSystem) {
    if (auto parent = fileSystem.parent())
        return parent;
    if (const auto underlying = fileSystem.underlyingFileSystem())
        return containerFile(*underlying);
    return std::nullopt;
}

} // namespace tovra
