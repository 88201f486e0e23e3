#include "Tovra/Operations/FileCopier.h"

#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/FileSystems/LocalStatMetadata.h"
#include "Tovra/Operations/CopyNames.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Util/Threads.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <random>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tovra {

namespace {

constexpr std::string_view temporarySuffix = ".tovra-part";
constexpr std::size_t maxNameBytes = 255;

std::string randomHex() {
    thread_local std::mt19937 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(8, '0');
    // A forked child goes on from its parent's generator: the process id keeps their names apart.
    auto value = generator() ^ (static_cast<std::uint32_t>(::getpid()) * 2654435761u);
    for (auto& digit : text) {
        digit = digits[value & 0xf];
        value >>= 4;
    }
    return text;
}

// A local file read through a descriptor the copier opened itself.
class DescriptorInputStream final : public FileInputStream {
public:
    explicit DescriptorInputStream(int fd) : m_fd(fd) {}
    ~DescriptorInputStream() override { close(); }
    DescriptorInputStream(const DescriptorInputStream&) = delete;
    DescriptorInputStream& operator=(const DescriptorInputStream&) = delete;

    std::int64_t read(std::span<std::uint8_t> target) override {
        for (;;) {
            const ssize_t count = ::read(m_fd, target.data(), target.size());
            if (count >= 0)
                return count;
            if (errno != EINTR)
                throw TovraError::fromErrno();
        }
    }
    void close() noexcept override {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }
    int nativeHandle() const override { return m_fd; }

private:
    int m_fd;
};

// A file of the local disk as its status record told it before anything was opened: a regular file is
// then opened, and described afresh from its descriptor, so that its size, bits and time are those the
// copy starts from. Nothing else is ever opened: a link is read, a device, FIFO or socket made anew.
struct OpenedSource {
    // Only for a regular file.
    std::unique_ptr<FileInputStream> input;
    FileInfo info;
    timespec accessed{};
    timespec modified{};
    std::uint32_t type = 0; // S_IFMT bits
    dev_t device = 0;       // what a device node stands for
    // Fewer blocks than its size needs: it has holes.
    bool sparse = false;

