#pragma once

#include "TovraApi/Core/Extension.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/Icon.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tovra {

// Extension point: status icons and a highlighting colour for a row, asked when the row is first drawn.
// Both operations are called on a background thread, possibly for several rows at once.
class LazyDataProvider : public Extension {
public:
    ExtensionType extensionType() const final { return extensionTypeOf<LazyDataProvider>(); }

    virtual std::vector<Icon> statusIcons(const FileInfo& info) = 0;
    // An index into the theme's highlighting palette, or none to leave the row's colour as it is.
    virtual std::optional<std::int64_t> highlightingIndex(const FileInfo& info) = 0;
};

} // namespace tovra
