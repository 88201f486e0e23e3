#include "TovraApi/UI/KeyPress.h"

#include "TovraApi/UI/LatinKeyMap.h"

#include <QKeyEvent>

namespace tovra {

namespace {

bool isControlText(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

KeyPress KeyPress::from(const QKeyEvent& event) {
    KeyPress press;
    press.key = event.key();
    press.modifiers = event.modifiers();
    press.text = event.text();
    // With Ctrl held, X11 and Wayland report a control character (Ctrl+A types U+0001): take the
    // character of the key instead, which is what it types without modifiers.
    if (isControlText(press.text)) {
        press.text.clear();
        if (press.key >= 0x20 && press.key < Qt::Key_Escape) {
            const char32_t character = char32_t(press.key);
            press.text = QString::fromUcs4(&character, 1).toLower();
        }
    }
    // The keysym (the native virtual key) is the layout's: Cyrillic on a Russian layout. The Latin letter
    // comes from the hardware key code; events made by a program carry none, only a keysym.
    if (event.nativeScanCode() != 0)
        press.latinKey = LatinKeyMap::latinKey(event.nativeScanCode());
    if (press.latinKey == 0) {
        const quint32 keysym = event.nativeVirtualKey();
        if (keysym >= 'a' && keysym <= 'z')
            press.latinKey = Qt::Key_A + int(keysym - 'a');
        else if (keysym >= 'A' && keysym <= 'Z')
            press.latinKey = Qt::Key_A + int(keysym - 'A');
    }
    return press;
}

} // namespace tovra
