#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

enum class CopyMode { copy, move };

// One item of a copy or move: the source and the full path its copy gets (not the folder it goes into).
struct CopyEntry {
    File source;
    File target;

    // The source under its own name in targetFolder.
    static CopyEntry intoFolder(File source, const File& targetFolder) {
        auto target =
            targetFolder.fileSystem()->get(targetFolder.path().appendingComponent(source.path().name()));
        return {std::move(source), std::move(target)};
    }

    bool operator==(const CopyEntry&) const = default;
};

} // namespace tovra
