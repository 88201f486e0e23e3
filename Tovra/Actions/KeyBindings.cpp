/*
 * Builds the lookup between hotkeys and actions, in both directions, out of layered configuration
 * values. read sends the layers in order through readLayer, which edits one shared Maps, so a
 * later member replaces or removes what earlier ones left. parseBinding splits a value into
 * identifier and arguments, with argumentValue converting each argument for Lua. A binding with
 * arguments is wrapped in an ActionWithArguments, which merges them into the context whenever it
 * is queried or applied.
 */
#include "Tovra/Actions/KeyBindings.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/UI/ActionContext.h"

#include <algorithm>

namespace tovra {

using ostrel::AnyLuaValue;

ActionWithArguments::ActionWithArguments(std::shared_ptr<Action> action, ActionArgs::Map additionalArgs,
                                         std::optional<QIcon> touchBarIcon)
    : m_action(std::move(action)), m_additionalArgs(std::move(additionalArgs)),
      m_touchBarIcon(std::move(touchBarIcon)) {}

ActionContext ActionWithArguments::merged(const ActionContext& context) const {
    ActionArgs::Map args = context.args.raw();
    // Works on a copy, so the caller's context keeps its arguments: a=1, b=2 with a binding of b=3
    // gives a=1, b=3.
    for (const auto& [name, value] : m_additionalArgs)
        args.insert_or_assign(name, value);
    return ActionContext(context.window, context.activePane, context.inactivePane, std::move(args));
}

bool ActionWithArguments::isApplicable(const ActionContext& context) const {
    return m_action->isApplicable(merged(context));
}

void ActionWithArguments::apply(const ActionContext& context) const {
    m_action->apply(merged(context));
}

ostrel::LuaMembers ColorArgument::luaMembers() const {
    // Built once and shared by all colours, which works because the getter receives its colour as
    // self and captures nothing.
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<ColorArgument> builder;
        builder.addProperty("hex", [](const ColorArgument& self) { return self.luaDescription(); });
        return builder.build();
    }();
    return members;
}

std::string ColorArgument::luaDescription() const {
    // Alpha comes first: red 255, green 0, blue 0 with alpha 128 gives "#80FF0000".
    return color.name(QColor::HexArgb).toUpper().toStdString();
}

namespace KeyBindings {

namespace {

// Takes the hotkey out of the list of the action it is bound to; the list stays, possibly empty.
void unbind(Maps& maps, const Hotkey& hotkey) {
    const auto bound = maps.hotkeyToAction.find(hotkey);
    if (bound == maps.hotkeyToAction.end())
        return;
    // For a hotkey bound with arguments the list may be missing or not contain it; both cases
    // change nothing here.
    if (const auto list = maps.actionToHotkeys.find(bound->second->id()); list != maps.actionToHotkeys.end())
        std::erase(list->second, hotkey);
    // Has to come last, since the list above is looked up through the action this entry holds.
    maps.hotkeyToAction.erase(bound);
}

void readLayer(const nodra::NodraObject& bindings, const IdToAction& idToAction, Maps& maps) {
    for (const auto& [text, value] : bindings) {
        const auto hotkey = Hotkey::parse(text);
        if (!hotkey)
            continue;
        // Handled before parseBinding, which gives nothing for null and so could not tell a
        // removal from an unusable value.
        if (value->isNull()) {
            unbind(maps, *hotkey);
            continue;
        }
        auto binding = parseBinding(*value);
        if (!binding)
            continue;
        const auto action = idToAction.find(binding->first);
        if (action == idToAction.end())
            continue;
        // Reached only when the new binding is usable. Removing the old one first keeps both maps
        // in step: a hotkey moved from one action to another leaves the first one's list, and one
        // bound again to the same action is not listed twice.
        unbind(maps, *hotkey);
        if (!binding->second.empty()) {
            maps.hotkeyToAction.insert_or_assign(
                *hotkey, std::make_shared<ActionWithArguments>(action->second, std::move(binding->second)));
        } else {
            maps.hotkeyToAction.insert_or_assign(*hotkey, action->second);
            maps.actionToHotkeys[action->second->id()].push_back(*hotkey);
        }
    }
}

} // namespace

Maps read(const std::vector<nodra::ValuePtr>& layers, const IdToAction& idToAction) {
    Maps maps;
    for (const auto& layer : layers) {
        const auto root = layer ? layer->asObject() : nullptr;
        if (!root)
            continue;
        const auto bindingsValue = root->value("keyBindings");
        if (const auto bindings = bindingsValue ? bindingsValue->asObject() : nullptr)
            readLayer(*bindings, idToAction, maps);
    }
    return maps;
}

std::optional<std::pair<std::string, ActionArgs::Map>> parseBinding(const nodra::NodraValue& value) {
    if (const auto id = value.asString())
        return std::make_pair(*id, ActionArgs::Map());
    const auto object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto idValue = object->value("id");
    const auto id = idValue ? idValue->asString() : std::nullopt;
    if (!id)
        return std::nullopt;
    ActionArgs::Map args;
    for (const auto& [name, member] : *object) {
        if (name == "id" || member->isNull())
            continue;
        // Should a name occur again with a value that cannot be converted, the argument read
        // earlier is dropped; a null, skipped above, leaves it in place.
        if (auto converted = argumentValue(*member))
            args.insert_or_assign(name, std::move(*converted));
        else
            args.erase(name);
    }
    return std::make_pair(*id, std::move(args));
}

std::optional<AnyLuaValue> argumentValue(const nodra::NodraValue& value) {
    switch (value.kind()) {
    case nodra::Kind::Object: {
        std::vector<AnyLuaValue> pairs;
        for (const auto& [name, member] : *value.asObject()) {
            // Pairs keep the members' order, and a null member keeps its place: {"a": 1, "b":
            // null} becomes {{"a", 1}, {"b", nil}}.
            std::vector<AnyLuaValue> pair{AnyLuaValue(name), argumentValue(*member).value_or(AnyLuaValue())};
            pairs.emplace_back(std::move(pair));
        }
        return AnyLuaValue(std::move(pairs));
    }
    case nodra::Kind::Array: {
        std::vector<AnyLuaValue> list;
        // Elements that convert to nothing become nil and are not left out, so those after them
        // keep their positions.
        for (const auto& element : *value.asArray())
            list.push_back(argumentValue(*element).value_or(AnyLuaValue()));
        return AnyLuaValue(std::move(list));
    }
    case nodra::Kind::Bool:
        return AnyLuaValue(*value.asBool());
    case nodra::Kind::String:
        return AnyLuaValue(*value.asString());
    case nodra::Kind::Int: {
        const auto& literal = static_cast<const nodra::NodraIntLiteral&>(value);
        // Colour literals share the integer kind, so this test must come before the value is taken
        // as a plain number.
        if (literal.isColor()) {
            const auto color = literal.color();
            const QColor qColor = color ? QColor(color->red(), color->green(), color->blue(), color->alpha())
                                        : QColor(Qt::black);
            return AnyLuaValue(ColorArgument(qColor));
        }
        return AnyLuaValue(literal.value());
    }
    case nodra::Kind::Double:
        return AnyLuaValue(static_cast<const nodra::NodraDoubleLiteral&>(value).value());
    default:
        return std::nullopt;
    }
}

} // namespace KeyBindings

} // namespace tovra
