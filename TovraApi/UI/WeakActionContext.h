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

class ActionContext;
class PaneContext;
class WindowContext;

// An action context that holds its window and panes weakly, for menu items, open-with menus,
// asynchronous completions and Lua callbacks.
class WeakActionContext final : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("WeakActionContext")

    WeakActionContext(const std::shared_ptr<WindowContext>& window,
                      const std::shared_ptr<PaneContext>& activePane,
                      const std::shared_ptr<PaneContext>& inactivePane, ActionArgs::Map args = {});

    std::weak_ptr<WindowContext> window;
    std::weak_ptr<PaneContext> activePane;
    std::weak_ptr<PaneContext> inactivePane;
    ActionArgs args;

    // Absent when the window or the active pane is gone; a vanished inactive pane leaves it out.
    std::optional<ActionContext> toActionContext() const;

    // As ActionContext::fromLua, for a host object carrying a WeakActionContext or a table; only "window"
    // is required.
    static std::optional<WeakActionContext> fromLua(ostrel::LuaVirtualMachine& vm, std::int32_t index);

    ostrel::LuaMembers luaMembers() const override;
};

} // namespace tovra
