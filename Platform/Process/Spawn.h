#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// What to start: every text is bytes and reaches the program exactly (file names need not be UTF-8).
struct SpawnOptions {
    // argv[0] is the program: a path, or a name looked up in this process's PATH when it has no "/".
    std::vector<std::string> argv;
    // The program's working folder; absent: this process's.
    std::optional<std::string> workingFolder;
    // "NAME=value" entries: the program's whole environment; absent: this process's.
    std::optional<std::vector<std::string>> environment;
};

// Starts a program detached from an argument vector, never through a shell, and returns at once: 0, or
// the errno of what failed (EINVAL for an empty argv or a text holding a NUL byte, which would cut the
// text short; ENOENT, EACCES, … for a program or working folder that cannot be used).
//
// The program gets a session of its own, default signal dispositions, an empty signal mask and only
// descriptors 0-2 of this process. Nobody waits for it: a reaper thread of the process collects it when
// it ends (through a pidfd), so it never lingers as a zombie and SIGCHLD keeps its default disposition.
// Only the programs started here are ever waited for.
int spawnDetached(const SpawnOptions& options);

// spawnDetached's error as a sentence: "No such file or directory".
std::string spawnErrorText(int error);

} // namespace platform
