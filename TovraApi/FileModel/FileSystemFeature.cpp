/*
 * Translates features to and from their text through one shared table, so both directions agree.
 */
#include "TovraApi/FileModel/FileSystemFeature.h"

#include <array>

namespace tovra {

namespace {

// A new enumerator needs a row here too: without one, rawValue() gives empty text and
// fileSystemFeature() cannot find it.
constexpr std::array<std::pair<FileSystemFeature, std::string_view>, 3> names{{
    {FileSystemFeature::writeAccess, "writeAccess"},
    {FileSystemFeature::dateAdded, "dateAdded"},
    {FileSystemFeature::moveToTrash, "moveToTrash"},
}};

} // namespace

std::string_view rawValue(FileSystemFeature feature) {
    for (const auto& [value, name] : names) {
        if (value == feature)
            return name;
    }
    return {};
}

std::optional<FileSystemFeature> fileSystemFeature(std::string_view text) {
    for (const auto& [value, name] : names) {
        if (name == text)
            return value;
    }
    return std::nullopt;
}

} // namespace tovra
