#pragma once

#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

// The base of the virtual file systems that change nothing: making, trashing, deleting, renaming,
// writing, setting attributes, watching and reading links fail with GenericErrors::unsupported(). By
// default the file system stands alone: no provider, no parent, not local, nothing underneath, no
// extended attributes, no feature, its files carry no data and there is nothing to flush. A subclass
// names itself, lists, walks, reads, and overrides whatever it does otherwise.
class ReadOnlyFileSystem : public FileSystem {
public:
    std::shared_ptr<FileSystemProvider> provider() override { return nullptr; }
    std::optional<File> parent() override { return std::nullopt; }
    File root() override { return get(Path::root()); }
    bool isLocal() override { return false; }
    std::shared_ptr<FileSystem> underlyingFileSystem() override { return nullptr; }
    std::shared_ptr<ExtendedAttributeSupport> xattrs() override { return nullptr; }
    bool supports(FileSystemFeature) override { return false; }
    File get(const Path& path) override { return File(shared_from_this(), path, nullptr); }
    std::optional<std::string> readSymbolicLink(const Path& path, const FileData& data) override;
    void makeFolder(const Path& path, const FileData& data, std::uint16_t mode) override;
    void makeSymbolicLink(const Path& path, const FileData& data, std::string_view target,
                          std::uint16_t mode) override;
    void moveToTrash(const Path& path, const FileData& data) override;
    void delete_(const Path& path, const FileData& data) override;
    void rename(const Path& path, const FileData& data, const Path& target) override;
    std::unique_ptr<FileOutputStream> openOutputStream(const Path& path, const FileData& data,
                                                       FileOutputStreamFlags flags,
                                                       std::uint16_t mode) override;
    void writeAttributes(const Path& path, const FileData& data,
                         const std::vector<FileAttribute>& attributes) override;
    std::shared_ptr<FileWatcher> watch(const Path& path, FileWatchMode mode,
                                       FileWatchHandler handler) override;
    void flush(bool) override {}
};

} // namespace tovra
