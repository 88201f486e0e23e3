#pragma once

#include <cstdint>

namespace ostrel {

// The geometry and range values (the size, point, rectangle and text range,
// and the half-open integer range). Each crosses into Lua as a table of named fields.

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// Crosses as one flat table: x, y, width, height.
struct Rect {
    Point origin;
    Size size;
    bool operator==(const Rect&) const = default;
};

// A range of text by location and length; crosses as {from = location, to = location + length}.
struct TextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// A half-open integer range lower ..< upper; crosses as {from = lower, to = upper}. Neither reordered nor
// validated.
struct IntRange {
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    bool operator==(const IntRange&) const = default;
};

} // namespace ostrel
