/*
 * Carries out file operations on local paths with direct Linux calls, and uses GIO for the trash
 * and for icon names. A typical operation checks that file access is allowed, turns the path into
 * a C string, makes the call and throws errno as a TovraError. Metadata has two routes: one item
 * is described from a status record that a walk may have attached, while a folder's children are
 * read through one open descriptor. Both info routes share the same fill functions. The object
 * must be owned by a shared_ptr, since files and iterators receive shared_from_this().
 */
#include "Tovra/FileSystems/LocalFileSystemImpl.h"

#include "Platform/Gio/GCharPtr.h"
#include "Platform/Gio/GErrorPtr.h"
#include "Platform/Gio/GObjectPtr.h"
#include "Platform/Memory/HugePages.h"
#include "Tovra/FileSystems/GioErrors.h"
#include "Tovra/FileSystems/LocalFileInputStream.h"
#include "Tovra/FileSystems/LocalFileIterator.h"
#include "Tovra/FileSystems/LocalFileOutputStream.h"
#include "Tovra/FileSystems/LocalFileSystemProvider.h"
#include "Tovra/FileSystems/LocalFileWatcher.h"
#include "Tovra/FileSystems/LocalRecursiveFileIterator.h"
#include "Tovra/FileSystems/LocalStatMetadata.h"
#include "Tovra/FileSystems/LocalStorageDevice.h"
#include "Tovra/FileSystems/ParallelBatches.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileAttribute.h"
#include "TovraApi/FileModel/PathText.h"
#include "TovraApi/Plugins/TovraApplication.h"
#include "TovraApi/Util/Threads.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tovra {

namespace {

// Packs both numbers as makedev does and keeps the low 32 bits: major 8 and minor 1 give 0x801,
// which is 2049. A minor number with bit 19 set reaches bit 31 and makes the id negative.
std::int32_t deviceIdOf(const struct statx& record) {
    return static_cast<std::int32_t>(makedev(record.stx_dev_major, record.stx_dev_minor));
}

// The status record of the item, link not followed; none when it cannot be read.
std::optional<struct statx> statOf(const std::vector<char>& file) {
    struct statx record {};
    if (::statx(AT_FDCWD, file.data(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &record) != 0)
        return std::nullopt;
    return record;
}

// Marks each group in info.fields as it fills it, so that a loaded zero differs from a value never
// read. readChildInfos() relies on these marks to find the records it could not fill. A folder
// gets no size.
void fillStatGroup(FileInfo& info, const struct statx& record) {
    info.fields.insert(FileInfoFields::node | FileInfoFields::mode | FileInfoFields::owner |
                       FileInfoFields::dateModified);
    info.deviceId = deviceIdOf(record);
    info.inodeId = record.stx_ino;
    // Capped rather than cut: 70000 links give 65535, where a plain cast would give 4464.
    info.hardLinkCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(record.stx_nlink, UINT16_MAX));
    info.mode = record.stx_mode;
    if (!S_ISDIR(record.stx_mode)) {
        info.fields.insert(FileInfoFields::size);
        info.size = static_cast<std::int64_t>(record.stx_size);
    }
    info.ownerId = record.stx_uid;
    info.groupId = record.stx_gid;
    info.dateModified = record.stx_mtime.tv_sec;
    // The kernel sets this bit only when the file system supplied a creation time; without it the
    // date stays unloaded.
    if (record.stx_mask & STATX_BTIME) {
        info.fields.insert(FileInfoFields::dateCreated);
        info.dateCreated = record.stx_btime.tv_sec;
    }
}

// When GIO returns null for the type, the plain text icon name stands in.
std::string genericIconName(const char* contentType) {
    platform::GCharPtr name(g_content_type_get_generic_icon_name(contentType));
    return name ? name.str() : std::string("text-x-generic");
}

// Folders, and links to them, show as folders; other items by the content type their name suggests.
Icon iconOf(const Path& path, const std::vector<char>& file, const struct statx* record) {
    bool isFolder = false;
    if (record && !S_ISLNK(record->stx_mode)) {
        isFolder = S_ISDIR(record->stx_mode);
    } else {
        // A link, or an item without a record, is looked up with stat(), which follows links. A
        // broken link fails here and is then treated like a file, with an icon guessed from its
        // own name.
        struct stat target {};
        isFolder = ::stat(file.data(), &target) == 0 && S_ISDIR(target.st_mode);
    }
    // The generic icon of inode/directory, without asking GIO: a folder's listing needs no content type.
    if (isFolder)
        return Icon::themeName("folder");
    // No data is passed, so GIO guesses from the name alone and the file is not opened.
    platform::GCharPtr type(g_content_type_guess(path.name().c_str(), nullptr, 0, nullptr));
    return Icon::themeName(genericIconName(type.get()));
}

// The hidden and darwin attributes of a readable item. Linux keeps no date added: it stays unloaded, so
// what shows one shows the modification date instead.
void fillAttributeGroups(FileInfo& info, const struct statx& record, std::string_view name) {
    // Both groups are marked even when neither flag gets set below, so an absent flag means no
    // rather than unknown.
    info.fields.insert(FileInfoFields::darwinAttributes | FileInfoFields::hiddenAttribute);
    if (name.starts_with('.'))
        info.flags.insert(FileFlags::isHidden);
    // One execute bit of the three is enough: 0744 sets the flag and 0644 does not. Folders are
    // left out because their execute bits mean search permission.
    if (S_ISREG(record.stx_mode) && (record.stx_mode & 0111) != 0)
        info.flags.insert(FileFlags::isExecutable);
}

// Lets writeAttributes() tell a link's refused mode change from a real failure. An item that lstat
// cannot read counts as no link.
bool isSymbolicLink(const std::vector<char>& file) {
    struct stat record {};
    return ::lstat(file.data(), &record) == 0 && S_ISLNK(record.st_mode);
}

} // namespace

