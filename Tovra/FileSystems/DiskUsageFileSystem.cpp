/*
 * Keeps a tree of summed folder sizes in step with the disk while file operations are forwarded to
 * the underlying file system. Deleting, trashing and renaming note the item's size, change the
 * disk, then shift the sums of the folders above. Recounts, asked for directly or by a watcher's
 * event, rebuild one folder's node from a fresh listing and pass the difference upward. Iterators
 * rewrap the underlying results so that later calls on those files come back to the view. The
 * tree's lock is recursive because methods holding it call others that take it.
 */
#include "Tovra/FileSystems/DiskUsageFileSystem.h"

#include "Platform/Dispatch/SerialQueue.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/ErrorFileIterator.h"
#include "TovraApi/FileModel/FileWatchMode.h"
#include "TovraApi/FileModel/FileWatcher.h"
#include "TovraApi/FileModel/FileWatcherEvent.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tovra {

namespace {

// A listing of the underlying file system whose files are the view's.
class DiskUsageFileIterator final : public FileIterator {
public:
    DiskUsageFileIterator(std::shared_ptr<FileSystem> fileSystem, std::shared_ptr<FileIterator> delegate)
        : m_fileSystem(std::move(fileSystem)), m_delegate(std::move(delegate)) {}

    std::optional<File> next() override {
        const auto file = m_delegate->next();
        if (!file)
            return std::nullopt;
        // The underlying file's data is dropped; the view's overrides likewise pass null data
        // down, so the path alone names the item.
        return File(m_fileSystem, file->path(), nullptr);
    }
    void dispose() override { m_delegate->dispose(); }

private:
    std::shared_ptr<FileSystem> m_fileSystem;
    std::shared_ptr<FileIterator> m_delegate;
};

// A walk of the underlying file system whose files are the view's; errors and the end pass through.
class DiskUsageRecursiveFileIterator final : public RecursiveFileIterator {
public:
    DiskUsageRecursiveFileIterator(std::shared_ptr<FileSystem> fileSystem,
                                   std::shared_ptr<RecursiveFileIterator> delegate)
        : m_fileSystem(std::move(fileSystem)), m_delegate(std::move(delegate)) {}

    std::optional<RecursiveFileIteratorEntry> next() override {
        auto entry = m_delegate->next();
        // The end of the walk and entries without a file have nothing to rewrap and are returned
        // as they came.
        if (!entry || !entry->file())
            return entry;
        File file(m_fileSystem, entry->file()->path(), nullptr);
        using Kind = RecursiveFileIteratorEntry::Kind;
        switch (entry->kind()) {
        case Kind::file:
            return RecursiveFileIteratorEntry::file(std::move(file));
        case Kind::folder:
            return RecursiveFileIteratorEntry::folder(std::move(file));
        case Kind::folderPostOrder:
            return RecursiveFileIteratorEntry::folderPostOrder(std::move(file));
        case Kind::folderError:
            // This kind must carry an error beside its file, since the error is dereferenced
            // unchecked.
            return RecursiveFileIteratorEntry::folderError(std::move(file), *entry->error());
        case Kind::error:
            break;
        }
        return entry;
    }
    void dispose() override { m_delegate->dispose(); }

private:
    std::shared_ptr<FileSystem> m_fileSystem;
    std::shared_ptr<RecursiveFileIterator> m_delegate;
};

// A watch of the view: the underlying watcher's events reach the handler through a serial queue, after
// the view has measured what they name again. Stopped, it drops what is still queued.
class RecountingFileWatcher final : public FileWatcher,
                                    public std::enable_shared_from_this<RecountingFileWatcher> {
public:
    explicit RecountingFileWatcher(FileWatchHandler handler) : m_handler(std::move(handler)) {}

    void start(std::shared_ptr<FileWatcher> underlying) {
        const std::lock_guard lock(m_mutex);
        // The underlying watch is already running when it is handed over, so an early event's
        // handler may have called stop() by now; the late arrival is then stopped at once instead
        // of kept.
        if (m_stopped)
            underlying->stop();
        else
            m_underlying = std::move(underlying);
    }
    // On the queue: the recount, then the handler, unless stopped meanwhile.
    void deliver(std::function<void()> recount, FileWatcherEvent event) {
        // The queue belongs to the watcher, so the queued work holds it weakly: a strong reference
        // would keep a released watcher alive until its events had run.
        m_queue.async([weak = weak_from_this(), recount = std::move(recount), event = std::move(event)] {
            const auto self = weak.lock();
            if (!self || self->stopped())
                return;
            recount();
            // Asked a second time because the recount reads the disk and can take long; a stop
            // meanwhile suppresses the handler, though the tree keeps the new sums.
            if (!self->stopped())
                self->m_handler(*self, event);
        });
    }
    bool stopped() const {
        const std::lock_guard lock(m_mutex);
        return m_stopped;
    }
    void stop() override {
        // The watcher is moved out under the lock and stopped after it is released, so the
        // underlying stop() doesn't run while an event's stopped() waits for the same mutex. A
        // second stop() finds null and does nothing.
        std::shared_ptr<FileWatcher> underlying;
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
            underlying = std::move(m_underlying);
        }
        if (underlying)
            underlying->stop();
    }
    void dispose() override { stop(); }

private:
    FileWatchHandler m_handler;
    platform::SerialQueue m_queue{"Disk usage watch"};
    mutable std::mutex m_mutex;
    std::shared_ptr<FileWatcher> m_underlying;
    bool m_stopped = false;
};

