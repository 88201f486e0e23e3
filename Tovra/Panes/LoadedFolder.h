#pragma once

#include "TovraApi/FileModel/FileInfo.h"

#include <optional>
#include <vector>

namespace tovra {

// One listing of a folder: the folder, the folder its go-up row leads to (none: no go-up row) and the
// entries in the order the file system listed them. Rows refer to `children` by position (raw index).
// Shared read-only between the model and its background calculations once made.
struct LoadedFolder {
    FileInfo folder;
    std::optional<FileInfo> parent;
    std::vector<FileInfo> children;
};

} // namespace tovra
