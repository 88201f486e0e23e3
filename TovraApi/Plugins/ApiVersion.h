#pragma once

#include "Ostrel/values/LuaUserValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovra {

// A plug-in API version. Lua: "major", "minor", "text".
struct ApiVersion : public ostrel::LuaUserValue {
    OSTREL_LUA_TYPE_NAME("ApiVersion")

    ApiVersion() = default;
    // Braces: <sys/sysmacros.h> defines function-like major() and minor() macros.
    ApiVersion(std::int64_t majorNumber, std::int64_t minorNumber) : major{majorNumber}, minor{minorNumber} {}

    std::int64_t major = 0;
    std::int64_t minor = 0;

    // "2.2"
    std::string renderVersion() const { return std::to_string(major) + "." + std::to_string(minor); }
    bool operator==(const ApiVersion& other) const { return major == other.major && minor == other.minor; }

    ostrel::LuaMembers luaMembers() const override;
};

// Digits, a full stop, digits and nothing else ("02.10" is 2.10); absent otherwise, and when a number
// does not fit 64 bits.
std::optional<ApiVersion> parseApiVersion(std::string_view text);

} // namespace tovra