// The instance is made at the first call and kept for the rest of the process; threads that arrive
// during its construction wait for it.
const std::shared_ptr<LocalFileSystemImpl>& LocalFileSystemImpl::shared() {
    static const auto instance =
        std::make_shared<LocalFileSystemImpl>(TovraApplication::cachesFolder(), Options{});
    return instance;
}

LocalFileSystemImpl::LocalFileSystemImpl(Path cachesFolder, Options options)
    : LocalFileSystem(std::move(cachesFolder)), m_calls(std::move(options.calls)), m_events(options.events),
      m_xattrs(std::make_shared<LocalFileSystemExtendedAttributeSupport>(options.maxAttributeSize)) {
    // Has to run before moveToTrash() throws a GioError, which TovraError::from() could not
    // translate otherwise.
    installGioErrorTranslator();
}

std::shared_ptr<FileSystemProvider> LocalFileSystemImpl::provider() {
    return std::make_shared<LocalFileSystemProvider>(
        std::static_pointer_cast<LocalFileSystem>(shared_from_this()));
}

bool LocalFileSystemImpl::supports(FileSystemFeature feature) {
    return feature != FileSystemFeature::dateAdded;
}

File LocalFileSystemImpl::get(const Path& path) {
    return File(shared_from_this(), path, nullptr);
}

std::shared_ptr<FileIterator> LocalFileSystemImpl::getChildren(const Path& path, const FileData&) {
    assertFileAccessAllowed();
    // Nothing is opened yet, so a missing or unreadable folder shows up only at the iterator's
    // first next().
    return std::make_shared<LocalFileIterator>(shared_from_this(), path, m_calls);
}

std::shared_ptr<RecursiveFileIterator> LocalFileSystemImpl::walk(const Path& path, const FileData&) {
    assertFileAccessAllowed();
    return std::make_shared<LocalRecursiveFileIterator>(shared_from_this(), path);
}

std::shared_ptr<RecursiveFileIterator> LocalFileSystemImpl::walkKinds(const Path& path, const FileData&) {
    assertFileAccessAllowed();
    return std::make_shared<LocalRecursiveFileIterator>(shared_from_this(), path, false);
}

