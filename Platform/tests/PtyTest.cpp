/*
 * Starts real programs on a pseudo-terminal and checks what they see and what the parent learns of
 * them: environment, size, folder, signal state, foreground group and exit status. Most cases
 * build their options with shellCommand, collect output with readUntil and then take the status
 * through waitForExit, which also reaps the child. What the kernel knows of a process is read from
 * /proc, so the tests need Linux. Waits are bounded by a guard, so a hang shows up as a failed
 * expectation.
 */
#include "Platform/Pty/Pty.h"

#include "Platform/tests/WaitLimit.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

// Reads the pty until `until` appears in the output, the pty closes or the hang guard passes.
std::string readUntil(Pty& pty, const std::string& until, std::chrono::milliseconds guard = test::waitLimit) {
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + guard;
    char buffer[4096];
    // The poll's result is not looked at: after 50 ms without data the read is tried all the same,
    // and the deadline is checked again. This relies on a read that does not block when nothing is
    // there.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{pty.masterFd(), POLLIN, 0};
        ::poll(&p, 1, 50);
        const auto r = pty.read(buffer, sizeof buffer);
        output.append(buffer, r.bytes);
        // An empty string is found at position 0 of any output, so it is ruled out first; with it
        // the loop reads on until the pty closes.
        if (r.closed || (!until.empty() && output.find(until) != std::string::npos))
            break;
    }
    return output;
}

// A pidfd becomes readable when its process ends, so the wait needs no SIGCHLD handler. Empty when
// the guard passes or the poll fails; otherwise the result is that of tryReap, which collects the
// child.
std::optional<int> waitForExit(Pty& pty, std::chrono::milliseconds guard = test::waitLimit) {
    pollfd p{pty.pidFd(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(guard.count())) != 1)
        return std::nullopt;
    return pty.tryReap();
}

// Gone, or a zombie that someone else has to reap: either way it no longer runs.
bool processRuns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The program's name stands in parentheses and may hold spaces or a ')' itself, so the last
    // one is taken. The state letter is two characters on: in "7 (sh) S 1" the parenthesis is at 5
    // and the S at 7.
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds guard = test::waitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + guard;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

PtyOptions shellCommand(const std::string& command) {
    PtyOptions options;
    options.argv = {"/bin/sh", "-c", command};
    options.environment = terminalEnvironment();
    options.fallbackFolder = "/";
    return options;
}

class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "ptytest-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

TEST(PtyTest, RunsTheProgramWithTheTerminalEnvironmentAndReportsItsExit) {
    auto pty = Pty::spawn(shellCommand("echo \"term=$TERM color=$COLORTERM tty=$(tty)\"; exit 3"));
    // Reads to the close of the pty, so that the whole line is there before it is searched.
    const auto output = readUntil(*pty, "");
    EXPECT_NE(output.find("term=xterm-256color color=truecolor tty=/dev/pts/"), std::string::npos) << output;
    const auto status = waitForExit(*pty);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    EXPECT_TRUE(pty->reaped());
    EXPECT_FALSE(processRuns(pty->pid()));
    // A zombie counts as not running for processRuns but keeps its /proc entry, so the missing
    // entry is what shows the child was collected.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pty->pid()))) << "left a zombie";
}

TEST(PtyTest, AFailedStartSaysSoOnThePtyAndExitsWith127) {
    PtyOptions options = shellCommand("");
    options.argv = {"/nonexistent/program"};
    auto pty = Pty::spawn(options);
    // Error 2 is ENOENT. The message comes through the pty itself, where a user of the terminal
    // would see it.
    EXPECT_NE(readUntil(*pty, "\n").find("Cannot run /nonexistent/program (error 2)"), std::string::npos);
    const auto status = waitForExit(*pty);
    ASSERT_TRUE(status);
    EXPECT_EQ(WEXITSTATUS(*status), 127);
}

TEST(PtyTest, ResizeReachesTheProgram) {
    // The read holds the shell between the two stty calls; without it the second could run before
    // the resize and print 24 80 again.
    auto options = shellCommand("stty size; read line; stty size");
    options.size = {24, 80};
    auto pty = Pty::spawn(options);
    EXPECT_NE(readUntil(*pty, "24 80").find("24 80"), std::string::npos);
    pty->resize({30, 100});
    EXPECT_EQ(pty->size().rows, 30);
    EXPECT_EQ(pty->size().columns, 100);
    pty->write("\n");
    EXPECT_NE(readUntil(*pty, "30 100").find("30 100"), std::string::npos);
}

TEST(PtyTest, StartsInTheFolderOrElseInTheFallback) {
    TempFolder folder, fallback;
    for (const auto& [start, expected] :
         {std::pair{folder.path, folder.path}, std::pair{folder.path + "/missing", fallback.path}}) {
        // The read keeps the shell alive, since its folder can be asked for only while it runs.
        auto options = shellCommand("pwd -P; read line");
        options.folder = start;
        options.fallbackFolder = fallback.path;
        auto pty = Pty::spawn(options);
        // pwd -P prints the path with symbolic links resolved, and the temporary folder may lie
        // behind one.
        const auto real = std::filesystem::canonical(expected).string();
        EXPECT_NE(readUntil(*pty, real).find(real), std::string::npos) << start;
        EXPECT_EQ(pty->childFolder(), real) << start;
    }
}

