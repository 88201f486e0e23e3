#include "Tovra/Panes/ListCalculation.h"

#include "Platform/Memory/HugePages.h"
#include "Platform/Text/Ascii.h"
#include "Platform/Text/Text.h"
#include "Platform/Text/Utf8.h"
#include "TovraApi/FileModel/DateAddedFileComparator.h"
#include "TovraApi/FileModel/DateCreatedFileComparator.h"
#include "TovraApi/FileModel/DateModifiedFileComparator.h"
#include "TovraApi/FileModel/FileNameKeyWriter.h"
#include "TovraApi/FileModel/SizeFileComparator.h"
#include "TovraApi/Util/Threads.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace tovra {

namespace {

// What the sort needs of one entry, taken once so that comparisons stay in a compact array instead of
// chasing each record and its path.
struct SortKey {
    // Size or date for the comparators that order by one. By name: bytes 8 to 15 of the name key, as
    // keyPrefix holds bytes 0 to 7, which the name sort moves into keyPrefix when it gets there.
    std::int64_t number;
    // Eight bytes of the name key, big-endian, for a quick decision: the first eight, and while the name
    // sort runs those at the depth it reached (keys it compares then share the bytes before).
    std::uint64_t keyPrefix;
    std::uint32_t raw;
    std::uint32_t keyOffset;
    std::uint32_t keySize;
    bool isPlainFolder;
    // The date's group was loaded (dates that were not come first).
    bool numberLoaded;
};

enum class Primary { name, size, dateCreated, dateModified, dateAdded, other };

Primary primaryOf(const FileComparator* comparator) {
    if (dynamic_cast<const NameFileComparator*>(comparator))
        return Primary::name;
    if (dynamic_cast<const SizeFileComparator*>(comparator))
        return Primary::size;
    if (dynamic_cast<const DateCreatedFileComparator*>(comparator))
        return Primary::dateCreated;
    if (dynamic_cast<const DateModifiedFileComparator*>(comparator))
        return Primary::dateModified;
    if (dynamic_cast<const DateAddedFileComparator*>(comparator))
        return Primary::dateAdded;
    return Primary::other;
}

// Canonical equality with the name to select, normalised once: an ASCII name is its own decomposition.
class NameMatcher {
public:
    explicit NameMatcher(const std::string& name) : m_name(name), m_decomposed(platform::text::nfd(name)) {}

    bool matches(std::string_view candidate) const {
        if (candidate == m_name)
            return true;
        if (platform::text::isAsciiText(candidate))
            return candidate == m_decomposed;
        return platform::text::canonicallyEqual(candidate, m_name);
    }

private:
    const std::string& m_name;
    std::string m_decomposed;
};

SortKey sortKeyOf(const FileInfo& info, std::int64_t raw, Primary primary,
                  Internal::FileNameKeyWriter& writer) {
    const auto [keyOffset, keySize] = writer.append(Internal::fileNameView(info.path()));
    const auto nameKey = writer.keys().substr(keyOffset, keySize);
    SortKey key{0,
                Internal::FileNameKeyWriter::chunk(nameKey, 0),
                static_cast<std::uint32_t>(raw),
                keyOffset,
                keySize,
                info.isPlainFolder(),
                true};
    switch (primary) {
    case Primary::size:
        key.number = info.size;
        break;
    case Primary::dateCreated:
    case Primary::dateAdded: {
        // The date the column shows: the modification date where the file system keeps no other.
        const auto date = Internal::shownDate(info, primary == Primary::dateAdded);
        key.numberLoaded = date.has_value();
        key.number = date.value_or(0);
        break;
    }
    case Primary::dateModified:
        key.numberLoaded = info.contains(FileInfoFields::dateModified);
        key.number = info.dateModified;
        break;
    case Primary::name:
        key.number = static_cast<std::int64_t>(Internal::FileNameKeyWriter::chunk(nameKey, 8));
        break;
    case Primary::other:
        break;
    }
    return key;
}

} // namespace

struct ListCalculation::Keys {
    // About the names' size: most keys are as long as their names.
    explicit Keys(std::size_t count) : names(count * 24) {
        keys.reserve(count);
        platform::adviseHugePages(keys.data(), count * sizeof(SortKey));
    }

