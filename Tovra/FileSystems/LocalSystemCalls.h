#pragma once

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace tovra {

// The system calls of the local listings and streams whose failures are otherwise hard to bring about,
// so that tests can make them fail. The standard set calls the system.
struct LocalSystemCalls {
    std::function<dirent*(DIR*)> readdir = ::readdir;
    std::function<int(int)> close = ::close;
    std::function<ssize_t(int, const void*, size_t)> write = ::write;
    // renameat2(2) between two paths; flags 0 is a plain rename(2).
    std::function<int(const char*, const char*, unsigned)> rename = [](const char* from, const char* to,
                                                                       unsigned flags) {
        return flags == 0 ? ::rename(from, to) : ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
    };

    static const std::shared_ptr<const LocalSystemCalls>& standard() {
        static const auto calls = std::make_shared<const LocalSystemCalls>();
        return calls;
    }
};

} // namespace tovra
