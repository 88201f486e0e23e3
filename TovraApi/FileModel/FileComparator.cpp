#include "TovraApi/FileModel/FileComparator.h"

#include "Platform/Text/Ascii.h"
#include "Platform/Text/Text.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/Path.h"

#include <algorithm>
#include <string.h>

namespace tovra::Internal {

namespace {

// Whether texts match without regard to case. Bytes both begin with are skipped up to the last ASCII
// character among them: case folding and canonical ordering never reach across such a character, and
// names in a list often share long beginnings.
bool differOnlyInCase(std::string_view lhs, std::string_view rhs) {
    auto start = static_cast<std::size_t>(
        std::mismatch(lhs.begin(), lhs.end(), rhs.begin(), rhs.end()).first - lhs.begin());
    while (start > 0 && static_cast<unsigned char>(lhs[start - 1]) >= 0x80)
        --start;
    return platform::text::equalsIgnoringCase(lhs.substr(start), rhs.substr(start));
}

} // namespace

std::string_view fileNameView(const Path& path) {
    const std::string_view text = path.rawValue();
    if (path.isRoot())
        return text;
    // memrchr scans by words, rfind by bytes: lists take every name this way.
    const auto* slash = static_cast<const char*>(::memrchr(text.data(), '/', text.size()));
    return slash ? text.substr(static_cast<std::size_t>(slash - text.data()) + 1) : text;
}

ComparisonResult compareFileNameText(std::string_view lhs, std::string_view rhs) {
    // The no-locale comparison orders texts that match without regard to case by their bytes last; here
    // they are the same, and such texts are neighbours in its order, so this stays a strict weak order.
    const int order = platform::text::compareNoLocale(lhs, rhs);
    if (order == 0 || differOnlyInCase(lhs, rhs))
        return ComparisonResult::orderedSame;
    return order < 0 ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending;
}

FoldedNamePrefix FoldedNamePrefix::of(std::string_view name) {
    FoldedNamePrefix prefix;
    const std::size_t count = std::min<std::size_t>(name.size(), 8);
    std::size_t taken = 0;
    for (; taken < count; ++taken) {
        auto c = static_cast<unsigned char>(name[taken]);
        // Digits form runs compared by value, and other bytes may be folded or normalised: from there on
        // only the text comparison can order names.
        if (c >= 0x80 || (c >= '0' && c <= '9'))
            break;
        c = static_cast<unsigned char>(platform::text::asciiLower(static_cast<char>(c)));
        prefix.bytes |= static_cast<std::uint64_t>(c) << (56 - 8 * taken);
    }
    prefix.length = static_cast<std::uint8_t>(taken);
    prefix.isWholeName = taken == name.size();
    return prefix;
}

std::optional<ComparisonResult> FoldedNamePrefix::compare(const FoldedNamePrefix& lhs,
                                                          const FoldedNamePrefix& rhs) {
    const std::uint64_t difference = lhs.bytes ^ rhs.bytes;
    if (difference == 0)
        return std::nullopt;
    const auto at = static_cast<std::uint8_t>(std::countl_zero(difference) / 8);
    // Both have a folded ASCII character there, or one name ends there while the other goes on with one:
    // the order of those characters (or the shorter name first) is the order of the texts.
    const bool decided = (at < lhs.length && at < rhs.length) || (lhs.isWholeName && at == lhs.length) ||
                         (rhs.isWholeName && at == rhs.length);
    if (!decided)
        return std::nullopt;
    return lhs.bytes < rhs.bytes ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending;
}

ComparisonResult compareLoadedDates(bool lhsLoaded, std::int64_t lhs, bool rhsLoaded, std::int64_t rhs) {
    if (lhsLoaded && rhsLoaded)
        return compareNumbers(lhs, rhs);
    return compareNumbers(lhsLoaded, rhsLoaded);
}

std::optional<std::int64_t> shownDate(const FileInfo& info, bool useAdded) {
    if (useAdded ? info.contains(FileInfoFields::dateAdded) : info.contains(FileInfoFields::dateCreated))
        return useAdded ? info.dateAdded : info.dateCreated;
    if (info.contains(FileInfoFields::dateModified))
        return info.dateModified;
    return std::nullopt;
}

} // namespace tovra::Internal
