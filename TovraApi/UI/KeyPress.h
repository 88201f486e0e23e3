#pragma once

#include <QString>
#include <Qt>

class QKeyEvent;

namespace tovra {

// What a hotkey is built from when a key is pressed: the application fills it from a QKeyEvent.
struct KeyPress {
    // The Qt::Key of the event.
    int key = 0;
    // The characters the key types, without the effect of Ctrl, Alt and Super (Shift and caps lock
    // included); empty for keys that type nothing.
    QString text;
    // The event's modifiers; Qt::KeypadModifier marks keys of the numeric keypad.
    Qt::KeyboardModifiers modifiers;
    // The letter key (Qt::Key_A … Qt::Key_Z) at the key's place on a Latin layout, or 0; it lets bindings
    // of letters work while a non-Latin layout is active (see LatinKeyMap).
    int latinKey = 0;

    static KeyPress from(const QKeyEvent& event);
};

} // namespace tovra