    std::vector<SortKey> keys;
    Internal::FileNameKeyWriter names;
    Primary primary = Primary::name;
    bool sorted = false;
};

bool ListCalculation::lists(const ListModelConfiguration& configuration, const FileInfo& info) {
    if (!configuration.showHiddenFiles && info.isHidden())
        return false;
    if (configuration.globalFilter && !configuration.globalFilter(info))
        return false;
    return !configuration.filter || configuration.filter(info);
}

QuickSelectState::Matcher ListCalculation::quickSelectMatcher(const LoadedFolder& folder,
                                                              const ListModelConfiguration& configuration,
                                                              const QueryMatcher& query) {
    return query.forList([&](const QuickSelectState::Matcher& typed) {
        for (const auto& info : folder.children) {
            if (lists(configuration, info) && typed(info.path().name()))
                return true;
        }
        return false;
    });
}

ListCalculation::ListCalculation(ListCalculationRequest request) : m_request(std::move(request)) {
    assertFileAccessAllowed();
    const auto& config = m_request.configuration;
    const auto& children = m_request.folder->children;
    m_matcher = quickSelectMatcher(*m_request.folder, config, m_request.quickSelect);
    const auto matcher = config.filterQuickSelectMatchedItems ? m_matcher : QuickSelectState::Matcher();
    m_keys = std::make_unique<Keys>(children.size());
    auto& keys = *m_keys;
    keys.primary = primaryOf(m_request.ordering.comparator.get());
    // Each entry's key is taken while its record is at hand.
    for (std::size_t raw = 0; raw < children.size(); ++raw) {
        const auto& info = children[raw];
        if (!lists(config, info))
            continue;
        if (matcher && !matcher(info.path().name()))
            continue;
        ++m_keptCount;
        keys.keys.push_back(sortKeyOf(info, static_cast<std::int64_t>(raw), keys.primary, keys.names));
        if (config.maxItemCount >= 1 && static_cast<std::int64_t>(m_keptCount) >= config.maxItemCount)
            break;
    }
}

ListCalculation::~ListCalculation() = default;

std::size_t ListCalculation::keptCount() const {
    return m_keptCount;
}

namespace {

// A total order: the ordering's rule, then the stored order, so that an unstable sort (and a partial
// one) gives exactly what a stable sort of the ordering gives.
struct KeyOrder {
    const ListOrdering& ordering;
    const std::vector<FileInfo>& children;
    std::string_view nameKeys;
    Primary primary;

    ComparisonResult primaryResult(const SortKey& a, const SortKey& b) const {
        switch (primary) {
        case Primary::name:
            return ComparisonResult::orderedSame;
        case Primary::size:
            return Internal::compareNumbers(a.number, b.number);
        case Primary::dateCreated:
        case Primary::dateModified:
        case Primary::dateAdded:
            return Internal::compareLoadedDates(a.numberLoaded, a.number, b.numberLoaded, b.number);
        case Primary::other:
            break;
        }
        return ordering.comparator->compare(children[static_cast<std::size_t>(a.raw)],
                                            children[static_cast<std::size_t>(b.raw)]);
    }

    bool operator()(const SortKey& a, const SortKey& b) const {
        if (ordering.showFoldersOnTop && a.isPlainFolder != b.isPlainFolder)
            return a.isPlainFolder;
        auto result = primaryResult(a, b);
        if (result == ComparisonResult::orderedSame) {
            if (a.keyPrefix != b.keyPrefix) {
                result = a.keyPrefix < b.keyPrefix ? ComparisonResult::orderedAscending
                                                   : ComparisonResult::orderedDescending;
            } else {
                const int order =
                    nameKeys.substr(a.keyOffset, a.keySize).compare(nameKeys.substr(b.keyOffset, b.keySize));
                if (order != 0)
                    result =
                        order < 0 ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending;
                else
                    result = Internal::compareFileNameText(Internal::fileNameView(children[a.raw].path()),
                                                           Internal::fileNameView(children[b.raw].path()));
            }
        }
        if (result == ComparisonResult::orderedSame)
            return a.raw < b.raw;
        return result == (ordering.isAscending ? ComparisonResult::orderedAscending
                                               : ComparisonResult::orderedDescending);
    }
};

// Sorts by name key as KeyOrder does, faster than comparing whole records: a most-significant-byte
// radix sort, in place, on the key bytes the prefixes hold (bytes every key has alike are skipped eight
// at a time; a key that ends goes before those that go on). Keys that are equal and small ranges are
// left to KeyOrder, after a look at the prefixes.
class NameKeySort {
public:
    NameKeySort(const KeyOrder& order, std::string_view nameKeys)
        : m_order(order), m_nameKeys(nameKeys), m_ascending(order.ordering.isAscending) {}

