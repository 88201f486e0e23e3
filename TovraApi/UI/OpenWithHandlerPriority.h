/*
 * Ranks "Open With" entries as high or low and reads a rank from text; case counts, so "High"
 * gives nothing.
 */
#pragma once

#include <optional>
#include <string_view>

namespace tovra {

enum class OpenWithHandlerPriority { high, low };

// "high" or "low" (exact).
inline std::optional<OpenWithHandlerPriority> parseOpenWithHandlerPriority(std::string_view raw) {
    if (raw == "high")
        return OpenWithHandlerPriority::high;
    if (raw == "low")
        return OpenWithHandlerPriority::low;
    return std::nullopt;
}

} // namespace tovra
