/*
 * Converts between colours and their hexadecimal text. Reading collects the digits into one
 * number, from which fromHex() cuts the channels by bit position; writing packs the channels back
 * without alpha.
 */
#include "TovraApi/Configuration/HexColor.h"

#include "Platform/Text/Hex.h"

#include <cstdio>

namespace tovra {

namespace {

// Characters as people count them in such texts: code points (continuation bytes are not counted).
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

} // namespace

QColor HexColor::fromHexString(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == '#')
        ++i;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = platform::text::hexDigit(static_cast<unsigned char>(text[i]));
        if (digit < 0)
            break;
        // "#fff" ends as 0xfff, which fromHex() splits into red 0x00, green 0x0f and blue 0xff.
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu)
            value = 0x1FFFFFFFFu; // saturates; stays above the 32-bit range while more digits follow
    }
    if (value > 0xFFFFFFFFu)
        value = 0xFFFFFFFFu;
    // The length counts the "#" too: "#ff0000" has 7 characters and is opaque, while "#80ff0000"
    // has 9 and takes alpha 0x80 from its top byte.
    return fromHex(static_cast<std::int64_t>(value), characterCount(text) > 7);
}

QColor HexColor::fromHex(std::int64_t value, bool useAlpha) {
    const auto bits = static_cast<std::uint64_t>(value);
    const int alpha = useAlpha ? static_cast<int>((bits >> 24) & 0xFF) : 255;
    return QColor(static_cast<int>((bits >> 16) & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>(bits & 0xFF), alpha);
}

std::string HexColor::hexValue(const QColor& color) {
    const QColor rgb = color.toRgb();
    // Truncates, does not round: 0.5 becomes 127 and is written as 7f.
    const auto component = [](float value) { return static_cast<unsigned>(static_cast<int>(value * 255)); };
    const unsigned value =
        (component(rgb.redF()) << 16) | (component(rgb.greenF()) << 8) | component(rgb.blueF());
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", value);
    return text;
}

} // namespace tovra
