/*
 * Opens a pseudo-terminal, forks a program onto its slave side and keeps the master side, the
 * child's pid and a pidfd for talking to the child and ending it. spawn() lays out the child's
 * data before the fork, runChild() uses it in the child, and the parent gets a Pty with a
 * non-blocking master. The methods share m_status: while it is empty the pid still belongs to the
 * child; once it is set, hangUp(), childFolder() and the destructor leave that number alone, as
 * the kernel may reuse it.
 */
#include "Platform/Pty/Pty.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void closeQuietly(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The result points into the given strings, so they must outlive it and stay unchanged; the loop
// takes references because pointers into copies would dangle. The closing null marks the end of
// the list for execve().
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Async-signal-safe helpers for the child.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Fills the buffer from its end because the digits come out lowest first, and uses neither heap
// nor stdio, which a threaded program's child must avoid. For 13 it puts '3' at index 15 and '1'
// at index 14, then writes the 2 bytes from offset 14.
void writeNumber(int fd, int number) {
    char digits[16];
    int at = sizeof digits;
    unsigned value = number < 0 ? 0u : static_cast<unsigned>(number);
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && at > 0);
    writeAll(fd, digits + at, sizeof digits - static_cast<std::size_t>(at));
}

// argv and env point into argvStrings and envStrings, so a plan must not be copied, nor its
// strings changed, once the pointers are taken. failure holds the message up to the error number,
// which only the child learns.
struct ChildPlan {
    std::vector<std::string> argvStrings, envStrings;
    std::vector<char*> argv, env;
    std::string folder, fallbackFolder, failure;
};

// setsid() has to come first: only a session leader without a controlling terminal can take the
// slave as one through TIOCSCTTY.
[[noreturn]] void runChild(int slave, const ChildPlan& plan) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);

    // Ignored signals and the blocked mask survive execve(), so without this reset the program
    // could start deaf to signals this process ignores or blocks.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &defaults, nullptr); // fails harmlessly for SIGKILL, SIGSTOP and unused numbers
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Where close_range() fails, descriptors are closed one by one up to the limit, or below 1024
    // when no limit is known.
    if (::close_range(3, ~0u, 0) != 0) {
        const long limit = ::sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < (limit > 0 ? limit : 1024); ++fd)
            ::close(static_cast<int>(fd));
    }

    if (plan.folder.empty() || ::chdir(plan.folder.c_str()) != 0)
        if (::chdir(plan.fallbackFolder.c_str()) != 0)
            (void)::chdir("/");

    ::execve(plan.argv[0], plan.argv.data(), plan.env.data());
    // Reached only when execve() failed. errno is saved before the writes can change it; for a
    // missing /bin/x the terminal shows "Cannot run /bin/x (error 2)", ENOENT being 2. _exit()
    // skips the exit handlers and stdio buffers copied from the parent.
    const int error = errno;
    writeAll(2, plan.failure.data(), plan.failure.size());
    writeNumber(2, error);
    writeAll(2, ")\r\n", 3);
    ::_exit(127);
}

bool exitedWithin(int pidFd, int milliseconds) {
    pollfd p{pidFd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, milliseconds);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The entry's text fields point into buffer, so the caller must keep it alive while using them.
// ERANGE means the buffer was too small: it doubles, starting from 16384 when the system gives no
// hint, until it reaches 1 MiB.
std::optional<passwd> passwdEntry(std::vector<char>& buffer) {
    passwd entry{};
    passwd* found = nullptr;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.resize(size > 0 ? static_cast<std::size_t>(size) : 16384);
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found)
        return std::nullopt;
    return entry;
}

} // namespace

std::unique_ptr<Pty> Pty::spawn(const PtyOptions& options) {
    if (options.argv.empty())
        throw std::system_error(EINVAL, std::generic_category(), "no program to run");

    ChildPlan plan;
    plan.argvStrings = options.argv;
    plan.envStrings = options.environment;
    plan.argv = pointers(plan.argvStrings);
    plan.env = pointers(plan.envStrings);
    plan.folder = options.folder;
    plan.fallbackFolder = options.fallbackFolder.empty() ? std::string("/") : options.fallbackFolder;
    plan.failure = "Cannot run " + options.argv[0] + " (error ";

    // The master is close-on-exec from the start: a program another thread starts never inherits it.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        throwErrno("posix_openpt");
    char slaveName[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, slaveName, sizeof slaveName)) {
        const int error = errno;
        ::close(master);
        throw std::system_error(error, std::generic_category(), "pty slave");
    }
    int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        const int error = errno;
        ::close(master);
        throw std::system_error(error, std::generic_category(), "open pty slave");
    }
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(options.size.rows);
    ws.ws_col = static_cast<unsigned short>(options.size.columns);
    ::ioctl(slave, TIOCSWINSZ, &ws);

    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(slave);
        ::close(master);
        throw std::system_error(error, std::generic_category(), "fork");
    }
    // runChild() does not return, so the rest runs in the parent alone. The parent drops its slave
    // descriptor, since while that stayed open read() would not see the end of the pty.
    if (pid == 0)
        runChild(slave, plan);

    ::close(slave);
    auto pty = std::unique_ptr<Pty>(new Pty);
    pty->m_master = master;
    pty->m_pid = pid;
    pty->m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pty->m_pidFd < 0) {
        const int error = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Marks the child as reaped, so the destructor that runs during the throw closes the
        // master but does not signal or wait again.
        pty->m_status = 0;
        throw std::system_error(error, std::generic_category(), "pidfd_open");
    }
    ::fcntl(pty->m_pidFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return pty;
}

