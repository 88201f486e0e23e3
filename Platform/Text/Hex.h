#pragma once

namespace platform::text {

// The value of one hexadecimal digit (either case), or -1 for any other character.
constexpr int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The upper-case digit of a value 0 … 15.
constexpr char upperHexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 0xF];
}

} // namespace platform::text
