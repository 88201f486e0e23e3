#pragma once

#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/Icon.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovra {

// One row's data that a pane loads in the background while the row is drawn.
class LazyItemState {
public:
    virtual ~LazyItemState() = default;

    // False until the row was loaded in the current generation of its pane.
    virtual bool isLoaded() const = 0;
    // The file's own icon or a generic icon of its kind.
    virtual const std::optional<Icon>& fileIcon() const = 0;
    // Contributed by the lazy-data providers; may be empty.
    virtual const std::vector<Icon>& statusIcons() const = 0;
    // Index into the theme's highlighting palette; -1 for none.
    virtual std::int64_t highlightingColor() const = 0;
    // The target of a symbolic link; none for other files and when the target cannot be read.
    virtual const std::optional<FileInfo>& linkTarget() const = 0;
};

// The lazily loaded data of a pane's rows, by raw index (the entry's position in the loaded folder).
class LazyPaneState {
public:
    virtual ~LazyPaneState() = default;

    // An index outside the entries (-1 for the go-up row) gives a row that is not loaded.
    virtual const LazyItemState& itemState(std::int64_t rawIndex) const = 0;
    const LazyItemState& operator[](std::int64_t rawIndex) const { return itemState(rawIndex); }
    // User and group names by id, filled as rows are loaded.
    virtual const std::unordered_map<std::uint32_t, std::string>& owners() const = 0;
    virtual const std::unordered_map<std::uint32_t, std::string>& groups() const = 0;
};

// What an ordering reads beside the rows themselves.
class ListOrderingContext {
public:
    virtual ~ListOrderingContext() = default;
    virtual const LazyPaneState& lazyState() const = 0;
};

} // namespace tovra