Pty::~Pty() {
    if (!m_status && m_pid > 0) {
        // Read before the master closes, because tcgetpgrp() needs it. The thread gets plain
        // copies, as it can outlive this object.
        const pid_t foreground = foregroundGroup();
        hangUp();
        closeQuietly(m_master);
        // The main thread never waits for a process: the reaping runs on a thread of its own.
        std::thread([pid = m_pid, pidFd = m_pidFd, foreground] {
            if (!exitedWithin(pidFd, 1000)) {
                ::kill(-pid, SIGKILL);
                if (foreground > 0 && foreground != pid)
                    ::kill(-foreground, SIGKILL);
                ::kill(pid, SIGKILL);
            }
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            ::close(pidFd);
        }).detach();
        m_pidFd = -1;
    }
    closeQuietly(m_master);
    closeQuietly(m_pidFd);
}

Pty::IoResult Pty::read(char* buffer, std::size_t size) {
    if (m_master < 0)
        return {0, true};
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, size);
        if (n > 0)
            return {static_cast<std::size_t>(n), false};
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return {0, false};
        return {0, true}; // 0 or EIO: no slave side left
    }
}

Pty::IoResult Pty::write(std::string_view data) {
    if (m_master < 0)
        return {0, true};
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(m_master, data.data() + written, data.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full pty is no error: bytes tells where to resume, so 10 bytes of which 6 fit give {6,
        // false}.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return {written, false};
        return {written, true};
    }
    return {written, false};
}

void Pty::resize(PtySize size) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(size.rows);
    ws.ws_col = static_cast<unsigned short>(size.columns);
    if (m_master >= 0)
        ::ioctl(m_master, TIOCSWINSZ, &ws); // the kernel sends SIGWINCH to the foreground group
}

PtySize Pty::size() const {
    winsize ws{};
    if (m_master < 0 || ::ioctl(m_master, TIOCGWINSZ, &ws) != 0)
        return {0, 0};
    return {ws.ws_row, ws.ws_col};
}

pid_t Pty::foregroundGroup() const {
    return m_master >= 0 ? ::tcgetpgrp(m_master) : -1;
}

bool Pty::canonicalInput() const {
    termios attributes{};
    return m_master >= 0 && ::tcgetattr(m_master, &attributes) == 0 && (attributes.c_lflag & ICANON) != 0;
}

std::optional<std::string> Pty::childFolder() const {
    if (m_status || m_pid <= 0)
        return std::nullopt;
    const std::string link = "/proc/" + std::to_string(m_pid) + "/cwd";
    std::string target(4096, '\0');
    // readlink() cuts a long target without an error, so a result that fills the buffer may be
    // incomplete and is read again with twice the room, 8192 after 4096.
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

void Pty::hangUp() {
    if (m_status || m_pid <= 0)
        return;
    // A foreground job can have a process group of its own, which a signal to the child's group
    // would miss; when both are the same, the first pair is skipped. SIGCONT follows because a
    // stopped process acts on SIGHUP only once it continues.
    const pid_t foreground = foregroundGroup();
    if (foreground > 0 && foreground != m_pid) {
        ::kill(-foreground, SIGHUP);
        ::kill(-foreground, SIGCONT);
    }
    ::kill(-m_pid, SIGHUP);
    ::kill(-m_pid, SIGCONT);
}

std::optional<int> Pty::tryReap() {
    if (m_status)
        return m_status;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // ECHILD means there is no such child left to wait for; it is recorded as status 0, so later
    // calls return at once.
    if (r == m_pid || (r < 0 && errno == ECHILD)) {
        m_status = r == m_pid ? status : 0;
        closeQuietly(m_pidFd);
    }
    return m_status;
}

std::string userShell() {
    if (const char* shell = std::getenv("SHELL"); shell && isExecutableFile(shell))
        return shell;
    std::vector<char> buffer;
    if (const auto entry = passwdEntry(buffer); entry && entry->pw_shell && isExecutableFile(entry->pw_shell))
        return entry->pw_shell;
    return "/bin/sh";
}

std::vector<std::string> terminalEnvironment() {
    std::vector<std::string> result;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        // An entry without "=" is compared whole, as find() then gives npos. The old TERM and
        // COLORTERM are dropped so that the values added below do not compete with them.
        const auto name = entry.substr(0, entry.find('='));
        if (name == "TERM" || name == "COLORTERM" || name == "LINES" || name == "COLUMNS")
            continue;
        result.emplace_back(entry);
    }
    result.emplace_back("TERM=xterm-256color");
    result.emplace_back("COLORTERM=truecolor");
    return result;
}

std::string userHomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buffer;
    if (const auto entry = passwdEntry(buffer); entry && entry->pw_dir && *entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

} // namespace platform
