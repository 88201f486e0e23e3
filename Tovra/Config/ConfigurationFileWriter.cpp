#include "Tovra/Config/ConfigurationFileWriter.h"

#include "Platform/Log/Log.h"
#include "TovraApi/Errors/TovraError.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

void ConfigurationFileWriter::write(const File& file, std::string_view bytes) {
    write(target(file), bytes);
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
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        fail(errno);
    const int synced = ::fsync(folderFd);
    const int error = errno;
    ::close(folderFd);
    if (synced != 0)
        fail(error);
}

// Truncates the file and writes bytes into it, once a complete copy is in a temporary file.
void writeInPlace(const Path& file, std::string_view bytes) {
    std::string temp;
    ::close(writeTemporary(file, temp, bytes));
    const int fd = ::open(file.rawValue().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail(error);
    }
    try {
        writeAll(fd, bytes);
        if (::fsync(fd) != 0)
            fail(errno);
    } catch (const TovraError& error) {
        ::close(fd);
        // The file is cut: the new text stays in the temporary file.
        platform::logError("Can't write " + file.rawValue() + ": " + error.description() +
                           "; the new text is in " + temp);
        throw;
    }
    ::close(fd);
    ::unlink(temp.c_str());
}

} // namespace

void ConfigurationFileWriter::write(const Path& file, std::string_view bytes) {
    struct stat old {};
    const bool exists = ::lstat(file.rawValue().c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (exists) {
        // Replacing the file only needs the folder writable: a read-only file is the user's choice.
        if (::access(file.rawValue().c_str(), W_OK) != 0)
            fail(errno);
        if (old.st_nlink > 1) {
            writeInPlace(file, bytes);
            return;
        }
    }
    std::string temp;
    const int fd = writeTemporary(file, temp, bytes);
    const auto mode = exists ? old.st_mode & 07777 : 0600;
    // Another owner or group only where the process may give them (root's saves of a user's file).
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)::fchown(fd, old.st_uid, old.st_gid);
    if (::fchmod(fd, mode) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), file.rawValue().c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail(error);
    }
    syncFolder(file.parent().rawValue());
}

} // namespace tovra
