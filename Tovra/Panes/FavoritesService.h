#pragma once

#include "TovraApi/Configuration/NamedPath.h"
#include "TovraApi/Plugins/Service.h"
#include "TovraApi/Util/SimpleCounter.h"

#include <optional>
#include <string>
#include <vector>

namespace tovra {

// One entry of the favorites file: a location, a named group of entries, or a separator.
struct FavoriteItem {
    enum class Kind { localPath, group, separator };

    Kind kind = Kind::separator;
    // A location's key and raw path text.
    NamedPath namedPath;
    // A group's key and entries.
    std::string groupName;
    std::vector<FavoriteItem> items;

    static FavoriteItem location(NamedPath namedPath) {
        return {Kind::localPath, std::move(namedPath), {}, {}};
    }
    static FavoriteItem group(std::string name, std::vector<FavoriteItem> items) {
        return {Kind::group, {}, std::move(name), std::move(items)};
    }
    static FavoriteItem separator() { return {}; }

    // Groups compare by name only, whatever their entries.
    bool operator==(const FavoriteItem& other) const {
        if (kind != other.kind)
            return false;
        switch (kind) {
        case Kind::localPath:
            return namedPath == other.namedPath;
        case Kind::group:
            return groupName == other.groupName;
        case Kind::separator:
            return true;
        }
        return false;
    }
};

// The favorites file as a service of the global context.
class FavoritesService : public Service {
public:
    // The entries of the file, read again after configurationCounter() moved.
    virtual const std::vector<FavoriteItem>& items() = 0;
    // Adds the path under the name (without one, the last component of the parsed path; a taken name gets a
    // unique variant) unless the name already holds that path, then writes the file.
    virtual void addFavorite(const std::optional<std::string>& name, const std::string& path) = 0;
    // Moved by whoever sees the file change on disk.
    virtual SimpleCounter& configurationCounter() = 0;
    // Why the file's entries could not be read the last time, a sentence; none when they were (or there is
    // no file).
    virtual std::optional<std::string> readProblem() { return std::nullopt; }
};

} // namespace tovra
