#include "Tovra/Terminal/TerminalKeyMap.h"

#include "Tovra/Terminal/TerminalScreen.h"

#include <QKeyEvent>
#include <optional>
#include <string>

namespace tovra {
namespace {

VTermModifier modifiersOf(Qt::KeyboardModifiers m) {
    int result = VTERM_MOD_NONE;
    if (m & Qt::ShiftModifier)
        result |= VTERM_MOD_SHIFT;
    if (m & Qt::AltModifier)
        result |= VTERM_MOD_ALT;
    if (m & Qt::ControlModifier)
        result |= VTERM_MOD_CTRL;
    return static_cast<VTermModifier>(result);
}

VTermKey specialKey(int key, bool keypad) {
    if (keypad) {
        switch (key) {
        case Qt::Key_0:
            return VTERM_KEY_KP_0;
        case Qt::Key_1:
            return VTERM_KEY_KP_1;
        case Qt::Key_2:
            return VTERM_KEY_KP_2;
        case Qt::Key_3:
            return VTERM_KEY_KP_3;
        case Qt::Key_4:
            return VTERM_KEY_KP_4;
        case Qt::Key_5:
            return VTERM_KEY_KP_5;
        case Qt::Key_6:
            return VTERM_KEY_KP_6;
        case Qt::Key_7:
            return VTERM_KEY_KP_7;
        case Qt::Key_8:
            return VTERM_KEY_KP_8;
        case Qt::Key_9:
            return VTERM_KEY_KP_9;
        case Qt::Key_Asterisk:
            return VTERM_KEY_KP_MULT;
        case Qt::Key_Plus:
            return VTERM_KEY_KP_PLUS;
        case Qt::Key_Comma:
            return VTERM_KEY_KP_COMMA;
        case Qt::Key_Minus:
            return VTERM_KEY_KP_MINUS;
        case Qt::Key_Period:
            return VTERM_KEY_KP_PERIOD;
        case Qt::Key_Slash:
            return VTERM_KEY_KP_DIVIDE;
        case Qt::Key_Enter:
            return VTERM_KEY_ENTER; // CR like the main Enter key (libvterm's keypad Enter sends LF)
        case Qt::Key_Equal:
            return VTERM_KEY_KP_EQUAL;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VTERM_KEY_ENTER;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VTERM_KEY_TAB;
    case Qt::Key_Backspace:
        return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape:
        return VTERM_KEY_ESCAPE;
    case Qt::Key_Up:
        return VTERM_KEY_UP;
    case Qt::Key_Down:
        return VTERM_KEY_DOWN;
    case Qt::Key_Left:
        return VTERM_KEY_LEFT;
    case Qt::Key_Right:
        return VTERM_KEY_RIGHT;
    case Qt::Key_Insert:
        return VTERM_KEY_INS;
    case Qt::Key_Delete:
        return VTERM_KEY_DEL;
    case Qt::Key_Home:
        return VTERM_KEY_HOME;
    case Qt::Key_End:
        return VTERM_KEY_END;
    case Qt::Key_PageUp:
        return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<VTermKey>(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
    return VTERM_KEY_NONE;
}

// The character a key types before Ctrl and Alt apply: with those held, the event's text may be a
// control character or empty, so letters and digits come from the key code.
char32_t baseCharacter(const QKeyEvent& event) {
    const int key = event.key();
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<char32_t>(shift ? key : key - Qt::Key_A + 'a');
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return static_cast<char32_t>(key);
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).unicode() >= 0x20)
        return text.toUcs4().value(0);
    return 0;
}

bool isKeypadKey(VTermKey key) {
    return key >= VTERM_KEY_KP_0 && key <= VTERM_KEY_KP_EQUAL;
}

// What Ctrl makes of a character that is no letter, as xterm and VTE send it by default: the classic
// control characters of the digit row and the slash; none for the others.
std::optional<char> ctrlPunctuation(char32_t c) {
    switch (c) {
    case '2':
        return '\x00';
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
        return static_cast<char>(0x1b + (c - '3'));
    case '8':
    case '?':
        return '\x7f';
    case '/':
        return '\x1f';
    default:
        return std::nullopt;
    }
}

} // namespace

bool sendKeyToScreen(TerminalScreen& screen, const QKeyEvent& event) {
    const Qt::KeyboardModifiers qtModifiers = event.modifiers();
    VTermModifier modifiers = modifiersOf(qtModifiers);
    const int key = event.key();
    if (key == Qt::Key_Backtab)
        modifiers = static_cast<VTermModifier>(modifiers | VTERM_MOD_SHIFT);

    // libvterm writes a modified character, and Enter, Tab, Backspace, Escape and the keypad with Shift or
    // Ctrl, in the CSI-u form, which a program has to ask for (a shell reads it as text). Terminals send
    // them as they do by default: the key without those modifiers, Alt as a leading ESC.
    const bool ctrl = qtModifiers & Qt::ControlModifier;
    const bool alt = qtModifiers & Qt::AltModifier;
    const std::string escape = alt ? "\x1b" : "";
    const auto altOnly = alt ? VTERM_MOD_ALT : VTERM_MOD_NONE;
    const VTermKey special = specialKey(key, qtModifiers & Qt::KeypadModifier);
    if (special != VTERM_KEY_NONE) {
        if (special == VTERM_KEY_BACKSPACE && ctrl)
            screen.sendText(escape + "\x08");
        else if (special == VTERM_KEY_ENTER || special == VTERM_KEY_BACKSPACE ||
                 special == VTERM_KEY_ESCAPE ||
                 (special == VTERM_KEY_TAB && !(modifiers & VTERM_MOD_SHIFT)) || isKeypadKey(special))
            screen.sendKey(special, altOnly);
        else
            screen.sendKey(special, modifiers);
        return true;
    }

    if (ctrl || alt) {
        char32_t c = baseCharacter(event);
        if (c == 0)
            return false;
        if (ctrl && c >= 'A' && c <= 'Z')
            c = c - 'A' + 'a';
        // Ctrl with a letter or one of @ [ \ ] ^ _ and space is a control character, as terminals send it.
        if (ctrl && ((c >= 'a' && c <= 'z') || (c >= '@' && c <= '_') || c == ' ')) {
            screen.sendText(escape + static_cast<char>(c & 0x1f));
            return true;
        }
        if (const auto control = ctrl ? ctrlPunctuation(c) : std::nullopt) {
            screen.sendText(escape + *control);
            return true;
        }
        // Any other character goes as it is (Shift is in it already).
        if (alt)
            screen.sendText(escape);
        screen.sendChar(c, VTERM_MOD_NONE);
        return true;
    }

    const QString text = event.text();
    bool sent = false;
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x20 || c == 0x7f)
            continue;
        screen.sendChar(c, VTERM_MOD_NONE);
        sent = true;
    }
    return sent;
}

} // namespace tovra
