#pragma once

#include <QColor>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovra {

// The hexadecimal text form of colours used in configuration values ("#RRGGBB", "#AARRGGBB").
class HexColor {
public:
    // Reads the hexadecimal number at the start of text, after any "#" characters (0 when there is
    // none); alpha comes from bits 24-31 when text is longer than 7 characters. No short forms:
    // "#fff" is the number 0xfff. Numbers wider than 32 bits read as 0xffffffff.
    static QColor fromHexString(std::string_view text);
    // Red from bits 16-23, green 8-15, blue 0-7; alpha from bits 24-31 when useAlpha, else opaque.
    static QColor fromHex(std::int64_t value, bool useAlpha);
    // "#rrggbb" in lower case; alpha is not written.
    static std::string hexValue(const QColor& color);
};

} // namespace tovra
