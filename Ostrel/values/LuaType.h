#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace ostrel {

// Kind of a Lua stack slot. The text of a kind is its case name ("undefined", "null", "bool", …, "thread");
// messages show that text.
enum class LuaType : int {
    Undefined = 0, // no slot at that index
    Null,          // nil
    Bool,
    LightUserData,
    Int,    // number with integer representation
    Double, // other number
    String,
    Table,
    LuaFunction, // function written in Lua
    CFunction,   // function implemented by the host
    UserData,    // full userdata, proxies included
    Thread,
};

inline constexpr int kLuaTypeCount = 12;

// The text of the kind ("int", "luaFunction" …).
std::string_view rawValue(LuaType type);

// The name Lua gives a value of the kind, as type() and Lua's own messages write it: "no value" (no slot),
// "nil", "boolean", "number", "string", "table", "function", "userdata" (light ones too), "thread".
std::string_view luaName(LuaType type);

// The kind as a message names what it expects: as luaName, except "integer" for Int and "Lua function" for
// LuaFunction.
std::string_view expectedLuaName(LuaType type);

// The kind whose text equals the given one exactly (case-sensitive).
std::optional<LuaType> luaTypeFromRawValue(std::string_view text);

} // namespace ostrel

// Hash of a kind is the hash of its text.
template <> struct std::hash<ostrel::LuaType> {
    std::size_t operator()(ostrel::LuaType type) const noexcept {
        return std::hash<std::string_view>{}(ostrel::rawValue(type));
    }
};
