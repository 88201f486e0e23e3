#include "TovraApi/FileModel/ListOrdering.h"

#include "Platform/Memory/HugePages.h"
#include "TovraApi/FileModel/DateAddedFileComparator.h"
#include "TovraApi/FileModel/DateCreatedFileComparator.h"
#include "TovraApi/FileModel/DateModifiedFileComparator.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileNameKeyWriter.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/PathExtensionFileComparator.h"
#include "TovraApi/FileModel/SizeFileComparator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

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
    } else if (dynamic_cast<const DateModifiedFileComparator*>(comparator)) {
        loaded(FileInfoFields::dateModified, info.dateModified);
    } else {
        // Created and added: the date shown, the modification date where the file system keeps no other.
        const auto date =
            Internal::shownDate(info, !dynamic_cast<const DateCreatedFileComparator*>(comparator));
        ranked = date.has_value();
        number = date.value_or(0);
    }
}

// Asks for the cache lines of a record about to be moved.
void prefetch(const FileInfo& info) {
    const auto* bytes = reinterpret_cast<const char*>(&info);
    for (std::size_t line = 0; line < sizeof(FileInfo); line += 64)
        __builtin_prefetch(bytes + line, 1);
}

// Puts the records in the order given, moving each record once along the cycles of the permutation
// (records are large): order(i) is the position of the record that goes to i. Spends the order: each
// value is set to its own index once its record is in place.
// The records of a cycle lie anywhere in memory: the ones a few steps ahead are fetched early, found
// through the order (small enough to stay in the cache), so that the waits for memory overlap.
template <class Order> void applyOrder(std::vector<FileInfo>& infos, Order&& order) {
    constexpr int kAhead = 8;
    const auto count = static_cast<std::uint32_t>(infos.size());
    for (std::uint32_t start = 0; start < count; ++start) {
        if (order(start) == start)
            continue;
        std::uint32_t ahead = start;
        for (int step = 0; step < kAhead; ++step) {
            ahead = order(ahead);
            prefetch(infos[ahead]);
        }
        FileInfo held = std::move(infos[start]);
        std::uint32_t target = start;
        while (order(target) != start) {
            const auto source = order(target);
            // Past the cycle's end this wraps to records already moved: a harmless request.
            ahead = order(ahead);
            prefetch(infos[ahead]);
            infos[target] = std::move(infos[source]);
            order(target) = target;
            target = source;
        }
        infos[target] = std::move(held);
        order(target) = target;
    }
}

// What the name sort keeps of a name beyond its entry, in blocks that are never moved (a growing buffer
// would be copied, and fresh memory costs more than the copy): the key's bytes beyond its first sixteen,
// and the name itself unless the key spells it. Each after its length: one byte below kSpelled, or
// kLong and four bytes.
class NameStore {
public:
    // Where the item lies: its block in the high bits, its offset in the low ones. 0 for none (a key of
    // up to sixteen bytes that spells its name).
    std::uint32_t add(std::string_view tail, std::optional<std::string_view> name) {
        const std::size_t needed = 10 + tail.size() + (name ? name->size() : 0);
        if (m_blocks.empty() || m_used + needed > kBlockSize) {
            // An item longer than a block (a name of over 20,000 bytes) has a block of its own.
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(std::max(kBlockSize, needed)));
            // Offset 0 of the first block would read as none.
            m_used = m_blocks.size() == 1 ? 1 : 0;
        }
        const auto reference = static_cast<std::uint32_t>((m_blocks.size() - 1) << kOffsetBits | m_used);
        char* out = m_blocks.back().get() + m_used;
        out = put(out, tail);
        if (name)
            out = put(out, *name);
        else
            *out++ = static_cast<char>(kSpelled);
        m_used = static_cast<std::size_t>(out - m_blocks.back().get());
        return reference;
    }

    // The key's bytes beyond its first sixteen.
    std::string_view tail(std::uint32_t reference) const {
        if (reference == 0)
            return {};
        return get(m_blocks[reference >> kOffsetBits].get() + (reference & kOffsetMask)).first;
    }

    // The name, unless the key spells it.
    std::optional<std::string_view> name(std::uint32_t reference) const {
        if (reference == 0)
            return std::nullopt;
        const auto tail = get(m_blocks[reference >> kOffsetBits].get() + (reference & kOffsetMask));
        if (static_cast<unsigned char>(*tail.second) == kSpelled)
            return std::nullopt;
        return get(tail.second).first;
    }

