/*
 * Describes to Lua what a script can read from a version.
 */
#include "TovraApi/Plugins/ApiVersion.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"

namespace tovra {

ostrel::LuaMembers ApiVersion::luaMembers() const {
    // Built on the first call and shared by every version: the getters capture nothing and receive
    // the version they read as an argument.
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<ApiVersion> builder;
        builder.addProperty("major", [](const ApiVersion& version) { return version.major; });
        builder.addProperty("minor", [](const ApiVersion& version) { return version.minor; });
        // Version 2.2 prints as "ApiVersion(2.2)", while "text" gives just "2.2".
        builder.addFunction("__tostring", false, std::nullopt, [](const ApiVersion& version) {
            return "ApiVersion(" + version.renderVersion() + ")";
        });
        builder.addProperty("text", [](const ApiVersion& version) { return version.renderVersion(); });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
