/*
 * Serves a local archive as a read-only file system. The constructor walks the headers once into
 * m_tree, and listings, walks, link reads and file details are then answered from that tree,
 * without opening the archive again. Paths go through lookup, which follows links and yields a
 * tree node. Opening a file needs a sequential reader, so openInputStream keeps one reader between
 * streams and moves it forwards where it can, opening another when the entry lies behind or the
 * kept reader is in use. m_mutex guards the kept reader, its busy mark and the count of opened
 * readers. Damage found by the first walk is reported after or beside the entries that could be
 * read.
 */
#include "Kasbel/ArchiveFileSystem.h"

#include "Kasbel/Archive.h"
#include "Kasbel/ArchiveInputStream.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/EmptyRecursiveFileIterator.h"
#include "TovraApi/FileModel/FileNodeIterator.h"
#include "TovraApi/FileModel/SimpleFileIterator.h"
#include "TovraApi/FileModel/SortingFileNodeRecursiveIterator.h"
#include "TovraApi/Util/Threads.h"

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace kasbel {

namespace {

// True when text, read from folder, never climbs above the root and is not absolute.
bool linkTextStaysInside(const std::string& text, std::size_t folderDepth) {
    // An absolute target would leave the archive's root, so it fails at once, as does an empty
    // text.
    if (text.empty() || text.front() == '/')
        return false;
    // Signed, so that a climb above the root shows as a negative depth.
    auto depth = static_cast<std::int64_t>(folderDepth);
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further slash find gives npos, which min turns into the text's end; start then
        // becomes size + 1 and the loop stops after the last name.
        const auto end = std::min(text.find('/', start), text.size());
        const std::string_view name(text.data() + start, end - start);
        if (name == "..")
            --depth;
        else if (!name.empty() && name != ".")
            ++depth;
        // Checked after each name, not just at the end: from depth 1, "../../a/b" goes 1, 0, -1
        // and fails here, though it would finish at depth 1 again. "../b" goes 1, 0, 1 and passes.
        if (depth < 0)
            return false;
        start = end + 1;
    }
    return true;
}

// Copies the node, so the data handed out does not point into the file system's own tree.
tovra::FileData nodeData(const ArchiveNode& node) {
    return std::make_shared<const ArchiveNode>(node);
}

// A listing of a damaged archive: the entries read, then the damage as its incompleteness.
class DamagedFileIterator final : public tovra::FileIterator {
public:
    DamagedFileIterator(std::shared_ptr<tovra::FileIterator> entries, tovra::TovraError damage)
        : m_entries(std::move(entries)), m_damage(std::move(damage)) {}

    std::optional<tovra::File> next() override { return m_entries->next(); }
    // Reports the damage from the start, whether or not the entries have been taken yet.
    std::optional<tovra::TovraError> incompleteness() const override { return m_damage; }
    void dispose() override { m_entries->dispose(); }

private:
    std::shared_ptr<tovra::FileIterator> m_entries;
    tovra::TovraError m_damage;
};

// A walk of a damaged archive: its entries, then an error entry with the damage.
class DamagedRecursiveFileIterator final : public tovra::RecursiveFileIterator {
public:
    DamagedRecursiveFileIterator(std::shared_ptr<tovra::RecursiveFileIterator> entries,
                                 tovra::TovraError damage)
        : m_entries(std::move(entries)), m_damage(std::move(damage)) {}

    // Passes the entries through, then gives the damage exactly once, then nothing. The wrapped
    // iterator is asked again after its end, so it must go on returning nothing there.
    std::optional<tovra::RecursiveFileIteratorEntry> next() override {
        if (auto entry = m_entries->next())
            return entry;
        if (m_reported)
            return std::nullopt;
        m_reported = true;
        return tovra::RecursiveFileIteratorEntry::error(m_damage);
    }
    void dispose() override { m_entries->dispose(); }

private:
    std::shared_ptr<tovra::RecursiveFileIterator> m_entries;
    tovra::TovraError m_damage;
    bool m_reported = false;
};

} // namespace

// The file system has to be owned by a shared_ptr, since get, getChildren, openInputStream and
// others call shared_from_this().
std::shared_ptr<ArchiveFileSystem> ArchiveFileSystem::make(std::optional<tovra::File> parent,
                                                           std::string localPath, ArchiveLimits limits) {
    return std::make_shared<ArchiveFileSystem>(std::move(parent), std::move(localPath), limits);
}

