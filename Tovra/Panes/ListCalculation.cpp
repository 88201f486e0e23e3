#include "Tovra/Panes/ListCalculation.h"

#include "Platform/Text/Text.h"
#include "TovraApi/FileModel/DateAddedFileComparator.h"
#include "TovraApi/FileModel/DateCreatedFileComparator.h"
#include "TovraApi/FileModel/DateModifiedFileComparator.h"
#include "TovraApi/FileModel/SizeFileComparator.h"
#include "TovraApi/Util/Threads.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tovra {

namespace {

// What the sort needs of one entry, taken once so that comparisons stay in a compact array instead of
// chasing each record and its path.
struct SortKey {
    // Size or date for the comparators that order by one; 0 otherwise.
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
        const bool ascii = std::all_of(candidate.begin(), candidate.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii)
            return candidate == m_decomposed;
        return platform::text::canonicallyEqual(candidate, m_name);
    }

private:
    const std::string& m_name;
    std::string m_decomposed;
};

// Appends the name's sort key: bytes whose order is the order of file-name comparison up to letter case
// and leading zeros. The name is case-folded and decomposed, then written element by element: a code
// point as UTF-8 (whose byte order is code point order), a run of ASCII digits as the byte "0" (between
// "/" and ":", where such runs sort) followed by the run's length and digits without leading zeros, an
// invalid byte as 0xF8 (above every UTF-8 lead byte) and itself. Names with equal keys are ordered by
// the full comparison.
void appendNameKey(std::string_view name, std::string& out) {
    std::string folded;
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        folded = platform::text::nfd(platform::text::caseFolded(platform::text::nfd(name)));
        name = folded;
    }
    const auto isDigit = [&](std::size_t at) {
        return at < name.size() && name[at] >= '0' && name[at] <= '9';
    };
    std::size_t i = 0;
    while (i < name.size()) {
        if (isDigit(i)) {
            while (name[i] == '0' && isDigit(i + 1))
                ++i;
            auto end = i;
            while (isDigit(end))
                ++end;
            std::size_t length = end - i;
            if (length == 1 && name[i] == '0')
                length = 0;
            out.push_back('0');
            out.push_back(static_cast<char>(length >> 8));
            out.push_back(static_cast<char>(length & 0xff));
            out.append(name.substr(end - length, length));
            i = end;
            continue;
        }
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
            ++i;
            continue;
        }
        // A whole UTF-8 sequence, or an invalid byte.
        const auto spans =
            platform::text::codePoints(name.substr(i, std::min<std::size_t>(4, name.size() - i)));
        if (!spans.empty() && spans.front().codePoint) {
            out.append(name.substr(i, spans.front().length));
            i += spans.front().length;
        } else {
            out.push_back(static_cast<char>(0xf8));
            out.push_back(static_cast<char>(c));
            ++i;
        }
    }
}

std::uint64_t keyPrefixOf(std::string_view key) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0);
    return prefix;
}

SortKey sortKeyOf(const std::vector<FileInfo>& children, std::int64_t raw, Primary primary,
                  std::string& buffer) {
    const auto& info = children[static_cast<std::size_t>(raw)];
    const auto keyOffset = buffer.size();
    appendNameKey(Internal::fileNameView(info.path()), buffer);
    const auto keySize = buffer.size() - keyOffset;
    SortKey key{0,
                keyPrefixOf(std::string_view(buffer).substr(keyOffset)),
                static_cast<std::uint32_t>(raw),
                static_cast<std::uint32_t>(keyOffset),
                static_cast<std::uint32_t>(keySize),
                info.isPlainFolder(),
                true};
    switch (primary) {
    case Primary::size:
        key.number = info.size;
        break;
    case Primary::dateCreated:
        key.numberLoaded = info.contains(FileInfoFields::dateCreated);
        key.number = info.dateCreated;
        break;
    case Primary::dateModified:
        key.numberLoaded = info.contains(FileInfoFields::dateModified);
        key.number = info.dateModified;
        break;
    case Primary::dateAdded:
        key.numberLoaded = info.contains(FileInfoFields::dateAdded);
        key.number = info.dateAdded;
        break;
    case Primary::name:
    case Primary::other:
        break;
    }
    return key;
}

} // namespace

struct ListCalculation::Keys {
    std::vector<SortKey> keys;
    std::string nameKeys;
    Primary primary = Primary::name;
    bool sorted = false;
};

ListCalculation::ListCalculation(ListCalculationRequest request) : m_request(std::move(request)) {
    assertFileAccessAllowed();
    const auto& config = m_request.configuration;
    const auto& children = m_request.folder->children;
    const auto matcher =
        config.filterQuickSelectMatchedItems ? m_request.quickSelect.matcher() : QuickSelectState::Matcher();
    for (std::size_t raw = 0; raw < children.size(); ++raw) {
        const auto& info = children[raw];
        if (!config.showHiddenFiles && info.isHidden())
            continue;
        if (config.globalFilter && !config.globalFilter(info))
            continue;
        if (config.filter && !config.filter(info))
            continue;
        if (matcher && !matcher(info.path().name()))
            continue;
        m_kept.push_back(static_cast<std::int64_t>(raw));
        if (config.maxItemCount >= 1 && static_cast<std::int64_t>(m_kept.size()) >= config.maxItemCount)
            break;
    }

    m_keys = std::make_unique<Keys>();
    auto& keys = *m_keys;
    keys.primary = primaryOf(m_request.ordering.comparator.get());
    keys.keys.reserve(m_kept.size());
    // About the names' size: most keys are as long as their names.
    keys.nameKeys.reserve(m_kept.size() * 24);
    for (const auto raw : m_kept)
        keys.keys.push_back(sortKeyOf(children, raw, keys.primary, keys.nameKeys));
}

