/*
 * Exercises Hotkey on the ways into and out of it: binding texts, display texts, key presses, Qt
 * key sequences and Lua. A hotkey is a set of modifiers plus one value, either a text such as "a"
 * or a special key code such as that of the Left key. Which of the two a key becomes decides
 * whether a press matches a binding, so the tables spell it out. Most tests use parsed to turn a
 * text into the expected hotkey and compare it with one that came another way.
 */
#include "TovraApi/UI/Hotkey.h"

#include "Platform/Log/Log.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <QKeyEvent>
#include <gtest/gtest.h>
#include <unordered_set>

namespace tovra {
namespace {

using Value = Hotkey::Value;
constexpr ModifierFlags none{};
const ModifierFlags cmd = ModifierFlags::command;
const ModifierFlags ctrl = ModifierFlags::control;
const ModifierFlags alt = ModifierFlags::option;
const ModifierFlags shift = ModifierFlags::shift;

Hotkey parsed(std::string_view text) {
    auto hotkey = Hotkey::parse(text);
    EXPECT_TRUE(hotkey) << text;
    return hotkey.value_or(Hotkey(none, Value::text("<none>")));
}

struct ParseCase {
    std::string text;
    ModifierFlags modifiers;
    Value value;
};

TEST(HotkeyTest, ParsesBindingTexts) {
    // Case is ignored, repeated modifiers merge, and a modifier may follow the key, as in
    // "a+ctrl". Of several keys the last one counts, so "cmd+a+b" binds b. Letters become
    // lower-case text, also outside ASCII, while digits, the semicolon and the apostrophe become
    // special keys. A name that is no known key, such as "f21", is kept as text, and keypad keys
    // carry an extra bit in the key code instead of a modifier.
    const std::vector<ParseCase> cases = {
        {"Cmd+Shift+Left", cmd | shift, Value::special(Qt::Key_Left)},
        {"alt+f5", alt, Value::special(Qt::Key_F5)},
        {"ctrl+a", ctrl, Value::text("a")},
        {"cmd+1", cmd, Value::special(Qt::Key_1)},
        {"shift", shift, Value::text("")},
        {"cmd++", cmd, Value::text("+")},
        {"CMD++", cmd, Value::text("+")},
        {"+", none, Value::text("")},
        {"cmd+a+b", cmd, Value::text("b")},
        {"Command+Escape", cmd, Value::special(Qt::Key_Escape)},
        {"cmd+⎋", cmd, Value::special(Qt::Key_Escape)},
        {"cmd+;", cmd, Value::special(Qt::Key_Semicolon)},
        {"cmd+'", cmd, Value::special(Qt::Key_Apostrophe)},
        {"control+opt+option+Alt+x", ctrl | alt, Value::text("x")},
        {"a+ctrl", ctrl, Value::text("a")},
        {"Keypad1", none, Value::special(Qt::Key_1 | Hotkey::keypad)},
        {"ctrl+PAGEDOWN", ctrl, Value::special(Qt::Key_PageDown)},
        {"ctrl+f21", ctrl, Value::text("f21")},
        {"alt+Ж", alt, Value::text("ж")},
    };
    for (const auto& c : cases) {
        const Hotkey hotkey = parsed(c.text);
        EXPECT_EQ(hotkey.modifiers(), c.modifiers) << c.text;
        EXPECT_EQ(hotkey.value(), c.value) << c.text << " gave " << hotkey.description();
    }
    // Only a text with nothing in it is refused here; "+" and "shift" above do parse, with an
    // empty text as their key.
    EXPECT_FALSE(Hotkey::parse(""));
}

TEST(HotkeyTest, DisplaysModifiersInFixedOrderThenTheKey) {
    // The order is Ctrl, Alt, Shift, Super, whatever order the text had: "cmd+shift+a" shows as
    // "Shift+Super+A". Other spellings of a key turn into its one display name, so RightArrow
    // shows as Right.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cmd+shift+a", "Shift+Super+A"},
        {"ctrl+shift+a", "Ctrl+Shift+A"},
        {"ctrl+esc", "Ctrl+Esc"},
        {"cmd+f1", "Super+F1"},
        {"cmd+shift+ctrl+alt+;", "Ctrl+Alt+Shift+Super+;"},
        {"alt+1", "Alt+1"},
        {"ctrl++", "Ctrl++"},
        {"shift", "Shift"},
        {"ctrl+keypad5", "Ctrl+Keypad5"},
        {"cmd+RightArrow", "Super+Right"},
        {"ctrl+page up", "Ctrl+Page Up"},
    };
    for (const auto& [text, display] : cases)
        EXPECT_EQ(parsed(text).description(), display) << text;
}

TEST(HotkeyTest, DisplayTextParsesBack) {
    for (const char* text :
         {"ctrl+shift+super+c", "cmd+shift+ctrl+alt+;", "cmd+f1", "ctrl+esc", "alt+keypad5", "ctrl++",
          "cmd+shift+left", "shift+tab", "alt+Ж", "cmd+1", "ctrl+page up", "f21"}) {
        // Hotkeys are compared and not texts, because the shown text may differ from the one
        // given: "cmd+f1" comes back as "Super+F1", so parse has to accept the display names too.
        const Hotkey hotkey = parsed(text);
        EXPECT_EQ(parsed(hotkey.description()), hotkey) << text << " shown as " << hotkey.description();
    }
    EXPECT_EQ(parsed("Ctrl+Shift+Super+C").description(), "Ctrl+Shift+Super+C");
    EXPECT_EQ(parsed("meta+a"), parsed("cmd+a"));
    EXPECT_EQ(parsed("SUPER+a"), parsed("cmd+a"));
}

TEST(HotkeyTest, BlanksAroundWordsAndPlusSignsAreIgnored) {
    // The rows with two plus signs are the delicate ones: the first separates and the second is
    // the key, whether the blank stands before both or between them.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" ctrl + shift + a ", "ctrl+shift+a"},
        {"\tcmd+\tleft", "cmd+left"},
        {"ctrl + +", "ctrl++"},
        {"ctrl ++", "ctrl++"},
        {"alt +  f5", "alt+f5"},
    };
    for (const auto& [text, same] : cases)
        EXPECT_EQ(parsed(text), parsed(same)) << "'" << text << "'";
    // A blank inside a word stays: "page up" is no key name.
    EXPECT_EQ(parsed("ctrl + page up").value(), Value::text("page up"));
    EXPECT_FALSE(Hotkey::parse("  "));
}

