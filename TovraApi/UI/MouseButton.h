#pragma once

#include <cstdint>
#include <optional>

namespace tovra {

enum class MouseButton : std::int64_t { left = 0, right = 1, middle = 2, backward = 3, forward = 4 };

// 0 … 4; anything else is no button.
std::optional<MouseButton> mouseButtonFromRawValue(std::int64_t rawValue);

} // namespace tovra