// Builds the whole tree up front with a reader of its own. Crossing a limit makes readHeaders
// throw, which fails the construction; a broken archive is instead noted as damage, and the
// entries before the break stay usable.
ArchiveFileSystem::ArchiveFileSystem(std::optional<tovra::File> parent, std::string localPath,
                                     ArchiveLimits limits)
    : m_parent(std::move(parent)), m_localPath(std::move(localPath)), m_limits(limits) {
    Archive reader(m_localPath, m_limits);
    m_tree.entryMode = S_IFDIR | 0777;
    // The root carries the archive's own date, so that a folder extracted from it is not dated 1970.
    struct stat status {};
    if (::stat(m_localPath.c_str(), &status) == 0)
        m_tree.dateCreated = m_tree.dateModified = status.st_mtime;
    reader.readHeaders(true, m_tree);
    if (auto damage = reader.damage()) {
        // Nothing read: the file is no archive this reader can open.
        if (m_tree.children().empty())
            throw *damage;
        // The message names the parent file where there is one, because the local path may carry a
        // different name.
        const auto name = m_parent ? m_parent->path().name() : tovra::Path::get(m_localPath).name();
        damage->setDescription("\"" + name + "\" is damaged: " + damage->description());
        m_damage = std::move(damage);
    }
    reader.close();
}

// Closes the kept reader even if a stream still shares it; a later read from that reader fails
// with EBADF.
ArchiveFileSystem::~ArchiveFileSystem() {
    if (m_cachedArchive)
        m_cachedArchive->close();
}

int ArchiveFileSystem::readerOpenCount() const {
    const std::lock_guard lock(m_mutex);
    return m_readerOpenCount;
}

// No node data is attached; lookup finds nodes by path and ignores the data argument.
tovra::File ArchiveFileSystem::get(const tovra::Path& path) {
    return tovra::File(shared_from_this(), path, nullptr);
}

// Makes one pass over the names, replacing links as it meets them. With a link /a to "x", /a/b/c
// becomes /x, then /x/b, then /x/b/c. The new target is not itself checked for being a link in
// this pass; resolveLinks repeats the pass for that. With followLast false a link in the last
// place is kept, while those before it are still followed.
std::optional<tovra::Path> ArchiveFileSystem::resolvePass(const tovra::Path& path, bool followLast) const {
    if (path.isRoot())
        return path;
    const auto names = path.nonRootComponents();
    tovra::Path current = tovra::Path::root();
    bool resolving = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        current = current.appendingComponent(names[i]);
        const bool isLast = i + 1 == names.size();
        if (!resolving || (isLast && !followLast))
            continue;
        const ArchiveNode* node = m_tree.find(current);
        if (!node) {
            // Nothing is stored below a link, so a miss may just mean that an earlier target is
            // itself a link. The remaining names are appended unchanged, for the next pass to
            // resolve or for lookup to miss.
            resolving = false;
            continue;
        }
        if (node->resolvedPath && !node->resolvedPath->empty()) {
            // Absolute targets count from the archive's root, and ".." stops there.
            current = current.parent().resolve(*node->resolvedPath);
            if (isLast)
                break;
        }
    }
    return current;
}

// Repeats the pass until the path no longer changes. The bound is what ends a cycle: with /a
// linking to "b" and /b to "a", the path alternates between the two until the passes run out, and
// the result is none.
std::optional<tovra::Path> ArchiveFileSystem::resolveLinks(const tovra::Path& path, bool followLast) const {
    tovra::Path current = path;
    for (int pass = 0; pass < kMaxLinkPasses; ++pass) {
        auto next = resolvePass(current, followLast);
        if (!next)
            return std::nullopt;
        if (*next == current)
            return current;
        current = std::move(*next);
    }
    return std::nullopt;
}

// The returned path is the resolved one, which can differ from the path asked for. The node
// pointer leads into m_tree, which is filled by the constructor and only read by the methods after
// it.
std::optional<ArchiveFileSystem::Lookup>
ArchiveFileSystem::lookup(const tovra::Path& path, const tovra::FileData&, bool followLast) const {
    auto resolved = resolveLinks(path, followLast);
    if (!resolved)
        return std::nullopt;
    const ArchiveNode* node = m_tree.find(*resolved);
    if (!node)
        return std::nullopt;
    return Lookup{node, std::move(*resolved)};
}

