/*
 * Starts programs in sessions of their own and collects their exit status so that none stays a
 * zombie. spawnDetached() checks the options, prepares the child's folder, descriptors and
 * signals, and passes the new pid to the shared Reaper, whose background thread waits for it.
 * Errors are returned as errno numbers, with 0 for success.
 */
#include "Platform/Process/Spawn.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

void reap(pid_t pid) {
    // A signal can interrupt the wait, so only EINTR repeats it.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Collects the programs spawnDetached started, each once it ended: one thread over an epoll set of their
// pidfds. Without pidfds (an old kernel), a thread per program waits for it.
class Reaper {
public:
    static Reaper& shared() {
        // Lives as long as the process, like its thread.
        static Reaper* const reaper = new Reaper;
        return *reaper;
    }

    void adopt(pid_t pid) {
        // The child may already have ended, but its pid cannot be reused before it is reaped, so
        // the descriptor refers to the right process.
        const int pidFd = m_epoll < 0 ? -1 : static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (pidFd >= 0) {
            epoll_event event{};
            event.events = EPOLLIN;
            // Both numbers travel in the event: pid 4321 with descriptor 7 is stored as 4321 *
            // 2^32 + 7, and run() splits it again by shift and mask.
            event.data.u64 = (std::uint64_t(std::uint32_t(pid)) << 32) | std::uint32_t(pidFd);
            if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, pidFd, &event) == 0)
                return;
            ::close(pidFd);
        }
        std::thread(reap, pid).detach();
    }

private:
    Reaper() : m_epoll(::epoll_create1(EPOLL_CLOEXEC)) {
        if (m_epoll >= 0)
            std::thread([epoll = m_epoll] { run(epoll); }).detach();
    }

    static void run(int epoll) {
        epoll_event events[16];
        for (;;) {
            // An interrupted wait returns -1, which skips the inner loop and waits again.
            const int count = ::epoll_wait(epoll, events, 16, -1);
            for (int i = 0; i < count; ++i) {
                const auto pid = pid_t(events[i].data.u64 >> 32);
                const auto pidFd = int(events[i].data.u64 & 0xffffffffu);
                ::epoll_ctl(epoll, EPOLL_CTL_DEL, pidFd, nullptr);
                ::close(pidFd);
                // The pidfd became readable because the process ended, so this wait does not hold
                // up the others.
                reap(pid);
            }
        }
    }

    int m_epoll;
};

bool holdsNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// The pointers refer to the strings in texts, which must stay alive and unchanged while the result
// is used. The closing null is the end mark that argv and envp need.
std::vector<char*> pointers(const std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (const auto& text : texts)
        result.push_back(const_cast<char*>(text.c_str()));
    result.push_back(nullptr);
    return result;
}

} // namespace

int spawnDetached(const SpawnOptions& options) {
    // A NUL inside a string would cut it short in the C interface: "a\0b" would arrive as "a".
    if (options.argv.empty() || options.argv.front().empty() ||
        std::any_of(options.argv.begin(), options.argv.end(), holdsNul) ||
        (options.workingFolder && holdsNul(*options.workingFolder)) ||
        (options.environment &&
         std::any_of(options.environment->begin(), options.environment->end(), holdsNul)))
        return EINVAL;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (const int error = ::posix_spawn_file_actions_init(&actions))
        return error;
    if (const int error = ::posix_spawnattr_init(&attributes)) {
        ::posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    int error = 0;
    if (options.workingFolder)
        error = ::posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder->c_str());
    if (!error)
        error = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Blocked and ignored signals survive exec, so the child gets an empty mask and default
    // handling instead of this process's settings.
    sigset_t signals;
    sigemptyset(&signals);
    if (!error)
        error = ::posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    if (!error)
        error = ::posix_spawnattr_setsigdefault(&attributes, &signals);
    if (!error)
        error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                            POSIX_SPAWN_SETSIGDEF);
    if (!error) {
        auto argv = pointers(options.argv);
        auto environment = options.environment ? pointers(*options.environment) : std::vector<char*>();
        pid_t pid = -1;
        // A program name without a slash is searched for in PATH. A given but empty environment
        // starts the child with no variables; without one it inherits this process's.
        error = ::posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(),
                               options.environment ? environment.data() : environ);
        if (!error)
            Reaper::shared().adopt(pid);
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return error;
}

std::string spawnErrorText(int error) {
    return std::generic_category().message(error);
}

} // namespace platform
