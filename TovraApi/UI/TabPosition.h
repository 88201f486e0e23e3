#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

// A side of a main window. Scripts write it as "left" or "right".
enum class TabPosition { left, right };

// "left" or "right".
std::string_view rawText(TabPosition position);
// Exactly "left" or "right" (letter case counts); anything else is no side.
std::optional<TabPosition> tabPositionFromText(std::string_view text);

// Pushes the side as its text.
void pushTabPosition(ostrel::LuaVirtualMachine& vm, TabPosition position);
// The Lua text "left" or "right" at index; other texts and other values are no side.
std::optional<TabPosition> tabPositionFromLua(ostrel::LuaVirtualMachine& vm, std::int32_t index);

} // namespace tovra
