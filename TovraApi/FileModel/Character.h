#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// A character is a user-perceived character (an extended grapheme cluster), held as its UTF-8 text.
namespace tovra::Character {

// A set of Unicode scalars, as a membership test.
using Set = std::function<bool(char32_t)>;

// The lower-case text of the character; may be longer than one character.
std::string lowercased(std::string_view character);

// True when every scalar of the character belongs to the set; an invalid byte belongs to no set.
bool matches(std::string_view character, const Set& set);

// U+200B ZERO WIDTH SPACE.
const std::string& zeroWidthSpace();

} // namespace tovra::Character

namespace tovra::Internal {

// User-perceived characters of the text; ASCII text is counted by bytes without segmenting.
std::size_t characterCount(std::string_view text);

// Whether the byte at index (an ASCII byte) is a character of its own, not the start of a cluster
// with the marks that follow it.
bool isWholeCharacterAt(std::string_view text, std::size_t index);

} // namespace tovra::Internal