    bool isSpecial() const { return S_ISCHR(type) || S_ISBLK(type) || S_ISFIFO(type) || S_ISSOCK(type); }
};

// None for a folder, and for a file that cannot be described or opened: those go the general way, which
// reports the failure.
std::optional<OpenedSource> openLocalSource(const File& source, FileCopierMemo* memo) {
    if (!dynamic_cast<const LocalFileSystem*>(source.fileSystem().get()))
        return std::nullopt;
    assertFileAccessAllowed();
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    constexpr unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    const auto path = source.path().fileSystemRepresentation();
    const std::string_view whole(path.data(), path.size() - 1);
    const auto slash = whole.rfind('/');
    // Relative to its folder, held open while the task copies from it.
    if (memo && slash != std::string_view::npos && slash > 0) {
        const auto folder = whole.substr(0, slash);
        if (!memo->sourceFolder || memo->sourceFolder->path != folder) {
            std::string text(folder);
            const int folderFd = ::open(text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            memo->sourceFolder =
                folderFd >= 0 ? std::make_shared<OpenFolder>(std::move(text), folderFd) : nullptr;
        }
    }
    int folderFd = AT_FDCWD;
    const char* name = path.data();
    if (memo && memo->sourceFolder && slash != std::string_view::npos &&
        memo->sourceFolder->path == whole.substr(0, slash)) {
        folderFd = memo->sourceFolder->fd;
        name = path.data() + slash + 1;
    }
    struct statx record {};
    int described = ::statx(folderFd, name, AT_SYMLINK_NOFOLLOW, mask, &record);
    // Perhaps a folder removed since, whose path leads elsewhere now.
    if (described != 0 && errno == ENOENT && folderFd != AT_FDCWD) {
        memo->sourceFolder.reset();
        folderFd = AT_FDCWD;
        name = path.data();
        described = ::statx(folderFd, name, AT_SYMLINK_NOFOLLOW, mask, &record);
    }
    if (described != 0 || S_ISDIR(record.stx_mode))
        return std::nullopt;
    std::unique_ptr<FileInputStream> input;
    if (S_ISREG(record.stx_mode)) {
        const int fd = ::openat(folderFd, name, flags);
        if (fd < 0)
            return std::nullopt;
        input = std::make_unique<DescriptorInputStream>(fd);
        // Replaced by something else since it was described: go the general way.
        if (::statx(fd, "", AT_EMPTY_PATH, mask, &record) != 0 || !S_ISREG(record.stx_mode))
            return std::nullopt;
    }
    // Read through the file system from the record, so that the description is the one it gives.
    std::optional<FileInfo> info;
    attempt([&] {
        info = source.fileSystem()->readInfo(source.path(), std::make_shared<LocalStatMetadata>(record),
                                             FileInfoFields::stat);
    });
    if (!info)
        return std::nullopt;
    OpenedSource opened{std::move(input), std::move(*info)};
    opened.accessed = {record.stx_atime.tv_sec, static_cast<long>(record.stx_atime.tv_nsec)};
    opened.modified = {record.stx_mtime.tv_sec, static_cast<long>(record.stx_mtime.tv_nsec)};
    opened.type = record.stx_mode & S_IFMT;
    opened.device = makedev(record.stx_rdev_major, record.stx_rdev_minor);
    opened.sparse = S_ISREG(record.stx_mode) && (record.stx_mask & STATX_BLOCKS) &&
                    static_cast<std::uint64_t>(record.stx_blocks) * 512 < record.stx_size;
    return opened;
}

// A file written through a descriptor of its own, here an unnamed one made with O_TMPFILE.
class DescriptorOutputStream final : public FileOutputStream {
public:
    explicit DescriptorOutputStream(int fd) : m_fd(fd) {}
    ~DescriptorOutputStream() override {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DescriptorOutputStream(const DescriptorOutputStream&) = delete;
    DescriptorOutputStream& operator=(const DescriptorOutputStream&) = delete;

    void write(std::span<const std::uint8_t> data) override {
        while (!data.empty()) {
            const ssize_t count = ::write(m_fd, data.data(), data.size());
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                throw TovraError::fromErrno();
            data = data.subspan(static_cast<std::size_t>(count));
        }
    }
    void close() override {
        const int fd = std::exchange(m_fd, -1);
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
            throw TovraError::fromErrno();
    }
    int nativeHandle() const override { return m_fd; }

private:
    int m_fd;
};

// The folder of a new local file, open for the calls that make and name it: the memo's when the last
// file went there too, unless fresh. None where it cannot be opened, or where /proc cannot name a
// descriptor should the kernel refuse to name it directly.
std::shared_ptr<OpenFolder> openTargetFolder(std::string_view path, FileCopierMemo* memo, bool fresh) {
    static const bool descriptorsHaveNames = ::access("/proc/self/fd", X_OK) == 0;
    if (!descriptorsHaveNames)
        return nullptr;
    if (!fresh && memo && memo->targetFolder && memo->targetFolder->path == path)
        return memo->targetFolder;
    std::string text(path);
    const int fd = ::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto folder = std::make_shared<OpenFolder>(std::move(text), fd);
    if (memo)
        memo->targetFolder = folder;
    return folder;
}

// A file without a name in folder, with its bits at once: nobody can open it. -1 where the folder's
// file system cannot make one, which the folder then remembers.
int makeUnnamedFile(OpenFolder& folder, std::uint16_t mode) {
    if (folder.unnamedRefused)
        return -1;
    const int fd = ::openat(folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        folder.unnamedRefused = true;
    return fd;
}

// Names the unnamed file fd in folder; linkat never replaces, so a name taken meanwhile fails with
// EEXIST. Naming the descriptor itself needs Linux 6.10 or CAP_DAC_READ_SEARCH, and is ENOENT otherwise;
// /proc names it everywhere, at the cost of a longer look-up.
int linkUnnamed(int fd, const OpenFolder& folder, const char* name, const FileCopierSystemCalls& calls,
                FileCopierMemo* memo) {
    if (!memo || !memo->linkThroughProc) {
        if (calls.linkDescriptor(fd, folder.fd, name) == 0)
            return 0;
        if (errno != ENOENT)
            return -1;
    }
    const auto descriptor = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, descriptor.c_str(), folder.fd, name, AT_SYMLINK_FOLLOW) != 0)
        return -1;
    // Only now is the refusal known not to be a vanished folder.
    if (memo)
        memo->linkThroughProc = true;
    return 0;
}

std::shared_ptr<FileSystem> baseFileSystem(std::shared_ptr<FileSystem> fileSystem) {
    while (auto underlying = fileSystem->underlyingFileSystem())
        fileSystem = std::move(underlying);
    return fileSystem;
}

bool sameNode(const FileInfo& a, const FileInfo& b) {
    return a.contains(FileInfoFields::node) && b.contains(FileInfoFields::node) && a.inodeId != 0 &&
           a.deviceId == b.deviceId && a.inodeId == b.inodeId &&
           baseFileSystem(a.fileSystem()) == baseFileSystem(b.fileSystem());
}

// Replacing target would replace or remove source.
bool replacesSource(const File& source, const FileInfo& sourceInfo, const File& target,
                    const FileInfo& targetInfo) {
    if (sameNode(sourceInfo, targetInfo) || source.hasPrefix(target))
        return true;
    if (baseFileSystem(source.fileSystem()) != baseFileSystem(target.fileSystem()))
        return false;
    // Through links: compare where both really are.
    const auto realSource = source.tryCanonicalize();
    const auto realTarget = target.tryCanonicalize();
    return realSource.fileSystem() == realTarget.fileSystem() &&
           realSource.path().hasPrefix(realTarget.path());
}

// A copy that took its target for new met it taken (made by another program, or another copy to the
// same target, meanwhile): the same copy with the existence check, which settles the target as an
// existing one.
FileCopierResult startOverExisting(const FileCopier& copier) {
    auto again = copier;
    again.targetIsNew = false;
    return again.start();
}

// The key under which a refused clone is remembered; none without the source's device.
std::optional<std::pair<std::uint64_t, Path>> cloneKey(const FileInfo& sourceInfo, const File& target) {
    const auto folder = target.parent();
    if (!sourceInfo.contains(FileInfoFields::node) || !folder)
        return std::nullopt;
    return std::pair<std::uint64_t, Path>(sourceInfo.deviceId, folder->path());
}

std::optional<TovraError> capture(auto&& block) {
    return attempt(std::forward<decltype(block)>(block));
}

bool isUnsupported(const std::optional<TovraError>& error) {
    if (!error)
        return false;
    return *error == GenericErrors::unsupported() || *error == POSIXErrors::of<ENOTSUP>() ||
           *error == POSIXErrors::of<EOPNOTSUPP>();
}

bool isUserAttribute(std::string_view name) {
    return name.starts_with("user.");
}

// "user." attributes between two descriptors; ENOTSUP on the target means it keeps none.
std::optional<TovraError> copyNativeAttributes(int source, int target) {
    std::vector<char> names(1024);
    for (;;) {
        const ssize_t size = ::flistxattr(source, names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<std::size_t>(size));
            break;
        }
        if (errno == ENOTSUP)
            return std::nullopt;
        if (errno != ERANGE)
            return TovraError::fromErrno();
        const ssize_t needed = ::flistxattr(source, nullptr, 0);
        if (needed < 0)
            return TovraError::fromErrno();
        names.resize(static_cast<std::size_t>(needed) + 64);
    }
    std::optional<TovraError> failure;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (!isUserAttribute(name))
            continue;
        ssize_t size = ::fgetxattr(source, name.c_str(), nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            size = ::fgetxattr(source, name.c_str(), value.data(), value.size());
        }
        if (size < 0) {
            failure = TovraError::fromErrno();
            continue;
        }
        if (::fsetxattr(target, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) {
            if (errno == ENOTSUP)
                return std::nullopt;
            failure = TovraError::fromErrno();
        }
    }
    return failure;
}

// The same through the file systems' extended-attribute support.
std::optional<TovraError> copyAttributesThroughFileSystems(const File& source, const File& target) {
    const auto from = source.fileSystem()->xattrs();
    const auto to = target.fileSystem()->xattrs();
    if (!from || !to)
        return std::nullopt;
    std::vector<std::string> names;
    if (auto failure = capture([&] { names = from->listAttributes(source.path(), source.data()); })) {
        if (isUnsupported(failure))
            return std::nullopt;
        return failure;
    }
    std::optional<TovraError> failure;
    for (const auto& name : names) {
        if (!isUserAttribute(name))
            continue;
        auto error = capture([&] {
            const auto value = from->readAttribute(source.path(), source.data(), name);
            to->writeAttribute(target.path(), target.data(), name, value);
        });
        if (error && isUnsupported(error))
            return std::nullopt;
        if (error)
            failure = error;
    }
    return failure;
}

// Dates, then owner and group where permitted: changing the owner is not allowed to most users, and a
// copy they make is theirs.
std::optional<TovraError> writeDatesAndOwner(const File& target, const FileInfo& sourceInfo,
                                             std::optional<std::uint16_t> mode) {
    std::vector<FileAttribute> attributes;
    if (mode)
        attributes.push_back(FileAttribute::access(*mode));
    if (sourceInfo.contains(FileInfoFields::dateCreated))
        attributes.push_back(FileAttribute::dateCreated(sourceInfo.dateCreated));
    if (sourceInfo.contains(FileInfoFields::dateModified))
        attributes.push_back(FileAttribute::dateModified(sourceInfo.dateModified));
    auto failure = capture([&] { target.writeAttributes(attributes); });
    if (sourceInfo.contains(FileInfoFields::owner)) {
        auto owner = capture([&] {
            target.writeAttributes(
                {FileAttribute::ownerId(sourceInfo.ownerId), FileAttribute::groupId(sourceInfo.groupId)});
        });
        if (owner && !(*owner == POSIXErrors::of<EPERM>()) && !failure)
            failure = owner;
    }
    return failure;
}

// Makes a new entry of the open folder fd durable.
std::optional<TovraError> syncFolder(int fd, const FileCopierSystemCalls& calls) {
    if (calls.fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return TovraError::fromErrno();
    return std::nullopt;
}

// Makes the rename of an entry in the folder durable.
std::optional<TovraError> syncFolder(const File& child, const FileCopierSystemCalls& calls) {
    const auto folder = child.parent();
    if (!folder)
        return std::nullopt;
    const int fd =
        ::open(folder->path().fileSystemRepresentation().data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    auto failure = syncFolder(fd, calls);
    ::close(fd);
    return failure;
}

// A file system that cannot rename: the old target goes first and the content is written under the
// final name; a partial target is removed.
std::optional<TovraError> writeInPlace(const File& temporary, const File& target, bool replacing,
                                       std::uint16_t mode, const FileInfo& sourceInfo) {
    if (replacing) {
        if (auto failure = capture([&] { target.delete_(); }))
            return failure;
    }
    auto failure = capture([&] {
        auto input = temporary.openInputStream();
        std::unique_ptr<FileOutputStream> output;
        try {
            output = target.openOutputStream(FileOutputStreamFlags::create | FileOutputStreamFlags::exclusive,
                                             mode);
        } catch (...) {
            input->close();
            throw;
        }
        std::vector<std::uint8_t> buffer(FileCopier::bufferSize);
        try {
            for (;;) {
                const auto count = input->read(buffer);
                if (count < 0)
                    throw POSIXErrors::of<EIO>();
                if (count == 0)
                    break;
                output->write(std::span(buffer.data(), static_cast<std::size_t>(count)));
            }
        } catch (...) {
            capture([&] { output->close(); });
            input->close();
            capture([&] { target.delete_(); });
            throw;
        }
        input->close();
        output->close();
    });
    if (!failure)
        failure = writeDatesAndOwner(target, sourceInfo, mode);
    if (failure)
        capture([&] { target.delete_(); });
    capture([&] { temporary.delete_(); });
    return failure;
}

// A file of the disk itself, whose path the system calls take.
bool onDisk(const File& file) {
    return dynamic_cast<const LocalFileSystemImpl*>(file.fileSystem().get()) != nullptr;
}

// A copy holds a lock on the hidden file it writes for as long as the file is open: the clean-up of
// another copy to the same target leaves it alone, and a killed copy's lock goes with it.
void lockWritten(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Locks the hidden file fd that was made at path: false when a clean-up removed it before the lock.
bool holdsHiddenFile(int fd, const std::string& path) {
    lockWritten(fd);
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) != 0 || ::lstat(path.c_str(), &named) != 0)
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes the hidden file name in folder unless a copy is writing it: a regular file that is not locked,
// or something that can't be locked (a link or a special file, named for an instant only, or a file that
// can't be opened) and was made more than a minute ago.
void removeIfStale(int folder, const char* name) {
    struct stat before {};
    if (::fstatat(folder, name, &before, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    const auto old = [&] { return std::time(nullptr) - before.st_ctime > 60; };
    if (!S_ISREG(before.st_mode)) {
        if (old())
            ::unlinkat(folder, name, 0);
        return;
    }
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES && old())
            ::unlinkat(folder, name, 0);
        return;
    }
    // Still the file at the name once locked: the name may have gone to the copy's target meanwhile.
    struct stat opened {
    }, now{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && opened.st_dev == now.st_dev &&
        opened.st_ino == now.st_ino)
        ::unlinkat(folder, name, 0);
    ::close(fd);
}

// Removes the hidden siblings an interrupted copy to target left beside it; those of a copy to the same
// target that is still running stay.
void removeStaleCopies(const File& target) {
    if (!onDisk(target))
        return;
    const auto folder = target.parent();
    if (!folder)
        return;
    const auto sample = temporaryCopyName(target.path().name());
    // "." + name + "." before the 8 hex digits and the suffix.
    const auto prefix = sample.substr(0, sample.size() - 8 - temporarySuffix.size());
    const int fd =
        ::open(folder->path().fileSystemRepresentation().data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    while (const auto* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() == sample.size() && name.starts_with(prefix) && isTemporaryCopyName(name))
            removeIfStale(::dirfd(listing), entry->d_name);
    }
    ::closedir(listing);
}

// A device node, FIFO or socket made again at the target with the source's type, device, bits, owner
// (where permitted) and times; a replacement is made under a hidden name and renamed over the target.
FileCopierResult copySpecial(const FileCopier& copier, const OpenedSource& source, const FileInfo& sourceInfo,
                             bool replacing, const File& temporary) {
    using Result = FileCopierResult;
    const auto made = (replacing ? temporary : copier.target).path().fileSystemRepresentation();
    const auto mode =
        static_cast<mode_t>(sourceInfo.contains(FileInfoFields::mode) ? sourceInfo.mode & 07777 : 0644);
    if (::mknodat(AT_FDCWD, made.data(), source.type | mode, source.device) != 0) {
        if (errno == EPERM)
            return {Result::DeviceFile{}};
        if (errno == EEXIST && !replacing)
            return startOverExisting(copier);
        return {Result::Failed{TovraError::fromErrno()}};
    }
    std::optional<TovraError> failure;
    // Made under the umask.
    if (::fchmodat(AT_FDCWD, made.data(), mode, 0) != 0)
        failure = TovraError::fromErrno();
    if (sourceInfo.contains(FileInfoFields::owner) &&
        ::fchownat(AT_FDCWD, made.data(), sourceInfo.ownerId, sourceInfo.groupId, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno != EPERM && !failure)
        failure = TovraError::fromErrno();
    const timespec times[2] = {source.accessed, source.modified};
    if (::utimensat(AT_FDCWD, made.data(), times, AT_SYMLINK_NOFOLLOW) != 0 && !failure)
        failure = TovraError::fromErrno();
    if (!failure && replacing &&
        ::rename(made.data(), copier.target.path().fileSystemRepresentation().data()) != 0)
        failure = TovraError::fromErrno();
    if (!failure && copier.durable)
        failure = syncFolder(copier.target, *copier.calls);
    if (failure) {
        ::unlink(made.data());
        return {Result::Failed{*failure}};
    }
    return {Result::Finished{copier.target, 0, sourceInfo}};
}

} // namespace

bool targetExists(const File& target) {
    if (!onDisk(target))
        return target.exists();
    struct stat record {};
    if (::lstat(target.path().fileSystemRepresentation().data(), &record) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    throw TovraError::fromErrno();
}

std::uint16_t processUmask() {
    // umask(2) can only be read by setting it, which another thread could see: /proc tells it as it is.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            try {
                return static_cast<std::uint16_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
            } catch (const std::exception&) {
                break;
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<std::uint16_t>(mask & 0777);
}

std::uint16_t copiedMode(const File& source, const FileInfo& sourceInfo, std::uint16_t fallback,
                         FileCopierMemo* memo) {
    if (!sourceInfo.contains(FileInfoFields::mode))
        return fallback;
    const auto& fileSystem = source.fileSystem();
    if (!fileSystem || fileSystem->supports(FileSystemFeature::writeAccess))
        return static_cast<std::uint16_t>(sourceInfo.mode & 0777);
    std::uint16_t mask = 0;
    if (memo) {
        if (!memo->umask)
            memo->umask = processUmask();
        mask = *memo->umask;
    } else {
        mask = processUmask();
    }
    const std::uint16_t kept = sourceInfo.isFolder() ? 01777 : 0777;
    return static_cast<std::uint16_t>(sourceInfo.mode & kept & ~mask);
}

std::optional<TovraError> copyFolderAttributes(const File& source, const FileInfo& sourceInfo,
                                               const File& target, std::uint16_t mode) {
    auto failure = writeDatesAndOwner(target, sourceInfo, mode);
    auto attributesFailure = copyAttributesThroughFileSystems(source, target);
    return attributesFailure ? attributesFailure : failure;
}

void restoreFolderDate(const File& source, const File& target, std::optional<timespec> modified,
                       std::optional<std::uint16_t> mode) {
    if (source.fileSystem()->isLocal() && target.fileSystem()->isLocal()) {
        const auto path = target.path().fileSystemRepresentation();
        if (mode)
            ::chmod(path.data(), *mode);
        struct stat record {};
        if (!modified && ::lstat(source.path().fileSystemRepresentation().data(), &record) == 0)
            modified = record.st_mtim;
        if (modified) {
            const timespec times[2] = {{0, UTIME_OMIT}, *modified};
            if (::utimensat(AT_FDCWD, path.data(), times, AT_SYMLINK_NOFOLLOW) == 0)
                return;
        }
    }
    attempt([&] {
        std::vector<FileAttribute> attributes;
        if (mode)
            attributes.push_back(FileAttribute::access(*mode));
        if (modified) {
            attributes.push_back(FileAttribute::dateModified(static_cast<std::int64_t>(modified->tv_sec)));
        } else {
            const auto info = source.readInfo(FileInfoFields::dateModified);
            if (info.contains(FileInfoFields::dateModified))
                attributes.push_back(FileAttribute::dateModified(info.dateModified));
        }
        if (!attributes.empty())
            target.writeAttributes(attributes);
    });
}

OpenFolder::~OpenFolder() {
    if (fd >= 0)
        ::close(fd);
}

const OpenFolder::Made* OpenFolder::made(int file) {
    if (!m_made) {
        struct statx record {};
        if (::statx(file, "", AT_EMPTY_PATH, STATX_MODE | STATX_UID | STATX_GID, &record) != 0)
            return nullptr;
        m_made = Made{record.stx_uid, record.stx_gid, static_cast<std::uint16_t>(record.stx_mode & 0777)};
    }
    return &*m_made;
}

const std::shared_ptr<const FileCopierSystemCalls>& FileCopierSystemCalls::standard() {
    static const auto calls = std::make_shared<const FileCopierSystemCalls>(FileCopierSystemCalls{
        [](int target, int source) { return ::ioctl(target, FICLONE, source); },
        [](int source, int target, std::size_t size) {
            return ::copy_file_range(source, nullptr, target, nullptr, size, 0);
        },
        [](int fd) { return ::fsync(fd); },
        [](int fd, int folder, const char* name) { return ::linkat(fd, "", folder, name, AT_EMPTY_PATH); },
    });
    return calls;
}

std::string temporaryCopyName(const std::string& targetName) {
    const std::size_t fixed = 1 + 1 + 8 + temporarySuffix.size();
    const auto name = std::string_view(targetName).substr(0, maxNameBytes - fixed);
    return "." + std::string(name) + "." + randomHex() + std::string(temporarySuffix);
}

bool isTemporaryCopyName(std::string_view name) {
    return name.starts_with('.') && name.ends_with(temporarySuffix) && name.size() > 21;
}

FileCopierResult FileCopier::start() const {
    using Result = FileCopierResult;
    FileInfo sourceInfo(source);
    std::unique_ptr<FileInputStream> input;
    // The source's modification time to the nanosecond, where its descriptor told it.
    std::optional<timespec> modified;
    auto opened = openLocalSource(source, memo.get());
    if (opened) {
        input = std::move(opened->input);
        sourceInfo = std::move(opened->info);
        modified = opened->modified;
    } else if (auto failure = capture([&] { sourceInfo = source.readInfo(FileInfoFields::stat); })) {
        return {Result::Failed{*failure}};
    }
    const auto type = sourceInfo.contains(FileInfoFields::mode) ? sourceInfo.mode & S_IFMT : 0;
    const bool special =
        opened ? opened->isSpecial() : S_ISCHR(type) || S_ISBLK(type) || S_ISFIFO(type) || S_ISSOCK(type);
    // Only a local one can be made again, and its content is never read.
    if (special && (!opened || !onDisk(target)))
        return {Result::DeviceFile{}};

    bool replacing = false;
    bool exists = false;
    if (!targetIsNew) {
        if (auto failure = capture([&] { exists = targetExists(target); }))
            return {Result::Failed{*failure}};
    }
    if (exists) {
        FileInfo targetInfo(target);
        const auto fields =
            strategy->alwaysReplaces() ? FileInfoFields::node | FileInfoFields::mode : FileInfoFields::stat;
        if (auto failure = capture([&] { targetInfo = target.readInfo(fields); }))
            return {Result::Failed{*failure}};
        auto decision = strategy->alwaysReplaces() ? FileCopierDecision::replace
                                                   : strategy->decide(sourceInfo, targetInfo);
        switch (decision) {
        case FileCopierDecision::replace:
            if (replacesSource(source, sourceInfo, target, targetInfo))
                return {Result::SameFile{}};
            replacing = true;
            break;
        case FileCopierDecision::skip:
            return {Result::Cancelled{}};
        case FileCopierDecision::ask:
            return {Result::TargetExists{sourceInfo, targetInfo}};
        case FileCopierDecision::addSuffix: {
            std::optional<File> invented;
            if (auto failure = capture([&] { invented = inventCopyName(target, true, true); }))
                return {Result::Failed{*failure}};
            if (!invented || *invented == target)
                return {Result::TargetExists{sourceInfo, targetInfo}};
            auto renamed = *this;
            renamed.target = *invented;
            return renamed.start();
        }
        }
    }

    std::uint16_t mode = copiedMode(source, sourceInfo, 0755, memo.get());
    const auto folder = target.parent();
    if (!folder)
        return {Result::Failed{POSIXErrors::of<EINVAL>()}};
    const auto targetName = target.path().name();
    auto temporaryFile = [&] {
        return folder->fileSystem()->get(folder->path().appendingComponent(temporaryCopyName(targetName)));
    };

    if (sourceInfo.isSymbolicLink()) {
        std::optional<std::string> text;
        if (auto failure = capture([&] { text = source.readSymbolicLink(); }))
            return {Result::Failed{*failure}};
        if (!text)
            return {Result::Failed{POSIXErrors::of<EIO>()}};
        auto temporary = temporaryFile();
        if (auto failure = capture([&] { temporary.makeSymbolicLink(*text, mode); }))
            return {Result::Failed{*failure}};
        auto failure = writeDatesAndOwner(temporary, sourceInfo, std::nullopt);
        // The link's own time to the nanosecond.
        if (!failure && modified && onDisk(temporary)) {
            const timespec times[2] = {{0, UTIME_OMIT}, *modified};
            if (::utimensat(AT_FDCWD, temporary.path().fileSystemRepresentation().data(), times,
                            AT_SYMLINK_NOFOLLOW) != 0)
                failure = TovraError::fromErrno();
        }
        if (!failure) {
            failure = capture([&] {
                if (replacing)
                    temporary.rename(target.path());
                else
                    temporary.renameWithoutReplacing(target.path());
            });
            if (!failure && durable && target.fileSystem()->isLocal())
                failure = syncFolder(target, *calls);
            else if (failure)
                capture([&] { temporary.delete_(); });
        } else {
            capture([&] { temporary.delete_(); });
        }
        if (failure && !replacing && *failure == POSIXErrors::of<EEXIST>())
            return startOverExisting(*this);
        if (failure)
            return {Result::Failed{*failure}};
        return {Result::Finished{target, 0, sourceInfo}};
    }

    if (special) {
        if (replacing)
            removeStaleCopies(target);
        return copySpecial(*this, *opened, sourceInfo, replacing, temporaryFile());
    }

    if (!input) {
        if (auto failure = capture([&] { input = source.openInputStream(); }))
            return {Result::Failed{*failure}};
        // The source as it is now that it is open: its size at the start of the copy, its bits and its
        // time (to the nanosecond) come from here, not from an older record such as a walk's.
        if (const int in = input->nativeHandle(); in >= 0) {
            struct stat now {};
            if (::fstat(in, &now) != 0) {
                const auto error = TovraError::fromErrno();
                input->close();
                return {Result::Failed{error}};
            }
            sourceInfo.fields.insert(FileInfoFields::size | FileInfoFields::mode |
                                     FileInfoFields::dateModified);
            sourceInfo.size = now.st_size;
            sourceInfo.mode = static_cast<std::uint16_t>(now.st_mode);
            sourceInfo.dateModified = now.st_mtim.tv_sec;
            if (sourceInfo.contains(FileInfoFields::node))
                sourceInfo.inodeId = now.st_ino;
            mode = static_cast<std::uint16_t>(now.st_mode & 0777);
            modified = now.st_mtim;
        }
    }
    // Owner-only while it is written; the exact bits come with the other attributes.
    std::unique_ptr<FileOutputStream> output;
    std::optional<File> temporary;
    // A new local file from a local one, or from a file system without extended attributes (an archive),
    // is written unnamed and linked into place; otherwise (and where the file system cannot make unnamed
    // files) through a hidden sibling.
    std::shared_ptr<OpenFolder> openFolder;
    // What an interrupted replacement may have left.
    if (replacing)
        removeStaleCopies(target);
    if (target.fileSystem()->isLocal() && (input->nativeHandle() >= 0 || !source.fileSystem()->xattrs())) {
        const auto representation = folder->path().fileSystemRepresentation();
        const std::string_view folderPath(representation.data(), representation.size() - 1);
        const bool held = memo && memo->targetFolder && memo->targetFolder->path == folderPath;
        openFolder = openTargetFolder(folderPath, memo.get(), false);
        int fd = openFolder ? makeUnnamedFile(*openFolder, mode) : -1;
        // The folder held open may have been removed since, and perhaps made again: open its path anew.
        if (fd < 0 && held) {
            openFolder = openTargetFolder(folderPath, memo.get(), true);
            fd = openFolder ? makeUnnamedFile(*openFolder, mode) : -1;
        }
        if (fd >= 0) {
            // Locked before it is ever named.
            lockWritten(fd);
            output = std::make_unique<DescriptorOutputStream>(fd);
            temporary = target;
        } else {
            openFolder.reset();
        }
    }
    // A folder this task made holds nothing an earlier copy left.
    if (!output && !replacing && !targetIsNew)
        removeStaleCopies(target);
    for (int attempt = 0; !output; ++attempt) {
        temporary = temporaryFile();
        auto failure = capture([&] {
            output = temporary->openOutputStream(
                FileOutputStreamFlags::create | FileOutputStreamFlags::exclusive, 0600);
        });
        // Another copy's clean-up may remove the file in the instant before it is locked: a new name then.
        if (!failure && onDisk(*temporary) && output->nativeHandle() >= 0 &&
            !holdsHiddenFile(output->nativeHandle(), temporary->path().rawValue())) {
            capture([&] { output->close(); });
            output.reset();
            failure = POSIXErrors::of<ENOENT>();
        }
        if (failure && (attempt == 3 ||
                        !(*failure == POSIXErrors::of<EEXIST>() || *failure == POSIXErrors::of<ENOENT>()))) {
            input->close();
            return {Result::Failed{*failure}};
        }
    }
    auto state = std::make_shared<FileCopierState>(*this, sourceInfo, target, *temporary, replacing,
                                                   std::move(openFolder), std::move(input), std::move(output),
                                                   mode, modified, opened && opened->sparse);
    return state->resume();
}

FileCopierState::FileCopierState(FileCopier copier, FileInfo sourceInfo, File target, File temporary,
                                 bool replacing, std::shared_ptr<OpenFolder> folder,
                                 std::unique_ptr<FileInputStream> input,
                                 std::unique_ptr<FileOutputStream> output, std::uint16_t mode,
                                 std::optional<timespec> modified, bool sparse)
    : m_copier(std::move(copier)), m_sourceInfo(std::move(sourceInfo)), m_target(std::move(target)),
      m_temporary(std::move(temporary)), m_replacing(replacing), m_folder(std::move(folder)),
      m_input(std::move(input)), m_output(std::move(output)), m_mode(mode), m_modified(modified),
      m_size(m_sourceInfo.contains(FileInfoFields::size) ? m_sourceInfo.size : 0),
      m_temporaryExists(!m_folder), m_sparse(sparse) {}

FileCopierState::~FileCopierState() {
    dispose();
}

void FileCopierState::dispose() {
    if (m_output) {
        capture([&] { m_output->close(); });
        m_output.reset();
    }
    if (m_input) {
        m_input->close();
        m_input.reset();
    }
    if (m_temporaryExists) {
        m_temporaryExists = false;
        capture([&] { m_temporary.delete_(); });
    }
    m_ended = true;
}

FileCopierResult FileCopierState::fail(const TovraError& error) {
    dispose();
    return {FileCopierResult::Failed{error}};
}

FileCopierResult FileCopierState::resume() {
    using Result = FileCopierResult;
    if (m_ended)
        return {Result::Failed{POSIXErrors::of<EBADF>()}};
    const auto& calls = *m_copier.calls;
    const int in = m_input->nativeHandle();
    const int out = m_output->nativeHandle();
    const bool native = in >= 0 && out >= 0;
    std::vector<std::uint8_t> buffer;

    auto report = [&](std::int64_t count) -> std::optional<Result> {
        m_copied += count;
        const auto feedback =
            m_copier.progress ? m_copier.progress(m_copied, m_size) : FileCopierProgressFeedback::resume;
        if (feedback == FileCopierProgressFeedback::suspend)
            return Result{Result::Suspended{shared_from_this()}};
        if (feedback == FileCopierProgressFeedback::abort) {
            dispose();
            return Result{Result::Cancelled{}};
        }
        return std::nullopt;
    };

    while (!m_contentDone) {
        if (native && !m_triedClone && m_copied == 0) {
            m_triedClone = true;
            // A file system that cannot share extents refuses every file alike: ask once per place.
            const auto key = m_copier.memo ? cloneKey(m_sourceInfo, m_target) : std::nullopt;
            const bool tryClone = calls.clone && !(key && m_copier.memo->cloneRefused == key);
            const int cloned = tryClone ? calls.clone(out, in) : -1;
            if (tryClone && cloned != 0 && key &&
                (errno == EOPNOTSUPP || errno == EXDEV || errno == EINVAL || errno == ENOTTY))
                m_copier.memo->cloneRefused = key;
            if (cloned == 0) {
                struct stat whole {};
                if (::fstat(out, &whole) != 0)
                    return fail(TovraError::fromErrno());
                m_contentDone = true;
                if (auto result = report(whole.st_size))
                    return *result;
                break;
            }
        }
        std::size_t chunk = FileCopier::kernelChunkSize;
        if (native && m_kernelCopy && m_sparse && calls.copyFileRange) {
            // Holes stay holes: skip to the next data, and copy up to the hole after it.
            const off_t data = ::lseek(in, m_copied, SEEK_DATA);
            if (data < 0 && errno == ENXIO) {
                // Only a hole to the end: the size makes it.
                if (::ftruncate(out, m_size) != 0)
                    return fail(TovraError::fromErrno());
                m_contentDone = true;
                if (auto result = report(std::max<std::int64_t>(0, m_size - m_copied)))
                    return *result;
                break;
            }
            if (data < 0) {
                m_sparse = false;
            } else if (data > m_copied) {
                if (::lseek(in, data, SEEK_SET) < 0 || ::lseek(out, data, SEEK_SET) < 0)
                    return fail(TovraError::fromErrno());
                if (auto result = report(data - m_copied))
                    return *result;
                continue;
            } else {
                const off_t hole = ::lseek(in, data, SEEK_HOLE);
                if (hole < 0 || ::lseek(in, data, SEEK_SET) < 0)
                    return fail(TovraError::fromErrno());
                if (hole > data)
                    chunk = std::min(chunk, static_cast<std::size_t>(hole - data));
            }
        }
        if (native && m_kernelCopy && calls.copyFileRange) {
            const ssize_t count = calls.copyFileRange(in, out, chunk);
            if (count > 0) {
                if (auto result = report(count))
                    return *result;
                // The size it had when it was opened: no last empty call. A move checks afterwards that
                // the source has not grown.
                if (m_size > 0 && m_copied == m_size) {
                    m_contentDone = true;
                    break;
                }
                continue;
            }
            if (count == 0 && m_size > 0 && m_copied >= m_size) {
                m_contentDone = true;
                break;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS)
                return fail(TovraError::fromErrno());
            // Not between these two, or an early end (files of /proc): read and write from here on.
            m_kernelCopy = false;
        }
        if (buffer.empty())
            buffer.resize(FileCopier::bufferSize);
        std::int64_t count = 0;
        if (auto failure = capture([&] { count = m_input->read(buffer); }))
            return fail(*failure);
        if (count < 0)
            return fail(POSIXErrors::of<EIO>());
        if (count == 0) {
            m_contentDone = true;
            break;
        }
        if (auto failure =
                capture([&] { m_output->write(std::span(buffer.data(), static_cast<std::size_t>(count))); }))
            return fail(*failure);
        if (auto result = report(count))
            return *result;
    }
    return complete();
}

std::optional<TovraError> FileCopierState::finishNative() {
    const int in = m_input->nativeHandle();
    const int out = m_output->nativeHandle();
    std::optional<TovraError> failure;
    auto check = [&](bool succeeded) {
        if (!succeeded && !failure)
            failure = TovraError::fromErrno();
    };
    // The exact bits (the file was made under the umask) and the owner, unless it was made with them.
    const auto* made = m_folder ? m_folder->made(out) : nullptr;
    if (!made || (m_mode & ~made->keptBits) != 0)
        check(::fchmod(out, m_mode) == 0);
    if (m_sourceInfo.contains(FileInfoFields::owner) &&
        (!made || made->owner != m_sourceInfo.ownerId || made->group != m_sourceInfo.groupId) &&
        ::fchown(out, m_sourceInfo.ownerId, m_sourceInfo.groupId) != 0 && errno != EPERM)
        check(false);
    std::optional<TovraError> attributesFailure =
        in >= 0 ? copyNativeAttributes(in, out)
                : copyAttributesThroughFileSystems(m_copier.source, m_temporary);
    // Dates last: everything before may touch them.
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (m_modified)
        times[1] = *m_modified;
    else if (m_sourceInfo.contains(FileInfoFields::dateModified))
        times[1] = {static_cast<time_t>(m_sourceInfo.dateModified), 0};
    check(::futimens(out, times) == 0);
    if (m_replacing || m_copier.durable)
        check(m_copier.calls->fsync(out) == 0);
    // An unnamed file stays open until place() links it.
    if (!m_folder) {
        if (auto closing = capture([&] { m_output->close(); }); closing && !failure)
            failure = closing;
        m_output.reset();
    }
    m_input->close();
    m_input.reset();
    return attributesFailure ? attributesFailure : failure;
}

std::optional<TovraError> FileCopierState::finishThroughFileSystem() {
    // A failing close may be the only sign that the content did not arrive.
    auto closing = capture([&] { m_output->close(); });
    m_output.reset();
    m_input->close();
    m_input.reset();
    if (closing)
        return closing;
    auto failure = writeDatesAndOwner(m_temporary, m_sourceInfo, m_mode);
    auto attributesFailure = copyAttributesThroughFileSystems(m_copier.source, m_temporary);
    return attributesFailure ? attributesFailure : failure;
}

std::optional<TovraError> FileCopierState::place() {
    if (m_folder) {
        const auto name = m_target.path().name();
        // A replacement is named for an instant only, then renamed over the old file in one step.
        auto linked = m_replacing ? temporaryCopyName(name) : name;
        const int out = m_output->nativeHandle();
        auto* memo = m_copier.memo.get();
        // A hidden name another copy to the same target has taken: another one.
        const auto link = [&](const OpenFolder& folder) {
            for (int attempt = 0;; ++attempt) {
                const int linkedNow = linkUnnamed(out, folder, linked.c_str(), *m_copier.calls, memo);
                if (linkedNow == 0 || errno != EEXIST || !m_replacing || attempt == 3)
                    return linkedNow;
                linked = temporaryCopyName(name);
            }
        };
        if (link(*m_folder) != 0) {
            // The folder was removed while the file was written: link it where its path leads now.
            auto again = errno == ENOENT ? openTargetFolder(m_folder->path, memo, true) : nullptr;
            if (!again || link(*again) != 0)
                return TovraError::fromErrno();
            m_folder = std::move(again);
        }
        if (m_replacing && ::renameat(m_folder->fd, linked.c_str(), m_folder->fd, name.c_str()) != 0) {
            const auto error = TovraError::fromErrno();
            ::unlinkat(m_folder->fd, linked.c_str(), 0);
            return error;
        }
        auto closing = capture([&] { m_output->close(); });
        m_output.reset();
        if (closing && !m_replacing)
            ::unlinkat(m_folder->fd, name.c_str(), 0);
        return closing;
    }
    auto failure = capture([&] {
        if (m_replacing)
            m_temporary.rename(m_target.path());
        else
            m_temporary.renameWithoutReplacing(m_target.path());
    });
    if (failure && *failure == GenericErrors::unsupported()) {
        m_temporaryExists = false;
        return writeInPlace(m_temporary, m_target, m_replacing, m_mode, m_sourceInfo);
    }
    if (!failure)
        m_temporaryExists = false;
    return failure;
}

FileCopierResult FileCopierState::complete() {
    const bool native = m_output->nativeHandle() >= 0;
    auto failure = native ? finishNative() : finishThroughFileSystem();
    if (!failure)
        failure = place();
    // The folder the file was linked into, even should its path have been given to another meanwhile.
    if (!failure && native && m_copier.durable)
        failure =
            m_folder ? syncFolder(m_folder->fd, *m_copier.calls) : syncFolder(m_target, *m_copier.calls);
    if (failure && !m_replacing && *failure == POSIXErrors::of<EEXIST>()) {
        dispose();
        return startOverExisting(m_copier);
    }
    if (failure)
        return fail(*failure);
    m_ended = true;
    return {FileCopierResult::Finished{m_target, m_copied, m_sourceInfo}};
}

} // namespace tovra
