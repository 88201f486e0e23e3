#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/UI/ModifierFlags.h"

#include <QColor>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovra {

class Action;
class ActionRepository;

// One configured button of "setup.touchBar". Linux has no touch bar: the items are read, written and
// chosen as configured, and nothing draws them.
struct TouchBarItem {
    enum class DisplayMode { automatic, icon, text, textAndIcon };

    // Which modifiers must (one of them) and must not be held for the button to be offered.
    struct ModifierConstraints {
        ModifierFlags required;
        ModifierFlags forbidden;
        bool operator==(const ModifierConstraints&) const = default;
    };

    std::string actionId;
    std::optional<std::string> title;
    std::optional<QColor> backgroundColor;
    std::optional<QColor> textColor;
    DisplayMode displayMode = DisplayMode::automatic;
    ModifierConstraints modifierConstraints;

    // "shift", "-ctrl", "cmd, opt": comma-separated names ("command"/"cmd", "option"/"alt"/"opt",
    // "control"/"ctrl", "shift"), case and surrounding blanks ignored; a leading "-" forbids. Unknown
    // names and empty parts are ignored.
    static ModifierConstraints parseModifierConstraints(const std::string& text);

    // The array's elements in order; elements that are no object or have no text "action" are skipped.
    // Absent when the value is not an array.
    static std::optional<std::vector<TouchBarItem>> readList(const nodra::NodraValue& value);
    // An array of objects: "action", "title", "backgroundColor", "textColor" (each only when present),
    // "mode", and "modifiers" when there are constraints.
    static nodra::ValuePtr writeList(const std::vector<TouchBarItem>& items);
};

// The buttons offered while the given modifiers are held: items whose action exists and whose
// constraints hold, the first of each action identifier, in order.
std::vector<std::pair<TouchBarItem, std::shared_ptr<Action>>>
chooseTouchBarItems(const std::vector<TouchBarItem>& items, const ActionRepository& repository,
                    ModifierFlags held);

} // namespace tovra
