#pragma once

#include <cstdint>

namespace tovra {

// A cursor move in a file list.
enum class MoveDirection : std::uint8_t { up = 0, right = 1, down = 2, left = 3 };

} // namespace tovra
