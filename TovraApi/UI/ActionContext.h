#pragma once

#include "Ostrel/members/LuaMembers.h"
#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/UI/ActionArgs.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

class PaneContext;
class WeakActionContext;
class WindowContext;

// The window, panes and arguments an action runs with. Keeps its window and panes alive while it exists;
// long-lived holders keep a WeakActionContext instead.
class ActionContext final : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("ActionContext")

    ActionContext(std::shared_ptr<WindowContext> window, std::shared_ptr<PaneContext> activePane,
                  std::shared_ptr<PaneContext> inactivePane, ActionArgs::Map args = {});

    std::shared_ptr<WindowContext> window;
    std::shared_ptr<PaneContext> activePane;
    // Null when there is no inactive pane.
    std::shared_ptr<PaneContext> inactivePane;
    ActionArgs args;

    WeakActionContext toWeak() const;

    // A context from the Lua stack: a host object carrying an ActionContext, or a table with the host
    // objects "window" and "activePane", optionally "inactivePane" and the table "args". Absent for
    // anything else; never raises, and leaves the stack as it found it.
    static std::optional<ActionContext> fromLua(ostrel::LuaVirtualMachine& vm, std::int32_t index);

    ostrel::LuaMembers luaMembers() const override;
};

} // namespace tovra
