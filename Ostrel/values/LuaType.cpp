#include "Ostrel/values/LuaType.h"

#include <array>

namespace ostrel {

namespace {
constexpr std::array<std::string_view, kLuaTypeCount> kNames = {
    "undefined", "null",  "bool",        "lightUserData", "int",      "double",
    "string",    "table", "luaFunction", "cFunction",     "userData", "thread",
};
} // namespace

std::string_view rawValue(LuaType type) {
    const auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? kNames[index] : std::string_view("undefined");
}

std::optional<LuaType> luaTypeFromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == text)
            return static_cast<LuaType>(i);
    }
    return std::nullopt;
}

} // namespace ostrel
