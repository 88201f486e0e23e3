#include "Tovra/FileSystems/FlattenFileSystem.h"

#include "TovraApi/FileModel/SimpleFileIterator.h"

namespace tovra {

FlattenFileSystem::FlattenFileSystem(File underlyingFile, std::vector<File> children,
                                     std::shared_ptr<ExtendedAttributeSupport> xattrs)
    : m_underlyingFile(std::move(underlyingFile)), m_children(std::move(children)),
      m_xattrs(std::move(xattrs)) {}

File FlattenFileSystem::get(const Path& path) {
    return File(shared_from_this(), path, underlying().get(path).data());
}

std::shared_ptr<FileIterator> FlattenFileSystem::getChildren(const Path&, const FileData&) {
    return std::make_shared<SimpleFileIterator>(m_children);
}

std::shared_ptr<RecursiveFileIterator> FlattenFileSystem::walk(const Path&, const FileData&) {
    return std::make_shared<FlattenRecursiveFileIterator>(root(), m_children);
}

bool FlattenFileSystem::exists(const Path& path, const FileData& data) {
    return underlying().exists(path, data);
}

std::optional<std::string> FlattenFileSystem::readSymbolicLink(const Path& path, const FileData& data) {
    return underlying().readSymbolicLink(path, data);
}

std::unique_ptr<FileInputStream> FlattenFileSystem::openInputStream(const Path& path, const FileData& data) {
    return underlying().openInputStream(path, data);
}

FileInfo FlattenFileSystem::readInfo(const Path& path, const FileData& data, FileInfoFields fields) {
    FileInfo info = underlying().readInfo(path, data, fields);
    info.file = File(shared_from_this(), path, data);
    return info;
}

void FlattenFileSystem::writeAttributes(const Path& path, const FileData& data,
                                        const std::vector<FileAttribute>& attributes) {
    underlying().writeAttributes(path, data, attributes);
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
