#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

struct PtySize {
    int rows = 24;
    int columns = 80;
};

struct PtyOptions {
    // argv[0] is the program's path; it is run as it is (no search, no shell).
    std::vector<std::string> argv;
    // "NAME=value" entries: the child's whole environment.
    std::vector<std::string> environment;
    // Whether the pty reads input line by line (ICANON): a shell without a line editor of its own waits so.
    bool canonicalInput() const;
    // The child's working folder; when it cannot change there, it starts in fallbackFolder.
    std::string folder;
    std::string fallbackFolder;
    PtySize size;
};

// A program on a new pseudo-terminal: the master side, the child's process and its end.
//
// Everything the child needs (argv, environment, folders, a failure message) is prepared before the fork:
// a threaded program's child may only make async-signal-safe calls. The child becomes a session leader with
// the pty as its controlling terminal, gets default signal dispositions and an empty mask, keeps only
// descriptors 0-2 and runs the program; when that fails it writes a line on the pty and exits with 127.
//
// The child's end is seen through pidFd() (readable once it exited), not through the pty: a background job
// may hold the pty open after the shell ended. Only this child is ever waited for.
class Pty final {
public:
    struct IoResult {
        std::size_t bytes = 0;
        bool closed = false; // the other side is gone (end of file, EIO): nothing more will come
    };

    // Throws std::system_error when the pty, the process or its pidfd cannot be made.
    static std::unique_ptr<Pty> spawn(const PtyOptions& options);

    // Ends a child that was not reaped yet: hangUp(), close the master, and in the background wait up to a
    // second for the child before killing its group (and the foreground group) and reaping it.
    ~Pty();

    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int masterFd() const { return m_master; }
    // Readable once the child exited; -1 after it was reaped.
    int pidFd() const { return m_pidFd; }
    pid_t pid() const { return m_pid; }

    // Non-blocking: reads at most size bytes; bytes 0 and not closed when nothing is ready.
    IoResult read(char* buffer, std::size_t size);
    // Non-blocking: writes what the pty takes now; bytes may be fewer than data.size().
    IoResult write(std::string_view data);

    void resize(PtySize size);
    PtySize size() const;

    // The pty's foreground process group (tcgetpgrp), -1 when unknown.
    pid_t foregroundGroup() const;
    // Whether the child itself (the shell) is in the foreground, i.e. runs no foreground job.
    bool childInForeground() const { return foregroundGroup() == m_pid; }
    // Whether the pty reads input line by line (ICANON): a shell without a line editor of its own waits so.
    bool canonicalInput() const;
    // The child's working folder (/proc/<pid>/cwd); none once it ended or when it cannot be read.
    std::optional<std::string> childFolder() const;

    // Sends SIGHUP to the foreground group and to the child's group.
    void hangUp();

    // Reaps the child when it has exited (never blocks). The wait status when it was reaped now or before.
    std::optional<int> tryReap();
    bool reaped() const { return m_status.has_value(); }

private:
    Pty() = default;

    int m_master = -1;
    int m_pidFd = -1;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// The user's shell: $SHELL when it names an executable file, else the shell of the user's passwd entry when
// executable, else "/bin/sh".
std::string userShell();

// The calling process's environment with TERM=xterm-256color and COLORTERM=truecolor, and without the
// variables that would describe another terminal's size (LINES, COLUMNS).
std::vector<std::string> terminalEnvironment();

// The user's home folder: $HOME when set, else the passwd entry's, else "/".
std::string userHomeFolder();

} // namespace platform