    void sort(SortKey* first, SortKey* last) const { distribute(first, last, 0); }

private:
    // Ranges this large are distributed by one key byte; smaller ones are sorted by comparison.
    static constexpr std::ptrdiff_t kDistributed = 32;
    // End of key, then the 256 byte values.
    static constexpr std::size_t kBuckets = 257;

    // Sets the prefix to the eight key bytes at depth (a multiple of eight), which bytes 8 to 15 already
    // hold in number. Keys that share their first depth bytes then compare by prefix as by key, which
    // KeyOrder relies on.
    void loadPrefix(SortKey& key, std::size_t depth) const {
        key.keyPrefix =
            depth == 8
                ? static_cast<std::uint64_t>(key.number)
                : Internal::FileNameKeyWriter::chunk(m_nameKeys.substr(key.keyOffset, key.keySize), depth);
    }

    // Sorts keys that share their first depth bytes, whose prefixes hold the eight bytes from depth
    // rounded down to a multiple of eight.
    void distribute(SortKey* first, SortKey* last, std::size_t depth) const {
        while (last - first > kDistributed) {
            const auto chunk = depth & ~std::size_t(7);
            // Bytes that every key has alike are skipped at once.
            std::uint64_t differences = 0;
            std::size_t shortest = first->keySize;
            for (auto* at = first + 1; at < last; ++at) {
                differences |= at->keyPrefix ^ first->keyPrefix;
                shortest = std::min<std::size_t>(shortest, at->keySize);
            }
            const auto alike =
                std::min(chunk + static_cast<std::size_t>(std::countl_zero(differences)) / 8, shortest);
            if (alike == chunk + 8) {
                depth = alike;
                for (auto* at = first; at < last; ++at)
                    loadPrefix(*at, depth);
                continue;
            }
            depth = std::max(depth, alike);
            const auto shift = 56 - 8 * (depth - chunk);
            // Bucket 0 comes first in the list: the keys that end, or in a descending list the byte 0xff.
            const auto ended = m_ascending ? std::size_t(0) : std::size_t(256);
            const auto bucketOf = [&](const SortKey& key) -> std::size_t {
                if (depth >= key.keySize)
                    return ended;
                const auto byte = static_cast<std::size_t>((key.keyPrefix >> shift) & 0xff);
                return m_ascending ? byte + 1 : 255 - byte;
            };
            std::array<std::size_t, kBuckets> counts{};
            for (auto* at = first; at < last; ++at)
                ++counts[bucketOf(*at)];
            if (counts[ended] == static_cast<std::size_t>(last - first)) {
                std::sort(first, last, m_order); // equal keys
                return;
            }
            // Each key is swapped into its bucket's next free place.
            std::array<SortKey*, kBuckets> next;
            std::array<SortKey*, kBuckets> ends;
            auto* at = first;
            for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
                next[bucket] = at;
                at += counts[bucket];
                ends[bucket] = at;
            }
            for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
                while (next[bucket] < ends[bucket]) {
                    auto key = *next[bucket];
                    for (auto target = bucketOf(key); target != bucket; target = bucketOf(key))
                        std::swap(key, *next[target]++);
                    *next[bucket]++ = key;
                }
            }
            at = first;
            for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
                auto* end = at + counts[bucket];
                if (end - at > 1) {
                    if (bucket == ended) {
                        std::sort(at, end, m_order);
                    } else {
                        if ((depth + 1) % 8 == 0)
                            for (auto* key = at; key < end; ++key)
                                loadPrefix(*key, depth + 1);
                        distribute(at, end, depth + 1);
                    }
                }
                at = end;
            }
            return;
        }
        // Prefixes that differ decide; those that do not are left to KeyOrder.
        std::sort(first, last, [&](const SortKey& a, const SortKey& b) {
            if (a.keyPrefix != b.keyPrefix)
                return (a.keyPrefix < b.keyPrefix) == m_ascending;
            return m_order(a, b);
        });
    }

    const KeyOrder& m_order;
    std::string_view m_nameKeys;
    bool m_ascending;
};

} // namespace

