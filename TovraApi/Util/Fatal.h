#pragma once

#include <string_view>

namespace tovra {

// Stops the process after logging message: for broken invariants of the host program (a global read
// before it was set, a task error that settles to a value of the wrong type), never for input.
[[noreturn]] void fatalError(std::string_view message);

} // namespace tovra
