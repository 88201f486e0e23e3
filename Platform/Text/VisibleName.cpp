#include "Platform/Text/VisibleName.h"

#include "Platform/Text/Utf8.h"

#include <optional>

namespace platform::text {

namespace {

// The symbol shown for c; none when c shows as itself.
std::optional<char32_t> symbolFor(char32_t c) {
    if (c < 0x20)
        return 0x2400 + c;
    if (c == 0x7F)
        return 0x2421;
    const bool hidden = (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
                        c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
                        (c >= 0x2066 && c <= 0x2069);
    if (hidden)
        return 0xFFFD;
    return std::nullopt;
}

template <class Found> void forEachHidden(std::string_view name, Found&& found) {
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = utf8SequenceLength(name, i);
        if (length == 0) {
            ++i;
            continue;
        }
        if (const auto symbol = symbolFor(utf8Decode(name, i, length)))
            found(i, length, *symbol);
        i += length;
    }
}

} // namespace

std::string visibleName(std::string_view name) {
    std::string shown;
    std::size_t copied = 0;
    bool replaced = false;
    forEachHidden(name, [&](std::size_t at, std::size_t length, char32_t symbol) {
        replaced = true;
        shown.append(name.substr(copied, at - copied));
        utf8Append(shown, symbol);
        copied = at + length;
    });
    if (!replaced)
        return std::string(name);
    shown.append(name.substr(copied));
    return shown;
}

bool hasInvisibleCharacters(std::string_view name) {
    bool found = false;
    forEachHidden(name, [&](std::size_t, std::size_t, char32_t) { found = true; });
    return found;
}

} // namespace platform::text