TEST(PtyTest, TheChildGetsDefaultSignalsAnEmptyMaskAndNoInheritedDescriptors) {
    // Descriptors and signal state a threaded parent may have: none of it may reach the shell.
    const int leaky = ::open("/dev/null", O_RDONLY); // no O_CLOEXEC
    // The child has 0 to 2 open as its own standard streams, so a lower number would look leaked
    // in any case.
    ASSERT_GE(leaky, 3);
    // Ignored signals and the signal mask both survive exec, so the child has to reset them
    // itself.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldInt {};
    ::sigaction(SIGINT, &ignore, &oldInt);
    sigset_t usr1, oldMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &oldMask);

    auto pty = Pty::spawn(shellCommand("grep -E '^Sig(Ign|Blk)' /proc/self/status; "
                                       "[ -e /proc/$$/fd/" +
                                       std::to_string(leaky) + " ] && echo leaked || echo closed"));
    const auto output = readUntil(*pty, "");

    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::close(leaky);

    // The mask has one bit for a signal, counted from 1: SIGINT, number 2, left ignored would show
    // as 0000000000000002.
    EXPECT_NE(output.find("SigIgn:\t0000000000000000"), std::string::npos) << output;
    EXPECT_NE(output.find("SigBlk:\t0000000000000000"), std::string::npos) << output;
    EXPECT_NE(output.find("closed"), std::string::npos) << output;
    const int flags = ::fcntl(pty->masterFd(), F_GETFD);
    EXPECT_TRUE(flags & FD_CLOEXEC);
}

TEST(PtyTest, AnInteractiveShellIsInTheForegroundUntilItRunsAJob) {
    PtyOptions options = shellCommand("");
    options.argv = {"/bin/sh"};
    auto pty = Pty::spawn(options);
    // The shell must hold the foreground before the command is typed; otherwise the next wait
    // could take a state during start-up for the job.
    ASSERT_TRUE(waitUntil([&] { return pty->childInForeground(); }));
    pty->write("sleep 100\r");
    ASSERT_TRUE(waitUntil([&] { return !pty->childInForeground() && pty->foregroundGroup() > 0; }));
    // A process group's number is the pid of its leader, here the sleep, so it can be looked up in
    // /proc. Both pids are noted now because the pty is destroyed below.
    const pid_t job = pty->foregroundGroup();
    const pid_t shell = pty->pid();
    EXPECT_TRUE(processRuns(job));

    // Destroying the pty ends the job and the shell and reaps the shell, without blocking the caller.
    pty.reset();
    // The job is the shell's child, not ours, so a zombie left for another process to reap is
    // accepted. The shell is our own child, and its /proc entry has to vanish.
    EXPECT_TRUE(waitUntil([&] { return !processRuns(job); }));
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(shell)); }))
        << "the shell was not reaped";
}

TEST(PtyTest, TheChildsEndShowsEvenWhileABackgroundJobHoldsThePty) {
    // The job ignores the hang-up that the shell's end sends to the pty's foreground group.
    auto pty = Pty::spawn(shellCommand("trap '' HUP; sleep 100 & echo job=$!; exit 0"));
    // Stops at the line's end: waiting for the close would last until the guard passes, as the job
    // holds the pty.
    const auto output = readUntil(*pty, "\n");
    const auto at = output.find("job=");
    ASSERT_NE(at, std::string::npos);
    // Skips the four characters of "job="; atoi stops at the line ending.
    const pid_t job = std::atoi(output.c_str() + at + 4);
    const auto status = waitForExit(*pty);
    ASSERT_TRUE(status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    char buffer[16];
    EXPECT_FALSE(pty->read(buffer, sizeof buffer).closed) << "the job still holds the pty";
    ::kill(job, SIGKILL);
}

TEST(PtyTest, UserShellPrefersAnExecutableShellVariable) {
    const char* old = std::getenv("SHELL");
    // Copied, since the setenv calls below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("SHELL", "/bin/sh", 1);
    EXPECT_EQ(userShell(), "/bin/sh");
    // In turn: a missing file, a file that is not executable, a relative name and an empty value.
    for (const char* unusable : {"/nonexistent/shell", "/etc/passwd", "sh", ""}) {
        ::setenv("SHELL", unusable, 1);
        const auto shell = userShell();
        EXPECT_NE(shell, unusable);
        EXPECT_EQ(::access(shell.c_str(), X_OK), 0) << shell;
    }
    if (old)
        ::setenv("SHELL", saved.c_str(), 1);
    else
        ::unsetenv("SHELL");
}

} // namespace
} // namespace platform
