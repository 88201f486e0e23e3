/*
 * Presents a fixed set of collected files as the content of one folder. Nearly every call first
 * asks isListed: a listed path, or one below it, goes straight to the underlying file system,
 * while the view answers for other paths itself or refuses to change them. Files handed out for
 * listed paths belong to the underlying file system, so later calls on them bypass the view.
 */
#include "Tovra/FileSystems/FlattenFileSystem.h"

#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/FileModel/SimpleFileIterator.h"
#include "TovraApi/Util/Threads.h"

namespace tovra {

namespace {

// What the view's own files refuse: it changes nothing but the listed files.
[[noreturn]] void refuseOwnFile() {
    assertFileAccessAllowed();
    throw GenericErrors::unsupported();
}

} // namespace

FlattenFileSystem::FlattenFileSystem(File underlyingFile, std::vector<File> children,
                                     std::shared_ptr<ExtendedAttributeSupport> xattrs)
    : ForwardingFileSystem(std::move(underlyingFile)), m_children(std::move(children)),
      m_xattrs(std::move(xattrs)) {
    // m_children keeps the rows in the order given, and m_listed holds their paths for quick
    // lookup. The root's path must not stay in the set: isListed climbs through it, so every path
    // in the view would count as listed.
    m_listed.reserve(m_children.size());
    for (const File& child : m_children)
        m_listed.insert(child.path());
    // The view itself is never one of its rows.
    m_listed.erase(underlyingRoot().path());
}

// The cast gives null for a folder with no file system or with another kind, so both answer false.
bool isFlattenViewFolder(const File& folder) {
    const auto* view = dynamic_cast<const FlattenFileSystem*>(folder.fileSystem().get());
    return view && folder.path().hasPrefix(view->underlyingRoot().path()) && !view->isListed(folder.path());
}

// Climbs from path through its parents. With root /d and row /d/sub, the path /d/sub/x/y is found
// after two steps up, while /d/other stops at /d and is not listed.
bool FlattenFileSystem::isListed(const Path& path) const {
    if (m_listed.empty())
        return false;
    for (Path candidate = path;; candidate = candidate.parent()) {
        if (m_listed.contains(candidate))
            return true;
        // A path outside the view never meets the view's root, so the climb must also end at the
        // top.
        if (candidate.isRoot() || candidate == underlyingRoot().path())
            return false;
    }
}

File FlattenFileSystem::get(const Path& path) {
    if (isListed(path))
        return underlying().get(path);
    return ForwardingFileSystem::get(path);
}

std::shared_ptr<FileIterator> FlattenFileSystem::getChildren(const Path& path, const FileData& data) {
    if (isListed(path))
        return underlying().getChildren(path, data);
    // The path plays no part: an unlisted folder below the root lists the same rows as the root
    // does.
    return std::make_shared<SimpleFileIterator>(m_children);
}

std::shared_ptr<RecursiveFileIterator> FlattenFileSystem::walk(const Path& path, const FileData& data) {
    if (isListed(path))
        return underlying().walk(path, data);
    return std::make_shared<FlattenRecursiveFileIterator>(root(), m_children);
}

// A new folder is accepted below a listed folder, but refused directly in the view's root, where
// no ancestor is listed.
void FlattenFileSystem::makeFolder(const Path& path, const FileData& data, std::uint16_t mode) {
    if (!isListed(path))
        refuseOwnFile();
    underlying().makeFolder(path, data, mode);
}

void FlattenFileSystem::makeSymbolicLink(const Path& path, const FileData& data, std::string_view target,
                                         std::uint16_t mode) {
    if (!isListed(path))
        refuseOwnFile();
    underlying().makeSymbolicLink(path, data, target, mode);
}

void FlattenFileSystem::moveToTrash(const Path& path, const FileData& data) {
    if (!isListed(path))
        refuseOwnFile();
    underlying().moveToTrash(path, data);
}

void FlattenFileSystem::delete_(const Path& path, const FileData& data) {
    if (!isListed(path))
        refuseOwnFile();
    underlying().delete_(path, data);
}

// Only the source path is checked. The target is passed on as given, and m_listed still holds the
// old path afterwards.
void FlattenFileSystem::rename(const Path& path, const FileData& data, const Path& target) {
    if (!isListed(path))
        refuseOwnFile();
    underlying().rename(path, data, target);
}

void FlattenFileSystem::renameWithoutReplacing(const Path& path, const FileData& data, const Path& target) {
    if (!isListed(path))
        refuseOwnFile();
    underlying().renameWithoutReplacing(path, data, target);
}

std::unique_ptr<FileOutputStream> FlattenFileSystem::openOutputStream(const Path& path, const FileData& data,
                                                                      FileOutputStreamFlags flags,
                                                                      std::uint16_t mode) {
    if (!isListed(path))
        refuseOwnFile();
    return underlying().openOutputStream(path, data, flags, mode);
}

FileInfo FlattenFileSystem::readInfo(const Path& path, const FileData& data, FileInfoFields fields) {
    FileInfo info = underlying().readInfo(path, data, fields);
    // Puts the file back on this view, with the caller's data, so that later calls on it meet the
    // view's checks.
    if (!isListed(path))
        info.file = File(shared_from_this(), path, data);
    return info;
}

std::shared_ptr<FileWatcher> FlattenFileSystem::watch(const Path& path, FileWatchMode mode,
                                                      FileWatchHandler handler) {
    if (!isListed(path))
        refuseOwnFile();
    return underlying().watch(path, mode, std::move(handler));
}

// m_index is the whole state: -1 before the folder, then the next child's index, count when the
// closing entry is due, and count + 1 at the end. Without children the folder is followed directly
// by its closing entry.
std::optional<RecursiveFileIteratorEntry> FlattenRecursiveFileIterator::next() {
    const auto count = static_cast<std::int64_t>(m_children.size());
    if (m_index < 0) {
        m_index = 0;
        return RecursiveFileIteratorEntry::folder(m_folder);
    }
    if (m_index < count)
        return RecursiveFileIteratorEntry::file(m_children[static_cast<std::size_t>(m_index++)]);
    if (m_index == count) {
        ++m_index;
        return RecursiveFileIteratorEntry::folderPostOrder(m_folder);
    }
    return std::nullopt;
}

} // namespace tovra
