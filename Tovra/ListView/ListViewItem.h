#pragma once

#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/UI/ListModelItem.h"

#include <optional>
#include <string>

namespace tovra {

// What a list view reads of one row. The empty item (all absent, both flags false) stands for a row of a
// pane that is gone.
class ListViewItem {
public:
    ListViewItem() = default;
    // A go-up row describes the parent folder; a file row its file. Only items of local file systems
    // carry a path.
    static ListViewItem from(const ListModelItem& item);

    // The path bytes of the item's file when its file system is local.
    const std::optional<std::string>& localPath() const { return m_localPath; }
    const std::optional<FileInfo>& fileInfo() const { return m_fileInfo; }
    // A file row (not the go-up row) of a local file system: a row that may be dragged out.
    bool isLocalFile() const { return m_isLocalFile; }
    // A folder or package of a local file system: a row that may receive a drop.
    bool isLocalFolder() const { return m_isLocalFolder; }

private:
    std::optional<std::string> m_localPath;
    std::optional<FileInfo> m_fileInfo;
    bool m_isLocalFile = false;
    bool m_isLocalFolder = false;
};

} // namespace tovra