TEST(HotkeyTest, AKeyTextThatNamesNoKeyIsLoggedOnce) {
    platform::ScopedLogCapture capture;
    // The rounds stand for a configuration that is read again and again. Each bad text is parsed
    // three times but expected in the log once, while letters, modifier names and the plus key
    // must log nothing.
    for (int reload = 0; reload < 3; ++reload) {
        EXPECT_EQ(parsed("ctrl+pgdn").value(), Value::text("pgdn"));
        parsed("alt+f23");
        parsed("alt+x");
        parsed("Ctrl+Shift+Super+C");
        parsed("cmd++");
    }
    EXPECT_EQ(capture.sink().texts(), (std::vector<std::string>{"Hotkey 'ctrl+pgdn': 'pgdn' names no key",
                                                                "Hotkey 'alt+f23': 'f23' names no key"}));
}

TEST(HotkeyTest, EqualityAndHashFollowModifiersAndKey) {
    const Hotkey a = parsed("Command+Escape");
    const Hotkey b = parsed("cmd+esc");
    const Hotkey c = parsed("cmd+⎋");
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, c);
    // Equal hotkeys need equal hashes, or the set below would miss a binding that was written with
    // another spelling of the same key.
    EXPECT_EQ(a.hash(), c.hash());
    EXPECT_NE(parsed("cmd+;"), parsed("cmd+'"));
    EXPECT_NE(parsed("ctrl+esc"), parsed("cmd+esc"));
    // A text key never equals a special one, even for the same character.
    EXPECT_NE(Hotkey(cmd, Value::text(";")), Hotkey(cmd, Value::special(Qt::Key_Semicolon)));

    const std::unordered_set<Hotkey> bindings = {a, parsed("ctrl+a")};
    // The set holds the hotkey spelled "Command+Escape" and is asked for the one spelled with the
    // symbol.
    EXPECT_TRUE(bindings.contains(c));
    EXPECT_TRUE(bindings.contains(parsed("CTRL+A")));
    EXPECT_FALSE(bindings.contains(parsed("ctrl+shift+a")));
}

