#pragma once

#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/FileModel/ComparisonResult.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovra {

class FileInfo;
class Path;

// Orders file information by one property. Every comparator is a strict weak order, so that a list can
// be sorted with it. Comparators hold no state and may be used from any thread.
// Scripts see every comparator through one shared table: "id" and "compare" (FileComparatorLua.cpp).
class FileComparator : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("FileComparator")

    // "name", "extension", "size", "created", "modified", "added".
    virtual std::string_view id() const = 0;
    virtual ComparisonResult compare(const FileInfo& lhs, const FileInfo& rhs) const = 0;

    ostrel::LuaMembers luaMembers() const final;
};

namespace Internal {

// The last component of the path ("/" for the root), without a copy.
std::string_view fileNameView(const Path& path);

// Texts as file lists order them: letters without regard to case, runs of digits by their value
// ("file9" before "File10"); texts that differ only in letter case are the same.
ComparisonResult compareFileNameText(std::string_view lhs, std::string_view rhs);

// The beginning of a name as a sort can use it without the text: up to eight bytes before the first
// digit or non-ASCII byte, letters in lower case, as a big-endian number with zeros after them.
struct FoldedNamePrefix {
    std::uint64_t bytes = 0;
    // How many bytes were taken.
    std::uint8_t length = 0;
    // The whole name was taken.
    bool isWholeName = false;

    static FoldedNamePrefix of(std::string_view name);
    // The order of the two names as compareFileNameText gives it, when the prefixes tell it: they differ
    // within both, or one is a whole name that the other's prefix continues. None otherwise.
    static std::optional<ComparisonResult> compare(const FoldedNamePrefix& lhs, const FoldedNamePrefix& rhs);
};

// Smaller first.
template <class Number> ComparisonResult compareNumbers(Number lhs, Number rhs) {
    if (lhs < rhs)
        return ComparisonResult::orderedAscending;
    if (rhs < lhs)
        return ComparisonResult::orderedDescending;
    return ComparisonResult::orderedSame;
}

// The dates of the group `loaded`: when both were loaded, by value; one that was not loaded comes
// before every loaded one, and two of them are the same.
ComparisonResult compareLoadedDates(bool lhsLoaded, std::int64_t lhs, bool rhsLoaded, std::int64_t rhs);

// The date the "added" and "created" columns show and order by: the date of the group `dateGroup`
// (FileInfoFields::dateAdded or dateCreated) when it was loaded, else the modification date when that
// was; none otherwise. A file system that keeps no such date (Linux keeps no date added) so shows and
// orders by the modification date.
std::optional<std::int64_t> shownDate(const FileInfo& info, bool useAdded);

} // namespace Internal

} // namespace tovra
