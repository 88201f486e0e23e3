#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// ASCII classes and case for the tokens of formats and protocols (schemes, keywords, key names, extensions,
// MIME types): the same in every locale, where the C library's isalpha, tolower and kin follow the locale
// (the Turkish one lowers 'I' to a dotless i, or not at all). Bytes above 0x7F belong to no class and keep
// their case.
namespace platform::text {

constexpr bool isAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool isAsciiLower(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool isAsciiAlpha(char c) {
    return isAsciiUpper(c) || isAsciiLower(c);
}
constexpr bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isAsciiAlphanumeric(char c) {
    return isAsciiAlpha(c) || isAsciiDigit(c);
}
// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr char asciiLower(char c) {
    return isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char asciiUpper(char c) {
    return isAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with its ASCII letters lowered; every other byte as it is.
inline std::string asciiLowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        c = asciiLower(c);
    return lowered;
}

// Whether every byte of the text is ASCII.
constexpr bool isAsciiText(std::string_view text) {
    unsigned char any = 0;
    for (char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Whether the texts are equal once their ASCII letters are lowered.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// Whether the text begins with, or holds, the part once their ASCII letters are lowered.
constexpr bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view part) {
    return text.size() >= part.size() && equalsIgnoringAsciiCase(text.substr(0, part.size()), part);
}
constexpr bool containsIgnoringAsciiCase(std::string_view text, std::string_view part) {
    for (std::size_t start = 0; start + part.size() <= text.size(); ++start)
        if (startsWithIgnoringAsciiCase(text.substr(start), part))
            return true;
    return false;
}

} // namespace platform::text
