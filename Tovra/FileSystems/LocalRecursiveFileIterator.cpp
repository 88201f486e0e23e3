/*
 * Walks a folder tree depth first, one entry for each call of next(), with a stack of levels in
 * place of recursion. The deepest level is read whole on first need, then its children are handed
 * out in turn; a child folder pushes a new level, and a used-up level is popped and reported in
 * post-order. For "/a" holding a file b and a folder c with a file d, the entries are folder /a,
 * file /a/b, folder /a/c, file /a/c/d, then post-order /a/c and /a.
 */
#include "Tovra/FileSystems/LocalRecursiveFileIterator.h"

#include "Tovra/FileSystems/LocalStatMetadata.h"
#include "TovraApi/Errors/POSIXErrors.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tovra {

namespace {

// A child's path as the walk names it: a root ending in "/" gets no second one.
std::string childPath(const std::string& folder, const std::string& name) {
    // Reserving the full length up front lets the path be built with one allocation.
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

} // namespace

LocalRecursiveFileIterator::LocalRecursiveFileIterator(std::shared_ptr<FileSystem> fileSystem, Path path,
                                                       bool records)
    : m_fileSystem(std::move(fileSystem)), m_path(std::move(path)), m_records(records) {}

LocalRecursiveFileIterator::~LocalRecursiveFileIterator() = default;

// Attaches metadata only when there is a record and the walk was asked for records; without
// records, a folder's status is still read but stays internal.
File LocalRecursiveFileIterator::fileOf(const std::string& path, const struct stat* record) const {
    FileData data;
    if (record && m_records)
        data = std::make_shared<LocalStatMetadata>(LocalStatMetadata::fromStat(*record));
    return File(m_fileSystem, Path::get(std::string_view(path)), std::move(data));
}

// Device and inode together identify a folder, since inode numbers repeat across volumes. The
// stack holds exactly the folders above the child, so a match means that descending would loop.
bool LocalRecursiveFileIterator::isAncestor(const struct stat& record) const {
    for (const Level& level : m_levels) {
        if (level.record.st_dev == record.st_dev && level.record.st_ino == record.st_ino)
            return true;
    }
    return false;
}

// Returns the error number, with openFailed telling a folder that could not be opened from a
// listing that broke off; next() goes on after the first kind unless it was the root, and ends
// after the second.
int LocalRecursiveFileIterator::readLevel(Level& level, bool& openFailed) {
    openFailed = false;
    // O_NOFOLLOW makes the open fail if the folder has been replaced by a link since its status
    // was read, so the walk does not leave the tree there.
    const int fd = ::open(level.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        openFailed = true;
        return errno;
    }
    DIR* stream = ::fdopendir(fd);
    if (!stream) {
        // Saved before close(), which may change errno. The descriptor is closed by hand because a
        // failed fdopendir() does not take it over; after success, closedir() closes it.
        const int error = errno;
        ::close(fd);
        openFailed = true;
        return error;
    }
    for (;;) {
        // readdir() returns null both at the end and on failure, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        Child child;
        child.name = name;
        // Some file systems report DT_UNKNOWN for their entries, and only a status read can then
        // tell whether one is a folder.
        const bool mayBeFolder = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
        if (m_records || mayBeFolder) {
            if (::fstatat(fd, name, &child.record, AT_SYMLINK_NOFOLLOW) == 0) {
                child.hasRecord = true;
                child.isFolder = S_ISDIR(child.record.st_mode);
            } else {
                // A child whose status cannot be read stays in the list with isFolder false, so
                // next() reports it as a file without a record.
                child.error = errno;
            }
        }
        level.children.push_back(std::move(child));
    }
    const int error = errno;
    ::closedir(stream);
    return error;
}

// Marks the walk as finished and frees the levels, then passes the last entry through, so the
// caller gets that entry now and none from the next call on.
std::optional<RecursiveFileIteratorEntry>
LocalRecursiveFileIterator::end(std::optional<RecursiveFileIteratorEntry> last) {
    m_isDone = true;
    m_levels.clear();
    m_levels.shrink_to_fit();
    return last;
}

std::optional<RecursiveFileIteratorEntry> LocalRecursiveFileIterator::next() {
    if (m_isDone)
        return std::nullopt;
    if (!m_isStarted) {
        m_isStarted = true;
        const std::vector<char> representation = m_path.fileSystemRepresentation();
        Level root;
        root.path.assign(representation.data());
        if (::lstat(root.path.c_str(), &root.record) != 0) {
            const int error = errno;
            return end(RecursiveFileIteratorEntry::folderError(File(m_fileSystem, m_path, nullptr),
                                                               TovraError::posixRaw(error)));
        }
        // A root that is not a folder, a link included, is the walk's single entry.
        if (!S_ISDIR(root.record.st_mode))
            return end(RecursiveFileIteratorEntry::file(fileOf(root.path, &root.record)));
        File folder = fileOf(root.path, &root.record);
        m_levels.push_back(std::move(root));
        return RecursiveFileIteratorEntry::folder(std::move(folder));
    }
    while (!m_levels.empty()) {
        Level& level = m_levels.back();
        if (!level.isRead) {
            level.isRead = true;
            bool openFailed = false;
            const int error = readLevel(level, openFailed);
            if (openFailed) {
                // The File is made before pop_back(), which destroys the level that the path is
                // read from.
                File folder = fileOf(level.path, nullptr);
                m_levels.pop_back();
                auto entry =
                    RecursiveFileIteratorEntry::folderError(std::move(folder), TovraError::posixRaw(error));
                if (m_levels.empty())
                    return end(std::move(entry));
                return entry;
            }
            // Entries read before the listing failed are dropped with the level and not reported.
            if (error != 0)
                return end(RecursiveFileIteratorEntry::error(TovraError::posixRaw(error)));
        }
        if (level.nextChild == level.children.size()) {
            File folder = fileOf(level.path, &level.record);
            m_levels.pop_back();
            auto entry = RecursiveFileIteratorEntry::folderPostOrder(std::move(folder));
            if (m_levels.empty())
                return end(std::move(entry));
            return entry;
        }
        Child& child = level.children[level.nextChild++];
        std::string path = childPath(level.path, child.name);
        if (child.isFolder) {
            if (isAncestor(child.record))
                continue;
            // All that is needed from child and level is taken before push_back(), which may move
            // the stack's storage and leave both references dangling.
            Level below;
            below.record = child.record;
            File folder = fileOf(path, &child.record);
            below.path = std::move(path);
            m_levels.push_back(std::move(below));
            return RecursiveFileIteratorEntry::folder(std::move(folder));
        }
        return RecursiveFileIteratorEntry::file(fileOf(path, child.hasRecord ? &child.record : nullptr));
    }
    return end(std::nullopt);
}

void LocalRecursiveFileIterator::dispose() {
    end(std::nullopt);
}

} // namespace tovra
