#pragma once

#include "Platform/FileEvents/FileEvents.h"
#include "Tovra/FileSystems/LocalFileSystemExtendedAttributeSupport.h"
#include "Tovra/FileSystems/LocalSystemCalls.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Util/LockedDisposableContainer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

// The file system of the local disk: every operation is one system call (or one GIO call for the trash,
// the mount table and icons), and a failing call throws its POSIX error. Names are bytes throughout.
//
// readInfo fills the groups asked for:
// - stat: from the status record a walk attached, else statx(2) without following a link (a failure
//   leaves the group unloaded, nothing is thrown). A folder's size is not loaded; the creation date only
//   when the file system keeps one.
// - darwinAttributes, hiddenAttribute (both together, when the item can be read; asking for dateAdded
//   reads them too): hidden when the name starts with "."; isExecutable for a regular file with an
//   execute bit. Linux has no packages, applications, aliases or date added: dateAdded is never loaded
//   (supports(dateAdded) is false), so the "added" column shows the modification date.
// - icon: the freedesktop icon name of the item's content type, guessed from its name ("folder" for
//   folders and links to them).
// - deviceInfo: the volume (LocalStorageDevice); the one group whose failure is thrown. As with every
//   file system, the result's deviceInfo tells that it was read.
//
// writeAttributes makes one call per kind (fchownat, fchmodat, utimensat), none following a final link;
// a link's permissions are left alone, since Linux gives links none. Creation date and date added cannot
// be set on Linux and are skipped. Every call is made; the first failure is thrown afterwards.
//
// moveToTrash uses the freedesktop trash through GIO: a volume without a trash gives
// GenericErrors::unsupported(); other failures are thrown as GioError, which TovraError::from()
// translates.
class LocalFileSystemImpl final : public LocalFileSystem {
public:
    struct Options {
        std::shared_ptr<const LocalSystemCalls> calls = LocalSystemCalls::standard();
        std::int64_t maxAttributeSize = LocalFileSystemExtendedAttributeSupport::defaultMaxSize;
        // Where watchers get their events; none: the shared instance.
        platform::FileEvents* events = nullptr;
    };

    // The application's one instance, made on first use with the application's caches folder.
    static const std::shared_ptr<LocalFileSystemImpl>& shared();

    LocalFileSystemImpl(Path cachesFolder, Options options);

    std::shared_ptr<FileSystemProvider> provider() override;
    std::string name() override { return "Local"; }
    DisposableContainer& disposable() override { return m_disposable; }
    std::optional<File> parent() override { return std::nullopt; }
    File root() override { return get(Path::root()); }
    bool isLocal() override { return true; }
    std::shared_ptr<FileSystem> underlyingFileSystem() override { return nullptr; }
    std::shared_ptr<ExtendedAttributeSupport> xattrs() override { return m_xattrs; }
    bool supports(FileSystemFeature feature) override;
    File get(const Path& path) override;
    std::shared_ptr<FileIterator> getChildren(const Path& path, const FileData& data) override;
    // The entries of a folder, "." and ".." left out, in the folder's order, with the stat group and the
    // hidden and darwin attributes as readInfo reads them, but each read relative to the open folder.
    // An entry gone before it was read is left out. Throws the POSIX error of a folder that cannot be
    // opened or read.
    std::vector<FileInfo> readChildInfos(const Path& folder);
    // An entry of a listing and whether it is a folder (links not followed); none when its status
    // cannot be read.
    struct ChildKind {
        std::string name;
        std::optional<bool> isFolder;
    };
    // The first `limit` entries of a folder, "." and ".." left out, in the folder's order; those `wanted`
    // takes with their kinds, from the listing's entry types (a status read relative to the open folder
    // only where the type is unknown; none readable in a folder that cannot be searched). A failing read
    // ends the list; throws the POSIX error of a folder that cannot be opened.
    std::vector<ChildKind> readChildKinds(const Path& folder, std::size_t limit,
                                          const std::function<bool(std::string_view name)>& wanted);
    std::shared_ptr<RecursiveFileIterator> walk(const Path& path, const FileData& data) override;
    // A walk without status calls for anything but folders, told apart by the entries' types.
    std::shared_ptr<RecursiveFileIterator> walkKinds(const Path& path, const FileData& data) override;
    // access(F_OK): a link whose target is missing does not exist.
    bool exists(const Path& path, const FileData& data) override;
    // The link's text without trailing slashes.
    std::optional<std::string> readSymbolicLink(const Path& path, const FileData& data) override;
    void makeFolder(const Path& path, const FileData& data, std::uint16_t mode) override;
    // The mode is not used: links have no permissions on Linux.
    void makeSymbolicLink(const Path& path, const FileData& data, std::string_view target,
                          std::uint16_t mode) override;
    void moveToTrash(const Path& path, const FileData& data) override;
    void delete_(const Path& path, const FileData& data) override;
    // POSIX EINVAL, without touching the disk, for a target that is the path itself, "/" or a folder
    // above the path; otherwise rename(2) (replaces what is at target; EXDEV across volumes).
    void rename(const Path& path, const FileData& data, const Path& target) override;
    // renameat2(RENAME_NOREPLACE); where the file system does not know the flag (EINVAL), a check without
    // following a final link, then rename(2).
    void renameWithoutReplacing(const Path& path, const FileData& data, const Path& target) override;
    std::unique_ptr<FileInputStream> openInputStream(const Path& path, const FileData& data) override;
    // Always write-only and truncating; `create` adds O_CREAT and, with it, `exclusive` adds O_EXCL. The
    // mode (limited to 0777) applies to a created file.
    std::unique_ptr<FileOutputStream> openOutputStream(const Path& path, const FileData& data,
                                                       FileOutputStreamFlags flags,
                                                       std::uint16_t mode) override;
    FileInfo readInfo(const Path& path, const FileData& data, FileInfoFields fields) override;
    void writeAttributes(const Path& path, const FileData& data,
                         const std::vector<FileAttribute>& attributes) override;
    std::shared_ptr<FileWatcher> watch(const Path& path, FileWatchMode mode,
                                       FileWatchHandler handler) override;
    void flush(bool) override {}

    // Linux has no alias files: always none.
    std::optional<std::string> resolveAlias(const Path& path, const FileData& data) override;

private:
    std::shared_ptr<const LocalSystemCalls> m_calls;
    platform::FileEvents* m_events;
    LockedDisposableContainer m_disposable;
    std::shared_ptr<LocalFileSystemExtendedAttributeSupport> m_xattrs;
};

} // namespace tovra
