/*
 * Converts the configured buttons between Nodra values and TouchBarItem, and picks those to offer
 * for the modifiers held. Reading is lenient: an element without a usable action is dropped, while
 * an unknown mode or modifier name only leaves its default. Writing uses one spelling for each
 * mode and modifier, which reading understands. Choosing keeps no state, so it has to run again
 * whenever the held modifiers or the repository's actions change.
 */
#include "Tovra/Shell/TouchBarModel.h"

#include "Platform/Text/Ascii.h"
#include "Tovra/Config/ColorValue.h"
#include "TovraApi/Configuration/HexColor.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"

#include <set>
#include <string_view>

namespace tovra {

namespace {

// Strips blanks and tabs only, and gives an empty string when nothing else is there. For " Cmd "
// begin is 1 and end is 3, so 3 characters are kept and lowered to "cmd".
std::string trimmedLowerCase(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t");
    return platform::text::asciiLowered(std::string_view(text).substr(begin, end - begin + 1));
}

// Compares exactly, so the name must already be trimmed and in lower case. An empty name gives
// nothing, which is how empty parts of a list drop out.
std::optional<ModifierFlags> modifierNamed(const std::string& name) {
    if (name == "shift")
        return ModifierFlags::shift;
    if (name == "command" || name == "cmd")
        return ModifierFlags::command;
    if (name == "option" || name == "alt" || name == "opt")
        return ModifierFlags::option;
    if (name == "control" || name == "ctrl")
        return ModifierFlags::control;
    return std::nullopt;
}

const char* modeName(TouchBarItem::DisplayMode mode) {
    switch (mode) {
    case TouchBarItem::DisplayMode::icon:
        return "icon";
    case TouchBarItem::DisplayMode::text:
        return "text";
    case TouchBarItem::DisplayMode::textAndIcon:
        return "textAndIcon";
    // readList has no case for "auto" and keeps the default for it, which is automatic again, so
    // the mode survives writing and reading.
    case TouchBarItem::DisplayMode::automatic:
        break;
    }
    return "auto";
}

// Lists the required names first, then the forbidden ones, both in the fixed order of the table.
// Shift and command required with control forbidden give "shift,cmd,-ctrl"; no constraints give an
// empty string.
std::string modifierText(const TouchBarItem::ModifierConstraints& constraints) {
    std::string text;
    const std::pair<ModifierFlags, const char*> names[] = {{ModifierFlags::shift, "shift"},
                                                           {ModifierFlags::control, "ctrl"},
                                                           {ModifierFlags::option, "alt"},
                                                           {ModifierFlags::command, "cmd"}};
    for (const auto& [flag, name] : names) {
        if (constraints.required.contains(flag))
            text += std::string(text.empty() ? "" : ",") + name;
    }
    for (const auto& [flag, name] : names) {
        // The test for empty looks at the whole text, so the first forbidden name gets a comma
        // exactly when a required one stands before it.
        if (constraints.forbidden.contains(flag))
            text += std::string(text.empty() ? "-" : ",-") + name;
    }
    return text;
}

} // namespace

TouchBarItem::ModifierConstraints TouchBarItem::parseModifierConstraints(const std::string& text) {
    ModifierConstraints constraints;
    std::size_t start = 0;
    // With "cmd,-alt" the first part ends at 3 and the second at 8, the size; start then becomes 9
    // and the loop ends. Equality still runs, so an empty text or a trailing comma yields one
    // empty part, which names nothing.
    while (start <= text.size()) {
        const auto end = std::min(text.find(',', start), text.size());
        const auto part = trimmedLowerCase(text.substr(start, end - start));
        start = end + 1;
        // The name after a minus is taken as it stands: "- shift" names nothing.
        const bool forbidden = part.starts_with('-');
        // A name given both ways, as in "shift,-shift", lands in both sets, and
        // chooseTouchBarItems then never offers the item: held shift is forbidden, and without it
        // the required one is lacking.
        if (const auto flag = modifierNamed(forbidden ? part.substr(1) : part))
            (forbidden ? constraints.forbidden : constraints.required).insert(*flag);
    }
    return constraints;
}

std::optional<std::vector<TouchBarItem>> TouchBarItem::readList(const nodra::NodraValue& value) {
    const auto array = value.asArray();
    if (!array)
        return std::nullopt;
    std::vector<TouchBarItem> items;
    for (const auto& element : *array) {
        // Each step passes a missing value on to the next, so the single check below covers an
        // element that is no object, has no action or has one that is not text.
        const auto object = element->asObject();
        const auto action = object ? object->value("action") : nullptr;
        const auto actionId = action ? action->asString() : std::nullopt;
        if (!actionId)
            continue;
        TouchBarItem item;
        item.actionId = *actionId;
        if (const auto title = object->value("title"))
            item.title = title->asString();
        item.backgroundColor = colorValue(object->value("backgroundColor"));
        item.textColor = colorValue(object->value("textColor"));
        const auto modeValue = object->value("mode");
        const auto mode = modeValue ? modeValue->asString().value_or("") : "";
        // Unlike modifier names, modes must match in case. Both orders of text and icon are read,
        // but only "textAndIcon" is written back.
        if (mode == "icon")
            item.displayMode = DisplayMode::icon;
        else if (mode == "text")
            item.displayMode = DisplayMode::text;
        else if (mode == "textAndIcon" || mode == "iconAndText")
            item.displayMode = DisplayMode::textAndIcon;
        const auto modifiers = object->value("modifiers");
        item.modifierConstraints =
            parseModifierConstraints(modifiers ? modifiers->asString().value_or("") : "");
        items.push_back(std::move(item));
    }
    return items;
}

nodra::ValuePtr TouchBarItem::writeList(const std::vector<TouchBarItem>& items) {
    std::vector<nodra::ValuePtr> elements;
    for (const auto& item : items) {
        std::vector<std::pair<std::string, nodra::ValuePtr>> members;
        // Six is the most an item can have: action, title, two colours, mode and modifiers.
        members.reserve(6);
        members.emplace_back("action", nodra::toNodra(item.actionId));
        if (item.title)
            members.emplace_back("title", nodra::toNodra(*item.title));
        // QColor::rgba includes the alpha, so a translucent colour keeps it.
        if (item.backgroundColor)
            members.emplace_back("backgroundColor",
                                 nodra::toNodra(nodra::Color::fromArgb(item.backgroundColor->rgba())));
        if (item.textColor)
            members.emplace_back("textColor", nodra::toNodra(nodra::Color::fromArgb(item.textColor->rgba())));
        members.emplace_back("mode", nodra::toNodra(modeName(item.displayMode)));
        // Written so that a read gives the same constraints back.
        if (const auto modifiers = modifierText(item.modifierConstraints); !modifiers.empty())
            members.emplace_back("modifiers", nodra::toNodra(modifiers));
        elements.push_back(nodra::object(std::move(members)));
    }
    return nodra::array(std::move(elements));
}

std::vector<std::pair<TouchBarItem, std::shared_ptr<Action>>>
chooseTouchBarItems(const std::vector<TouchBarItem>& items, const ActionRepository& repository,
                    ModifierFlags held) {
    const auto keys =
        ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;
    // Other flags are dropped first, so they can neither meet nor break a constraint.
    held = held & keys;
    std::vector<std::pair<TouchBarItem, std::shared_ptr<Action>>> offered;
    std::set<std::string> ids;
    for (const auto& item : items) {
        auto action = repository.action(item.actionId);
        if (!action)
            continue;
        const auto& constraints = item.modifierConstraints;
        if (!(constraints.forbidden & held).isEmpty())
            continue;
        // One of the required modifiers is enough: with shift and command required, holding
        // command alone passes.
        if (!constraints.required.isEmpty() && (constraints.required & held).isEmpty())
            continue;
        // This must stay the last check, since it marks the action as taken. If the first of two
        // items for an action requires shift and the second requires nothing, the second is
        // offered without shift and the first with it; marking earlier would let a refused item
        // block the other.
        if (!ids.insert(item.actionId).second)
            continue;
        offered.emplace_back(item, std::move(action));
    }
    return offered;
}

} // namespace tovra
