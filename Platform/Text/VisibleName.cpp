/*
 * Scans a UTF-8 name for characters that would not show or would mislead, and puts visible symbols
 * in their place. One scanner hands each symbol to a callback; the rewritten text, the yes-or-no
 * test and the symbol list are all built on it, so the three agree. The offset mapping walks the
 * name on its own and depends on the widths of the symbols chosen here.
 */
#include "Platform/Text/VisibleName.h"

#include "Platform/Text/Utf8.h"

#include <optional>

namespace platform::text {

namespace {

// The symbol shown for c; none when c shows as itself.
std::optional<char32_t> symbolFor(char32_t c) {
    // A line feed gives 0x2400 + 0x0A = U+240A. The sum stays within U+2400 to U+241F, which
    // utf8Append can encode.
    if (c < 0x20)
        return 0x2400 + c;
    if (c == 0x7F)
        return 0x2421;
    // These characters and their symbol all lie below U+10000, one UTF-16 unit each.
    // visibleUtf16Offset relies on this when it counts the same units on both sides.
    const bool hidden = (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
                        c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
                        (c >= 0x2066 && c <= 0x2069);
    if (hidden)
        return 0xFFFD;
    return std::nullopt;
}

std::string hexForm(unsigned char byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
}

// Calls found(offset, length, shown) for each symbol, in order.
template <class Found> void forEachSymbol(std::string_view name, Found&& found) {
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = utf8SequenceLength(name, i);
        if (length == 0) {
            found(i, std::size_t(1), hexForm(static_cast<unsigned char>(name[i])));
            ++i;
            continue;
        }
        if (const auto symbol = symbolFor(utf8Decode(name, i, length))) {
            std::string shown;
            utf8Append(shown, *symbol);
            found(i, length, shown);
        }
        i += length;
    }
}

// UTF-16 units of a well-formed sequence of the given length.
std::size_t utf16Units(std::size_t utf8Length) {
    return utf8Length == 4 ? 2 : 1;
}

} // namespace

std::string visibleName(std::string_view name) {
    std::string shown;
    std::size_t copied = 0;
    bool replaced = false;
    forEachSymbol(name, [&](std::size_t at, std::size_t length, const std::string& symbol) {
        replaced = true;
        // Copies the untouched bytes since the last symbol. In "a", line feed, "b" the symbol is
        // at 1: "a" is copied, the symbol follows, copied becomes 2, and "b" is added after the
        // scan.
        shown.append(name.substr(copied, at - copied));
        shown += symbol;
        copied = at + length;
    });
    if (!replaced)
        return std::string(name);
    shown.append(name.substr(copied));
    return shown;
}

bool hasInvisibleCharacters(std::string_view name) {
    bool found = false;
    forEachSymbol(name, [&](std::size_t, std::size_t, const std::string&) { found = true; });
    return found;
}

std::vector<VisibleSymbol> visibleSymbols(std::string_view name) {
    std::vector<VisibleSymbol> symbols;
    forEachSymbol(name, [&](std::size_t at, std::size_t length, const std::string& shown) {
        symbols.push_back({at, length, shown});
    });
    return symbols;
}

std::size_t visibleUtf16Offset(std::string_view name, std::size_t utf16Offset) {
    std::size_t own = 0;
    std::size_t shown = 0;
    // An offset inside a surrogate pair moves to the pair's end: with a four-byte character first,
    // offset 1 gives 2.
    for (std::size_t i = 0; i < name.size() && own < utf16Offset;) {
        const std::size_t length = utf8SequenceLength(name, i);
        if (length == 0) {
            own += 1;
            // hexForm writes four ASCII characters for the one byte, so for byte 0xFF then "a",
            // offset 1 gives 4 and offset 2 gives 5.
            shown += 4;
            ++i;
            continue;
        }
        own += utf16Units(length);
        shown += utf16Units(length);
        i += length;
    }
    return shown;
}

} // namespace platform::text
