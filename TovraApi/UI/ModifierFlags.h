#pragma once

#include "TovraApi/Util/OptionSet.h"

#include <Qt>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovra {

// The modifier keys a hotkey holds. The bit values are those of the API (scripts and stored key
// bindings see them); on Linux control is Ctrl, option is Alt, shift is Shift and command is Super.
// Caps lock, keypad and any other flag are never part of a hotkey.
class ModifierFlags : public OptionSet<ModifierFlags, std::uint64_t> {
public:
    using OptionSet::OptionSet;

    static constexpr std::string_view luaStaticTypeName = "ModifierFlags";

    static const ModifierFlags shift;
    static const ModifierFlags control;
    static const ModifierFlags option;
    static const ModifierFlags command;
    // The four bits above; everything else is dropped.
    static const ModifierFlags hotkeyMask;

    // Option name → flag as scripts see it: "control", "option", "shift", "command". Replaceable; read and
    // written on the main thread.
    using ValueMapping = std::vector<std::pair<std::string, ModifierFlags>>;
    static ValueMapping& luaValueMapping();

    // Ctrl, Alt, Shift and Meta (Super) of a Qt event or key combination, masked to the four bits.
    static ModifierFlags fromQt(Qt::KeyboardModifiers modifiers);
    Qt::KeyboardModifiers toQt() const;
};

inline constexpr ModifierFlags ModifierFlags::shift{0x20000};
inline constexpr ModifierFlags ModifierFlags::control{0x40000};
inline constexpr ModifierFlags ModifierFlags::option{0x80000};
inline constexpr ModifierFlags ModifierFlags::command{0x100000};
inline constexpr ModifierFlags ModifierFlags::hotkeyMask{0x1e0000};

} // namespace tovra