// Leaving latinKey at 0 means that the key has no Latin letter, as for the digits, signs and
// function keys in the tables below.
KeyPress press(int key, QString text, Qt::KeyboardModifiers modifiers, int latinKey = 0) {
    return KeyPress{key, std::move(text), modifiers, latinKey};
}

TEST(HotkeyTest, PressedKeysMatchBindingsOnUsLayout) {
    struct Case {
        KeyPress press;
        std::string binding;
    };
    // Qt's Meta modifier is the command modifier here and its Control modifier is control.
    // Shift+Tab arrives as Key_Backtab and still has to match "shift+tab". The keypad modifier
    // moves into the key value for 1 and Enter but is dropped for Home, so a plain "home" binding
    // matches there. The control character typed by Escape plays no part.
    const std::vector<Case> cases = {
        {press(Qt::Key_Semicolon, ";", Qt::MetaModifier), "cmd+;"},
        {press(Qt::Key_Apostrophe, "'", Qt::MetaModifier), "cmd+'"},
        // Caps lock changes the typed character only; it is never a modifier.
        {press(Qt::Key_A, "A", Qt::MetaModifier, Qt::Key_A), "cmd+a"},
        {press(Qt::Key_A, "A", Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_A), "ctrl+shift+a"},
        {press(Qt::Key_1, "1", Qt::MetaModifier), "cmd+1"},
        {press(Qt::Key_Escape, "\x1b", Qt::ControlModifier), "ctrl+esc"},
        {press(Qt::Key_Left, "", Qt::MetaModifier | Qt::ShiftModifier), "Cmd+Shift+Left"},
        {press(Qt::Key_F5, "", Qt::AltModifier), "alt+f5"},
        {press(Qt::Key_Backtab, "", Qt::ShiftModifier), "shift+tab"},
        {press(Qt::Key_1, "1", Qt::KeypadModifier), "keypad1"},
        {press(Qt::Key_Enter, "\r", Qt::KeypadModifier), "KeypadEnter"},
        // Num Lock off: the keypad's 7 is Home.
        {press(Qt::Key_Home, "", Qt::KeypadModifier), "home"},
        {press(Qt::Key_Period, ".", Qt::ControlModifier), "ctrl+."},
    };
    for (const auto& c : cases) {
        const auto hotkey = Hotkey::fromKeyPress(c.press);
        // Ends the test at the first press that gives no hotkey, since the next line dereferences
        // it.
        ASSERT_TRUE(hotkey) << c.binding;
        EXPECT_EQ(*hotkey, parsed(c.binding)) << c.binding << " gave " << hotkey->description();
    }
    EXPECT_NE(*Hotkey::fromKeyPress(press(Qt::Key_Semicolon, ";", Qt::MetaModifier)), parsed("cmd+'"));
    // A press with neither a known key nor a text gives no hotkey, even with a modifier held down.
    EXPECT_FALSE(Hotkey::fromKeyPress(press(Qt::Key_unknown, "", Qt::NoModifier)));
    EXPECT_FALSE(Hotkey::fromKeyPress(press(0, "", Qt::ControlModifier)));
}

