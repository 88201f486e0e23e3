/*
 * Checks the range before casting, since the enumerators run from 0 to 4 without gaps.
 */
#include "TovraApi/UI/MouseButton.h"

namespace tovra {

std::optional<MouseButton> mouseButtonFromRawValue(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return MouseButton(rawValue);
}

} // namespace tovra
