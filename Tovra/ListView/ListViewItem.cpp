/*
 * Turns a row of the list model into the view's own item by copying its file info and working out
 * what drag and drop may do with it.
 */
#include "Tovra/ListView/ListViewItem.h"

#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

ListViewItem ListViewItem::from(const ListModelItem& item) {
    ListViewItem result;
    const FileInfo& info = item.info();
    const bool local = info.fileSystem() && info.fileSystem()->isLocal();
    result.m_fileInfo = info;
    if (local)
        result.m_localPath = info.path().rawValue();
    result.m_isLocalFile = local && item.isFile();
    result.m_isLocalFolder = local && (info.isFolder() || info.isPackage());
    return result;
}

} // namespace tovra
