#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <optional>
#include <string>
#include <string_view>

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
std::string locationName(const File& file);

// A location's full text as the window title shows it: the path of a file of the machine's own file
// system; inside an archive, the archive's location text, "!/" and the path inside it, so that the text
// never names another file of the machine.
std::string locationPath(const File& file);

// For a folder inside an archive, the file that a text of the locationPath form names: the archive's
// location text, "!/" and a path inside the archive. Nothing for any other text.
std::optional<File> fileAtLocationText(const File& folder, std::string_view text);

// The file a typed text names: fileAtLocationText, else relative to folder (File::resolveTypedText).
File resolveLocationText(const File& folder, std::string_view text);

} // namespace tovra
