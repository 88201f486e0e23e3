/*
 * Merges the decorations several providers give for one file into a single immutable object.
 */
#include "TovraApi/FileModel/LazyData.h"

#include "TovraApi/FileModel/LazyDataProvider.h"

namespace tovra {

std::shared_ptr<const LazyData>
LazyData::collect(const std::vector<std::shared_ptr<LazyDataProvider>>& providers, const FileInfo& info) {
    std::vector<Icon> images;
    std::optional<std::int64_t> colorIndex;
    for (const auto& provider : providers) {
        auto more = provider->images(info);
        images.insert(images.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
        // A provider without a colour leaves the earlier one standing: answers of 3, none, 5, none
        // give 5.
        if (const auto index = provider->highlightingColorIndex(info))
            colorIndex = index;
    }
    return std::make_shared<const LazyData>(std::move(images), colorIndex);
}

} // namespace tovra
