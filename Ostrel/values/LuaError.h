#pragma once

#include "Ostrel/values/LuaUserValue.h"

#include <cstdint>
#include <exception>
#include <string>

namespace ostrel {

class LuaMembers;

// A failure that operations throw and that Lua sees as an object with the members "kind", "code" and
// "description". TovraError and the machine's own error record implement it.
class LuaError : public std::exception, public LuaUserValue {
public:
    static constexpr std::string_view luaStaticTypeName = "LuaError";

    // Conformers hold their three values (as TovraError does), so the texts are handed out by reference.
    virtual const std::string& kind() const = 0;
    virtual std::int64_t code() const = 0;
    virtual const std::string& description() const = 0;

    // The shared member table: three read-only properties, "kind" (string), "code" (integer) and
    // "description" (string), and "__tostring" (the description), built once on first use.
    LuaMembers luaMembers() const override;
    static const LuaMembers& defaultLuaMembers();
};

} // namespace ostrel
