#pragma once

#include "TovraApi/FileModel/File.h"

#include <optional>
#include <string>

namespace tovra {

// Why a folder cannot take what is copied, moved or linked into it: it is not there, it is a file or a
// link that leads to none, it cannot be reached, the user may not write into it, or it is on a file
// system that is only read (a folder inside an archive, a read-only mount). The program's own location
// text of a folder inside an archive, typed where a folder of the disk is wanted, names no folder there
// either; the description says so.
struct TargetFolderProblem {
    // One sentence for an alert, naming the folder.
    std::string description;
    // The folder's full text for the alert, as the window title would write it.
    std::string path;
    // Trying again can succeed once something outside changes (the folder or a link's target appears,
    // access is granted); never for a file, a link to a file or a file system that is only read.
    bool mayAppear = false;

    // Reads the disk: never on the main thread. None when folder is a folder that can take files, or
    // when that cannot be told (a read that fails for another reason is left to the operation itself).
    static std::optional<TargetFolderProblem> of(const File& folder);
};

} // namespace tovra
