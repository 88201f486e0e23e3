#include "Tovra/FileSystems/LocalRecursiveFileIterator.h"

#include "Tovra/FileSystems/LocalStatMetadata.h"
#include "TovraApi/Errors/POSIXErrors.h"

#include <cerrno>

namespace tovra {

LocalRecursiveFileIterator::LocalRecursiveFileIterator(std::shared_ptr<FileSystem> fileSystem, Path path,
                                                       bool records)
    : m_fileSystem(std::move(fileSystem)), m_path(std::move(path)), m_records(records) {}

LocalRecursiveFileIterator::~LocalRecursiveFileIterator() {
    closeStream();
}

void LocalRecursiveFileIterator::closeStream() {
    if (m_stream) {
        ::fts_close(m_stream);
        m_stream = nullptr;
    }
}

File LocalRecursiveFileIterator::fileOf(const FTSENT& entry, bool withRecord) const {
    Path path = Path::get(std::string_view(entry.fts_path, entry.fts_pathlen));
    FileData data;
    // Under FTS_NOSTAT fts keeps no record for any entry, folders included.
    if (withRecord && m_records && entry.fts_statp)
        data = std::make_shared<LocalStatMetadata>(LocalStatMetadata::fromStat(*entry.fts_statp));
    return File(m_fileSystem, std::move(path), std::move(data));
}

std::optional<RecursiveFileIteratorEntry> LocalRecursiveFileIterator::next() {
    if (m_isDone)
        return std::nullopt;
    if (!m_stream) {
        std::vector<char> root = m_path.fileSystemRepresentation();
        char* const roots[] = {root.data(), nullptr};
        m_stream = ::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR | (m_records ? 0 : FTS_NOSTAT), nullptr);
        if (!m_stream) {
            m_isDone = true;
            return RecursiveFileIteratorEntry::folderError(File(m_fileSystem, m_path, nullptr),
                                                           POSIXErrors::of<ENOENT>());
        }
    }
    for (;;) {
        errno = 0;
        const FTSENT* entry = ::fts_read(m_stream);
        if (!entry) {
            const int error = errno;
            closeStream();
            m_isDone = true;
            if (error != 0)
                return RecursiveFileIteratorEntry::error(TovraError::posixRaw(error));
            return std::nullopt;
        }
        switch (entry->fts_info) {
        case FTS_D:
            return RecursiveFileIteratorEntry::folder(fileOf(*entry, true));
        case FTS_DP:
            return RecursiveFileIteratorEntry::folderPostOrder(fileOf(*entry, true));
        case FTS_F:
        case FTS_SL:
        case FTS_SLNONE:
        case FTS_DEFAULT:
            return RecursiveFileIteratorEntry::file(fileOf(*entry, true));
        case FTS_NS:
            // fts opens any root; one that cannot be read ends the walk as a root that cannot be opened.
            if (entry->fts_level == FTS_ROOTLEVEL) {
                const int error = entry->fts_errno;
                closeStream();
                m_isDone = true;
                return RecursiveFileIteratorEntry::folderError(File(m_fileSystem, m_path, nullptr),
                                                               TovraError::posixRaw(error));
            }
            return RecursiveFileIteratorEntry::file(fileOf(*entry, false));
        case FTS_NSOK:
            return RecursiveFileIteratorEntry::file(fileOf(*entry, false));
        case FTS_DNR:
            return RecursiveFileIteratorEntry::folderError(fileOf(*entry, false),
                                                           TovraError::posixRaw(entry->fts_errno));
        case FTS_ERR: {
            const int error = entry->fts_errno;
            closeStream();
            m_isDone = true;
            return RecursiveFileIteratorEntry::error(TovraError::posixRaw(error));
        }
        default: // cycles, "." and "..", whiteouts
            continue;
        }
    }
}

void LocalRecursiveFileIterator::dispose() {
    m_isDone = true;
    closeStream();
}

} // namespace tovra
