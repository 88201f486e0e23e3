/*
 * Character tests and counts on UTF-8 text, built on the platform's text functions, with shortcuts
 * for ASCII that avoid segmenting.
 */
#include "TovraApi/FileModel/Character.h"

#include "Platform/Text/Ascii.h"
#include "Platform/Text/Text.h"

namespace tovra::Character {

std::string lowercased(std::string_view character) {
    return platform::text::lowercased(character);
}

bool matches(std::string_view character, const Set& set) {
    for (const auto& span : platform::text::codePoints(character)) {
        // A span without a code point fails before the set is called; an empty character has no
        // spans and so matches.
        if (!span.codePoint || !set(*span.codePoint))
            return false;
    }
    return true;
}

const std::string& zeroWidthSpace() {
    static const std::string space = "\u200B";
    return space;
}

} // namespace tovra::Character

namespace tovra::Internal {

std::size_t characterCount(std::string_view text) {
    return platform::text::isAsciiText(text) ? text.size() : platform::text::characterCount(text);
}

bool isWholeCharacterAt(std::string_view text, std::size_t index) {
    // The last byte has no follower, and an index past the end returns here too, so substr() below
    // cannot throw.
    if (index + 1 >= text.size() || static_cast<unsigned char>(text[index + 1]) < 0x80)
        return true;
    // Only a non-ASCII follower (a combining mark, say) can join the byte into a larger cluster.
    const auto characters = platform::text::characters(text.substr(index, 64));
    // "e" followed by U+0301 gives a first cluster of three bytes, hence false.
    return !characters.empty() && characters.front().size() == 1;
}

} // namespace tovra::Internal
