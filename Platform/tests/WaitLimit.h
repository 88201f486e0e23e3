#pragma once

#include <chrono>

namespace platform::test {

// How long a test waits for what it expects before it fails. A wait ends as soon as its condition holds:
// the limit only bounds a failure, so it is far above what the sanitized build takes on two loaded cores.
// A test that waits to see that something does not happen uses a time of its own.
inline constexpr int waitLimitMs = 60000;
inline constexpr std::chrono::milliseconds waitLimit{waitLimitMs};

} // namespace platform::test