std::shared_ptr<tovra::FileIterator> ArchiveFileSystem::getChildren(const tovra::Path& path,
                                                                    const tovra::FileData& data) {
    tovra::assertFileAccessAllowed();
    const auto found = lookup(path, data, true);
    std::shared_ptr<tovra::FileIterator> entries = tovra::SimpleFileIterator::empty();
    // The iterator gets the path as asked and the node the links lead to, so a linked folder lists
    // its target's children. A missing path gives an empty listing, not an error.
    if (found)
        entries =
            std::make_shared<tovra::FileNodeIterator<ArchiveNode>>(shared_from_this(), path, *found->node);
    if (m_damage)
        return std::make_shared<DamagedFileIterator>(std::move(entries), *m_damage);
    return entries;
}

std::shared_ptr<tovra::RecursiveFileIterator> ArchiveFileSystem::walk(const tovra::Path& path,
                                                                      const tovra::FileData& data) {
    tovra::assertFileAccessAllowed();
    // A link is walked as itself: a copy of it is a link, never what it points to.
    const auto found = lookup(path, data, false);
    std::shared_ptr<tovra::RecursiveFileIterator> entries = tovra::EmptyRecursiveFileIterator();
    if (found)
        entries = std::make_shared<tovra::SortingFileNodeRecursiveIterator<ArchiveNode>>(shared_from_this(),
                                                                                         path, *found->node);
    if (m_damage)
        return std::make_shared<DamagedRecursiveFileIterator>(std::move(entries), *m_damage);
    return entries;
}

bool ArchiveFileSystem::exists(const tovra::Path& path, const tovra::FileData& data) {
    tovra::assertFileAccessAllowed();
    // The last link is not followed, so a link whose target is missing still exists.
    return lookup(path, data, false).has_value();
}

// Gives none for an entry without link text, and ENOENT for a missing one. Text that stays below
// the archive's root is returned unchanged.
std::optional<std::string> ArchiveFileSystem::readSymbolicLink(const tovra::Path& path,
                                                               const tovra::FileData& data) {
    tovra::assertFileAccessAllowed();
    const auto found = lookup(path, data, false);
    if (!found)
        throw tovra::POSIXErrors::of<ENOENT>();
    const auto& text = found->node->resolvedPath;
    if (!text || text->empty())
        return std::nullopt;
    // Taken from the resolved path, so that ".." counts from the folder that really holds the
    // link.
    const tovra::Path folder = found->path.parent();
    if (linkTextStaysInside(*text, folder.nonRootComponents().size()))
        return *text;
    // Absolute or climbing text is resolved within the archive and rewritten relative to the
    // link's folder. For a link in /a/b with the text "/x", the target is the archive's own /x,
    // expressed from /a/b.
    return folder.resolve(*text).relativeString(folder);
}

// This and the other changing operations below ignore their arguments and throw, since nothing
// here writes to the archive.
void ArchiveFileSystem::makeFolder(const tovra::Path&, const tovra::FileData&, std::uint16_t) {
    tovra::assertFileAccessAllowed();
    throw tovra::GenericErrors::unsupported();
}

void ArchiveFileSystem::makeSymbolicLink(const tovra::Path&, const tovra::FileData&, std::string_view,
                                         std::uint16_t) {
    tovra::assertFileAccessAllowed();
    throw tovra::GenericErrors::unsupported();
}

void ArchiveFileSystem::moveToTrash(const tovra::Path&, const tovra::FileData&) {
    tovra::assertFileAccessAllowed();
    throw tovra::GenericErrors::unsupported();
}

void ArchiveFileSystem::delete_(const tovra::Path&, const tovra::FileData&) {
    tovra::assertFileAccessAllowed();
    throw tovra::GenericErrors::unsupported();
}

void ArchiveFileSystem::rename(const tovra::Path&, const tovra::FileData&, const tovra::Path&) {
    tovra::assertFileAccessAllowed();
    throw tovra::GenericErrors::unsupported();
}

