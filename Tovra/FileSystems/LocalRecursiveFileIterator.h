#pragma once

#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/RecursiveFileIterator.h"

#include <fts.h>
#include <memory>

namespace tovra {

// The walk of a local tree with fts: physical (links are reported, never followed), without changing
// the working directory, in folder order. Each entry's file carries the complete status record fts
// read for it (LocalStatMetadata); names are taken as bytes. The walk starts at the first next().
//
// A root that cannot be read gives folderError(root) and ends the walk; an unreadable folder inside
// gives folder then folderError, and the walk goes on; a failure of the walk itself gives error and
// ends it.
//
// Without records, fts reads no status of anything but folders (FTS_NOSTAT, types from the directory
// entries) and no entry carries a record: one system call fewer per file.
class LocalRecursiveFileIterator final : public RecursiveFileIterator {
public:
    LocalRecursiveFileIterator(std::shared_ptr<FileSystem> fileSystem, Path path, bool records = true);
    ~LocalRecursiveFileIterator() override;

    std::optional<RecursiveFileIteratorEntry> next() override;
    void dispose() override;

private:
    void closeStream();
    File fileOf(const FTSENT& entry, bool withRecord) const;

    std::shared_ptr<FileSystem> m_fileSystem;
    Path m_path;
    bool m_records;
    FTS* m_stream = nullptr;
    bool m_isDone = false;
};

} // namespace tovra
