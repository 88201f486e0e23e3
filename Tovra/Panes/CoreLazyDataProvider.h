#pragma once

#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/FileModel/LazyDataProvider.h"

namespace tovra {

// The application's own row extras: the colour-tag dots of a local file (the colours among its last three
// tags, in their order) and its highlighting class: an executable regular file on the local file system,
// then a symbolic link, then a folder. Linux has no applications, packages or aliases to tell apart.
// Called on the lazy loader's background queue.
class CoreLazyDataProvider final : public LazyDataProvider, public CoreComponent {
public:
    std::vector<Icon> images(const FileInfo& info) override;
    std::optional<std::int64_t> highlightingColorIndex(const FileInfo& info) override;
};

} // namespace tovra
