#pragma once

#include <cerrno>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a test that needs permissions to refuse something: root passes every permission check. The test's
// name ends in "AsOrdinaryUser"; ctest runs the tests so named once more, as the user nobody, under the
// label "ordinary-user" (cmake/TovraTesting.cmake), which CI does as root. A part of a test that runs in
// its own process takes platform::test::asOrdinaryUser below instead.
// The if has its else, so that an else after the macro cannot be taken as its own.
#define TOVRA_SKIP_AS_ROOT()                                                                                 \
    if (::geteuid() != 0) {                                                                                  \
    } else                                                                                                   \
        GTEST_SKIP()                                                                                         \
            << "root passes permission checks; this runs as an ordinary user (ctest -L ordinary-user)"

namespace platform::test {

// What body returned, and what it put in its output, run as an ordinary user.
struct OrdinaryUserRun {
    int status = 0;
    std::string output;
};

// Runs body as an ordinary user: in place where the test runs as one; as root, in a child process that
// becomes nobody without supplementary groups (root's would let it through), whose output comes back
// through a pipe. None where the child cannot become nobody. A child that throws gives status 125, one
// that a signal ends 128 and its number. The child's status is its exit status: keep body's below 125.
inline std::optional<OrdinaryUserRun> asOrdinaryUser(const std::function<int(std::string& output)>& body) {
    if (::geteuid() != 0) {
        OrdinaryUserRun run;
        run.status = body(run.output);
        return run;
    }
    constexpr int cannot = 126, threw = 125;
    int pipe[2];
    if (::pipe(pipe) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipe[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(cannot);
        std::string output;
        int status = threw;
        try {
            status = body(output);
        } catch (...) {
        }
        for (std::size_t written = 0; written < output.size();) {
            const ssize_t count = ::write(pipe[1], output.data() + written, output.size() - written);
            if (count <= 0)
                ::_exit(threw);
            written += std::size_t(count);
        }
        ::_exit(status);
    }
    ::close(pipe[1]);
    OrdinaryUserRun run;
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, std::size_t(count));
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        run.status = 128 + WTERMSIG(status);
    else if (WEXITSTATUS(status) == cannot)
        return std::nullopt;
    else
        run.status = WEXITSTATUS(status);
    return run;
}

} // namespace platform::test
