/*
 * Gives Lua one shared view of thrown host errors: the member table is built on first use in a
 * function-local static. The properties bind to virtual accessors, so the same table reads the
 * values of any derived error.
 */
#include "Ostrel/values/LuaError.h"

#include "Ostrel/values/LuaValues.h"

namespace ostrel {

const LuaMembers& LuaError::defaultLuaMembers() {
    static const LuaMembers members = [] {
        LuaMembersBuilder<LuaError> builder;
        builder.addProperty("kind", &LuaError::kind);
        builder.addProperty("code", &LuaError::code);
        builder.addProperty("description", &LuaError::description);
        // tostring(error) and print(error) give the message.
        builder.addFunction("__tostring", false, std::nullopt,
                            [](const LuaError& error) { return error.description(); });
        return builder.build();
    }();
    return members;
}

LuaMembers LuaError::luaMembers() const {
    return defaultLuaMembers();
}

} // namespace ostrel
