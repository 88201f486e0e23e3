#include "Tovra/Config/ConfigurationFileWriter.h"

#include "TovraApi/Errors/TovraError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {

namespace {

// The same bound as the kernel's for links followed in one lookup.
constexpr int maxLinks = 40;

[[noreturn]] void fail(int error) {
    throw TovraError::posixRaw(error);
}

std::string readLink(const std::string& path) {
    std::string buffer(256, '\0');
    while (true) {
        const auto length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (std::size_t(length) < buffer.size())
            return buffer.substr(0, std::size_t(length));
        buffer.resize(buffer.size() * 2);
    }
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

Path ConfigurationFileWriter::target(const Path& path) {
    std::string current = path.rawValue();
    for (int hop = 0; hop < maxLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            // The folder may itself be reached through links: rename(2) follows those anyway, but the
            // temporary file must be made in the real folder to stay on the target's file system.
            const Path file = Path::get(current);
            if (file.isRoot())
                return file;
            char* folder = ::realpath(file.parent().rawValue().c_str(), nullptr);
            if (!folder)
                return file;
            const std::string real = folder;
            std::free(folder);
            return Path::get(real).appendingComponent(file.name());
        }
        const std::string link = readLink(current);
        if (link.empty())
            return path;
        current = link.front() == '/' ? link : Path::get(current).parent().resolve(link).rawValue();
    }
    return path;
}

void ConfigurationFileWriter::write(const Path& path, std::string_view bytes) {
    const Path file = target(path);
    const std::string folder = file.parent().rawValue();
    std::string temp = file.parent().appendingComponent("." + file.name() + ".tmp-XXXXXX").rawValue();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    try {
        if (::fchmod(fd, 0600) != 0)
            fail(errno);
        writeAll(fd, bytes);
        if (::fsync(fd) != 0)
            fail(errno);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), file.rawValue().c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail(error);
    }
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

} // namespace tovra