void ArchiveFileSystem::writeAttributes(const tovra::Path&, const tovra::FileData&,
                                        const std::vector<tovra::FileAttribute>&) {
    tovra::assertFileAccessAllowed();
    throw tovra::GenericErrors::unsupported();
}

std::unique_ptr<tovra::FileOutputStream> ArchiveFileSystem::openOutputStream(const tovra::Path&,
                                                                             const tovra::FileData&,
                                                                             tovra::FileOutputStreamFlags,
                                                                             std::uint16_t) {
    throw tovra::GenericErrors::unsupported();
}

std::shared_ptr<tovra::FileWatcher> ArchiveFileSystem::watch(const tovra::Path&, tovra::FileWatchMode,
                                                             tovra::FileWatchHandler) {
    throw tovra::GenericErrors::unsupported();
}

// Frees the kept reader for the next stream without closing it, so its position is reused. The
// comparison keeps a late release of a replaced reader from clearing the busy mark of its
// successor.
void ArchiveFileSystem::releaseCachedReader(const std::shared_ptr<Archive>& archive) {
    const std::lock_guard lock(m_mutex);
    if (m_cachedArchive == archive)
        m_cachedBusy = false;
}

// Tries the kept reader first, then a new one. If the kept reader has read data of entry 5,
// opening entry 8 moves it on, while entry 3 or 5 is behind and needs a new reader. The stream
// receives a release callback, which returns a kept reader or closes a private one.
std::unique_ptr<tovra::FileInputStream> ArchiveFileSystem::openInputStream(const tovra::Path& path,
                                                                           const tovra::FileData& data) {
    tovra::assertFileAccessAllowed();
    // Streams follow a final link, as opening a file does.
    const auto found = lookup(path, data, true);
    if (!found)
        throw tovra::POSIXErrors::of<ENOENT>();
    if (found->node->isFolder())
        throw tovra::POSIXErrors::of<EISDIR>();
    const auto index = found->node->entryIndex;
    // A hard link whose target was not found has number 0, so there is no data to seek.
    if (index == 0)
        throw tovra::POSIXErrors::of<ENOENT>();
    // A hard link carries its target's entry number, and seek compares the path in that header. If
    // /b is a hard link to /a at entry 3, the seek must therefore ask for entry 3 with /a.
    const tovra::Path entryPath =
        found->node->dataPath ? tovra::Path::get(*found->node->dataPath) : found->path;

    // The callback holds the file system weakly, so it does not keep it alive; once the file
    // system is gone, releasing does nothing.
    const std::weak_ptr<ArchiveFileSystem> weakSelf =
        std::static_pointer_cast<ArchiveFileSystem>(shared_from_this());
    const auto cachedRelease = [weakSelf](std::shared_ptr<Archive> archive) {
        return [weakSelf, archive = std::move(archive)] {
            if (const auto self = weakSelf.lock())
                self->releaseCachedReader(archive);
        };
    };

    std::shared_ptr<Archive> cached;
    {
        const std::lock_guard lock(m_mutex);
        // A closed reader answers notFound for entries ahead of it, which would turn into a false
        // ENOENT, so it is dropped before it can be chosen.
        if (m_cachedArchive && m_cachedArchive->isClosed() && !m_cachedBusy)
            m_cachedArchive.reset();
        if (m_cachedArchive && !m_cachedBusy) {
            cached = m_cachedArchive;
            // Marked under the same lock as the test, so two streams cannot take the same reader.
            // The seek itself runs without the lock, because it may wait for decompression.
            m_cachedBusy = true;
        }
    }
    // A reader past its limits (the file changed since the walk) is closed and handed back before the error
    // goes on.
    const auto seekOrRelease = [&](const std::shared_ptr<Archive>& archive,
                                   const std::function<void()>& release) {
        try {
            return archive->seek(index, entryPath);
        } catch (...) {
            // Closed before it is released: in the other order another stream could pick up the
            // reader just before it closes.
            archive->close();
            release();
            throw;
        }
    };
    if (cached) {
        switch (seekOrRelease(cached, [&] { releaseCachedReader(cached); })) {
        case SeekResult::found:
            return std::make_unique<ArchiveInputStream>(cached, cachedRelease(cached));
        case SeekResult::notFound:
            // The reader itself is still usable, so it goes back for later streams.
            releaseCachedReader(cached);
            throw tovra::POSIXErrors::of<ENOENT>();
        case SeekResult::behind: {
            // Closing waits for the read-ahead thread, so it is done before m_mutex is taken.
            cached->close();
            const std::lock_guard lock(m_mutex);
            if (m_cachedArchive == cached) {
                m_cachedArchive.reset();
                m_cachedBusy = false;
            }
            break;
        }
        }
    }

    // A new reader becomes the cached one, unless another stream holds that: then it is this stream's own.
    auto fresh = std::make_shared<Archive>(m_localPath, m_limits);
    bool isCached = false;
    {
        const std::lock_guard lock(m_mutex);
        // Counts readers opened for streams; the constructor's header walk is not included.
        ++m_readerOpenCount;
        if (!m_cachedArchive) {
            m_cachedArchive = fresh;
            m_cachedBusy = true;
            isCached = true;
        }
    }
    std::function<void()> release = isCached ? std::function<void()>(cachedRelease(fresh))
                                             : std::function<void()>([fresh] { fresh->close(); });
    // A new reader stands before entry 1 and so cannot be behind; anything but found means the
    // header at that number no longer matches the tree. If the seek throws, seekOrRelease has
    // already closed and released the reader.
    if (seekOrRelease(fresh, release) != SeekResult::found) {
        release();
        throw tovra::POSIXErrors::of<ENOENT>();
    }
    return std::make_unique<ArchiveInputStream>(std::move(fresh), std::move(release));
}