bool LocalFileSystemImpl::exists(const Path& path, const FileData&) {
    assertFileAccessAllowed();
    // access() follows links, so a link whose target is gone counts as not existing. The answer is
    // also false when a folder on the way cannot be searched.
    return ::access(path.fileSystemRepresentation().data(), F_OK) == 0;
}

std::optional<std::string> LocalFileSystemImpl::readSymbolicLink(const Path& path, const FileData&) {
    assertFileAccessAllowed();
    const auto file = path.fileSystemRepresentation();
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t count = ::readlink(file.data(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINVAL) // no link
                return std::nullopt;
            throw TovraError::fromErrno();
        }
        // readlink neither ends the text with a zero byte nor reports a cut. A count below 4096 is
        // the whole text; exactly 4096 may not be, so the loop asks again with 8192.
        if (static_cast<std::size_t>(count) < buffer.size()) {
            std::string text = PathText::deletingTrailingSlashes(std::string_view(buffer.data(), count));
            if (text.empty())
                return std::nullopt;
            return text;
        }
        buffer.resize(buffer.size() * 2); // the text may have been cut
    }
}

void LocalFileSystemImpl::makeFolder(const Path& path, const FileData&, std::uint16_t mode) {
    assertFileAccessAllowed();
    // The process umask still clears bits from mode: 0777 under a umask of 022 gives 0755.
    if (::mkdir(path.fileSystemRepresentation().data(), mode) != 0)
        throw TovraError::fromErrno();
}

void LocalFileSystemImpl::makeSymbolicLink(const Path& path, const FileData&, std::string_view target,
                                           std::uint16_t) {
    assertFileAccessAllowed();
    // c_str() would end the target at a zero byte and create a link to another place. The target
    // is otherwise stored as given and need not exist.
    if (target.find('\0') != std::string_view::npos)
        throw POSIXErrors::of<EINVAL>();
    if (::symlink(std::string(target).c_str(), path.fileSystemRepresentation().data()) != 0)
        throw TovraError::fromErrno();
}

