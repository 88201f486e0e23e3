/*
 * Offers a window's panes to Lua by forwarding each script access to the virtual methods, so the
 * answers are as current as those methods give. The member table is built on the first call and
 * shared by all managers.
 */
#include "TovraApi/UI/PaneManager.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/UI/PaneContext.h"

namespace tovra {

ostrel::LuaMembers PaneManager::luaMembers() const {
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<PaneManager> builder;
        builder.addProperty("activePane", [](const PaneManager& panes) { return panes.activePane(); });
        builder.addProperty("inactivePane", [](const PaneManager& panes) { return panes.inactivePane(); });
        // Gives "PaneManager(active " plus the id and ")", or "none" in place of the id when there
        // is no active pane.
        builder.addFunction("__tostring", false, std::nullopt, [](const PaneManager& panes) {
            const auto active = panes.activePane();
            return "PaneManager(active " + (active ? active->id() : std::string("none")) + ")";
        });
        builder.addFunction("getById", false, {},
                            [](const PaneManager& panes, std::string id) { return panes[id]; });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
