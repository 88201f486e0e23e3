#pragma once

#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

// The base of the views of another file system (a flattened tree, disk usage): every member of the
// interface goes to the underlying file system as it is, so a view overrides only what it does otherwise
// and a new member reaches every view from here. A view's own files are files of this file system at the
// same paths, carrying the underlying file system's data. A view cannot be stored and has no parent.
// Members with a default in the interface (walkKinds, renameWithoutReplacing) keep it: they go through the
// view's own members.
class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(File underlyingRoot) : m_underlyingRoot(std::move(underlyingRoot)) {}

    // The folder the view shows, a file of the underlying file system.
    const File& underlyingRoot() const { return m_underlyingRoot; }

    std::shared_ptr<FileSystemProvider> provider() override { return nullptr; }
    DisposableContainer& disposable() override { return underlying().disposable(); }
    std::optional<File> parent() override { return std::nullopt; }
    File root() override { return get(m_underlyingRoot.path()); }
    bool isLocal() override { return underlying().isLocal(); }
    std::shared_ptr<FileSystem> underlyingFileSystem() override { return m_underlyingRoot.fileSystem(); }
    std::shared_ptr<ExtendedAttributeSupport> xattrs() override { return underlying().xattrs(); }
    bool supports(FileSystemFeature feature) override { return underlying().supports(feature); }
    File get(const Path& path) override;
    std::shared_ptr<FileIterator> getChildren(const Path& path, const FileData& data) override;
    std::shared_ptr<RecursiveFileIterator> walk(const Path& path, const FileData& data) override;
    bool exists(const Path& path, const FileData& data) override;
    std::optional<std::string> readSymbolicLink(const Path& path, const FileData& data) override;
    void makeFolder(const Path& path, const FileData& data, std::uint16_t mode) override;
    void makeSymbolicLink(const Path& path, const FileData& data, std::string_view target,
                          std::uint16_t mode) override;
    void moveToTrash(const Path& path, const FileData& data) override;
    void delete_(const Path& path, const FileData& data) override;
    void rename(const Path& path, const FileData& data, const Path& target) override;
    std::unique_ptr<FileInputStream> openInputStream(const Path& path, const FileData& data) override;
    std::unique_ptr<FileOutputStream> openOutputStream(const Path& path, const FileData& data,
                                                       FileOutputStreamFlags flags,
                                                       std::uint16_t mode) override;
    FileInfo readInfo(const Path& path, const FileData& data, FileInfoFields fields) override;
    void writeAttributes(const Path& path, const FileData& data,
                         const std::vector<FileAttribute>& attributes) override;
    std::shared_ptr<FileWatcher> watch(const Path& path, FileWatchMode mode,
                                       FileWatchHandler handler) override;
    void flush(bool forced) override { underlying().flush(forced); }

protected:
    FileSystem& underlying() const { return *m_underlyingRoot.fileSystem(); }

private:
    const File m_underlyingRoot;
};

} // namespace tovra
