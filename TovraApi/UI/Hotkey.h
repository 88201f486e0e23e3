#pragma once

#include "Ostrel/members/LuaMembers.h"
#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/UI/KeyPress.h"
#include "TovraApi/UI/ModifierFlags.h"
#include "TovraApi/Util/OptionSet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

class QKeySequence;

namespace tovra {

// A key with modifiers: what a key binding names, a pressed key produces and a menu shows. Two hotkeys are
// equal exactly when a pressed key matches a binding.
//
// Text form (key bindings): modifier words and a key joined by "+", "++" for the plus key, matched without
// regard to case: "ctrl"/"control", "opt"/"option"/"alt", "shift", "cmd"/"command" (Super).
// Display form: "Ctrl", "Alt", "Shift", "Super" in this order, then the key, joined by "+" ("Ctrl+Shift+A").
class Hotkey final : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Hotkey")

    // The small option set of the API: control 1, option 2, shift 4, command 8. Hotkeys themselves hold
    // ModifierFlags.
    class Modifiers : public OptionSet<Modifiers, std::uint32_t> {
    public:
        using OptionSet::OptionSet;
        static const Modifiers control;
        static const Modifiers option;
        static const Modifiers shift;
        static const Modifiers command;
    };

    // Marks keys of the numeric keypad in a special key code (the bit of Qt::KeypadModifier, which no
    // Qt::Key value uses).
    static constexpr int keypad = int(Qt::KeypadModifier);

    // The key: named by the character it types (in lower case), or a special key by its Qt::Key value
    // (with `keypad` for keys of the numeric keypad): function keys, arrows, modifier keys, digits,
    // punctuation and keypad keys.
    class Value {
    public:
        static Value text(std::string text) { return Value(std::move(text)); }
        static Value special(int keyCode) { return Value(keyCode); }

        bool isText() const { return std::holds_alternative<std::string>(m_value); }
        bool isSpecial() const { return !isText(); }
        // The key text of a text value; empty for a special key.
        const std::string& text() const;
        // The key code of a special value; 0 for a text key.
        int keyCode() const;

        bool operator==(const Value&) const = default;

    private:
        explicit Value(std::string text) : m_value(std::move(text)) {}
        explicit Value(int keyCode) : m_value(keyCode) {}
        std::variant<std::string, int> m_value;
    };

    Hotkey(ModifierFlags modifiers, Value value);

    // The hotkey of a key binding's text; absent only for empty text. Unknown key names become text keys.
    static std::optional<Hotkey> parse(std::string_view text);
    // The hotkey of a pressed key, or absent for a key it cannot name.
    static std::optional<Hotkey> fromKeyPress(const KeyPress& press);
    // The hotkey of a menu action's shortcut (its first key combination); never absent.
    static Hotkey fromKeySequence(const QKeySequence& sequence);

    ModifierFlags modifiers() const { return m_modifiers; }
    const Value& value() const { return m_value; }

    // The shortcut for a menu action, or absent for keys that menus cannot show (modifier keys, caps lock,
    // media and input-method keys, texts of more than one character).
    std::optional<QKeySequence> keySequence() const;
    // The display text.
    std::string description() const;

    bool operator==(const Hotkey& other) const {
        return m_modifiers == other.m_modifiers && m_value == other.m_value;
    }
    std::size_t hash() const;

    ostrel::LuaMembers luaMembers() const override;
    std::string luaDescription() const override { return description(); }

private:
    ModifierFlags m_modifiers;
    Value m_value;
};

inline constexpr Hotkey::Modifiers Hotkey::Modifiers::control{1};
inline constexpr Hotkey::Modifiers Hotkey::Modifiers::option{2};
inline constexpr Hotkey::Modifiers Hotkey::Modifiers::shift{4};
inline constexpr Hotkey::Modifiers Hotkey::Modifiers::command{8};

} // namespace tovra

template <> struct std::hash<tovra::Hotkey> {
    std::size_t operator()(const tovra::Hotkey& hotkey) const noexcept { return hotkey.hash(); }
};
