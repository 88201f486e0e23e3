#include "Tovra/Config/ConfigurationFileLock.h"

#include "Tovra/Config/RegularFile.h"
#include "TovraApi/Errors/TovraError.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace tovra {

namespace {

// The locks this thread holds, by file, with how many objects hold each.
thread_local std::map<std::string, int> heldHere;

// A descriptor to lock for the file: its lock file, else the file itself; -1 when neither opens.
int lockable(const Path& path) {
    for (const int flags : {O_RDWR | O_CREAT, O_RDONLY | O_CREAT}) {
        try {
            return RegularFile::open(ConfigurationFileLock::lockFile(path), flags | O_NOFOLLOW, 0644);
        } catch (const std::exception&) {
        }
    }
    for (const int flags : {O_RDWR, O_RDONLY}) {
        try {
            return RegularFile::open(path, flags | O_NOFOLLOW);
        } catch (const std::exception&) {
        }
    }
    return -1;
}

} // namespace

Path ConfigurationFileLock::lockFile(const Path& path) {
    return path.parent().appendingComponent("." + path.name() + ".lock");
}

ConfigurationFileLock::ConfigurationFileLock(const Path& path, std::chrono::milliseconds limit)
    : m_key(path.rawValue()) {
    if (heldHere[m_key]++ > 0)
        return;
    m_fd = lockable(path);
    if (m_fd < 0)
        return;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
            ::close(m_fd);
            m_fd = -1;
            // A file system without locks (ENOLCK, EOPNOTSUPP) is written as before.
            if (error != EWOULDBLOCK)
                return;
            if (--heldHere[m_key] == 0)
                heldHere.erase(m_key);
            throw TovraError("posix", EWOULDBLOCK,
                             "Another program is writing the file. The file is unchanged");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

ConfigurationFileLock::~ConfigurationFileLock() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    if (--heldHere[m_key] == 0)
        heldHere.erase(m_key);
}

} // namespace tovra
