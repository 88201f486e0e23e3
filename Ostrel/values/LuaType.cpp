/*
 * Translates between kinds of Lua slots and their names: the host's own texts, both ways, and the
 * words Lua uses in its messages, one way only. The host texts sit in one array indexed by the
 * kind's number.
 */
#include "Ostrel/values/LuaType.h"

#include <array>

namespace ostrel {

namespace {
// The order must match the enumerators of LuaType, since both lookups treat position and
// enumerator as the same number: "table" stands at 7, the value of LuaType::Table.
constexpr std::array<std::string_view, kLuaTypeCount> kNames = {
    "undefined", "null",  "bool",        "lightUserData", "int",      "double",
    "string",    "table", "luaFunction", "cFunction",     "userData", "thread",
};
} // namespace

std::string_view rawValue(LuaType type) {
    // A negative number becomes a huge index here, so one comparison catches out-of-range kinds on
    // both sides.
    const auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? kNames[index] : std::string_view("undefined");
}

std::string_view luaName(LuaType type) {
    switch (type) {
    case LuaType::Null:
        return "nil";
    case LuaType::Bool:
        return "boolean";
    case LuaType::LightUserData:
    case LuaType::UserData:
        return "userdata";
    case LuaType::Int:
    case LuaType::Double:
        return "number";
    case LuaType::String:
        return "string";
    case LuaType::Table:
        return "table";
    case LuaType::LuaFunction:
    case LuaType::CFunction:
        return "function";
    case LuaType::Thread:
        return "thread";
    case LuaType::Undefined:
        break;
    }
    return "no value";
}

std::string_view expectedLuaName(LuaType type) {
    if (type == LuaType::Int)
        return "integer";
    if (type == LuaType::LuaFunction)
        return "Lua function";
    return luaName(type);
}

std::optional<LuaType> luaTypeFromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == text)
            return static_cast<LuaType>(i);
    }
    return std::nullopt;
}

} // namespace ostrel
