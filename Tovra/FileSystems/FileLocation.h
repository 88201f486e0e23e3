#pragma once

#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/Path.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Header only: the file operations, which link no application code, name locations too.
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

// A location's name as its tab shows it: the archive's name at an archive's root, else the file's name.
inline std::string locationName(const File& file) {
    const auto& fileSystem = file.fileSystem();
    if (fileSystem && file.path() == fileSystem->root().path()) {
        if (const auto container = containerFile(*fileSystem))
            return container->path().name();
    }
    return file.path().name();
}

// A location's full text as the window title shows it: the path of a file of the machine's own file
// system; inside an archive, the archive's location text, "!/" and the path inside it, so that the text
// never names another file of the machine.
inline std::string locationPath(const File& file) {
    const auto container = file.fileSystem() ? containerFile(*file.fileSystem()) : std::nullopt;
    if (!container)
        return file.path().rawValue();
    return locationPath(*container) + "!/" + file.path().rawValue();
}

// For a folder inside an archive, the file that a text of the locationPath form names: the archive's
// location text, "!/" and a path inside the archive. Nothing for any other text.
inline std::optional<File> fileAtLocationText(const File& folder, std::string_view text) {
    const auto container = folder.fileSystem() ? containerFile(*folder.fileSystem()) : std::nullopt;
    if (!container)
        return std::nullopt;
    const std::string prefix = locationPath(*container) + "!/";
    if (!text.starts_with(prefix) || !text.substr(prefix.size()).starts_with('/'))
        return std::nullopt;
    return folder.fileSystem()->get(Path::get(text.substr(prefix.size())));
}

// For a file of the disk whose path has the locationPath form of a place inside an archive ("<archive>!/
// <path inside>"), that archive when it is there as a file. Reads the disk: never on the main thread.
inline std::optional<File> archiveOfLocationText(const File& file) {
    if (!file.fileSystem() || !file.fileSystem()->isLocal())
        return std::nullopt;
    const std::string& text = file.path().rawValue();
    // "!/" marks the archive's end; the archive's root ends in "!" once the path is normalised.
    for (auto mark = text.find('!'); mark != std::string::npos; mark = text.find('!', mark + 1)) {
        if (mark == 0 || (mark + 1 < text.size() && text[mark + 1] != '/'))
            continue;
        const File candidate = file.fileSystem()->get(Path::get(text.substr(0, mark)));
        std::optional<FileInfo> info;
        if (!attempt([&] { info = candidate.readInfo(FileInfoFields::stat); }) && info &&
            info->contains(FileInfoFields::mode) && !info->isFolder())
            return candidate;
    }
    return std::nullopt;
}

// The file of the machine's own file system that folder's file system was opened from, through every
// archive around it (an archive inside an archive, a view over one); folder itself on a file system of its
// own.
inline File outermostContainer(const File& folder) {
    File outermost = folder;
    while (outermost.fileSystem()) {
        auto container = containerFile(*outermost.fileSystem());
        if (!container)
            break;
        outermost = std::move(*container);
    }
    return outermost;
}

// The file system under every view (a flattened tree, disk usage) built on fileSystem: a view's files are
// its files at the same paths.
inline std::shared_ptr<FileSystem> fileSystemUnderViews(std::shared_ptr<FileSystem> fileSystem) {
    while (fileSystem)
        if (auto underlying = fileSystem->underlyingFileSystem())
            fileSystem = std::move(underlying);
        else
            break;
    return fileSystem;
}

// The file a typed text names: fileAtLocationText, else relative to folder (File::resolveTypedText).
inline File resolveLocationText(const File& folder, std::string_view text) {
    if (auto file = fileAtLocationText(folder, text))
        return std::move(*file);
    return folder.resolveTypedText(text);
}

} // namespace tovra
