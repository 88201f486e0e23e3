/*
 * Translates between Qt's keyboard modifiers and the four hotkey flags, testing each flag by
 * itself, so anything else, such as the keypad modifier, is dropped in both directions.
 */
#include "TovraApi/UI/ModifierFlags.h"

namespace tovra {

ModifierFlags::ValueMapping& ModifierFlags::luaValueMapping() {
    // One shared table, returned by reference: a caller's change stays in effect for later calls.
    static ValueMapping mapping = {
        {"control", control},
        {"option", option},
        {"shift", shift},
        {"command", command},
    };
    return mapping;
}

// Ctrl+Shift becomes 0x40000 | 0x20000 = 0x60000, which toQt() turns back into the same two
// modifiers.
ModifierFlags ModifierFlags::fromQt(Qt::KeyboardModifiers modifiers) {
    ModifierFlags flags;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags.insert(control);
    if (modifiers.testFlag(Qt::AltModifier))
        flags.insert(option);
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags.insert(shift);
    if (modifiers.testFlag(Qt::MetaModifier))
        flags.insert(command);
    return flags;
}

Qt::KeyboardModifiers ModifierFlags::toQt() const {
    Qt::KeyboardModifiers modifiers;
    if (contains(control))
        modifiers |= Qt::ControlModifier;
    if (contains(option))
        modifiers |= Qt::AltModifier;
    if (contains(shift))
        modifiers |= Qt::ShiftModifier;
    if (contains(command))
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

} // namespace tovra
