#pragma once

#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/ListOrdering.h"
#include "TovraApi/UI/ListModelItem.h"
#include "TovraApi/UI/QuickSelectState.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tovra {

namespace Internal {

// Quick select of a model that has none of its own: it keeps the query and matches everything.
class InertQuickSelectState final : public MutableQuickSelectState {
public:
    std::string query() const override { return m_query; }
    Matcher matcher() const override { return {}; }
    void setQuery(std::string query) override { m_query = std::move(query); }

private:
    std::string m_query;
};

} // namespace Internal

// The read side of a pane's list: its loaded folder, rows, cursor, selection, quick select and ordering.
//
// Rows are addressed by a zero-based visible index 0 ..< count(); row 0 may be the go-up row, which counts
// as a row but is never selected. The requirements beyond folderInfo() answer as an empty list by default,
// so that partial models (tests, previews) need not implement them all.
class ListModel : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("ListModel")

    // The loaded folder; absent before the first folder has been loaded.
    virtual std::optional<FileInfo> folderInfo() const = 0;

    // Visible rows, the go-up row included.
    virtual std::int64_t count() const { return 0; }
    virtual bool showHiddenFiles() const { return false; }
    virtual const QuickSelectState& quickSelect() const;
    // By default no comparator: names only.
    virtual ListOrdering ordering() const { return ListOrdering(nullptr, true, true); }
    // The row at a visible index 0 ..< count().
    virtual ListModelItem item(std::int64_t index) const;
    // Negative when there is no current row.
    virtual std::int64_t currentIndex() const { return -1; }
    virtual std::int64_t selectedCount() const { return 0; }
    virtual std::vector<std::int64_t> selectedIndices() const { return {}; }
    virtual bool isSelected(std::int64_t /*index*/) const { return false; }
    // The index of the row's entry in the loaded folder's entries; -1 for the go-up row.
    virtual std::int64_t rawIndex(std::int64_t /*index*/) const { return -1; }

    // The file of folderInfo().
    std::optional<File> folder() const;
    bool isEmpty() const { return count() == 0; }
    bool isValidIndex(std::int64_t index) const { return index >= 0 && index < count(); }
    bool isAnythingSelected() const { return selectedCount() > 0; }
    bool hasCurrent() const { return currentIndex() >= 0; }
    std::int64_t lastIndex() const { return count() - 1; }
    std::optional<ListModelItem> currentItem() const;
    // The current row when it is a file row.
    std::optional<FileInfo> currentFileInfo() const;
    std::optional<File> currentFile() const;
    // The selected file rows in display order; the go-up row is skipped.
    std::vector<FileInfo> selectedFileInfos() const;
    std::vector<File> selectedFiles() const;
    // The selection when anything is selected, else the file under the cursor.
    bool hasActiveFiles() const;
    std::vector<FileInfo> activeFileInfos() const;
    std::vector<File> activeFiles() const;
    bool isLocalFileSystem() const;
    // The folder's file system can be written to and its storage device is not mounted read-only; false
    // when the folder, the feature or the device information is missing. Reads only folderInfo(), which
    // the list loaded with the folder, so it never waits on the disk. Not a Lua member.
    bool isMutableFileSystem() const;

    ostrel::LuaMembers luaMembers() const override;

protected:
    // The read member table; the mutable table starts from it.
    static const ostrel::LuaMembers& readMembers();
};

} // namespace tovra
