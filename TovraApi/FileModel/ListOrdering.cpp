#include "TovraApi/FileModel/ListOrdering.h"

#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/NameFileComparator.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tovra {

bool ListOrdering::isBefore(const FileInfo& a, const FileInfo& b) const {
    if (showFoldersOnTop) {
        const bool aIsFolder = a.isPlainFolder();
        if (aIsFolder != b.isPlainFolder())
            return aIsFolder;
    }
    auto result = comparator->compare(a, b);
    if (result == ComparisonResult::orderedSame)
        result = NameFileComparator::instance()->compare(a, b);
    return result == (isAscending ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending);
}

void ListOrdering::sort(std::vector<FileInfo>& infos) const {
    // What every comparison needs of an entry, taken once into a compact array with the names side by
    // side: sorting then stays in a few megabytes instead of chasing each record and its path.
    struct Key {
        std::size_t position;
        std::size_t nameOffset;
        std::size_t nameSize;
        Internal::FoldedNamePrefix namePrefix;
        bool isPlainFolder;
    };
    std::string names;
    std::vector<Key> keys;
    keys.reserve(infos.size());
    for (std::size_t position = 0; position < infos.size(); ++position) {
        const auto name = Internal::fileNameView(infos[position].path());
        keys.push_back(Key{position, names.size(), name.size(), Internal::FoldedNamePrefix::of(name),
                           infos[position].isPlainFolder()});
        names.append(name);
    }
    const std::string_view allNames = names;
    const auto compareNames = [allNames](const Key& a, const Key& b) {
        if (const auto decided = Internal::FoldedNamePrefix::compare(a.namePrefix, b.namePrefix))
            return *decided;
        return Internal::compareFileNameText(allNames.substr(a.nameOffset, a.nameSize),
                                             allNames.substr(b.nameOffset, b.nameSize));
    };
    const bool byName = dynamic_cast<const NameFileComparator*>(comparator.get()) != nullptr;
    const auto wanted =
        isAscending ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending;
    // The same rule as isBefore().
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (showFoldersOnTop && a.isPlainFolder != b.isPlainFolder)
            return a.isPlainFolder;
        auto result = byName ? ComparisonResult::orderedSame
                             : comparator->compare(infos[a.position], infos[b.position]);
        if (result == ComparisonResult::orderedSame)
            result = compareNames(a, b);
        return result == wanted;
    });
    // Records are large: move each once along the cycles of the permutation rather than into a copy.
    std::vector<bool> placed(infos.size());
    for (std::size_t start = 0; start < infos.size(); ++start) {
        if (placed[start] || keys[start].position == start)
            continue;
        FileInfo held = std::move(infos[start]);
        std::size_t target = start;
        while (keys[target].position != start) {
            infos[target] = std::move(infos[keys[target].position]);
            placed[target] = true;
            target = keys[target].position;
        }
        infos[target] = std::move(held);
        placed[target] = true;
    }
}

} // namespace tovra
