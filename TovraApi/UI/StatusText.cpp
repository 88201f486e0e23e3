/*
 * Turns numbers and script words into status text positions, giving nothing for unknown input.
 */
#include "TovraApi/UI/StatusText.h"

namespace tovra {

std::optional<StatusText::Position> StatusText::positionFromRawValue(int rawValue) {
    // The bounds must follow the enum: 3 gives exclusive, while -1 and 4 give nothing.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<Position>(rawValue);
}

std::optional<StatusText::Position> StatusText::parsePosition(std::string_view text) {
    if (text == "beginning")
        return Position::beginning;
    if (text == "middle")
        return Position::middle;
    if (text == "ending")
        return Position::ending;
    if (text == "exclusive")
        return Position::exclusive;
    return std::nullopt;
}

} // namespace tovra
