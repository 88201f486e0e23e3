/*
 * Supplies a row's tag dots and its highlighting class from a file's info. For the dots, a local
 * file's tag attribute is read and split into names, and the colour names near its end become
 * icons. The highlighting class is the first match in a fixed order of tests, or none.
 */
#include "Tovra/Panes/CoreLazyDataProvider.h"

#include "Tovra/Panes/ColorTag.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Theme/ThemeHighlighting.h"

#include <string>
#include <sys/stat.h>

namespace tovra {

namespace {

constexpr std::string_view tagsAttribute = "user.xdg.tags";

std::vector<std::string> tagNames(const FileInfo& info) {
    const auto attributes = info.fileSystem()->xattrs();
    if (!attributes)
        return {};
    std::vector<std::uint8_t> value;
    try {
        value = attributes->readAttribute(info.path(), info.file.data(), tagsAttribute);
    } catch (const TovraError&) {
        return {}; // no tags, or none readable
    }
    std::vector<std::string> names;
    std::string name;
    for (const std::uint8_t byte : value) {
        if (byte == ',') {
            names.push_back(std::move(name));
            name.clear();
        } else if (byte != 0) {
            name.push_back(char(byte));
        }
    }
    // The last name has no comma after it, so it is added here: "Red,Blue" gives Red in the loop
    // and Blue now. "Red," ends in an empty name, which still takes one of the three places.
    if (!value.empty())
        names.push_back(std::move(name));
    return names;
}

bool isExecutableFile(const FileInfo& info) {
    return info.isExecutable() || (info.isFile() && (info.mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0);
}

} // namespace

std::vector<Icon> CoreLazyDataProvider::images(const FileInfo& info) {
    if (!info.fileSystem()->isLocal())
        return {};
    const auto names = tagNames(info);
    std::vector<Icon> dots;
    // The last three names count; those that are no colour still take their place.
    const std::size_t first = names.size() > 3 ? names.size() - 3 : 0;
    for (std::size_t index = first; index < names.size(); ++index) {
        if (const auto tag = colorTag(names[index]))
            dots.push_back(dotIcon(*tag));
    }
    return dots;
}

std::optional<std::int64_t> CoreLazyDataProvider::highlightingColorIndex(const FileInfo& info) {
    using Index = ThemeHighlighting::Index;
    // This test comes first, so a link or folder that reports itself executable gets this class,
    // not its own.
    if (info.fileSystem()->isLocal() && isExecutableFile(info))
        return Index::executable.rawIndex;
    if (info.isSymbolicLink())
        return Index::symlink.rawIndex;
    if (info.isFolder())
        return Index::folder.rawIndex;
    return std::nullopt;
}

} // namespace tovra
