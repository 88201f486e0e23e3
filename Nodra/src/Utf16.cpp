// Kept in its own file: only code that converts ranges for the editors pulls in the platform's text
// functions.
#include "Nodra/src/Internal.h"
#include "Platform/Text/Text.h"

#include <algorithm>

namespace nodra {

Utf16Range TextRange::utf16(std::string_view text) const {
    const std::size_t first = platform::text::utf16Offset(text, std::min(start.offset, text.size()));
    const std::size_t last = platform::text::utf16Offset(text, std::min(end.offset, text.size()));
    return {first, last >= first ? last - first : 0};
}

} // namespace nodra