// The deepest folder both paths lie in (a path counts as lying in itself).
Path commonFolder(const Path& a, const Path& b) {
    // Climbs from a until b lies in the candidate: for /a/b and /a/c/d, /a/b fails and /a is
    // returned.
    Path candidate = a;
    while (!b.hasPrefix(candidate))
        candidate = candidate.parent();
    return candidate;
}

// Every view alive, for viewsHolding: each is added when made and taken out first thing when destroyed.
struct Views {
    std::mutex mutex;
    std::vector<DiskUsageFileSystem*> all;
};

Views& views() {
    // Allocated once and not freed, so a view destroyed during static destruction still finds the
    // mutex and the list.
    static Views* const shared = new Views;
    return *shared;
}

} // namespace

DiskUsageFileSystem::DiskUsageFileSystem(File underlyingRoot, DiskUsageNode tree)
    : ForwardingFileSystem(std::move(underlyingRoot)), m_tree(std::move(tree)) {
    // The view is listed before a shared pointer owns it; until then its weak pointer is empty and
    // viewsHolding passes it over.
    const std::lock_guard lock(views().mutex);
    views().all.push_back(this);
}

DiskUsageFileSystem::~DiskUsageFileSystem() {
    const std::lock_guard lock(views().mutex);
    std::erase(views().all, this);
}

std::vector<std::shared_ptr<DiskUsageFileSystem>>
DiskUsageFileSystem::viewsHolding(const FileSystem& fileSystem, const Path& path) {
    std::vector<std::shared_ptr<DiskUsageFileSystem>> found;
    {
        // A destructor needs this mutex to take its view out, so the raw pointers in the list stay
        // valid while it is held.
        const std::lock_guard lock(views().mutex);
        for (DiskUsageFileSystem* view : views().all) {
            // A view whose last owner is letting it go gives nothing.
            if (auto alive = std::static_pointer_cast<DiskUsageFileSystem>(view->weak_from_this().lock()))
                found.push_back(std::move(alive));
        }
    }
    // Outside the lock: a view let go here is destroyed, which takes the lock.
    std::erase_if(found, [&](const auto& view) {
        // File systems are compared by object identity: a second object for the same disk doesn't
        // match.
        return view->underlyingRoot().fileSystem().get() != &fileSystem || !view->isInside(path);
    });
    return found;
}

