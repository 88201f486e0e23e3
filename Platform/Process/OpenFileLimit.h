#pragma once

#include <cstddef>

namespace platform {

// Raises this process's soft limit of open files to its hard limit, as programs that keep many files open
// do; false when the system refused (the limit stays as it was). Once, at start-up.
bool raiseOpenFileLimit();

// The process's soft limit of open files now (RLIMIT_NOFILE), or 0 when it cannot be read.
std::size_t openFileLimit();

} // namespace platform