std::optional<ListModelState> ListCalculation::provisional(std::size_t rows) {
    auto& keys = m_keys->keys;
    if (m_keys->sorted || keys.size() <= rows)
        return std::nullopt;
    const KeyOrder order{m_request.ordering, m_request.folder->children, m_keys->names.keys(),
                         m_keys->primary};
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(rows), keys.end(), order);
    std::vector<std::int64_t> first;
    first.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i)
        first.push_back(static_cast<std::int64_t>(keys[i].raw));
    return makeState(std::move(first), false);
}

ListModelState ListCalculation::finish() {
    auto& keys = m_keys->keys;
    const KeyOrder order{m_request.ordering, m_request.folder->children, m_keys->names.keys(),
                         m_keys->primary};
    if (m_keys->primary == Primary::name) {
        // Plain folders first when they go on top; each group by its name keys.
        auto* first = keys.data();
        auto* last = first + keys.size();
        auto* files = first;
        if (m_request.ordering.showFoldersOnTop)
            files = std::partition(first, last, [](const SortKey& key) { return key.isPlainFolder; });
        const NameKeySort sort(order, m_keys->names.keys());
        sort.sort(first, files);
        sort.sort(files, last);
    } else {
        std::sort(keys.begin(), keys.end(), order);
    }
    m_keys->sorted = true;
    std::vector<std::int64_t> rows;
    rows.reserve(keys.size() + 1);
    platform::adviseHugePages(rows.data(), rows.capacity() * sizeof(std::int64_t));
    for (const auto& key : keys)
        rows.push_back(static_cast<std::int64_t>(key.raw));
    m_keys.reset();
    return makeState(std::move(rows), true);
}

ListModelState ListCalculation::makeState(std::vector<std::int64_t> entryRows, bool restore) const {
    const auto& config = m_request.configuration;
    ListModelState state;
    state.data = m_request.folder;
    if (config.showGoUpFolder && m_request.folder->parent)
        entryRows.insert(entryRows.begin(), -1);
    state.rawIndices = std::move(entryRows);

    if (m_request.nameToSelect) {
        const NameMatcher name(*m_request.nameToSelect);
        for (std::size_t row = 0; row < state.rawIndices.size(); ++row) {
            const auto raw = state.rawIndices[row];
            if (raw >= 0 && name.matches(Internal::fileNameView(state.info(raw).path())))
                state.currentIndex = static_cast<std::int64_t>(row);
        }
    }
    if (restore && m_request.preserved) {
        m_request.preserved->restore(state);
        // An entry this calculation hides (a hidden file, a filter) leaves the selection: what is counted
        // is what the keys act on.
        if (!state.selectedRawIndices.empty()) {
            ListModelState::RawIndexSet shown;
            shown.reserve(state.selectedRawIndices.size());
            for (const std::int64_t raw : state.rawIndices)
                if (raw >= 0 && state.selectedRawIndices.contains(raw))
                    shown.insert(raw);
            state.selectedRawIndices = std::move(shown);
        }
    }

    if (state.rawIndices.empty() || state.currentIndex != -1)
        return state;
    if (config.showGoUpFolder && config.selectGoUpFolderOnEnter) {
        state.currentIndex = 0;
        return state;
    }
    const auto& matcher = m_matcher;
    for (std::size_t row = state.hasGoUpRow() ? 1 : 0; row < state.rawIndices.size(); ++row) {
        if (!matcher || matcher(state.info(state.rawIndices[row]).path().name())) {
            state.currentIndex = static_cast<std::int64_t>(row);
            return state;
        }
    }
    // Row 0 as a row: the go-up row matches only an empty quick select.
    const auto first = state.rawIndices.front();
    if (first < 0 ? !matcher : (!matcher || matcher(state.info(first).path().name())))
        state.currentIndex = 0;
    return state;
}

ListModelState calculateState(ListCalculationRequest request) {
    return ListCalculation(std::move(request)).finish();
}

} // namespace tovra
