/*
 * Opens or reads a path only if a regular file is there, and otherwise throws an error saying what
 * was found. Reading looks with stat first, then goes through open(), which checks the opened
 * descriptor again, because the path may have changed in between.
 */
#include "Tovra/Config/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {

std::string RegularFile::kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISLNK(mode))
        return "a link";
    return "not a regular file";
}

// The "a " prefix picks the wording: "a socket" gives "It is a socket, not a regular file", while
// the fallback text takes the second form and avoids saying it twice.
TovraError RegularFile::refusal(mode_t mode) {
    std::string kind = kindOf(mode);
    if (kind.starts_with("a "))
        kind = "It is " + kind + ", not a regular file";
    else
        kind = "It is not a regular file";
    return TovraError("posix", EINVAL, std::move(kind));
}

// The caller owns the returned descriptor and must close it; on each throw after the open it is
// closed here.
int RegularFile::open(const Path& path, int flags, mode_t mode) {
    const int fd = ::open(path.rawValue().c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        throw TovraError::posixRaw(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, since close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw TovraError::posixRaw(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw refusal(info.st_mode);
    }
    return fd;
}

std::optional<std::string> RegularFile::read(const Path& path) {
    struct stat info {};
    if (::stat(path.rawValue().c_str(), &info) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw TovraError::posixRaw(errno);
    }
    if (!S_ISREG(info.st_mode))
        throw refusal(info.st_mode);
    int fd = -1;
    try {
        fd = open(path, O_RDONLY);
    } catch (const TovraError& error) {
        // Gone between the look and the open.
        if (error.kind() == "posix" && error.code() == ENOENT)
            return std::nullopt;
        throw;
    }
    std::string bytes;
    char buffer[65536];
    while (true) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any bytes came, so it is tried again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int error = errno;
            ::close(fd);
            throw TovraError::posixRaw(error);
        }
        if (count == 0)
            break;
        // Only count bytes are valid; a short read is normal, and just zero ends the loop.
        bytes.append(buffer, std::size_t(count));
    }
    ::close(fd);
    return bytes;
}

} // namespace tovra
