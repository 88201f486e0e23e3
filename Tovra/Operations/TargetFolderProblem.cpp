#include "Tovra/Operations/TargetFolderProblem.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/FileSystemFeature.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovra {

namespace {

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string errorText(int error) {
    return TovraError::posixRaw(error).description();
}

// The link's text; empty when it cannot be read.
std::string linkText(const char* path) {
    std::vector<char> text(4096);
    const auto length = ::readlink(path, text.data(), text.size());
    return length > 0 ? std::string(text.data(), std::size_t(length)) : std::string();
}

// The folder as the location text of a place inside an archive: the archive's location text, "!/" and
// the path inside it, as every other text writes it.
std::string archivePlaceText(const File& folder, const File& archive) {
    const std::string& text = folder.path().rawValue();
    std::string inside = text.substr(std::min(text.size(), archive.path().rawValue().size() + 1));
    if (inside.empty())
        inside = "/";
    return locationPath(archive) + "!/" + inside;
}

TargetFolderProblem missing(const File& folder, const std::string& name, const std::string& full) {
    if (const auto archive = archiveOfLocationText(folder))
        return TargetFolderProblem{"The target folder " + name + " is inside the archive " +
                                       quoted(archive->path().name()) +
                                       ", which can be read but not written to.",
                                   archivePlaceText(folder, *archive), false};
    return TargetFolderProblem{"The target folder " + name + " does not exist.", full, true};
}

// A link of the disk where a folder should be: what it leads to.
std::optional<TargetFolderProblem> linkProblem(const File& folder, const std::string& name,
                                               const std::string& full) {
    const auto representation = folder.path().fileSystemRepresentation();
    const char* path = representation.data();
    struct stat record {};
    if (::stat(path, &record) == 0)
        return S_ISDIR(record.st_mode) ? std::nullopt
                                       : std::optional(TargetFolderProblem{
                                             "The target " + name + " is a symbolic link to " +
                                                 quoted(linkText(path)) + ", which is not a folder.",
                                             full, false});
    const int error = errno;
    if (error == ENOENT)
        return TargetFolderProblem{"The target folder " + name + " is a symbolic link to " +
                                       quoted(linkText(path)) + ", which does not exist.",
                                   full, true};
    return TargetFolderProblem{"The target folder " + name + " can't be reached: " + errorText(error) + ".",
                               full, error == EACCES};
}

// The first item on the way to folder that is there and is no folder; none when there is none.
std::optional<File> fileOnItsPath(const File& folder) {
    for (auto up = folder.parent(); up; up = up->parent()) {
        const auto representation = up->path().fileSystemRepresentation();
        struct stat record {};
        if (::stat(representation.data(), &record) == 0)
            return S_ISDIR(record.st_mode) ? std::nullopt : up;
    }
    return std::nullopt;
}

// A name of the disk whose status could not be read: the reason, as the system gives it.
std::optional<TargetFolderProblem> unreadProblem(const File& folder, const std::string& name,
                                                 const std::string& full) {
    const auto representation = folder.path().fileSystemRepresentation();
    struct stat record {};
    if (::lstat(representation.data(), &record) == 0)
        return std::nullopt;
    const int error = errno;
    if (error == ENOTDIR && !archiveOfLocationText(folder)) {
        if (const auto file = fileOnItsPath(folder))
            return TargetFolderProblem{"The target folder " + name + " does not exist: " +
                                           quoted(file->path().name()) + " on its path is not a folder.",
                                       full, false};
    }
    if (error == ENOENT || error == ENOTDIR)
        return missing(folder, name, full);
    // It may be there, but the way to it is closed (a folder on the way cannot be searched, say).
    return TargetFolderProblem{"The target folder " + name + " can't be reached: " + errorText(error) + ".",
                               full, error == EACCES};
}

} // namespace

std::optional<TargetFolderProblem> TargetFolderProblem::of(const File& folder) {
    const std::string name = quoted(folder.path().name());
    const std::string full = locationPath(folder);
    const auto& fileSystem = folder.fileSystem();
    if (!fileSystem)
        return std::nullopt;
    // A file system that is only read, as an open archive is: no retry can write there.
    if (!fileSystem->isLocal() && !fileSystem->supports(FileSystemFeature::writeAccess)) {
        if (const auto archive = containerFile(*fileSystem))
            return TargetFolderProblem{"The target folder " + name + " is inside the archive " +
                                           quoted(archive->path().name()) +
                                           ", which can be read but not written to.",
                                       full, false};
        return TargetFolderProblem{"The target folder " + name +
                                       " is on a file system that can be read but "
                                       "not written to.",
                                   full, false};
    }
    std::optional<FileInfo> info;
    const auto failure = attempt([&] { info = folder.readInfo(FileInfoFields::stat); });
    if (failure) {
        if (*failure == TovraError::posix(ENOENT) || *failure == TovraError::posix(ENOTDIR))
            return missing(folder, name, full);
        return std::nullopt;
    }
    const bool isLocal = fileSystem->isLocal();
    // The local file system reads a file it cannot stat without its fields.
    if (!info || !info->contains(FileInfoFields::mode))
        return isLocal ? unreadProblem(folder, name, full) : std::nullopt;
    if (info->isSymbolicLink())
        return isLocal ? linkProblem(folder, name, full) : std::nullopt;
    if (!info->isFolder())
        return TargetFolderProblem{"The target " + name + " is not a folder.", full, false};
    if (!isLocal)
        return std::nullopt;
    // Nothing at all can be written on a file system mounted read-only, whoever asks. A folder the user
    // may not write into (its bits, an access list) may be opened to them: Retry stays.
    const auto representation = folder.path().fileSystemRepresentation();
    if (::faccessat(AT_FDCWD, representation.data(), W_OK | X_OK, AT_EACCESS) == 0)
        return std::nullopt;
    const int error = errno;
    if (error == EROFS)
        return TargetFolderProblem{"The target folder " + name + " is on a read-only file system.", full,
                                   false};
    if (error == EACCES || error == EPERM)
        return TargetFolderProblem{
            "The target folder " + name + " can't be written to: " + errorText(error) + ".", full, true};
    return std::nullopt;
}

} // namespace tovra
