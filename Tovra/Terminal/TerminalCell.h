#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tovra {

// A colour as the program asked for it: the terminal's default, one of the 256 palette entries, or RGB.
struct TerminalColor {
    enum class Kind : std::uint8_t { Default, Indexed, Rgb };
    Kind kind = Kind::Default;
    std::uint8_t index = 0;
    std::uint8_t red = 0, green = 0, blue = 0;

    static TerminalColor indexed(std::uint8_t i) { return {Kind::Indexed, i, 0, 0, 0}; }
    static TerminalColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {Kind::Rgb, 0, r, g, b};
    }
    bool operator==(const TerminalColor&) const = default;
};

struct TerminalPen {
    TerminalColor foreground, background;
    bool bold = false;
    bool italic = false;
    bool blink = false;
    bool reverse = false;
    bool strike = false;
    std::uint8_t underline = 0; // 0 none, 1 single, 2 double, 3 curly

    bool operator==(const TerminalPen&) const = default;
};

// One cell of the screen or the scrollback. A wide character takes its cell (width 2) and the next one,
// which has width 0 and no characters. An empty cell has width 1 and no characters.
struct TerminalCell {
    static constexpr int maxChars = 6;
    std::array<char32_t, maxChars> chars{};
    std::uint8_t charCount = 0;
    std::uint8_t width = 1;
    TerminalPen pen;

    std::u32string text() const { return std::u32string(chars.data(), charCount); }
};

struct TerminalPosition {
    int row = 0;
    int column = 0;
    bool operator==(const TerminalPosition&) const = default;
};

// Rows [startRow, endRow) and columns [startColumn, endColumn) of the screen.
struct TerminalRect {
    int startRow = 0, endRow = 0, startColumn = 0, endColumn = 0;

    bool isEmpty() const { return startRow >= endRow || startColumn >= endColumn; }
    TerminalRect united(const TerminalRect& other) const;
    bool operator==(const TerminalRect&) const = default;
};

} // namespace tovra
