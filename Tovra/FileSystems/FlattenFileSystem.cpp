#include "Tovra/FileSystems/FlattenFileSystem.h"

#include "TovraApi/FileModel/SimpleFileIterator.h"

namespace tovra {

FlattenFileSystem::FlattenFileSystem(File underlyingFile, std::vector<File> children,
                                     std::shared_ptr<ExtendedAttributeSupport> xattrs)
    : m_underlyingFile(std::move(underlyingFile)), m_children(std::move(children)),
      m_xattrs(std::move(xattrs)) {
    m_listed.reserve(m_children.size());
    for (const File& child : m_children)
        m_listed.insert(child.path());
    // The view itself is never one of its rows.
    m_listed.erase(m_underlyingFile.path());
}

bool FlattenFileSystem::isListed(const Path& path) const {
    if (m_listed.empty())
        return false;
    for (Path candidate = path;; candidate = candidate.parent()) {
        if (m_listed.contains(candidate))
            return true;
        if (candidate.isRoot() || candidate == m_underlyingFile.path())
            return false;
    }
}

File FlattenFileSystem::get(const Path& path) {
    File file = underlying().get(path);
    if (isListed(path))
        return file;
    return File(shared_from_this(), path, file.data());
}

std::shared_ptr<FileIterator> FlattenFileSystem::getChildren(const Path& path, const FileData& data) {
    if (isListed(path))
        return underlying().getChildren(path, data);
    return std::make_shared<SimpleFileIterator>(m_children);
}

std::shared_ptr<RecursiveFileIterator> FlattenFileSystem::walk(const Path& path, const FileData& data) {
    if (isListed(path))
        return underlying().walk(path, data);
    return std::make_shared<FlattenRecursiveFileIterator>(root(), m_children);
}

bool FlattenFileSystem::exists(const Path& path, const FileData& data) {
    return underlying().exists(path, data);
}

std::optional<std::string> FlattenFileSystem::readSymbolicLink(const Path& path, const FileData& data) {
    return underlying().readSymbolicLink(path, data);
}

void FlattenFileSystem::makeFolder(const Path& path, const FileData& data, std::uint16_t mode) {
    if (!isListed(path))
        return ReadOnlyFileSystem::makeFolder(path, data, mode);
    underlying().makeFolder(path, data, mode);
}

void FlattenFileSystem::makeSymbolicLink(const Path& path, const FileData& data, std::string_view target,
                                         std::uint16_t mode) {
    if (!isListed(path))
        return ReadOnlyFileSystem::makeSymbolicLink(path, data, target, mode);
    underlying().makeSymbolicLink(path, data, target, mode);
}

void FlattenFileSystem::moveToTrash(const Path& path, const FileData& data) {
    if (!isListed(path))
        return ReadOnlyFileSystem::moveToTrash(path, data);
    underlying().moveToTrash(path, data);
}

void FlattenFileSystem::delete_(const Path& path, const FileData& data) {
    if (!isListed(path))
        return ReadOnlyFileSystem::delete_(path, data);
    underlying().delete_(path, data);
}

void FlattenFileSystem::rename(const Path& path, const FileData& data, const Path& target) {
    if (!isListed(path))
        return ReadOnlyFileSystem::rename(path, data, target);
    underlying().rename(path, data, target);
}

void FlattenFileSystem::renameWithoutReplacing(const Path& path, const FileData& data, const Path& target) {
    if (!isListed(path))
        return ReadOnlyFileSystem::rename(path, data, target);
    underlying().renameWithoutReplacing(path, data, target);
}

std::unique_ptr<FileInputStream> FlattenFileSystem::openInputStream(const Path& path, const FileData& data) {
    return underlying().openInputStream(path, data);
}

std::unique_ptr<FileOutputStream> FlattenFileSystem::openOutputStream(const Path& path, const FileData& data,
                                                                      FileOutputStreamFlags flags,
                                                                      std::uint16_t mode) {
    if (!isListed(path))
        return ReadOnlyFileSystem::openOutputStream(path, data, flags, mode);
    return underlying().openOutputStream(path, data, flags, mode);
}

FileInfo FlattenFileSystem::readInfo(const Path& path, const FileData& data, FileInfoFields fields) {
    FileInfo info = underlying().readInfo(path, data, fields);
    if (!isListed(path))
        info.file = File(shared_from_this(), path, data);
    return info;
}

void FlattenFileSystem::writeAttributes(const Path& path, const FileData& data,
                                        const std::vector<FileAttribute>& attributes) {
    underlying().writeAttributes(path, data, attributes);
}

std::shared_ptr<FileWatcher> FlattenFileSystem::watch(const Path& path, FileWatchMode mode,
                                                      FileWatchHandler handler) {
    if (!isListed(path))
        return ReadOnlyFileSystem::watch(path, mode, std::move(handler));
    return underlying().watch(path, mode, std::move(handler));
}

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
