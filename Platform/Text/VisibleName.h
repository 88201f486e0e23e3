#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// A name as text for people: the characters that draw as nothing or would make it read as another name
// (controls such as a line break or a tab, the line and paragraph separators, the bidirectional marks,
// embeddings, overrides and isolates) are shown visibly, one symbol for each: a control below U+0020 as
// its control picture (a line feed as U+240A), DEL as U+2421, the others as U+FFFD. Everything else, bytes
// that are not UTF-8 included, is kept, and each character replaced has the length of its symbol in UTF-16
// units, so positions in the name's UTF-16 form hold for the visible text.
std::string visibleName(std::string_view name);

// Whether visibleName changes the name: as plain text (a path copied, a list of names) it would read as
// something else.
bool hasInvisibleCharacters(std::string_view name);

} // namespace platform::text
