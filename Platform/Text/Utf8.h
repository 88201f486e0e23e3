#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

// Length of the well-formed UTF-8 sequence at s[i] (1 to 4, Unicode table 3-7), or 0 when s[i] starts no
// well-formed sequence: a stray continuation byte, a truncated sequence, an overlong form, a surrogate or
// a value above U+10FFFF. The one byte table of the project; parsers call it in their inner loops.
inline std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    const std::size_t left = s.size() - i;
    const auto continuation = [&](std::size_t k, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return k < left && byte(k) >= low && byte(k) <= high;
    };
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// The code point of the well-formed sequence of `length` bytes at s[i] (as utf8SequenceLength gave it).
inline char32_t utf8Decode(std::string_view s, std::size_t i, std::size_t length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    char32_t c = length == 1   ? byte(0)
                 : length == 2 ? (byte(0) & 0x1F)
                 : length == 3 ? (byte(0) & 0x0F)
                               : (byte(0) & 0x07);
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (byte(k) & 0x3F);
    return c;
}

// Appends the UTF-8 form of c, which the caller has checked (no surrogate, at most U+10FFFF).
inline void utf8Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace platform::text
