#pragma once

#include <string>

namespace tovra {

// An image for the interface to resolve: the name of an icon of the freedesktop icon theme
// ("inode-directory", "text-x-generic") or the path of an image file.
struct Icon {
    enum class Kind { themeName, imagePath };

    Kind kind = Kind::themeName;
    std::string value;

    static Icon themeName(std::string name) { return {Kind::themeName, std::move(name)}; }
    static Icon imagePath(std::string path) { return {Kind::imagePath, std::move(path)}; }

    bool operator==(const Icon&) const = default;
};

} // namespace tovra
