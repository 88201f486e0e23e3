#include "TovraApi/UI/LatinKeyMap.h"

#include "TovraApi/UI/Hotkey.h"
#include "TovraApi/UI/KeyPress.h"

#include <QKeyEvent>
#include <gtest/gtest.h>
#include <memory>
#include <xkbcommon/xkbcommon.h>

namespace tovra {
namespace {

// xkb key codes of the US layout's A, Q, Y, Z and M keys and of the 1 key.
constexpr std::uint32_t keyA = 38, keyQ = 24, keyY = 29, keyZ = 52, keyM = 58, key1 = 10;

struct Keymap {
    explicit Keymap(const char* layouts) {
        const xkb_rule_names names = {"evdev", "pc105", layouts, nullptr, nullptr};
        keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    ~Keymap() {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = nullptr;
};

TEST(LatinKeyMapTest, TheFirstLatinLayoutOfAKeymapNamesTheKey) {
    struct Case {
        const char* layouts;
        std::uint32_t keyCode;
        std::optional<int> letter;
    };
    const Case cases[] = {
        {"us,ru", keyA, Qt::Key_A},
        {"ru,us", keyZ, Qt::Key_Z}, // the Latin layout need not come first
        {"de,ru", keyZ, Qt::Key_Y}, // German swaps Y and Z: the keymap decides, not the US table
        {"de,ru", keyY, Qt::Key_Z},
        {"ru,fr,us", keyA, Qt::Key_Q}, // French is the first Latin layout
        {"ru,fr,us", keyQ, Qt::Key_A},
        {"us,ru", key1, 0},         // a key without a letter
        {"fr", keyM, 0},            // AZERTY's M sits elsewhere: this key types a comma
        {"ru", keyA, std::nullopt}, // no Latin layout at all
        {"ru,ua", keyA, std::nullopt},
    };
    for (const auto& c : cases) {
        const Keymap keymap(c.layouts);
        ASSERT_TRUE(keymap.keymap) << c.layouts << ": no such keymap (xkb-data missing?)";
        EXPECT_EQ(LatinKeyMap::latinKeyInKeymap(keymap.keymap, c.keyCode), c.letter)
            << c.layouts << " key " << c.keyCode;
    }
}

TEST(LatinKeyMapTest, TheUsLayoutIsTheFallback) {
    const std::pair<std::uint32_t, int> cases[] = {
        {keyA, Qt::Key_A}, {keyQ, Qt::Key_Q}, {keyZ, Qt::Key_Z},
        {keyM, Qt::Key_M}, {33, Qt::Key_P},   {46, Qt::Key_L},
        {key1, 0},         {47, 0},           {0, 0},
        {255, 0},
    };
    for (const auto& [keyCode, letter] : cases)
        EXPECT_EQ(LatinKeyMap::usLatinKey(keyCode), letter) << keyCode;
    // The tests run without an X server: the fallback answers.
    EXPECT_EQ(LatinKeyMap::latinKey(keyA), Qt::Key_A);
}

// The key events X11 delivers on a Russian layout: the Cyrillic keysym (ф is 0x6c6), the Cyrillic text and
// the hardware key code, and no Latin letter anywhere but in that code.
TEST(LatinKeyMapTest, LetterBindingsMatchOnANonLatinLayout) {
    const struct {
        Qt::KeyboardModifiers modifiers;
        const char* binding;
    } cases[] = {
        {Qt::ControlModifier, "ctrl+a"},
        {Qt::AltModifier, "alt+a"},
        {Qt::MetaModifier, "cmd+a"},
        {Qt::NoModifier, "a"},
        {Qt::ControlModifier | Qt::ShiftModifier, "ctrl+shift+a"},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, 0x0424, c.modifiers, keyA, 0x6c6, 0, QStringLiteral("ф"));
        const KeyPress press = KeyPress::from(event);
        EXPECT_EQ(press.latinKey, int(Qt::Key_A)) << c.binding;
        EXPECT_EQ(Hotkey::fromKeyPress(press), Hotkey::parse(c.binding)) << c.binding;
    }
    // Digits keep following the key, whatever the layout types there.
    const QKeyEvent digit(QEvent::KeyPress, Qt::Key_1, Qt::AltModifier, key1, '1', 0, QStringLiteral("1"));
    EXPECT_EQ(Hotkey::fromKeyPress(KeyPress::from(digit)), Hotkey::parse("alt+1"));
}

} // namespace
} // namespace tovra