// Describes a final link itself, not its target. info.fields records which of the requested values
// were filled in, so a folder's size is left out instead of being given as zero.
tovra::FileInfo ArchiveFileSystem::readInfo(const tovra::Path& path, const tovra::FileData& data,
                                            tovra::FileInfoFields fields) {
    using tovra::FileInfoFields;
    tovra::assertFileAccessAllowed();
    const auto found = lookup(path, data, false);
    if (!found)
        throw tovra::POSIXErrors::of<ENOENT>();
    const ArchiveNode& node = *found->node;
    tovra::FileInfo info(tovra::File(shared_from_this(), path, nodeData(node)));
    if (fields.contains(FileInfoFields::mode)) {
        info.fields.insert(FileInfoFields::mode);
        info.mode = node.entryMode;
    }
    if (fields.contains(FileInfoFields::size) && !node.isFolder()) {
        info.fields.insert(FileInfoFields::size);
        info.size = node.entrySize;
    }
    if (fields.contains(FileInfoFields::dateCreated)) {
        info.fields.insert(FileInfoFields::dateCreated);
        info.dateCreated = node.dateCreated;
    }
    if (fields.contains(FileInfoFields::dateModified)) {
        info.fields.insert(FileInfoFields::dateModified);
        info.dateModified = node.dateModified;
    }
    if (fields.contains(FileInfoFields::hiddenAttribute)) {
        info.fields.insert(FileInfoFields::hiddenAttribute);
        // Judged by the name asked for; the field counts as filled even when the file is not
        // hidden.
        if (!path.isRoot() && path.name().starts_with('.'))
            info.flags.insert(tovra::FileFlags::isHidden);
    }
    if (fields.contains(FileInfoFields::icon) && !found->path.isRoot() && node.resolvedPath) {
        // A second lookup follows the link, so that one leading to a folder gets a folder icon. A
        // link with a missing target gets no icon field.
        const auto target = lookup(path, data, true);
        if (target && target->node->isFolder()) {
            info.fields.insert(FileInfoFields::icon);
            info.icon = tovra::Icon::themeName("inode-directory");
        }
    }
    if (fields.contains(FileInfoFields::deviceInfo)) {
        using tovra::StorageDeviceFlags;
        info.fields.insert(FileInfoFields::deviceInfo);
        info.deviceInfo = tovra::StorageDeviceInfo(
            {0, 0}, getuid(), 16384, 16384, 0, 0, 0, 0, 0, "kasbel", "/", m_localPath,
            StorageDeviceFlags::readOnly | StorageDeviceFlags::removable | StorageDeviceFlags::local |
                StorageDeviceFlags::noAccessTimeUpdate);
    }
    return info;
}

} // namespace kasbel
