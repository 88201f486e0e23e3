#include "Tovra/Config/ConfigurationFileWriter.h"

#include "Platform/Log/Log.h"
#include "Tovra/Config/ConfigurationFileLock.h"
#include "Tovra/Config/RegularFile.h"
#include "TovraApi/Errors/TovraError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tovra {

namespace {

[[noreturn]] void fail(int error) {
    throw TovraError::posixRaw(error);
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        bytes.remove_prefix(std::size_t(count));
    }
}

// failInPlaceWritesAfter's limit and error.
std::atomic<std::int64_t> inPlaceLimit = -1;
std::atomic<int> inPlaceError = 0;

// Writes bytes at the start of the file.
void writeAllAt(int fd, std::string_view bytes, bool limited = false) {
    off_t offset = 0;
    while (!bytes.empty()) {
        const std::int64_t limit = limited ? inPlaceLimit.load() : -1;
        if (limit >= 0 && offset >= limit)
            fail(inPlaceError);
        const std::size_t size =
            limit >= 0 ? std::min<std::size_t>(bytes.size(), std::size_t(limit - offset)) : bytes.size();
        const auto count = ::pwrite(fd, bytes.data(), size, offset);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        bytes.remove_prefix(std::size_t(count));
        offset += count;
    }
}

std::string readAll(int fd) {
    std::string text;
    char buffer[16384];
    for (off_t offset = 0;;) {
        const auto count = ::pread(fd, buffer, sizeof buffer, offset);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (count == 0)
            return text;
        text.append(buffer, std::size_t(count));
        offset += count;
    }
}

// The error of a write that left the file as it was, saying so.
TovraError unchanged(int error) {
    return TovraError("posix", error, TovraError::posixRaw(error).description() + ". The file is unchanged");
}

} // namespace

Path ConfigurationFileWriter::target(const File& file) {
    File current = file;
    for (int hop = 0; hop < maxCanonicalizeSteps; ++hop) {
        try {
            return current.canonicalize().path();
        } catch (const std::exception&) {
            // A link to a file not made yet cannot be canonicalised: the file is made where it points.
        }
        std::optional<std::string> link;
        try {
            link = current.readSymbolicLink();
        } catch (const std::exception&) {
        }
        const auto folder = current.parent();
        if (!link || !folder)
            return current.path();
        current = folder->tryCanonicalize().resolve(*link);
    }
    return file.path();
}

void ConfigurationFileWriter::failInPlaceWritesAfter(std::optional<std::size_t> bytes, int error) {
    inPlaceError = error;
    inPlaceLimit = bytes ? std::int64_t(*bytes) : -1;
}

std::vector<Path> ConfigurationFileWriter::leftovers(const Path& path) {
    const std::string prefix = "." + path.name() + ".tmp-";
    std::vector<std::pair<std::int64_t, Path>> found;
    DIR* dir = ::opendir(path.parent().rawValue().c_str());
    if (!dir)
        return {};
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        struct stat info {};
        // mkostemp's six characters after the prefix.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
            ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            found.emplace_back(std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                               path.parent().appendingComponent(std::string(name)));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Path> paths;
    for (auto& [time, leftover] : found)
        paths.push_back(std::move(leftover));
    return paths;
}