private:
    static constexpr unsigned kOffsetBits = 16;
    static constexpr std::uint32_t kOffsetMask = (1u << kOffsetBits) - 1;
    static constexpr std::size_t kBlockSize = std::size_t(1) << kOffsetBits;
    static constexpr unsigned char kSpelled = 0xfe;
    static constexpr unsigned char kLong = 0xff;

    static char* put(char* out, std::string_view text) {
        if (text.size() < kSpelled) {
            *out++ = static_cast<char>(text.size());
        } else {
            *out++ = static_cast<char>(kLong);
            const auto size = static_cast<std::uint32_t>(text.size());
            std::memcpy(out, &size, sizeof size);
            out += sizeof size;
        }
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }
    // The text and what follows it.
    static std::pair<std::string_view, const char*> get(const char* in) {
        std::uint32_t size = static_cast<unsigned char>(*in++);
        if (size == kLong) {
            std::memcpy(&size, in, sizeof size);
            in += sizeof size;
        }
        return {std::string_view(in, size), in + size};
    }

    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_used = 0;
};

// One entry of the name sort, 24 bytes: the first sixteen bytes of the name's key (zeros after its end),
// the record's position, and what the store keeps of its name.
struct NameEntry {
    std::uint64_t keyPrefix;
    std::uint64_t keyNext;
    std::uint32_t position;
    std::uint32_t stored;
};

// The order of the entries' keys. Two keys of up to sixteen bytes that differ also differ once zeros
// are added (no key element begins with a zero byte), and a key of sixteen bytes goes before the keys it
// begins: the chunks decide, then the tails.
int compareKeys(const NameEntry& a, const NameEntry& b, const NameStore& store) {
    if (a.keyPrefix != b.keyPrefix)
        return a.keyPrefix < b.keyPrefix ? -1 : 1;
    if (a.keyNext != b.keyNext)
        return a.keyNext < b.keyNext ? -1 : 1;
    if (a.stored == b.stored)
        return 0;
    return store.tail(a.stored).compare(store.tail(b.stored));
}

// Sorts entries by key (in the direction asked), then by position: a most-significant-byte radix sort,
// in place, on the sixteen bytes the entries hold; small ranges, and keys alike in those bytes, by
// comparison.
class NameEntrySort {
public:
    NameEntrySort(const NameStore& store, bool isAscending) : m_store(store), m_isAscending(isAscending) {}

    void sort(NameEntry* first, NameEntry* last) const { distribute(first, last, 0); }

private:
    static constexpr std::ptrdiff_t kDistributed = 48;
    static constexpr unsigned kKeyBytes = 16;

    bool before(const NameEntry& a, const NameEntry& b) const {
        const int order = compareKeys(a, b, m_store);
        if (order == 0)
            return a.position < b.position;
        return (order < 0) == m_isAscending;
    }

    static unsigned byteAt(const NameEntry& entry, unsigned depth) {
        const auto chunk = depth < 8 ? entry.keyPrefix : entry.keyNext;
        return static_cast<unsigned>(chunk >> (56 - 8 * (depth % 8))) & 0xff;
    }

    // Sorts entries whose keys share their first depth bytes.
    void distribute(NameEntry* first, NameEntry* last, unsigned depth) const {
        if (last - first > kDistributed && depth < kKeyBytes) {
            // Bytes every entry has alike are skipped at once.
            std::uint64_t prefixDifferences = 0;
            std::uint64_t nextDifferences = 0;
            for (auto* at = first + 1; at < last; ++at) {
                prefixDifferences |= at->keyPrefix ^ first->keyPrefix;
                nextDifferences |= at->keyNext ^ first->keyNext;
            }
            const auto alikeIn = [](std::uint64_t differences) {
                return static_cast<unsigned>(std::countl_zero(differences)) / 8;
            };
            const unsigned alike = prefixDifferences != 0 ? alikeIn(prefixDifferences)
                                   : nextDifferences != 0 ? 8 + alikeIn(nextDifferences)
                                                          : kKeyBytes;
            if (alike < kKeyBytes) {
                distributeBy(first, last, std::max(depth, alike));
                return;
            }
        }
        std::sort(first, last, [&](const NameEntry& a, const NameEntry& b) { return before(a, b); });
    }

    // Distributes the entries by their byte at depth, where they differ, then sorts each bucket.
    void distributeBy(NameEntry* first, NameEntry* last, unsigned depth) const {
        // Buckets in the order of the list: byte values upwards, or downwards in a descending one.
        const auto bucketOf = [&](const NameEntry& entry) {
            const auto byte = byteAt(entry, depth);
            return m_isAscending ? byte : 255 - byte;
        };
        std::array<std::uint32_t, 256> counts{};
        for (auto* at = first; at < last; ++at)
            ++counts[bucketOf(*at)];
        // Each entry is swapped into its bucket's next free place.
        std::array<NameEntry*, 256> next;
        std::array<NameEntry*, 256> ends;
        auto* at = first;
        for (std::size_t bucket = 0; bucket < 256; ++bucket) {
            next[bucket] = at;
            at += counts[bucket];
            ends[bucket] = at;
        }
        for (std::size_t bucket = 0; bucket < 256; ++bucket) {
            while (next[bucket] < ends[bucket]) {
                auto entry = *next[bucket];
                for (auto target = bucketOf(entry); target != bucket; target = bucketOf(entry))
                    std::swap(entry, *next[target]++);
                *next[bucket]++ = entry;
            }
        }
        at = first;
        for (std::size_t bucket = 0; bucket < 256; ++bucket) {
            if (counts[bucket] > 1)
                distribute(at, at + counts[bucket], depth + 1);
            at += counts[bucket];
        }
    }

