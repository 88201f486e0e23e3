#pragma once

#include "Ostrel/members/LuaMembers.h"
#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/UI/BaseAction.h"
#include "TovraApi/UI/Hotkey.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

class Action;

// The registry of every action of the application and its plug-ins, with the key bindings: look-ups by
// identifier, by hotkey and from an action to its hotkeys. Its contents change with the configuration:
// ask it at the moment of use and keep no copies of its answers.
class ActionRepository : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("ActionRepository")

    virtual std::vector<std::shared_ptr<Action>> actions() const = 0;
    // The action registered under the identifier or deprecated identifier; null when there is none.
    virtual std::shared_ptr<Action> action(const std::string& id) const = 0;
    // The action bound to the hotkey; null when there is none.
    virtual std::shared_ptr<Action> action(const Hotkey& hotkey) const = 0;
    virtual std::vector<Hotkey> getHotkeys(const Action& action) const = 0;
    virtual std::vector<Hotkey> getHotkeys(BaseAction base) const = 0;

    std::optional<Hotkey> getHotkey(const Action& action) const;
    std::optional<Hotkey> getHotkey(BaseAction base) const;

    // "actions", "getById", "getHotkeys", "getHotkey".
    ostrel::LuaMembers luaMembers() const override;
};

} // namespace tovra