// PC keyboards have Insert where the Help key sits: both names, and both key events, are that one key.
TEST(HotkeyTest, InsertAndHelpAreOneKey) {
    for (const char* binding : {"Insert", "insert", "Help", "HELP"}) {
        EXPECT_EQ(parsed(binding), Hotkey(none, Value::special(Qt::Key_Insert))) << binding;
        EXPECT_EQ(parsed(std::string("shift+") + binding), Hotkey(shift, Value::special(Qt::Key_Insert)))
            << binding;
    }
    // Parsing, key presses and key sequences all have to fold Help into Insert; if one of them
    // kept Key_Help, a binding made one way would not match a key that arrives another way.
    for (const int key : {int(Qt::Key_Insert), int(Qt::Key_Help)}) {
        const auto pressed = Hotkey::fromKeyPress(press(key, "", Qt::ControlModifier));
        ASSERT_TRUE(pressed) << key;
        EXPECT_EQ(*pressed, parsed("ctrl+help")) << key;
        EXPECT_EQ(*pressed, parsed("ctrl+insert")) << key;
        EXPECT_EQ(Hotkey::fromKeySequence(QKeySequence(Qt::CTRL | Qt::Key(key))), parsed("ctrl+insert"))
            << key;
    }
    // Shown by the name on the key, and the shown text binds it again.
    EXPECT_EQ(parsed("alt+help").description(), "Alt+Insert");
    EXPECT_EQ(parsed(parsed("alt+help").description()), parsed("alt+help"));
    EXPECT_NE(parsed("insert"), parsed("delete"));
}

TEST(HotkeyTest, LettersOnNonLatinLayoutFallBackToTheLatinLetter) {
    // Russian layout: the A key types "ф"; Qt names it by the Cyrillic letter.
    const auto ctrlA =
        Hotkey::fromKeyPress(press(0x0424, QStringLiteral("ф"), Qt::ControlModifier, Qt::Key_A));
    // The Latin key wins over both the typed text and Qt's own key code, so a binding written with
    // "a" works without switching the layout.
    ASSERT_TRUE(ctrlA);
    EXPECT_EQ(*ctrlA, parsed("ctrl+a"));
    // Digits follow the key.
    const auto cmd1 = Hotkey::fromKeyPress(press(Qt::Key_1, "1", Qt::MetaModifier, 0));
    ASSERT_TRUE(cmd1);
    EXPECT_EQ(*cmd1, parsed("cmd+1"));
    // A letter of a Latin layout outside ASCII is its own text key.
    const auto umlaut = Hotkey::fromKeyPress(press(0x00c4, QStringLiteral("ä"), Qt::AltModifier, 0));
    // With latinKey at 0 the typed text is kept. Qt's key code 0x00c4 is the capital letter, while
    // the binding holds the small one.
    ASSERT_TRUE(umlaut);
    EXPECT_EQ(*umlaut, parsed("alt+ä"));
}

TEST(HotkeyTest, KeyPressFromQtEventUndoesControlCharacters) {
    // With Control held, the A key types the control character 1 instead of a letter, and from has
    // to turn it back into "a". The scan code is 0, for which the US table names no letter, so the
    // Latin key has to come from the other fields of the event.
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, 0, 'a', 0,
                          QStringLiteral("\x01"));
    const KeyPress fromEvent = KeyPress::from(event);
    EXPECT_EQ(fromEvent.text, QStringLiteral("a"));
    EXPECT_EQ(fromEvent.latinKey, int(Qt::Key_A));
    EXPECT_EQ(Hotkey::fromKeyPress(fromEvent), parsed("ctrl+a"));
}

