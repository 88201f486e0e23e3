#pragma once

#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/RecursiveFileIterator.h"

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tovra {

// The walk of a local tree: physical (links are reported, never followed), in folder order, each folder
// before and after its contents. Each entry's file carries the complete status record read for it
// (LocalStatMetadata); names are taken as bytes. The walk starts at the first next().
//
// A folder's entries are read at once and their records read relative to the open folder (fstatat), so the
// kernel never walks the whole path again for each file; one folder is open at a time, whatever the depth.
// A folder met again below itself (a bind mount) is skipped.
//
// A root that cannot be read gives folderError(root) and ends the walk; an unreadable folder inside
// gives folder then folderError, and the walk goes on; a folder whose listing fails midway, or any other
// failure of the walk itself, gives error and ends it.
//
// Without records, nothing but folders (and entries of unknown type) has its status read, types come from
// the folder entries, and no entry carries a record: one system call fewer per file.
class LocalRecursiveFileIterator final : public RecursiveFileIterator {
public:
    LocalRecursiveFileIterator(std::shared_ptr<FileSystem> fileSystem, Path path, bool records = true);
    ~LocalRecursiveFileIterator() override;

    std::optional<RecursiveFileIteratorEntry> next() override;
    void dispose() override;

private:
    // One entry of a folder as read: its name, and its record unless none was read (error: why).
    struct Child {
        std::string name;
        struct stat record;
        bool hasRecord = false;
        bool isFolder = false;
        int error = 0;
    };
    // A folder being walked: its path, its own record, and its entries once read.
    struct Level {
        std::string path;
        struct stat record;
        bool isRead = false;
        std::vector<Child> children;
        std::size_t nextChild = 0;
    };

    // Reads the entries of the deepest level; an error number, or 0.
    int readLevel(Level& level, bool& openFailed);
    bool isAncestor(const struct stat& record) const;
    File fileOf(const std::string& path, const struct stat* record) const;
    std::optional<RecursiveFileIteratorEntry> end(std::optional<RecursiveFileIteratorEntry> last);

    std::shared_ptr<FileSystem> m_fileSystem;
    Path m_path;
    bool m_records;
    bool m_isStarted = false;
    bool m_isDone = false;
    std::vector<Level> m_levels;
};

} // namespace tovra
