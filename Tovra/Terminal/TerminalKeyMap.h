#pragma once

class QKeyEvent;

namespace tovra {

class TerminalScreen;

// Sends a key press to the terminal's program as the keyboard would: special keys through libvterm's key
// names (Tab, Backtab, arrows, Home/End, PgUp/PgDn, Insert/Delete, F1-F12, the keypad, Backspace as DEL,
// Enter as CR), characters as their code points, with Shift, Alt and Ctrl as xterm and VTE send them by
// default: never in the CSI-u form. False for a key that sends nothing (a lone modifier, an unknown key).
bool sendKeyToScreen(TerminalScreen& screen, const QKeyEvent& event);

} // namespace tovra
