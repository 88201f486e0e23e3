#pragma once

#include <cstdint>
#include <optional>

struct xkb_keymap;

namespace tovra {

// The letter key (Qt::Key_A … Qt::Key_Z) at a key's place on a Latin layout, found from the key's hardware
// code as X11 programs find it. Key codes are xkb key codes (the evdev code + 8): what
// QKeyEvent::nativeScanCode() gives on X11 and on Wayland.
//
// The letter is the one that the first Latin layout of the keyboard's keymap puts on the key (xkbcommon).
// When the keymap has no Latin layout, or there is no X server to ask (Wayland, offscreen), it is the key's
// letter on the US layout. Main thread only: the X server's keymap is read when first needed and again after
// it changed.
class LatinKeyMap {
public:
    // 0 when the key carries no letter there.
    static int latinKey(std::uint32_t keyCode);
    // The letter of the key in the keymap's first Latin layout (0 when it has none there); absent when the
    // keymap has no Latin layout. A layout is Latin when a key of the letter rows types a Latin letter.
    static std::optional<int> latinKeyInKeymap(xkb_keymap* keymap, std::uint32_t keyCode);
    // The key's letter on the US layout, or 0.
    static int usLatinKey(std::uint32_t keyCode);
};

} // namespace tovra
