#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

// The names a path text may hold as "${name}", in table order.
const std::vector<std::string>& pathPlaceholderNames();

// The folder a placeholder name stands for, read from the system at each call; none for a name outside the
// table or a folder this system does not have.
std::optional<std::string> resolvePathPlaceholder(std::string_view name);

// Replaces the first occurrence of each known "${name}" (case-sensitive) with its folder's path. Tokens that
// do not resolve, later occurrences and unknown names stay as written.
std::string expandPathPlaceholders(std::string text);

} // namespace tovra