TEST(HotkeyTest, MenuShortcutsBothWays) {
    EXPECT_EQ(parsed("cmd+left").keySequence(), QKeySequence(Qt::META | Qt::Key_Left));
    EXPECT_EQ(parsed("ctrl+shift+a").keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    EXPECT_EQ(parsed("ctrl+shift+a").keySequence()->toString(), QStringLiteral("Ctrl+Shift+A"));
    EXPECT_EQ(Hotkey(none, Value::special(Qt::Key_Period)).keySequence(), QKeySequence(Qt::Key_Period));
    EXPECT_EQ(parsed("keypadplus").keySequence(), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    // Caps lock, mute and modifiers without a key have no menu shortcut, and the empty result says
    // so.
    EXPECT_FALSE(parsed("capslock").keySequence());
    EXPECT_FALSE(parsed("ctrl+shift").keySequence());
    EXPECT_FALSE(parsed("ctrl+mute").keySequence());

    EXPECT_EQ(Hotkey::fromKeySequence(QKeySequence(Qt::Key_Return)), parsed("return"));
    EXPECT_EQ(Hotkey::fromKeySequence(QKeySequence(Qt::CTRL | Qt::Key_Q)), parsed("ctrl+q"));
    EXPECT_EQ(Hotkey::fromKeySequence(QKeySequence(Qt::META | Qt::Key_Escape)), parsed("cmd+esc"));
    // An empty sequence still gives a hotkey, one without modifiers and with an empty text, the
    // same value that "+" parses to.
    EXPECT_EQ(Hotkey::fromKeySequence(QKeySequence()), Hotkey(none, Value::text("")));
    for (const char* text : {"cmd+1", "ctrl+shift+f12", "alt+[", "keypad7", "ctrl+page down"}) {
        const Hotkey hotkey = parsed(text);
        // The way back is compared only where the hotkey has a sequence at all.
        if (const auto sequence = hotkey.keySequence()) {
            EXPECT_EQ(Hotkey::fromKeySequence(*sequence), hotkey) << text;
        }
    }
}

TEST(HotkeyTest, ModifierOptionSetAlgebra) {
    using M = Hotkey::Modifiers;
    // Control is bit 1 and shift is bit 4, which makes 5. The exclusive or drops the shared shift
    // and adds command, bit 8, so 1 + 8 = 9.
    const M set = {M::control, M::shift};
    EXPECT_EQ(set.rawValue(), 5u);
    EXPECT_TRUE(set.contains(M::shift));
    EXPECT_EQ((set ^ M{M::shift, M::command}).rawValue(), 9u);
    EXPECT_EQ((set - M::control), M::shift);
    EXPECT_TRUE(M::shift.isSubset(set));
}

TEST(HotkeyTest, LuaMembers) {
    const auto vm = vimbra::makeLuaVirtualMachine(true);
    vm->push(parsed("cmd+shift+left"));
    vm->setGlobal("special");
    vm->push(parsed("ctrl+a"));
    vm->setGlobal("letter");
    // The modifier names are gathered in a table by name, so the script doesn't depend on the
    // order in which the list gives them.
    const auto outcome = test::runLua(*vm, R"(
        local names = {}
        for _, name in ipairs(special.modifiers) do names[name] = true end
        return special.description, special.text, special.keyCode, letter.text, letter.keyCode,
               names.shift and names.command and not names.control, #letter.modifiers, letter.modifiers[1]
    )");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    ASSERT_EQ(outcome.values.size(), 8u);
    EXPECT_EQ(outcome.values[0].as<std::string>(), "Shift+Super+Left");
    // A special key has a key code and no text, and a letter has a text and no key code; the
    // absent one reads as nil and still counts among the eight results.
    EXPECT_TRUE(outcome.values[1].isNull());
    EXPECT_EQ(outcome.values[2].as<std::int64_t>(), std::int64_t(Qt::Key_Left));
    EXPECT_EQ(outcome.values[3].as<std::string>(), "a");
    EXPECT_TRUE(outcome.values[4].isNull());
    EXPECT_EQ(outcome.values[5].as<bool>(), true);
    EXPECT_EQ(outcome.values[6].as<std::int64_t>(), 1);
    EXPECT_EQ(outcome.values[7].as<std::string>(), "control");
}

} // namespace
} // namespace tovra
