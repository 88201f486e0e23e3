#pragma once

#include "TovraApi/Core/Extension.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/Icon.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tovra {

// Supplies the decorations of a list row, computed lazily for each visible item. Both operations are
// called on a background thread, possibly for several rows at once.
class LazyDataProvider : public Extension {
public:
    ExtensionType extensionType() const override { return extensionTypeOf<LazyDataProvider>(); }

    // Images to show beside the item; may be empty.
    virtual std::vector<Icon> images(const FileInfo& info) = 0;
    // The colour to highlight the item with, or none.
    virtual std::optional<std::int64_t> highlightingColorIndex(const FileInfo& info) = 0;
};

} // namespace tovra
