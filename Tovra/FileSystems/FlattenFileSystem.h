#pragma once

#include "Tovra/FileSystems/ForwardingFileSystem.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

#include <unordered_set>

namespace tovra {

// A folder tree shown as one flat list: listing the view gives the collected files, which stay files of
// the underlying file system with their full paths there (two "a.txt" of different folders are two
// entries). Every request for a listed file or a path below one goes to the underlying file system as
// it is, so an operation on one row acts on exactly that file, never on the view. The view's own files
// (its root and other unlisted paths) have the same paths as underneath: reading them and setting their
// attributes goes to the underlying file system; creating, deleting, renaming, trashing, writing and
// watching them fails with GenericErrors::unsupported(). The list never changes: the view does not
// follow the disk.
class FlattenFileSystem final : public ForwardingFileSystem {
public:
    FlattenFileSystem(File underlyingFile, std::vector<File> children,
                      std::shared_ptr<ExtendedAttributeSupport> xattrs = nullptr);

    std::string name() override { return "Flatten"; }
    DisposableContainer& disposable() override { return m_disposable; }
    std::shared_ptr<ExtendedAttributeSupport> xattrs() override { return m_xattrs; }
    // A listed path: the underlying file. Otherwise the underlying file's data as a file of this view.
    File get(const Path& path) override;
    std::shared_ptr<FileIterator> getChildren(const Path& path, const FileData& data) override;
    // The root as folder, each listed file as file, the root as folderPostOrder.
    std::shared_ptr<RecursiveFileIterator> walk(const Path& path, const FileData& data) override;
    void makeFolder(const Path& path, const FileData& data, std::uint16_t mode) override;
    void makeSymbolicLink(const Path& path, const FileData& data, std::string_view target,
                          std::uint16_t mode) override;
    void moveToTrash(const Path& path, const FileData& data) override;
    void delete_(const Path& path, const FileData& data) override;
    void rename(const Path& path, const FileData& data, const Path& target) override;
    void renameWithoutReplacing(const Path& path, const FileData& data, const Path& target) override;
    std::unique_ptr<FileOutputStream> openOutputStream(const Path& path, const FileData& data,
                                                       FileOutputStreamFlags flags,
                                                       std::uint16_t mode) override;
    // The underlying information; for a path the view does not list, its file a file of this view.
    FileInfo readInfo(const Path& path, const FileData& data, FileInfoFields fields) override;
    std::shared_ptr<FileWatcher> watch(const Path& path, FileWatchMode mode,
                                       FileWatchHandler handler) override;

    // A listed file or a path below one: a file of the underlying file system, not of the view.
    bool isListed(const Path& path) const;

private:
    MutableDisposableContainer m_disposable;
    std::vector<File> m_children;
    std::unordered_set<Path> m_listed;
    std::shared_ptr<ExtendedAttributeSupport> m_xattrs;
};

// Whether folder is a flatten view's own: its root, or a folder below it that the view does not list, as a
// file of the view. What is written there lands in the folder underneath, which the view never shows.
bool isFlattenViewFolder(const File& folder);

// The walk of a flatten view: folder(folder), each child as file, folderPostOrder(folder), then nothing.
class FlattenRecursiveFileIterator final : public RecursiveFileIterator {
public:
    FlattenRecursiveFileIterator(File folder, std::vector<File> children)
        : m_folder(std::move(folder)), m_children(std::move(children)) {}

    std::optional<RecursiveFileIteratorEntry> next() override;
    void dispose() override {}

private:
    File m_folder;
    std::vector<File> m_children;
    std::int64_t m_index = -1;
};

} // namespace tovra
