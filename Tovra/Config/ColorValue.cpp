/*
 * Turns a configuration value into a QColor, trying text first and a colour literal second.
 */
#include "Tovra/Config/ColorValue.h"

#include "TovraApi/Configuration/HexColor.h"

namespace tovra {

std::optional<QColor> colorValue(const nodra::ValuePtr& value) {
    if (!value)
        return std::nullopt;
    QColor color;
    if (const auto text = value->asString())
        color = HexColor::fromHexString(*text);
    else if (const auto literal = value->asColor())
        color = QColor::fromRgba(literal->argb);
    // A value of neither kind leaves the default-constructed colour, which is invalid, so it also
    // ends as nothing.
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

} // namespace tovra
