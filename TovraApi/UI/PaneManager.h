#pragma once

#include "Ostrel/values/LuaUserValue.h"

#include <functional>
#include <memory>
#include <string>

namespace tovra {

class PaneContext;

// The panes of a main window: the active one, the current one of the other side, lookup by id.
//
// Lua: "activePane", "inactivePane" (nil when the other side has no tab), "getById" (nil when no pane has
// that id).
class PaneManager : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("PaneManager")

    // A window always has an active pane.
    virtual std::shared_ptr<PaneContext> activePane() const = 0;
    // The current pane of the other side; null when that side has no tab.
    virtual std::shared_ptr<PaneContext> inactivePane() const = 0;
    // The pane whose id it is; null when there is none.
    virtual std::shared_ptr<PaneContext> operator[](const std::string& id) const = 0;
    // Calls visit for every pane of both sides, in no set order, until it answers false.
    using PaneVisitor = std::function<bool(const std::shared_ptr<PaneContext>&)>;
    virtual void forEachPane(const PaneVisitor& visit) const = 0;
    // Exchanges the active and the inactive pane between the two sides.
    virtual void swapPanes() = 0;

    ostrel::LuaMembers luaMembers() const override;
};

} // namespace tovra
