#pragma once

#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/Icon.h"

#include <optional>

namespace tovra {

// The application's icons by file kind, shared by every pane.
class IconCache {
public:
    virtual ~IconCache() = default;

    // The icon of the file's kind when it is ready: a plain folder's at once, otherwise the icon of the
    // file's extension once loaded (the first request starts loading it); none for a file without an
    // extension. Main thread.
    virtual std::optional<Icon> loadIcon(const FileInfo& info) = 0;
    // The generic icon of the file's kind, looked up at once: folder, document, or the extension's type.
    // Any thread.
    virtual Icon genericIcon(const FileInfo& info) const = 0;
};

} // namespace tovra
