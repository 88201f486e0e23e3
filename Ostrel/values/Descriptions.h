#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// Texts of host values in messages, in the host's own conventions: the shortest decimal text that reads
// back as the same double, with ".0" for integral values (2.0, 1.5, 1e+20, inf, nan).
std::string formatDouble(double value);

// A text in double quotes with quotes, backslashes and control characters escaped ("a\"b\n").
std::string quotedText(std::string_view text);

// "Optional(<debug description>)" for a present value, "nil" for an absent one.
std::string optionalDescription(const std::string* debugDescription);

bool isWellFormedUtf8(std::string_view bytes);

// Replaces each maximal ill-formed UTF-8 subsequence by U+FFFD; valid text comes back unchanged.
std::string repairUtf8(std::string_view bytes);

// As formatDouble, for the shortest text of a single-precision value (0.1f gives 0.1).
std::string formatFloat(float value);

} // namespace ostrel
