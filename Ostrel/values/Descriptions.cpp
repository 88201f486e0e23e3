#include "Descriptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ostrel {

std::string formatDouble(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

std::string quotedText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                char escape[16];
                std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string optionalDescription(const std::string* debugDescription) {
    if (!debugDescription)
        return "nil";
    return "Optional(" + *debugDescription + ")";
}

namespace {

// Length of the well-formed UTF-8 sequence at the start of s, or of its maximal ill-formed prefix
// (negated, at least 1) when it is not well-formed (Unicode §3.9, "maximal subpart").
int sequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        if (i + k >= s.size())
            return -k;
        const unsigned char b = byte(i + k);
        const unsigned char low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
        if (b < low || b > high)
            return -k;
    }
    return need + 1;
}

} // namespace

bool isWellFormedUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const int n = sequenceLength(bytes, i);
        if (n < 0)
            return false;
        i += n;
    }
    return true;
}

std::string repairUtf8(std::string_view bytes) {
    std::size_t i = 0;
    // Fast path: nothing to repair.
    while (i < bytes.size()) {
        const int n = sequenceLength(bytes, i);
        if (n < 0)
            break;
        i += n;
    }
    if (i == bytes.size())
        return std::string(bytes);
    std::string out(bytes.substr(0, i));
    while (i < bytes.size()) {
        const int n = sequenceLength(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += -n;
        }
    }
    return out;
}

} // namespace ostrel

namespace ostrel {
std::string formatFloat(float value) {
    if (std::isnan(value) || std::isinf(value))
        return formatDouble(value);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}
} // namespace ostrel