bool DiskUsageFileSystem::isInside(const Path& path) const {
    return underlyingRoot().path().isRoot() || path.hasPrefix(underlyingRoot().path());
}

std::optional<std::int64_t> DiskUsageFileSystem::treeSize(const Path& path) const {
    const std::lock_guard lock(m_mutex);
    const DiskUsageNode* node = m_tree.find(path);
    // A negative size marks a folder whose sum is unknown, which callers must be able to tell from
    // an empty folder's 0.
    if (!node || node->size < 0)
        return std::nullopt;
    return node->size;
}

std::int64_t DiskUsageFileSystem::unreadableFolders(const Path& path) const {
    const std::lock_guard lock(m_mutex);
    const DiskUsageNode* node = m_tree.find(path);
    return node ? node->unreadableFolders : 0;
}

File DiskUsageFileSystem::get(const Path& path) {
    return File(shared_from_this(), path, nullptr);
}

std::shared_ptr<FileIterator> DiskUsageFileSystem::getChildren(const Path& path, const FileData&) {
    if (!isInside(path))
        return std::make_shared<ErrorFileIterator>(GenericErrors::unsupported());
    return std::make_shared<DiskUsageFileIterator>(shared_from_this(),
                                                   underlying().getChildren(path, nullptr));
}

std::shared_ptr<RecursiveFileIterator> DiskUsageFileSystem::walk(const Path& path, const FileData&) {
    return std::make_shared<DiskUsageRecursiveFileIterator>(shared_from_this(),
                                                            underlying().walk(path, nullptr));
}

void DiskUsageFileSystem::moveToTrash(const Path& path, const FileData&) {
    // Both values are read before the item goes, as its information can't be read afterwards. If
    // the underlying call throws, the sums stay untouched. Trashing an item of 10 in a folder of
    // 30 under one of 100 leaves 20 and 90.
    const std::int64_t size = sizeOf(path);
    const std::int64_t unreadable = unreadableFolders(path);
    underlying().moveToTrash(path, nullptr);
    subtract(size, path, std::nullopt);
    countUnreadable(-unreadable, path, std::nullopt);
}

void DiskUsageFileSystem::delete_(const Path& path, const FileData&) {
    const std::int64_t size = sizeOf(path);
    const std::int64_t unreadable = unreadableFolders(path);
    underlying().delete_(path, nullptr);
    // An unknown size of -1 makes subtract return at once, while the unreadable count below is
    // still taken off the folders above.
    subtract(size, path, std::nullopt);
    countUnreadable(-unreadable, path, std::nullopt);
}

void DiskUsageFileSystem::rename(const Path& path, const FileData&, const Path& target) {
    // Taken under the old path, which no longer names the item once the rename has succeeded.
    const std::int64_t size = sizeOf(path);
    underlying().rename(path, nullptr, target);
    renamed(path, target, size);
}

void DiskUsageFileSystem::renameWithoutReplacing(const Path& path, const FileData&, const Path& target) {
    const std::int64_t size = sizeOf(path);
    underlying().renameWithoutReplacing(path, nullptr, target);
    renamed(path, target, size);
}

FileInfo DiskUsageFileSystem::readInfo(const Path& path, const FileData&, FileInfoFields fields) {
    FileInfo info = underlying().readInfo(path, nullptr, fields);
    // The underlying call names its own file here; the view's replaces it so that operations on
    // the result keep the sums current.
    info.file = get(path);
    // A folder's own size (none on the local disk, a block count elsewhere) gives way to the analysed one.
    if (info.isFolder() && fields.contains(FileInfoFields::size)) {
        if (const auto size = treeSize(path)) {
            info.fields.insert(FileInfoFields::size);
            info.size = *size;
        } else if (unreadableFolders(path) > 0) {
            // The field is inserted even if the file system gave no size, since a value without
            // its field would count as absent. A folder without a node has a count of 0 and keeps
            // the underlying information.
            info.fields.insert(FileInfoFields::size);
            info.size = -1;
        }
    }
    return info;
}

