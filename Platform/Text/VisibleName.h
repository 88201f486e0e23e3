#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// A name as text for people: the characters that draw as nothing or would make it read as another name
// (controls such as a line break or a tab, the line and paragraph separators, the bidirectional marks,
// embeddings, overrides and isolates) are shown visibly, one symbol for each: a control below U+0020 as
// its control picture (a line feed as U+240A), DEL as U+2421, the others as U+FFFD. Each of these symbols
// has the length of the character it stands for in UTF-16 units. A byte that is not UTF-8, which would
// otherwise draw as U+FFFD like a real U+FFFD, is shown as "\x" and its value in two upper-case hexadecimal
// digits ("\xFF"), four UTF-16 units for the one of toUtf16's form. Everything else is kept, so the result
// is valid UTF-8.
std::string visibleName(std::string_view name);

// Whether visibleName changes the name: as plain text (a path copied, a list of names) it would read as
// something else.
bool hasInvisibleCharacters(std::string_view name);

// One symbol of visibleName: the bytes of the name it stands for and the text shown in their place.
struct VisibleSymbol {
    std::size_t offset = 0; // in the name, bytes
    std::size_t length = 0; // bytes
    std::string shown;

    bool operator==(const VisibleSymbol&) const = default;
};
// The symbols of visibleName(name), in the name's order.
std::vector<VisibleSymbol> visibleSymbols(std::string_view name);

// The place in visibleName(name), in UTF-16 units, of a place in the name's UTF-16 form (toUtf16's, one unit
// per byte that is not UTF-8). A place past the end gives the length of the visible text.
std::size_t visibleUtf16Offset(std::string_view name, std::size_t utf16Offset);

} // namespace platform::text
