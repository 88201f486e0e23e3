#pragma once

#include "Kasbel/Archive.h"
#include "Kasbel/ArchiveNode.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kasbel {

// An archive as a read-only file system. The entry tree is read once at construction; file contents are
// streamed through a reader kept for the next stream, which a later entry reaches by reading on and an
// earlier one by opening the archive again. Links resolve inside the archive's tree only; a walk never
// follows a link, not even the one it starts at. Any thread.
class ArchiveFileSystem final : public tovra::FileSystem {
public:
    // Link resolution gives up after this many passes (a cycle): the path then names nothing.
    static constexpr int kMaxLinkPasses = 40;

    // Reads the tree of the archive at localPath within limits; throws the reader's TovraError.
    static std::shared_ptr<ArchiveFileSystem> make(std::optional<tovra::File> parent, std::string localPath,
                                                   ArchiveLimits limits = {});
    ArchiveFileSystem(std::optional<tovra::File> parent, std::string localPath, ArchiveLimits limits = {});
    ~ArchiveFileSystem() override;

    std::shared_ptr<tovra::FileSystemProvider> provider() override { return nullptr; }
    std::string name() override { return "Archive"; }
    tovra::DisposableContainer& disposable() override { return m_disposable; }
    std::optional<tovra::File> parent() override { return m_parent; }
    tovra::File root() override { return get(tovra::Path::root()); }
    bool isLocal() override { return false; }
    std::shared_ptr<tovra::FileSystem> underlyingFileSystem() override { return nullptr; }
    std::shared_ptr<tovra::ExtendedAttributeSupport> xattrs() override { return nullptr; }
    bool supports(tovra::FileSystemFeature) override { return false; }
    tovra::File get(const tovra::Path& path) override;
    std::shared_ptr<tovra::FileIterator> getChildren(const tovra::Path& path,
                                                     const tovra::FileData& data) override;
    std::shared_ptr<tovra::RecursiveFileIterator> walk(const tovra::Path& path,
                                                       const tovra::FileData& data) override;
    bool exists(const tovra::Path& path, const tovra::FileData& data) override;
    // The stored text when it stays inside the archive, else the in-archive target relative to the
    // link's folder, so that a copy of the link points where it pointed in the archive.
    std::optional<std::string> readSymbolicLink(const tovra::Path& path,
                                                const tovra::FileData& data) override;
    void makeFolder(const tovra::Path& path, const tovra::FileData& data, std::uint16_t mode) override;
    void makeSymbolicLink(const tovra::Path& path, const tovra::FileData& data, std::string_view target,
                          std::uint16_t mode) override;
    void moveToTrash(const tovra::Path& path, const tovra::FileData& data) override;
    void delete_(const tovra::Path& path, const tovra::FileData& data) override;
    void rename(const tovra::Path& path, const tovra::FileData& data, const tovra::Path& target) override;
    std::unique_ptr<tovra::FileInputStream> openInputStream(const tovra::Path& path,
                                                            const tovra::FileData& data) override;
    std::unique_ptr<tovra::FileOutputStream> openOutputStream(const tovra::Path& path,
                                                              const tovra::FileData& data,
                                                              tovra::FileOutputStreamFlags flags,
                                                              std::uint16_t mode) override;
    tovra::FileInfo readInfo(const tovra::Path& path, const tovra::FileData& data,
                             tovra::FileInfoFields fields) override;
    void writeAttributes(const tovra::Path& path, const tovra::FileData& data,
                         const std::vector<tovra::FileAttribute>& attributes) override;
    std::shared_ptr<tovra::FileWatcher> watch(const tovra::Path& path, tovra::FileWatchMode mode,
                                              tovra::FileWatchHandler handler) override;
    void flush(bool) override {}

    const ArchiveNode& tree() const { return m_tree; }
    // A truncated or corrupt archive: what was read is listed, every listing tells this error as its
    // incompleteness and every walk ends with it; it names the archive and gives libarchive's message.
    const std::optional<tovra::TovraError>& damage() const { return m_damage; }
    // The path with its links resolved inside the tree; none when resolution does not settle.
    std::optional<tovra::Path> resolveLinks(const tovra::Path& path, bool followLast) const;
    // How many readers were opened for streams so far.
    int readerOpenCount() const;

private:
    struct Lookup {
        const ArchiveNode* node;
        tovra::Path path;
    };
    std::optional<Lookup> lookup(const tovra::Path& path, const tovra::FileData& data, bool followLast) const;
    std::optional<tovra::Path> resolvePass(const tovra::Path& path, bool followLast) const;
    void releaseCachedReader(const std::shared_ptr<Archive>& archive);

    tovra::MutableDisposableContainer m_disposable;
    std::optional<tovra::File> m_parent;
    std::string m_localPath;
    ArchiveLimits m_limits;
    ArchiveNode m_tree;
    std::optional<tovra::TovraError> m_damage;

    mutable std::mutex m_mutex;
    std::shared_ptr<Archive> m_cachedArchive;
    bool m_cachedBusy = false;
    int m_readerOpenCount = 0;
};

} // namespace kasbel
