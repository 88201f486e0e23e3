#pragma once

namespace ostrel {

// Host values standing for Lua values the host does not own. None holds a reference to a
// Lua value: a marker tells only the kind of the slot it was read from.

// Lua nil as a host value; one shared value.
struct LuaNull {
    static const LuaNull instance;
    bool operator==(const LuaNull&) const = default;
};
inline constexpr LuaNull LuaNull::instance{};

struct LuaTable {
    bool operator==(const LuaTable&) const = default;
};

struct LuaFunction {
    bool operator==(const LuaFunction&) const = default;
};

struct LuaCFunction {
    bool operator==(const LuaCFunction&) const = default;
};

// A full userdata by its block address (nullptr: absent).
struct LuaUserData {
    void* ptr = nullptr;
    bool operator==(const LuaUserData&) const = default;
};

// A light userdata by its address (nullptr: absent).
struct LuaLightUserData {
    void* ptr = nullptr;
    bool operator==(const LuaLightUserData&) const = default;
};

} // namespace ostrel