std::int64_t DiskUsageFileSystem::sizeOf(const Path& path) {
    if (const auto size = treeSize(path))
        return *size;
    try {
        // Reached for files, as measure() makes nodes for folders only, and for folders of unknown
        // size, where readInfo itself supplies -1 if something in them was unreadable.
        const FileInfo info = readInfo(path, nullptr, FileInfoFields::size);
        if (info.contains(FileInfoFields::size))
            return info.size;
    } catch (const TovraError&) {
        // Unknown: the operation itself reports what is wrong with the path.
    }
    return -1;
}

void DiskUsageFileSystem::makeFolder(const Path& path, const FileData&, std::uint16_t mode) {
    underlying().makeFolder(path, nullptr, mode);
    const std::lock_guard lock(m_mutex);
    // An existing node is kept with its sum, and a folder whose parent has no node gets none. The
    // new size is 0, so the folders above need no change.
    if (isInside(path) && !path.isRoot() && !m_tree.find(path) && m_tree.find(path.parent()))
        m_tree.insert(path, DiskUsageNode(0));
}

std::shared_ptr<FileWatcher> DiskUsageFileSystem::watch(const Path& path, FileWatchMode mode,
                                                        FileWatchHandler handler) {
    auto watcher = std::make_shared<RecountingFileWatcher>(std::move(handler));
    const std::weak_ptr<DiskUsageFileSystem> view =
        std::static_pointer_cast<DiskUsageFileSystem>(shared_from_this());
    // The watcher owns the underlying watch, whose handler would close an ownership cycle with a
    // strong reference. The view is held weakly too, so a watch doesn't prolong its life.
    const std::weak_ptr<RecountingFileWatcher> weakWatcher = watcher;
    watcher->start(underlying().watch(
        path, mode, [view, weakWatcher, path, mode](FileWatcher&, const FileWatcherEvent& event) {
            const auto watching = weakWatcher.lock();
            if (!watching)
                return;
            // A folder watch reports its folder whatever changed in it (or when events were lost): its
            // entries are measured again. The folder itself gone, or an item a file or tree watch names:
            // the folder holding it is.
            const Path changed = Path::get(event.path().value_or(path.rawValue()));
            const bool gone = event.kind() == FileWatcherEvent::Kind::delete_ ||
                              event.kind() == FileWatcherEvent::Kind::rename;
            // For a folder watch on /a, a change reported at /a itself recounts the entries of /a,
            // while its deletion recounts /a as an item of its parent. An event without a path
            // counts as one for the watched path.
            const bool entries = changed == path && (mode != FileWatchMode::file) && !gone;
            watching->deliver(
                [view, changed, entries] {
                    const auto self = view.lock();
                    if (!self)
                        return;
                    attempt([&] {
                        if (entries)
                            self->recountFolder(changed);
                        else
                            self->recount(changed);
                    });
                },
                event);
        }));
    return watcher;
}

DiskUsageNode DiskUsageFileSystem::measure(const Path& folder) {
    DiskUsageNode node(0);
    try {
        const auto children = underlying().getChildren(folder, nullptr);
        while (const auto child = children->next()) {
            const FileInfo info = underlying().readInfo(child->path(), child->data(), FileInfoFields::stat);
            // A link to a folder is not followed, which keeps the walk from looping or counting
            // other places; it adds its own size like a file.
            if (info.isFolder() && !info.isSymbolicLink()) {
                DiskUsageNode below = measure(child->path());
                // An unknown sum below adds nothing here but still raises the count: files of 5
                // and 7 beside an unreadable folder give size 12 and count 1.
                node.size += std::max<std::int64_t>(below.size, 0);
                node.unreadableFolders += below.unreadableFolders;
                node.children().insertOrAssign(child->path().name(), std::move(below));
            } else if (info.contains(FileInfoFields::size)) {
                node.size += std::max<std::int64_t>(info.size, 0);
            }
        }
    } catch (const TovraError&) {
        // What was read of it stays as the nodes of its folders; its own sum is unknown.
        node.size = -1;
        node.unreadableFolders += 1;
    }
    return node;
}

