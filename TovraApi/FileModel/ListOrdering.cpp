#include "TovraApi/FileModel/ListOrdering.h"

#include "TovraApi/FileModel/DateAddedFileComparator.h"
#include "TovraApi/FileModel/DateCreatedFileComparator.h"
#include "TovraApi/FileModel/DateModifiedFileComparator.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileNameKeyWriter.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/PathExtensionFileComparator.h"
#include "TovraApi/FileModel/SizeFileComparator.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tovra {

namespace {

// What the built-in comparators compare, taken once per entry so that a sort need not reach the records.
enum class KeyKind { name, number, extension, other };

KeyKind keyKindOf(const FileComparator* comparator) {
    if (dynamic_cast<const NameFileComparator*>(comparator))
        return KeyKind::name;
    if (dynamic_cast<const SizeFileComparator*>(comparator) ||
        dynamic_cast<const DateCreatedFileComparator*>(comparator) ||
        dynamic_cast<const DateModifiedFileComparator*>(comparator) ||
        dynamic_cast<const DateAddedFileComparator*>(comparator))
        return KeyKind::number;
    if (dynamic_cast<const PathExtensionFileComparator*>(comparator))
        return KeyKind::extension;
    return KeyKind::other;
}

// The number a number comparator orders by; an unloaded date ranks before every loaded one (rank 0).
void numberKeyOf(const FileComparator* comparator, const FileInfo& info, bool& ranked, std::int64_t& number) {
    const auto loaded = [&](FileInfoFields group, std::int64_t value) {
        ranked = info.contains(group);
        number = ranked ? value : 0;
    };
    if (dynamic_cast<const SizeFileComparator*>(comparator)) {
        ranked = true;
        number = info.size;
    } else if (dynamic_cast<const DateCreatedFileComparator*>(comparator)) {
        loaded(FileInfoFields::dateCreated, info.dateCreated);
    } else if (dynamic_cast<const DateModifiedFileComparator*>(comparator)) {
        loaded(FileInfoFields::dateModified, info.dateModified);
    } else {
        loaded(FileInfoFields::dateAdded, info.dateAdded);
    }
}

// Asks for the cache lines of a record about to be moved.
void prefetch(const FileInfo& info) {
    const auto* bytes = reinterpret_cast<const char*>(&info);
    for (std::size_t line = 0; line < sizeof(FileInfo); line += 64)
        __builtin_prefetch(bytes + line, 1);
}

// Puts the records in the order given, moving each record once along the cycles of the permutation
// (records are large): order[i] is the position of the record that goes to i. Spends `order`.
// The records of a cycle lie anywhere in memory: the ones a few steps ahead are fetched early, found
// through `order` (small enough to stay in the cache), so that the waits for memory overlap.
void applyOrder(std::vector<FileInfo>& infos, std::vector<std::uint32_t>& order) {
    constexpr int kAhead = 8;
    for (std::uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        std::uint32_t ahead = start;
        for (int step = 0; step < kAhead; ++step) {
            ahead = order[ahead];
            prefetch(infos[ahead]);
        }
        FileInfo held = std::move(infos[start]);
        std::uint32_t target = start;
        while (order[target] != start) {
            const auto source = order[target];
            // Past the cycle's end this wraps to records already moved: a harmless request.
            ahead = order[ahead];
            prefetch(infos[ahead]);
            infos[target] = std::move(infos[source]);
            order[target] = target;
            target = source;
        }
        infos[target] = std::move(held);
        order[target] = target;
    }
}

// Sorts by name alone: the first sixteen bytes of each name's key, its size and the position, 24 bytes an
// entry (most keys differ within them), with plain folders (when on top) sorted apart before the rest.
// Entries are sorted by key, then runs of equal keys (names alike but for case or leading zeros) by
// their names: the same order as compareNames in sort(), without reaching the names in the main sort.
void sortByName(std::vector<FileInfo>& infos, bool isAscending, bool showFoldersOnTop) {
    struct Entry {
        std::uint64_t keyPrefix;
        std::uint64_t keyNext;
        std::uint32_t position;
        std::uint32_t keySize;
    };
    Internal::FileNameKeyWriter writer(infos.size() * 24);
    // Each key's offset, then (after the sort) the order for applyOrder.
    std::vector<std::uint32_t> keyOffsets(infos.size());
    // Every entry is written below.
    const auto entryStore = std::make_unique_for_overwrite<Entry[]>(infos.size());
    const std::span<Entry> entries(entryStore.get(), infos.size());
    std::size_t folders = 0;
    if (showFoldersOnTop) {
        for (const auto& info : infos)
            folders += info.isPlainFolder() ? 1 : 0;
    }
    std::size_t nextFolder = 0;
    std::size_t nextOther = folders;
    for (std::uint32_t position = 0; position < infos.size(); ++position) {
        const FileInfo& info = infos[position];
        const auto [keyOffset, keySize] = writer.append(Internal::fileNameView(info.path()));
        keyOffsets[position] = keyOffset;
        auto& entry = entries[showFoldersOnTop && info.isPlainFolder() ? nextFolder++ : nextOther++];
        entry.position = position;
        entry.keySize = keySize;
    }
    // Prefixes once the writer no longer moves its buffer.
    const std::string_view allKeys = writer.keys();
    const auto keyOf = [&](const Entry& entry) {
        return allKeys.substr(keyOffsets[entry.position], entry.keySize);
    };
    for (auto& entry : entries) {
        entry.keyPrefix = Internal::FileNameKeyWriter::chunk(keyOf(entry), 0);
        entry.keyNext = Internal::FileNameKeyWriter::chunk(keyOf(entry), 8);
    }
    // The order of the keys: the chunks hold their first sixteen bytes, zeros after the end.
    const auto compareKeys = [&](const Entry& a, const Entry& b) {
        if (a.keyPrefix != b.keyPrefix)
            return a.keyPrefix < b.keyPrefix ? -1 : 1;
        if (a.keyNext != b.keyNext)
            return a.keyNext < b.keyNext ? -1 : 1;
        if (a.keySize <= 16 && b.keySize <= 16)
            return a.keySize == b.keySize ? 0 : a.keySize < b.keySize ? -1 : 1;
        return keyOf(a)
            .substr(std::min<std::size_t>(a.keySize, 16))
            .compare(keyOf(b).substr(std::min<std::size_t>(b.keySize, 16)));
    };
    const auto byKey = [&](const Entry& a, const Entry& b) {
        const int order = compareKeys(a, b);
        if (order == 0)
            return a.position < b.position;
        return (order < 0) == isAscending;
    };
    const auto wanted =
        isAscending ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending;
    const auto byName = [&](const Entry& a, const Entry& b) {
        const auto nameA = Internal::fileNameView(infos[a.position].path());
        const auto nameB = Internal::fileNameView(infos[b.position].path());
        return nameA != nameB && Internal::compareFileNameText(nameA, nameB) == wanted;
    };
    const auto sortRange = [&](auto begin, auto end) {
        std::sort(begin, end, byKey);
        // Equal keys lie in their stored order: a stable sort by name keeps it among equal names.
        for (auto run = begin; run != end;) {
            auto runEnd = std::next(run);
            while (runEnd != end && compareKeys(*run, *runEnd) == 0)
                ++runEnd;
            if (runEnd - run > 1)
                std::stable_sort(run, runEnd, byName);
            run = runEnd;
        }
    };
    sortRange(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(folders));
    sortRange(entries.begin() + static_cast<std::ptrdiff_t>(folders), entries.end());
    auto& order = keyOffsets;
    for (std::size_t i = 0; i < entries.size(); ++i)
        order[i] = entries[i].position;
    applyOrder(infos, order);
}

} // namespace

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
    // What every comparison needs of an entry, taken once into a compact array with the name keys side by
    // side: sorting then stays in a few megabytes instead of chasing each record and its path. Only a
    // comparator the sort does not know (a plug-in's) is asked about the records themselves, and names
    // (or extensions) whose keys are equal are compared in full.
    struct Key {
        std::uint64_t keyPrefix;
        // The size or date of a number comparator.
        std::int64_t number = 0;
        std::uint32_t position;
        std::uint32_t keyOffset;
        std::uint32_t keySize;
        std::uint32_t nameOffset;
        std::uint32_t nameSize;
        // The extension's key, for the extension comparator.
        std::uint32_t extensionOffset = 0;
        std::uint32_t extensionSize = 0;
        bool isPlainFolder = false;
        bool isRanked = false;
    };
    const auto kind = keyKindOf(comparator.get());
    if (kind == KeyKind::name) {
        sortByName(infos, isAscending, showFoldersOnTop);
        return;
    }
    Internal::FileNameKeyWriter writer(infos.size() * 24);
    // The names too, for those whose keys are equal (often the same name).
    std::string names;
    std::vector<Key> keys;
    keys.reserve(infos.size());
    for (std::size_t position = 0; position < infos.size(); ++position) {
        const FileInfo& info = infos[position];
        const auto name = Internal::fileNameView(info.path());
        const auto [keyOffset, keySize] = writer.append(name);
        Key key{0,
                0,
                static_cast<std::uint32_t>(position),
                keyOffset,
                keySize,
                static_cast<std::uint32_t>(names.size()),
                static_cast<std::uint32_t>(name.size())};
        names.append(name);
        key.isPlainFolder = info.isPlainFolder();
        if (kind == KeyKind::number) {
            numberKeyOf(comparator.get(), info, key.isRanked, key.number);
        } else if (kind == KeyKind::extension) {
            // Plain folders have the empty extension.
            const auto [offset, size] =
                writer.append(key.isPlainFolder ? std::string() : info.path().pathExtension());
            key.extensionOffset = offset;
            key.extensionSize = size;
        }
        keys.push_back(key);
    }
    // Prefixes once the writer no longer moves its buffer.
    const std::string_view allKeys = writer.keys();
    const std::string_view allNames = names;
    for (auto& key : keys)
        key.keyPrefix = Internal::FileNameKeyWriter::chunk(allKeys.substr(key.keyOffset, key.keySize), 0);

    const auto byKeyThenText = [&](std::string_view a, std::string_view b, auto fullText) {
        const int order = a.compare(b);
        if (order != 0)
            return order < 0 ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending;
        return fullText();
    };
    const auto compareNames = [&](const Key& a, const Key& b) {
        if (a.keyPrefix != b.keyPrefix)
            return a.keyPrefix < b.keyPrefix ? ComparisonResult::orderedAscending
                                             : ComparisonResult::orderedDescending;
        // The prefix holds the first eight bytes of both keys.
        const auto skip = [](const Key& key) { return std::min<std::uint32_t>(key.keySize, 8); };
        return byKeyThenText(allKeys.substr(a.keyOffset + skip(a), a.keySize - skip(a)),
                             allKeys.substr(b.keyOffset + skip(b), b.keySize - skip(b)), [&] {
                                 const auto nameA = allNames.substr(a.nameOffset, a.nameSize);
                                 const auto nameB = allNames.substr(b.nameOffset, b.nameSize);
                                 return nameA == nameB ? ComparisonResult::orderedSame
                                                       : Internal::compareFileNameText(nameA, nameB);
                             });
    };
    const auto compareKeys = [&](const Key& a, const Key& b) {
        switch (kind) {
        case KeyKind::name:
            return ComparisonResult::orderedSame;
        case KeyKind::number:
            if (a.isRanked != b.isRanked)
                return Internal::compareNumbers(a.isRanked, b.isRanked);
            return Internal::compareNumbers(a.number, b.number);
        case KeyKind::extension:
            return byKeyThenText(allKeys.substr(a.extensionOffset, a.extensionSize),
                                 allKeys.substr(b.extensionOffset, b.extensionSize),
                                 [&] { return comparator->compare(infos[a.position], infos[b.position]); });
        case KeyKind::other:
            break;
        }
        return comparator->compare(infos[a.position], infos[b.position]);
    };
    const auto wanted =
        isAscending ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending;
    // The same rule as isBefore(), then the stored order: a total order, so that an unstable sort (which
    // needs no buffer) keeps entries that compare the same in their order.
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (showFoldersOnTop && a.isPlainFolder != b.isPlainFolder)
            return a.isPlainFolder;
        auto result = compareKeys(a, b);
        if (result == ComparisonResult::orderedSame)
            result = compareNames(a, b);
        if (result == ComparisonResult::orderedSame)
            return a.position < b.position;
        return result == wanted;
    });
    std::vector<std::uint32_t> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].position;
    applyOrder(infos, order);
}

} // namespace tovra
