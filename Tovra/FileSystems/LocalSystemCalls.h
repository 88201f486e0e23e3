#pragma once

#include <dirent.h>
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

    static const std::shared_ptr<const LocalSystemCalls>& standard() {
        static const auto calls = std::make_shared<const LocalSystemCalls>();
        return calls;
    }
};

} // namespace tovra
