#pragma once

#include "TovraApi/FileModel/File.h"

#include <optional>
#include <string>

namespace tovra {

// Why a folder cannot take what is copied, moved or linked into it: it is not there, or it is a file. The
// program's own location text of a folder inside an archive, typed where a folder of the disk is wanted,
// names no folder there either; the description says so.
struct TargetFolderProblem {
    // One sentence for an alert, naming the folder.
    std::string description;
    // The folder may still appear (it is merely missing): trying again can succeed.
    bool mayAppear = false;

    // Reads the disk: never on the main thread. None when folder is a folder, or when that cannot be
    // told (a read that fails for another reason is left to the operation itself).
    static std::optional<TargetFolderProblem> of(const File& folder);
};

} // namespace tovra