ListCalculation::~ListCalculation() = default;

std::size_t ListCalculation::keptCount() const {
    return m_kept.size();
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

// Sorts by name key as KeyOrder does, faster than comparing whole records: a three-way radix quicksort
// on eight key bytes at a time (with how many of them the key holds, so that a key that ends sorts
// before one that goes on with zero bytes). Ranges whose keys are all equal, small ranges and ranges
// that partition badly are left to KeyOrder.
class NameKeySort {
public:
    NameKeySort(const KeyOrder& order, std::string_view nameKeys)
        : m_order(order), m_nameKeys(nameKeys), m_ascending(order.ordering.isAscending) {}

    void sort(SortKey* first, SortKey* last) const {
        const auto count = static_cast<std::size_t>(last - first);
        sort(first, last, 0, 2 * std::bit_width(count) + 8);
    }

private:
    struct Chunk {
        std::uint64_t bytes;
        std::uint32_t length;
    };

    // The chunk at depth, which the key's prefix holds: the sort moves the prefix along as it goes deeper.
    static Chunk chunkAt(const SortKey& key, std::size_t depth) {
        if (depth >= key.keySize)
            return {0, 0};
        return {key.keyPrefix, static_cast<std::uint32_t>(std::min<std::size_t>(8, key.keySize - depth))};
    }

    // Sets the prefix to the eight key bytes at depth (zeros after the key's end). Keys that share their
    // first depth bytes then compare by prefix as by key, which KeyOrder relies on.
    void loadPrefix(SortKey& key, std::size_t depth) const {
        if (depth >= key.keySize) {
            key.keyPrefix = 0;
            return;
        }
        const auto length = std::min<std::size_t>(8, key.keySize - depth);
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_nameKeys.data()) + key.keyOffset + depth;
        std::uint64_t value = 0;
        if (length == 8) {
            std::memcpy(&value, bytes, 8);
            if constexpr (std::endian::native == std::endian::little)
                value = __builtin_bswap64(value);
        } else {
            for (std::size_t i = 0; i < length; ++i)
                value = (value << 8) | bytes[i];
            value <<= 8 * (8 - length);
        }
        key.keyPrefix = value;
    }

    // The order of two chunks in the list's direction.
    int compare(const Chunk& a, const Chunk& b) const {
        int result = 0;
        if (a.bytes != b.bytes)
            result = a.bytes < b.bytes ? -1 : 1;
        else if (a.length != b.length)
            result = a.length < b.length ? -1 : 1;
        return m_ascending ? result : -result;
    }

    void sort(SortKey* first, SortKey* last, std::size_t depth, std::size_t budget) const {
        constexpr std::ptrdiff_t small = 24;
        while (last - first > small) {
            if (budget == 0) {
                std::sort(first, last, m_order);
                return;
            }
            --budget;
            const auto pivot = median(chunkAt(*first, depth), chunkAt(first[(last - first) / 2], depth),
                                      chunkAt(last[-1], depth));
            // [first, less) before the pivot, [less, greater) equal to it, [greater, last) after it.
            auto* less = first;
            auto* greater = last;
            for (auto* at = first; at < greater;) {
                const int order = compare(chunkAt(*at, depth), pivot);
                if (order < 0)
                    std::swap(*less++, *at++);
                else if (order > 0)
                    std::swap(*at, *--greater);
                else
                    ++at;
            }
            sort(first, less, depth, budget);
            if (pivot.length == 8) {
                for (auto* at = less; at < greater; ++at)
                    loadPrefix(*at, depth + 8);
                sort(less, greater, depth + 8, budget + 1);
            } else {
                std::sort(less, greater, m_order); // equal keys
            }
            first = greater;
        }
        std::sort(first, last, m_order);
    }

    Chunk median(const Chunk& a, const Chunk& b, const Chunk& c) const {
        if (compare(a, b) < 0) {
            if (compare(b, c) < 0)
                return b;
            return compare(a, c) < 0 ? c : a;
        }
        if (compare(a, c) < 0)
            return a;
        return compare(b, c) < 0 ? c : b;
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
    const KeyOrder order{m_request.ordering, m_request.folder->children, m_keys->nameKeys, m_keys->primary};
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(rows), keys.end(), order);
    std::vector<std::int64_t> first;
    first.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i)
        first.push_back(static_cast<std::int64_t>(keys[i].raw));
    return makeState(std::move(first), false);
}

ListModelState ListCalculation::finish() {
    auto& keys = m_keys->keys;
    const KeyOrder order{m_request.ordering, m_request.folder->children, m_keys->nameKeys, m_keys->primary};
    if (m_keys->primary == Primary::name) {
        // Plain folders first when they go on top; each group by its name keys.
        auto* first = keys.data();
        auto* last = first + keys.size();
        auto* files = first;
        if (m_request.ordering.showFoldersOnTop)
            files = std::partition(first, last, [](const SortKey& key) { return key.isPlainFolder; });
        const NameKeySort sort(order, m_keys->nameKeys);
        sort.sort(first, files);
        sort.sort(files, last);
    } else {
        std::sort(keys.begin(), keys.end(), order);
    }
    m_keys->sorted = true;
    std::vector<std::int64_t> rows;
    rows.reserve(keys.size() + 1);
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
    if (restore && m_request.preserved)
        m_request.preserved->restore(state);

    if (state.rawIndices.empty() || state.currentIndex != -1)
        return state;
    if (config.showGoUpFolder && config.selectGoUpFolderOnEnter) {
        state.currentIndex = 0;
        return state;
    }
    const auto& quickSelect = m_request.quickSelect;
    const auto matcher = quickSelect.matcher();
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