    const NameStore& m_store;
    bool m_isAscending;
};

// Sorts by name alone, on 24-byte entries (NameEntry), with plain folders (when on top) sorted apart
// before the rest, and moves each record once at the end. Entries whose keys are equal (names alike but
// for case or leading zeros, or the same name) are then ordered by their names, stably: the same order
// as the name comparator gives, without reaching the names in the main sort.
void sortByName(std::vector<FileInfo>& infos, bool isAscending, bool showFoldersOnTop) {
    const auto count = infos.size();
    if (count < 2)
        return;
    Internal::FileNameKeyWriter writer(0);
    NameStore store;
    // Every entry is written below: plain folders from the front, the rest from the back.
    const auto entryStore = std::make_unique_for_overwrite<NameEntry[]>(count);
    platform::adviseHugePages(entryStore.get(), count * sizeof(NameEntry));
    const std::span<NameEntry> entries(entryStore.get(), count);
    std::size_t folders = 0;
    std::size_t others = 0;
    constexpr std::uint32_t kAhead = 12;
    for (std::uint32_t position = 0; position < count; ++position) {
        // The names lie anywhere on the heap: the one a few records ahead is fetched early.
        if (position + kAhead < count) {
            const auto& path = infos[position + kAhead].path().rawValue();
            __builtin_prefetch(path.data() + path.size() - 1);
        }
        const FileInfo& info = infos[position];
        const auto name = Internal::fileNameView(info.path());
        bool spellsName = false;
        const auto key = writer.key(name, &spellsName);
        auto& entry =
            showFoldersOnTop && info.isPlainFolder() ? entries[folders++] : entries[count - ++others];
        entry.keyPrefix = Internal::FileNameKeyWriter::chunk(key, 0);
        entry.keyNext = Internal::FileNameKeyWriter::chunk(key, 8);
        entry.position = position;
        entry.stored = key.size() > 16 || !spellsName
                           ? store.add(key.substr(std::min<std::size_t>(key.size(), 16)),
                                       spellsName ? std::nullopt : std::optional(name))
                           : 0;
    }
    const NameEntrySort entrySort(store, isAscending);
    entrySort.sort(entries.data(), entries.data() + folders);
    entrySort.sort(entries.data() + folders, entries.data() + count);

    // Runs of equal keys lie in their stored order, which a stable sort by name keeps among equal names.
    // Names that their keys spell are equal; the others are in the store (or, mixed with them, read).
    const auto wanted =
        isAscending ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending;
    struct Named {
        std::string_view name;
        std::uint32_t position;
    };
    std::vector<Named> run;
    for (std::size_t start = 0; start < count;) {
        auto end = start + 1;
        // A run never joins the folders and the rest.
        const auto groupEnd = start < folders ? folders : count;
        bool spelled = !store.name(entries[start].stored);
        while (end < groupEnd && compareKeys(entries[start], entries[end], store) == 0) {
            spelled = spelled && !store.name(entries[end].stored);
            ++end;
        }
        if (end - start > 1 && !spelled) {
            run.clear();
            bool alike = true;
            for (auto at = start; at < end; ++at) {
                const auto position = entries[at].position;
                const auto name = store.name(entries[at].stored);
                run.push_back({name ? *name : Internal::fileNameView(infos[position].path()), position});
                alike = alike && run.back().name == run.front().name;
            }
            if (!alike) {
                std::stable_sort(run.begin(), run.end(), [&](const Named& a, const Named& b) {
                    return a.name != b.name && Internal::compareFileNameText(a.name, b.name) == wanted;
                });
                for (auto at = start; at < end; ++at)
                    entries[at].position = run[at - start].position;
            }
        }
        start = end;
    }
    // The order alone, compact: the cycles reach it at random.
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = entries[i].position;
    applyOrder(infos, [&](std::uint32_t i) -> std::uint32_t& { return order[i]; });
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
    applyOrder(infos, [&](std::uint32_t i) -> std::uint32_t& { return order[i]; });
}

} // namespace tovra