void DiskUsageFileSystem::recount(const Path& path) {
    if (!isInside(path) || path.isRoot())
        return;
    // The folder the item is in; the analysed folder itself is measured in its own folder's node.
    measureAgain(path.parent(), path);
}

void DiskUsageFileSystem::recountFolder(const Path& folder) {
    measureAgain(folder, std::nullopt);
}

void DiskUsageFileSystem::measureAgain(const Path& folder, const std::optional<Path>& path) {
    if (!isInside(folder))
        return;
    {
        const std::lock_guard lock(m_mutex);
        // A folder without a node isn't part of the analysis, so the disk read is spared. The node
        // is looked up again after the read, because the tree may change while the lock is free.
        if (!m_tree.find(folder))
            return;
    }
    // The disk first, without the lock: the files' sizes and the folders that have no node yet.
    std::int64_t files = 0;
    std::vector<std::string> folders;
    std::map<std::string, DiskUsageNode> measured;
    try {
        const auto children = underlying().getChildren(folder, nullptr);
        while (const auto child = children->next()) {
            const FileInfo info = underlying().readInfo(child->path(), child->data(), FileInfoFields::stat);
            const std::string name = child->path().name();
            if (info.isFolder() && !info.isSymbolicLink()) {
                folders.push_back(name);
                bool known = false;
                // The named item counts as not known and is walked afresh even if it has a node.
                // Without a path this comparison holds for every child, so existing nodes are
                // reused.
                if (child->path() != path) {
                    const std::lock_guard lock(m_mutex);
                    known = m_tree.find(child->path()) != nullptr;
                }
                if (!known)
                    measured.emplace(name, measure(child->path()));
            } else if (info.contains(FileInfoFields::size)) {
                files += std::max<std::int64_t>(info.size, 0);
            }
        }
    } catch (const TovraError&) {
        return; // the folder cannot be listed now: its sum stays as it was
    }
    const std::lock_guard lock(m_mutex);
    const DiskUsageNode* before = m_tree.find(folder);
    if (!before)
        return;
    // The node is built anew from the listing, so folders that have vanished from the disk drop
    // out with their sizes.
    DiskUsageNode after(files);
    for (const auto& name : folders) {
        const auto found = measured.find(name);
        const DiskUsageNode* kept = before->children().find(name);
        // A fresh measurement wins over the node in the tree. The empty node covers a folder that
        // was known during the listing but lost its node before the lock was taken again.
        DiskUsageNode child = found != measured.end() ? found->second : kept ? *kept : DiskUsageNode(0);
        after.size += std::max<std::int64_t>(child.size, 0);
        after.unreadableFolders += child.unreadableFolders;
        after.children().insertOrAssign(name, std::move(child));
    }
    // Above the folder the sums change by the difference; an unknown sum was counted as nothing.
    const std::int64_t sizeChange = after.size - std::max<std::int64_t>(before->size, 0);
    const std::int64_t unreadableChange = after.unreadableFolders - before->unreadableFolders;
    // Both differences are computed before this step, because it overwrites the node that before
    // points to and moves after away.
    m_tree.modify(folder, [&](DiskUsageNode& node) { node = std::move(after); });
    adjustAbove(folder, sizeChange, unreadableChange);
}

