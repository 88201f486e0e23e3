#include "Ostrel/values/LuaError.h"

#include "Ostrel/values/LuaValues.h"

namespace ostrel {

const LuaMembers& LuaError::defaultLuaMembers() {
    static const LuaMembers members = [] {
        LuaMembersBuilder<LuaError> builder;
        builder.addProperty("kind", &LuaError::kind);
        builder.addProperty("code", &LuaError::code);
        builder.addProperty("description", &LuaError::description);
        return builder.build();
    }();
    return members;
}

LuaMembers LuaError::luaMembers() const {
    return defaultLuaMembers();
}

} // namespace ostrel
