#pragma once

#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/FileModel/ComparisonResult.h"
#include "TovraApi/FileModel/FileComparator.h"

#include <memory>
#include <vector>

namespace tovra {

class FileInfo;

// How a file list is ordered: by one comparator, in one direction, with or without plain folders on
// top. Ties of the comparator are broken by name, in the same direction.
//
// Scripts see a copy with read-only members (ListOrderingLua.cpp).
class ListOrdering : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("ListOrdering")

    ListOrdering(std::shared_ptr<const FileComparator> comparator, bool isAscending, bool showFoldersOnTop)
        : comparator(std::move(comparator)), isAscending(isAscending), showFoldersOnTop(showFoldersOnTop) {}

    std::shared_ptr<const FileComparator> comparator;
    bool isAscending;
    bool showFoldersOnTop;

    // Whether a goes before b. A strict weak order: plain folders first when kept on top (whatever the
    // direction), then the comparator, then the name.
    bool isBefore(const FileInfo& a, const FileInfo& b) const;

    // Sorts by isBefore, keeping the order of entries that compare the same.
    void sort(std::vector<FileInfo>& infos) const;

    ostrel::LuaMembers luaMembers() const override;
};

} // namespace tovra
