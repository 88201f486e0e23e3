#pragma once

#include <string>
#include <string_view>

namespace ostrel {

class LuaMembers;

// A host object that Lua sees as an object with members: it enters Lua as a proxy userdata whose
// metatable asks the object's member table.
//
// Value types (paths, files) and reference types (file systems) both derive from it. A value type is
// copied into the proxy's box when pushed; a reference type held by std::shared_ptr is shared with it.
// LuaValueTraits of every derived type and of std::shared_ptr to it are supplied (see LuaValue.h).
class LuaUserValue {
public:
    // Display name of the type as a parameter or receiver type; each conformer declares its own with
    // OSTREL_LUA_TYPE_NAME.
    static constexpr std::string_view luaStaticTypeName = "LuaUserValue";

    virtual ~LuaUserValue() = default;

    // The object's member table; conformers build theirs once and hand out the same table.
    virtual LuaMembers luaMembers() const = 0;

    // Fixed display name of the dynamic type, used in messages ("Path", "File"); never a compiler name.
    virtual std::string_view luaTypeName() const = 0;

    // The object's description in messages ("Unexpected receiver type: …, got <description>").
    virtual std::string luaDescription() const { return std::string(luaTypeName()); }
};

} // namespace ostrel

// Declares the fixed display name of a user-value type: a static name (for the type as a parameter or
// receiver type) and the override that reports it for the dynamic type.
#define OSTREL_LUA_TYPE_NAME(NAME)                                                                           \
    static constexpr std::string_view luaStaticTypeName = NAME;                                              \
    std::string_view luaTypeName() const override {                                                          \
        return luaStaticTypeName;                                                                            \
    }
