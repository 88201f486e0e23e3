#pragma once

#include "Ostrel/values/LuaValues.h"

#include <exception>

namespace vimbra {

// The error record in which a failure of a host closure reaches Lua: pushed as a proxy, so
// scripts read its "kind", "code" and "description".
class LuaErrorImpl final : public ostrel::LuaError {
public:
    OSTREL_LUA_TYPE_NAME("LuaErrorImpl")

    LuaErrorImpl(std::string kind, std::int64_t code, std::string description);

    // A LuaError keeps its three values; any other exception gives the name of its dynamic type, 0 and
    // its message (what()); an exception of no class type gives "UnknownError", 0, "Unknown error".
    static LuaErrorImpl from(std::exception_ptr error);
    static LuaErrorImpl from(const std::exception& error);

    const std::string& kind() const override { return m_kind; }
    std::int64_t code() const override { return m_code; }
    const std::string& description() const override { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }
    std::string luaDescription() const override;

private:
    std::string m_kind;
    std::int64_t m_code;
    std::string m_description;
};

} // namespace vimbra
