#pragma once

#include "TovraApi/FileModel/Icon.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tovra {

class FileInfo;
class LazyDataProvider;

// The decorations of one list row.
class LazyData {
public:
    LazyData(std::vector<Icon> images, std::optional<std::int64_t> highlightingColorIndex)
        : m_images(std::move(images)), m_highlightingColorIndex(highlightingColorIndex) {}

    // What several providers answer together: the images of all of them in provider order, the colour
    // of the last one that gives a colour.
    static std::shared_ptr<const LazyData>
    collect(const std::vector<std::shared_ptr<LazyDataProvider>>& providers, const FileInfo& info);

    const std::vector<Icon>& images() const { return m_images; }
    std::optional<std::int64_t> highlightingColorIndex() const { return m_highlightingColorIndex; }

private:
    std::vector<Icon> m_images;
    std::optional<std::int64_t> m_highlightingColorIndex;
};

} // namespace tovra
