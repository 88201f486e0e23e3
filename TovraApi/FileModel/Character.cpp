#include "TovraApi/FileModel/Character.h"

#include "Platform/Text/Text.h"

#include <algorithm>

namespace tovra::Character {

std::string lowercased(std::string_view character) {
    return platform::text::lowercased(character);
}

bool matches(std::string_view character, const Set& set) {
    for (const auto& span : platform::text::codePoints(character)) {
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

bool isAscii(std::string_view text) {
    auto isAsciiByte = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    return std::all_of(text.begin(), text.end(), isAsciiByte);
}

std::size_t characterCount(std::string_view text) {
    return isAscii(text) ? text.size() : platform::text::characterCount(text);
}

bool isWholeCharacterAt(std::string_view text, std::size_t index) {
    if (index + 1 >= text.size() || static_cast<unsigned char>(text[index + 1]) < 0x80)
        return true;
    // Only a non-ASCII follower (a combining mark, say) can join the byte into a larger cluster.
    const auto characters = platform::text::characters(text.substr(index, 64));
    return !characters.empty() && characters.front().size() == 1;
}

} // namespace tovra::Internal
