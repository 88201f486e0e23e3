#include "Tovra/Operations/TargetFolderProblem.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <cerrno>

namespace tovra {

std::optional<TargetFolderProblem> TargetFolderProblem::of(const File& folder) {
    std::optional<FileInfo> info;
    const auto failure = attempt([&] { info = folder.readInfo(FileInfoFields::stat); });
    const std::string name = "\"" + folder.path().name() + "\"";
    // A file the disk does not have reads without its fields; any file system may fail as missing.
    const bool isLocal = folder.fileSystem() && folder.fileSystem()->isLocal();
    const bool missing = failure
                             ? *failure == TovraError::posix(ENOENT) || *failure == TovraError::posix(ENOTDIR)
                             : isLocal && info && !info->contains(FileInfoFields::mode);
    if (failure && !missing)
        return std::nullopt;
    if (missing) {
        if (const auto archive = archiveOfLocationText(folder))
            return TargetFolderProblem{"The target folder " + name + " is inside the archive \"" +
                                           archive->path().name() +
                                           "\", which can be read but not written to.",
                                       false};
        return TargetFolderProblem{"The target folder " + name + " does not exist.", true};
    }
    if (info && info->contains(FileInfoFields::mode) && !info->isFolder() && !info->isSymbolicLink())
        return TargetFolderProblem{"The target " + name + " is not a folder.", false};
    return std::nullopt;
}

} // namespace tovra
