#pragma once

#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/LockedDisposableContainer.h"

namespace tovra {

// A file system with nothing in it: where a pane shows a location that cannot be resolved. Listing and
// walking give nothing; reading anything fails with ENOENT; changing or watching anything fails with
// GenericErrors::unsupported().
class EmptyFileSystem final : public FileSystem {
public:
    static const std::shared_ptr<EmptyFileSystem>& shared();

    std::shared_ptr<FileSystemProvider> provider() override { return nullptr; }
    std::string name() override { return "Empty"; }
    DisposableContainer& disposable() override { return m_disposable; }
    std::optional<File> parent() override { return std::nullopt; }
    File root() override { return get(Path::root()); }
    bool isLocal() override { return false; }
    std::shared_ptr<FileSystem> underlyingFileSystem() override { return nullptr; }
    std::shared_ptr<ExtendedAttributeSupport> xattrs() override { return nullptr; }
    bool supports(FileSystemFeature) override { return false; }
    File get(const Path& path) override { return File(shared_from_this(), path, nullptr); }
    std::shared_ptr<FileIterator> getChildren(const Path& path, const FileData& data) override;
    std::shared_ptr<RecursiveFileIterator> walk(const Path& path, const FileData& data) override;
    bool exists(const Path&, const FileData&) override { return false; }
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
    void flush(bool) override {}

private:
    LockedDisposableContainer m_disposable;
};

} // namespace tovra
