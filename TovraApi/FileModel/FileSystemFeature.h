#pragma once

#include <optional>
#include <string_view>

namespace tovra {

// Something a file system may or may not offer (FileSystem::supports).
enum class FileSystemFeature {
    writeAccess, // files can be created, changed, renamed and deleted
    dateAdded,   // the date a file was added to its folder is kept
    moveToTrash, // files can be moved to the trash
};

// "writeAccess", "dateAdded", "moveToTrash".
std::string_view rawValue(FileSystemFeature feature);
// The feature whose raw value is exactly text (letter case counts); nothing for any other text.
std::optional<FileSystemFeature> fileSystemFeature(std::string_view text);

} // namespace tovra