void LocalFileSystemImpl::moveToTrash(const Path& path, const FileData&) {
    assertFileAccessAllowed();
    auto file =
        platform::GObjectPtr<GFile>::adopt(g_file_new_for_path(path.fileSystemRepresentation().data()));
    platform::GErrorPtr error;
    if (g_file_trash(file.get(), nullptr, error.out()))
        return;
    if (error.matches(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
        throw GenericErrors::unsupported();
    // GioError reads through its pointer, so a failure that came without a GError needs an error
    // of its own.
    if (!error)
        throw POSIXErrors::of<EIO>();
    throw GioError(error.get());
}

void LocalFileSystemImpl::delete_(const Path& path, const FileData&) {
    assertFileAccessAllowed();
    // remove() unlinks a file, or a link itself, and removes a folder only when it is empty; a
    // caller has to delete the contents first.
    if (::remove(path.fileSystemRepresentation().data()) != 0)
        throw TovraError::fromErrno();
}

void LocalFileSystemImpl::rename(const Path& path, const FileData&, const Path& target) {
    assertFileAccessAllowed();
    // A target that is the item itself, the root or a folder above the item is refused: /a/b/c
    // cannot become /a/b. A target inside the item is left to the system, which answers EINVAL as
    // well.
    if (path == target || target.isRoot() || (path.hasPrefix(target)))
        throw POSIXErrors::of<EINVAL>();
    // Flags of 0 let the rename replace an existing target.
    if (m_calls->rename(path.fileSystemRepresentation().data(), target.fileSystemRepresentation().data(),
                        0) != 0)
        throw TovraError::fromErrno();
}

// Asks first for a rename that itself refuses an existing target, and falls back to a lookup
// followed by a plain rename where that flag is not supported.
void LocalFileSystemImpl::renameWithoutReplacing(const Path& path, const FileData&, const Path& target) {
    assertFileAccessAllowed();
    if (path == target || target.isRoot() || (path.hasPrefix(target)))
        throw POSIXErrors::of<EINVAL>();
    const auto from = path.fileSystemRepresentation();
    const auto to = target.fileSystemRepresentation();
    if (m_calls->rename(from.data(), to.data(), RENAME_NOREPLACE) == 0)
        return;
    // A file system that does not know RENAME_NOREPLACE answers EINVAL. Other errors, such as
    // EEXIST for a name already taken, are final.
    if (errno != EINVAL)
        throw TovraError::fromErrno();
    // lstat does not follow links, so even a broken link at the target counts as existing.
    struct stat existing {};
    if (::lstat(to.data(), &existing) == 0)
        throw POSIXErrors::of<EEXIST>();
    if (m_calls->rename(from.data(), to.data(), 0) != 0)
        throw TovraError::fromErrno();
}

std::unique_ptr<FileInputStream> LocalFileSystemImpl::openInputStream(const Path& path, const FileData&) {
    assertFileAccessAllowed();
    // O_CLOEXEC keeps the descriptor from being inherited by programs the process starts. The
    // stream returned below owns it and closes it.
    const int fd = ::open(path.fileSystemRepresentation().data(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw TovraError::fromErrno();
    return std::make_unique<LocalFileInputStream>(fd, m_calls);
}

std::unique_ptr<FileOutputStream> LocalFileSystemImpl::openOutputStream(const Path& path, const FileData&,
                                                                        FileOutputStreamFlags flags,
                                                                        std::uint16_t mode) {
    assertFileAccessAllowed();
    // An existing file is emptied at opening, before the first write. Without the create flag a
    // missing file fails with ENOENT, and the exclusive flag has no effect.
    int openFlags = O_WRONLY | O_TRUNC | O_CLOEXEC;
    if (flags.contains(FileOutputStreamFlags::create)) {
        openFlags |= O_CREAT;
        // Without O_CREAT, O_EXCL means something else for block devices: it is never passed alone.
        if (flags.contains(FileOutputStreamFlags::exclusive))
            openFlags |= O_EXCL;
    }
    // mode matters only when O_CREAT makes a new file. The mask removes the set-id and sticky
    // bits, so 04755 becomes 0755, and the umask applies after that.
    const int fd = ::open(path.fileSystemRepresentation().data(), openFlags, mode & 0777);
    if (fd < 0)
        throw TovraError::fromErrno();
    return std::make_unique<LocalFileOutputStream>(fd, m_calls);
}

// Loads each requested group separately; asking for one status field fills the whole status group.
// A status that cannot be read leaves its groups unmarked instead of throwing, so callers have to
// look at info.fields before they use a value.
FileInfo LocalFileSystemImpl::readInfo(const Path& path, const FileData& data, FileInfoFields fields) {
    assertFileAccessAllowed();
    FileInfo info(File(shared_from_this(), path, data));
    const auto file = path.fileSystemRepresentation();

    // At most one statx, and none when a walk attached the record.
    std::optional<struct statx> record;
    // Set even when reading fails, so that a second group does not repeat a failed statx.
    bool recordRead = false;
    auto statRecord = [&]() -> const struct statx* {
        if (!recordRead) {
            recordRead = true;
            if (const auto* attached = dynamic_cast<const LocalStatMetadata*>(data.get()))
                record = attached->record();
            else
                record = statOf(file);
        }
        return record ? &*record : nullptr;
    };

    if (!(fields & FileInfoFields::stat).isEmpty()) {
        if (const auto* found = statRecord())
            fillStatGroup(info, *found);
    }
    const auto attributes =
        FileInfoFields::darwinAttributes | FileInfoFields::hiddenAttribute | FileInfoFields::dateAdded;
    if (!(fields & attributes).isEmpty()) {
        if (const auto* found = statRecord())
            fillAttributeGroups(info, *found, path.name());
    }
    if (fields.contains(FileInfoFields::icon)) {
        info.fields.insert(FileInfoFields::icon);
        // The icon alone does not cause a statx: it uses the record only if a group above has
        // already asked for it, and otherwise iconOf() calls stat() itself.
        info.icon = iconOf(path, file, recordRead ? statRecord() : nullptr);
    }
    if (fields.contains(FileInfoFields::deviceInfo))
        info.deviceInfo = LocalStorageDevice::read(path);
    return info;
}

namespace {

// The folder opened for reading its entries; throws the error of open or fdopendir.
std::unique_ptr<DIR, int (*)(DIR*)> openFolderStream(const Path& folder) {
    // O_DIRECTORY makes anything that is not a folder fail with ENOTDIR.
    const int fd = ::open(folder.fileSystemRepresentation().data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw TovraError::posixRaw(errno);
    // On success the stream owns fd, and closedir closes both. On failure fd is still open here
    // and has to be closed, with errno saved first because close() may change it.
    DIR* stream = ::fdopendir(fd);
    if (!stream) {
        const int error = errno;
        ::close(fd);
        throw TovraError::posixRaw(error);
    }
    return {stream, ::closedir};
}

} // namespace

// Works in three passes: collect the names, create one record per name in folder order, then fill
// the records in parallel. Entries whose status cannot be read are dropped at the end, while a
// failing readdir throws and gives no partial result.
std::vector<FileInfo> LocalFileSystemImpl::readChildInfos(const Path& folder) {
    assertFileAccessAllowed();
    const auto stream = openFolderStream(folder);
    // Borrowed from the stream, which has to stay open until the last statx below; it must not be
    // closed separately.
    const int fd = ::dirfd(stream.get());

    // The names first, back to back, so that the records are allocated at their exact count.
    std::string names;
    std::size_t count = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = m_calls->readdir(stream.get());
        if (!entry) {
            if (errno != 0)
                throw TovraError::posixRaw(errno);
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        names.append(name);
        // The zero byte lets the later loop find where each name ends: a and bc take 5 bytes
        // together and start at 0 and 2.
        names.push_back('\0');
        ++count;
    }
    // One record per entry, its path the one allocation; the status fields are filled in place.
    std::vector<FileInfo> infos;
    // With the exact count reserved, emplace_back does not reallocate, so the memory advised below
    // is the memory that gets filled.
    infos.reserve(count);
    // A large folder's records take hundreds of megabytes, written once here.
    platform::adviseHugePages(infos.data(), count * sizeof(FileInfo));
    const auto self = shared_from_this();
    for (std::size_t at = 0; at < names.size();) {
        const std::string_view name(names.c_str() + at);
        infos.emplace_back(File(self, folder.appendingComponent(name), nullptr));
        at += name.size() + 1;
    }
    names = std::string();

    // statx relative to the open folder: no walk of the whole path per entry. In batches on several
    // threads, since each call may wait on the disk.
    const std::size_t nameStart = folder.isRoot() ? 1 : folder.rawValue().size() + 1;
    // Relies on ranges that do not overlap and on every batch being finished at return: the
    // records are filled without a lock, and infos and fd are still in use inside the batches.
    runInParallelBatches(infos.size(), 256, [&](std::size_t begin, std::size_t end) {
        for (auto i = begin; i < end; ++i) {
            FileInfo& info = infos[i];
            // Points into the stored path, so no name is copied. In the folder /a/b, of length 4,
            // names start at index 5; in the root they start at 1.
            const char* name = info.path().rawValue().c_str() + nameStart;
            struct statx record {};
            if (::statx(fd, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &record) != 0)
                continue; // gone meanwhile: left out below
            fillStatGroup(info, record);
            fillAttributeGroups(info, record, name);
        }
    });
    // fillStatGroup() leaves a mark even if all values are zero, so an unmarked record is one
    // whose statx failed. The rest keep their order.
    std::erase_if(infos, [](const FileInfo& info) { return (info.fields & FileInfoFields::stat).isEmpty(); });
    return infos;
}

// Examines at most limit entries. Those that wanted() refuses count too, but the two dot entries
// do not: with a limit of 3 and one refusal among the first three, two entries come back.
std::vector<LocalFileSystemImpl::ChildKind>
LocalFileSystemImpl::readChildKinds(const Path& folder, std::size_t limit,
                                    const std::function<bool(std::string_view name)>& wanted) {
    assertFileAccessAllowed();
    const auto stream = openFolderStream(folder);
    const int fd = ::dirfd(stream.get());
    // Without search permission no entry's status can be read, whatever its type says.
    const bool searchable = ::faccessat(fd, ".", X_OK, AT_EACCESS) == 0;

    std::vector<ChildKind> result;
    for (std::size_t examined = 0; examined < limit;) {
        errno = 0;
        const dirent* entry = m_calls->readdir(stream.get());
        if (!entry)
            break;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        ++examined;
        if (!wanted(name))
            continue;
        // Stays empty when the kind cannot be learned, which is different from false, a known item
        // that is no folder.
        std::optional<bool> isFolder;
        // The type in the entry saves a call, but some file systems report DT_UNKNOWN, and then
        // fstatat decides. Either way a link to a folder is not counted as a folder.
        if (searchable && entry->d_type != DT_UNKNOWN) {
            isFolder = entry->d_type == DT_DIR;
        } else if (struct stat record{};
                   searchable && ::fstatat(fd, entry->d_name, &record, AT_SYMLINK_NOFOLLOW) == 0) {
            isFolder = S_ISDIR(record.st_mode);
        }
        result.push_back({std::string(name), isFolder});
    }
    return result;
}

// Tries every requested change even after one has failed, and throws the first failure at the end.
// An error therefore does not mean that the item is unchanged.
void LocalFileSystemImpl::writeAttributes(const Path& path, const FileData&,
                                          const std::vector<FileAttribute>& attributes) {
    assertFileAccessAllowed();
    // The last value of each kind counts.
    std::optional<std::uint32_t> owner, group, access;
    std::optional<std::int64_t> modified;
    for (const auto& attribute : attributes) {
        if (const auto* value = attribute.as<FileAttribute::OwnerId>())
            owner = value->value;
        else if (const auto* value = attribute.as<FileAttribute::GroupId>())
            group = value->value;
        else if (const auto* value = attribute.as<FileAttribute::Access>())
            access = value->mask;
        else if (const auto* value = attribute.as<FileAttribute::DateModified>())
            modified = value->value;
        // DateCreated and DateAdded: Linux offers no way to set them.
    }

    const auto file = path.fileSystemRepresentation();
    std::optional<TovraError> failure;
    auto check = [&](bool succeeded) {
        // Reads errno, so check() has to follow the failing call directly. Later failures do not
        // replace the first.
        if (!succeeded && !failure)
            failure = TovraError::fromErrno();
    };
    // An id of -1 tells the system to leave that one alone: with only a group given, the owner
    // stays as it is.
    if (owner || group) {
        check(::fchownat(AT_FDCWD, file.data(), owner ? *owner : static_cast<uid_t>(-1),
                         group ? *group : static_cast<gid_t>(-1), AT_SYMLINK_NOFOLLOW) == 0);
    }
    // Only the nine permission bits and the sticky bit are passed on, so 04755 is applied as 0755.
    if (access && ::fchmodat(AT_FDCWD, file.data(), *access & 01777, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        // Linux does not change the mode of a link itself, so this refusal is ignored for links.
        // The same error on another item is kept as a failure.
        if (!((error == EOPNOTSUPP || error == ENOTSUP) && isSymbolicLink(file))) {
            // The lstat in isSymbolicLink() may have changed errno, which check() is about to
            // read.
            errno = error;
            check(false);
        }
    }
    if (modified) {
        // The first entry is the access time, left untouched by UTIME_OMIT; the second is the
        // modification time, in whole seconds.
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*modified), 0}};
        check(::utimensat(AT_FDCWD, file.data(), times, AT_SYMLINK_NOFOLLOW) == 0);
    }
    if (failure)
        throw *failure;
}

// An event source given in the options takes the place of the shared one.
std::shared_ptr<FileWatcher> LocalFileSystemImpl::watch(const Path& path, FileWatchMode mode,
                                                        FileWatchHandler handler) {
    return LocalFileWatcher::start(path, mode, std::move(handler),
                                   m_events ? *m_events : platform::FileEvents::shared());
}

// Gives nothing for every path, symbolic links included; their targets come from
// readSymbolicLink().
std::optional<std::string> LocalFileSystemImpl::resolveAlias(const Path&, const FileData&) {
    assertFileAccessAllowed();
    return std::nullopt;
}

} // namespace tovra
