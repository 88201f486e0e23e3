/*
 * Words numbers, texts and optionals for descriptions, and checks and repairs UTF-8. Both UTF-8
 * functions walk the bytes with utf8SequenceLength, taking 0 as the sign of an ill-formed place;
 * the check stops there, while the repair asks illFormedLength how far to skip and goes on.
 */
#include "Ostrel/values/Descriptions.h"

#include "Platform/Text/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ostrel {

std::string formatDouble(double value) {
    // NaN and infinity must be caught first: "nan" and "inf" hold neither a point nor an 'e', so
    // the last step would append ".0" to them.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same value, in
    // fixed or scientific form, whichever is shorter. It writes no terminating zero, so result.ptr
    // marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // 2.0 is written as "2" and becomes "2.0"; "1e+20" is left alone because of its 'e'.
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

// The caller passes the finished debug description of the content, or null when there is none.
std::string optionalDescription(const std::string* debugDescription) {
    if (!debugDescription)
        return "nil";
    return "Optional(" + *debugDescription + ")";
}

namespace {

// Length of the maximal ill-formed subpart at s[i], which utf8SequenceLength refuses (Unicode 3.9): the
// longest prefix of a well-formed sequence there, at least the one byte. A prefix of two or three bytes is
// one when completing it with continuation bytes makes a well-formed sequence.
std::size_t illFormedLength(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    // The length the lead byte announces. A stray continuation byte also gets 2, for which the
    // loop does not run, so it is replaced alone.
    const std::size_t full = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::size_t length = 1;
    // For F0 9F 41, k = 2 probes F0 9F 80 80, which is well-formed; k = 3 probes F0 9F 41 80,
    // which is not, so the length is 2 and the 41 survives as "A".
    for (std::size_t k = 2; k < full && i + k <= s.size(); ++k) {
        char probe[4] = {'\x80', '\x80', '\x80', '\x80'};
        s.copy(probe, k, i);
        if (platform::text::utf8SequenceLength(std::string_view(probe, full), 0) != full)
            break;
        length = k;
    }
    return length;
}

} // namespace

bool isWellFormedUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = platform::text::utf8SequenceLength(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string repairUtf8(std::string_view bytes) {
    std::size_t i = 0;
    // Fast path: nothing to repair.
    while (i < bytes.size()) {
        const std::size_t n = platform::text::utf8SequenceLength(bytes, i);
        if (n == 0)
            break;
        i += n;
    }
    if (i == bytes.size())
        return std::string(bytes);
    // Everything before i has already been checked and is copied in one piece.
    std::string out(bytes.substr(0, i));
    while (i < bytes.size()) {
        if (const std::size_t n = platform::text::utf8SequenceLength(bytes, i)) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            // The length is at least 1, so the loop moves on even at a lone bad byte.
            i += illFormedLength(bytes, i);
        }
    }
    return out;
}

std::string formatFloat(float value) {
    if (std::isnan(value) || std::isinf(value))
        return formatDouble(value);
    char buffer[64];
    // Passing the float itself keeps the text short, as 0.1f then needs only the digits that tell
    // it from other floats.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace ostrel
