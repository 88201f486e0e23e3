/*
 * Turns a window side into its script text and back; the two Lua functions go through the two text
 * functions, so the spellings are written only there.
 */
#include "TovraApi/UI/TabPosition.h"

#include "Ostrel/values/LuaValues.h"

namespace tovra {

std::string_view rawText(TabPosition position) {
    return position == TabPosition::left ? "left" : "right";
}

std::optional<TabPosition> tabPositionFromText(std::string_view text) {
    if (text == "left")
        return TabPosition::left;
    if (text == "right")
        return TabPosition::right;
    return std::nullopt;
}

void pushTabPosition(ostrel::LuaVirtualMachine& vm, TabPosition position) {
    vm.pushString(rawText(position));
}

std::optional<TabPosition> tabPositionFromLua(ostrel::LuaVirtualMachine& vm, std::int32_t index) {
    // A number or nil ends here as no side, without being read as text.
    if (vm.getType(index) != ostrel::LuaType::String)
        return std::nullopt;
    const auto text = vm.getString(index);
    return text ? tabPositionFromText(*text) : std::nullopt;
}

} // namespace tovra