void DiskUsageFileSystem::adjustAbove(const Path& path, std::int64_t size, std::int64_t unreadable) {
    if (path.isRoot() || (size == 0 && unreadable == 0))
        return;
    const std::lock_guard lock(m_mutex);
    for (Path folder = path.parent();; folder = folder.parent()) {
        m_tree.modify(folder, [&](DiskUsageNode& node) {
            // An unknown sum stays unknown whatever the change. A known one stops at zero: 20
            // changed by -30 becomes 0, so it can't turn into the negative mark for unknown.
            if (node.size >= 0)
                node.size = std::max<std::int64_t>(0, node.size + size);
            node.unreadableFolders = std::max<std::int64_t>(0, node.unreadableFolders + unreadable);
        });
        if (folder.isRoot())
            break;
    }
}

void DiskUsageFileSystem::subtract(std::int64_t size, const Path& path, const std::optional<Path>& stop) {
    if (size < 0 || path.isRoot())
        return;
    const std::lock_guard lock(m_mutex);
    // The root is tested at the end of the body, so the root's node is changed too before the
    // climb stops.
    for (Path folder = path.parent();; folder = folder.parent()) {
        if (stop && folder == *stop)
            break;
        m_tree.modify(folder, [size](DiskUsageNode& node) {
            if (node.size >= 0) // an unknown size stays unknown
                node.size = std::max<std::int64_t>(0, node.size - size);
        });
        if (folder.isRoot())
            break;
    }
}

void DiskUsageFileSystem::add(std::int64_t size, const Path& path, const Path& stop) {
    if (size < 0 || path.isRoot())
        return;
    const std::lock_guard lock(m_mutex);
    // The stop folder is left out, and nothing is added when it is the target's own parent: moving
    // /a/b/x to /a/x lowers /a/b, while /a counted the item already.
    for (Path folder = path.parent(); folder != stop; folder = folder.parent()) {
        m_tree.modify(folder, [size](DiskUsageNode& node) {
            if (node.size >= 0)
                node.size += size;
        });
        if (folder.isRoot())
            break;
    }
}

void DiskUsageFileSystem::renamed(const Path& path, const Path& target, std::int64_t size) {
    // Held across the whole move, so no reader sees the node gone from one place and not yet
    // counted in the other. The helpers below lock again, which the recursive mutex allows.
    const std::lock_guard lock(m_mutex);
    if (!isInside(path) || path.isRoot())
        return;
    // Must be read before the node is removed, after which the path would report 0.
    const std::int64_t unreadable = unreadableFolders(path);
    if (isInside(target) && !target.isRoot()) {
        if (const DiskUsageNode* node = m_tree.find(path)) {
            // Copied first, because removing the path ends the node that the pointer refers to.
            DiskUsageNode moved = *node;
            m_tree.remove(path);
            m_tree.insert(target, std::move(moved));
        }
        // Moving an item of 10 from /a/b/x to /a/c/x gives /a as the common folder: /a/b loses 10,
        // /a/c gains 10, and /a and what lies above keep their sums.
        const Path common = commonFolder(path.parent(), target.parent());
        subtract(size, path, common);
        add(size, target, common);
        countUnreadable(-unreadable, path, common);
        countUnreadable(unreadable, target, common);
        return;
    }
    // The target lies outside the analysed tree, so the item leaves every sum above it, with no
    // folder to stop at.
    m_tree.remove(path);
    subtract(size, path, std::nullopt);
    countUnreadable(-unreadable, path, std::nullopt);
}

void DiskUsageFileSystem::countUnreadable(std::int64_t change, const Path& path,
                                          const std::optional<Path>& stop) {
    if (change == 0 || path.isRoot())
        return;
    const std::lock_guard lock(m_mutex);
    for (Path folder = path.parent();; folder = folder.parent()) {
        if (stop && folder == *stop)
            break;
        m_tree.modify(folder, [change](DiskUsageNode& node) {
            // Unlike the size, the count is changed even in a node whose sum is unknown. The
            // change is signed, and the result is kept from falling below zero.
            node.unreadableFolders = std::max<std::int64_t>(0, node.unreadableFolders + change);
        });
        if (folder.isRoot())
            break;
    }
}

} // namespace tovra