namespace {

// Refuses what is at path in place of a regular file (a FIFO, a socket, a device, a folder): a link that
// leads nowhere yet or nothing at all is made.
void refuseSpecial(const Path& path) {
    struct stat info {};
    if (::lstat(path.rawValue().c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        const TovraError refused = RegularFile::refusal(info.st_mode);
        throw TovraError(refused.kind(), refused.code(), refused.description() + ". The file is unchanged");
    }
}

} // namespace

void ConfigurationFileWriter::write(const File& file, std::string_view bytes) {
    const Path path = target(file);
    const ConfigurationFileLock lock(path);
    refuseSpecial(path);
    write(path, bytes);
}

bool ConfigurationFileWriter::writeIfHolds(const File& file, std::string_view expected,
                                           std::string_view bytes) {
    const Path path = target(file);
    const ConfigurationFileLock lock(path);
    refuseSpecial(path);
    if (RegularFile::read(path).value_or(std::string()) != expected)
        return false;
    write(path, bytes);
    return true;
}

namespace {

// A synced temporary file beside file holding bytes; its path is in temp.
int writeTemporary(const Path& file, std::string& temp, std::string_view bytes) {
    temp = file.parent().appendingComponent("." + file.name() + ".tmp-XXXXXX").rawValue();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    try {
        writeAll(fd, bytes);
        if (::fsync(fd) != 0)
            fail(errno);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    return fd;
}

void syncFolder(const std::string& folder) {
    // The rename is only durable once the folder is synced; the new file is in place either way.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (folderFd < 0)
        fail(errno);
    const int synced = ::fsync(folderFd);
    const int error = errno;
    ::close(folderFd);
    if (synced != 0)
        fail(error);
}

// Writes bytes over the file from its start, once a complete copy is in a temporary file. The old text is
// never cut before the new one is in: room for the new size is reserved first, the end is cut off only after
// the write, and a failed write puts the old text back.
void writeInPlace(const Path& file, std::string_view bytes) {
    std::string temp;
    try {
        ::close(writeTemporary(file, temp, bytes));
    } catch (const TovraError& error) {
        throw unchanged(int(error.code()));
    }
    const auto untouched = [&](int error) {
        ::unlink(temp.c_str());
        throw unchanged(error);
    };
    int fd = -1;
    try {
        fd = RegularFile::open(file, O_RDWR | O_NOFOLLOW);
    } catch (const TovraError& error) {
        ::unlink(temp.c_str());
        throw TovraError(error.kind(), error.code(), error.description() + ". The file is unchanged");
    }
    std::string old;
    try {
        old = readAll(fd);
        // A full disk or a size limit fails here, before a byte changes. A file system that reserves
        // nothing is written all the same: the old text is put back if the write fails.
        if (bytes.size() > old.size() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS)
            fail(errno);
    } catch (const TovraError& error) {
        ::close(fd);
        untouched(int(error.code()));
    }
    try {
        writeAllAt(fd, bytes, true);
        if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0)
            fail(errno);
    } catch (const TovraError& error) {
        const bool restored = attempt([&] {
                                  writeAllAt(fd, old);
                                  if (::ftruncate(fd, off_t(old.size())) != 0 || ::fsync(fd) != 0)
                                      fail(errno);
                              }) == std::nullopt;
        ::close(fd);
        if (restored)
            untouched(int(error.code()));
        // The new text stays in the temporary file.
        const std::string description = error.description() +
                                        ". The old text could not be put back: the file holds part of the "
                                        "new text, whose whole is in " +
                                        temp;
        platform::logError("Can't write " + file.rawValue() + ": " + description);
        throw TovraError(error.kind(), error.code(), description);
    }
    ::close(fd);
    ::unlink(temp.c_str());
}

} // namespace

void ConfigurationFileWriter::create(const Path& file, std::string_view bytes) {
    std::string temp;
    ::close(writeTemporary(file, temp, bytes));
    const std::string& name = file.rawValue();
    int error = ::link(temp.c_str(), name.c_str()) == 0 ? 0 : errno;
    // A file system without hard links (FAT, some network ones) may still rename without replacing.
    if (error != 0 && error != EEXIST)
        error =
            ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (error == EINVAL || error == ENOSYS) {
        // Nor that: the name is made exclusively and written.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        error = fd < 0 ? errno : 0;
        if (fd >= 0) {
            try {
                writeAll(fd, bytes);
                if (::fsync(fd) != 0)
                    fail(errno);
            } catch (...) {
                ::close(fd);
                ::unlink(name.c_str());
                ::unlink(temp.c_str());
                throw;
            }
            ::close(fd);
        }
    }
    ::unlink(temp.c_str());
    if (error != 0)
        fail(error);
    // The name is made either way; a folder that cannot be synced keeps it all the same.
    (void)attempt([&] { syncFolder(file.parent().rawValue()); });
}

void ConfigurationFileWriter::write(const Path& file, std::string_view bytes) {
    struct stat old {};
    const bool exists = ::lstat(file.rawValue().c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (exists) {
        // Replacing the file only needs the folder writable: a read-only file is the user's choice.
        if (::access(file.rawValue().c_str(), W_OK) != 0)
            throw unchanged(errno);
        if (old.st_nlink > 1) {
            writeInPlace(file, bytes);
            return;
        }
    }
    std::string temp;
    int fd = -1;
    try {
        fd = writeTemporary(file, temp, bytes);
    } catch (const TovraError& error) {
        throw unchanged(int(error.code()));
    }
    const auto mode = exists ? old.st_mode & 07777 : 0600;
    // Another owner or group only where the process may give them (root's saves of a user's file).
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)::fchown(fd, old.st_uid, old.st_gid);
    if (::fchmod(fd, mode) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), file.rawValue().c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw unchanged(error);
    }
    syncFolder(file.parent().rawValue());
}

} // namespace tovra
