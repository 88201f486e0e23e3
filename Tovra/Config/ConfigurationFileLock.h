#pragma once

#include "TovraApi/FileModel/Path.h"

#include <chrono>
#include <string>

namespace tovra {

// The advisory lock of a configuration file's writes, held while the object lives: a check of what the file
// holds and the write that follows it are then one step against every other writer that takes it, on any
// thread of this process or in another process, on this machine or another one sharing the folder. The lock
// is flock(2) on ".<name>.lock" beside the file; where none can be opened there, on the file itself (which
// keeps its inode only when written in place, the one write a folder that takes no file allows). Where the
// file system offers no lock at all, nothing is held. Taken again on a thread that holds it, it is held once.
class ConfigurationFileLock {
public:
    static constexpr std::chrono::milliseconds kWait{2000};

    // Waits at most limit for the lock of the file at path (the file writes replace: links resolved);
    // throws TovraError (posix, EWOULDBLOCK) saying that another program writes the file after that.
    explicit ConfigurationFileLock(const Path& path, std::chrono::milliseconds limit = kWait);
    ~ConfigurationFileLock();
    ConfigurationFileLock(const ConfigurationFileLock&) = delete;
    ConfigurationFileLock& operator=(const ConfigurationFileLock&) = delete;

    // The lock file of the file at path.
    static Path lockFile(const Path& path);

private:
    std::string m_key;
    int m_fd = -1;
};

} // namespace tovra
