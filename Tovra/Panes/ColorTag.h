#pragma once

#include "TovraApi/FileModel/Icon.h"

#include <QColor>
#include <array>
#include <optional>
#include <string_view>

namespace tovra {

// The colour tags a file can carry, in this order. A file's tags are the comma-separated names of its
// extended attribute "user.xdg.tags"; only the exact names "Red" … "Gray" are colours.
enum class ColorTag { red, orange, yellow, green, blue, purple, gray };

inline constexpr std::array<ColorTag, 7> allColorTags = {ColorTag::red,   ColorTag::orange, ColorTag::yellow,
                                                         ColorTag::green, ColorTag::blue,   ColorTag::purple,
                                                         ColorTag::gray};

// "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray".
std::string_view rawValue(ColorTag tag);
// The tag named exactly raw (letter case included); none for any other text.
std::optional<ColorTag> colorTag(std::string_view raw);
QColor color(ColorTag tag);
// The tag's dot: a 16 × 16 image, a circle inset by 2 filled and stroked in the tag's colour.
Icon dotIcon(ColorTag tag);

} // namespace tovra
