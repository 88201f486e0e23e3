#pragma once

#include "Nodra/Nodra.h"
#include "Ostrel/values/AnyLuaValue.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionArgs.h"
#include "TovraApi/UI/Hotkey.h"

#include <QColor>
#include <QIcon>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovra {

// An action bound together with extra arguments (a key binding with arguments). Its context is the given
// one with the binding's arguments merged in, the binding's value winning for an equal name.
class ActionWithArguments final : public Action {
public:
    ActionWithArguments(std::shared_ptr<Action> action, ActionArgs::Map additionalArgs,
                        std::optional<QIcon> touchBarIcon = std::nullopt);

    const std::shared_ptr<Action>& action() const { return m_action; }
    const ActionArgs::Map& additionalArgs() const { return m_additionalArgs; }

    std::string id() const override { return m_action->id(); }
    std::string name() const override { return m_action->name(); }
    std::string shortName() const override { return m_action->name(); }
    std::string menuName() const override { return m_action->name(); }
    std::optional<QIcon> touchBarIcon() const override { return m_touchBarIcon; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    ActionContext merged(const ActionContext& context) const;

private:
    std::shared_ptr<Action> m_action;
    ActionArgs::Map m_additionalArgs;
    std::optional<QIcon> m_touchBarIcon;
};

// A colour given as an argument of a key binding ("color": 0xFF0000).
class ColorArgument final : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Color")

    explicit ColorArgument(QColor color) : color(color) {}
    QColor color;

    // "hex": the colour as "#AARRGGBB".
    ostrel::LuaMembers luaMembers() const override;
    std::string luaDescription() const override;
};

// Reads the "keyBindings" objects of the configuration layers.
//
// Each member maps hotkey text to null (removes the hotkey's binding so far), an action identifier, or an
// object with a text "id" whose other non-null members are arguments. Later members win, the user's layer
// over the default one. Members that cannot be used (bad hotkey text, other values, unknown identifiers)
// are skipped silently; an unknown identifier leaves the hotkey's earlier binding in place.
namespace KeyBindings {

using HotkeyToAction = std::unordered_map<Hotkey, std::shared_ptr<Action>>;
using ActionToHotkeys = std::unordered_map<std::string, std::vector<Hotkey>>;
using IdToAction = std::unordered_map<std::string, std::shared_ptr<Action>>;

struct Maps {
    HotkeyToAction hotkeyToAction;
    // Only plain bindings: a hotkey bound with arguments is not listed for its action.
    ActionToHotkeys actionToHotkeys;
};

// The layers in order (default, then user); a null layer or one that is not an object adds nothing.
Maps read(const std::vector<nodra::ValuePtr>& layers, const IdToAction& idToAction);

// The identifier and arguments of one binding value; absent for null and for forms that bind nothing.
std::optional<std::pair<std::string, ActionArgs::Map>> parseBinding(const nodra::NodraValue& value);

// A configuration value as an argument: objects become ordered lists of {name, value} pairs (null
// values kept as nil), arrays lists, colour literals ColorArgument (black when unreadable), other
// integers int64, doubles, texts, booleans; null and anything else nothing.
std::optional<ostrel::AnyLuaValue> argumentValue(const nodra::NodraValue& value);

} // namespace KeyBindings

} // namespace tovra
