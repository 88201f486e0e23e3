#pragma once

#include "Ostrel/members/LuaMembers.h"
#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/Configuration/KeyDoc.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QIcon;

namespace tovra {

class ActionContext;

// Documentation of the arguments an action reads from ActionContext::args, by argument name.
using ActionParameters = std::map<std::string, KeyDoc>;

// A command with a dotted identifier ("core.copy") that can be bound to a hotkey and run from the keyboard,
// the actions panel, menus, context menus or a script. Actions are values: treat a held action as
// immutable.
class Action : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Action")

    virtual std::string id() const = 0;
    // An older identifier under which the repository also finds the action.
    virtual std::optional<std::string> deprecatedId() const { return std::nullopt; }
    virtual std::string name() const = 0;
    virtual std::string shortName() const { return name(); }
    virtual std::string menuName() const { return name(); }
    // False hides the action from the searchable actions panel.
    virtual bool displayInActionsPanel() const { return true; }
    // The image the application provides under "TouchBar_" followed by the identifier, if any.
    virtual std::optional<QIcon> touchBarIcon() const;
    virtual ActionParameters parameters() const { return {}; }

    virtual bool isApplicable(const ActionContext& context) const = 0;
    virtual void apply(const ActionContext& context) const = 0;
    // Called when a menu shows the action, so that it can adjust the menu's item.
    virtual void setup(QAction& item, const ActionContext& context) const;

    // "id", "name", "displayInActionsPanel", "isApplicable", "apply", "shortName", "menuName".
    ostrel::LuaMembers luaMembers() const override;
    std::string luaDescription() const override { return "Action(" + id() + ")"; }
};

// A script's runAction notes here whether the plug-in call its action made was refused (too many calls
// nested, the plug-in busy in an alert), so that it fails in the script with the refusal's text rather than
// return as if the action had run. Main thread only.
class ActionRefusal {
public:
    ActionRefusal();
    ~ActionRefusal();
    ActionRefusal(const ActionRefusal&) = delete;
    ActionRefusal& operator=(const ActionRefusal&) = delete;

    // The first refusal reported to this scope.
    const std::optional<std::string>& text() const { return m_text; }

    // Made by an action around each of its plug-in calls: the call reports to the innermost scope, which
    // nothing the call runs in turn reaches.
    class Call {
    public:
        Call();
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        void refused(const std::string& text);

    private:
        ActionRefusal* m_scope;
    };

private:
    ActionRefusal* m_outer;
    std::optional<std::string> m_text;
};

} // namespace tovra
