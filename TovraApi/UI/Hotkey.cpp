/*
 * Turns binding texts, key presses and Qt key sequences into one common form, modifiers plus
 * either a key code or a text, and turns that form back into a Qt key sequence or a display text.
 * Static tables of named keys, digits and punctuation decide which of the two a key becomes: a
 * table key is held as its code, a letter or other character as lower-case text. parse,
 * fromKeyPress and fromKeySequence must agree on that choice, or a pressed key would not match its
 * binding. The tables are built on first use and not changed afterwards.
 */
#include "TovraApi/UI/Hotkey.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaOptionSet.h"
#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace tovra {

namespace {

using ostrel::LuaMembers;
using ostrel::LuaMembersBuilder;

// This bit is or-ed into a Qt key code to tell a keypad key from the same key elsewhere: Key_7 is
// the digit row, Key_7 | kp is Keypad7.
constexpr int kp = Hotkey::keypad;

// A named special key: the name it is displayed with, then every name a key binding may use.
struct NamedKey {
    int code;
    std::string_view display;
    std::vector<std::string_view> names;
};

// Qt tells neither the left from the right Shift and Ctrl nor has a Fn key: the right-hand names stand for
// the same keys, and Fn for a key no event produces. The Help key sits where PC keyboards have Insert (the
// same key code): "Help" and "Insert" name that one key.
const std::vector<NamedKey>& namedKeys() {
    static const std::vector<NamedKey> keys = [] {
        std::vector<NamedKey> list = {
            {Qt::Key_Meta, "Super", {"⌘", "Command", "Cmd"}},
            {Qt::Key_Shift, "Shift", {"⇧", "Shift"}},
            {Qt::Key_CapsLock, "CapsLock", {"⇪", "CapsLock"}},
            {Qt::Key_Alt, "Alt", {"⌥", "Option", "Opt", "Alt"}},
            {Qt::Key_Control, "Ctrl", {"⌃", "Control", "Ctrl"}},
            {Qt::Key_Shift, "Shift", {"RightShift"}},
            {Qt::Key_AltGr, "RightAlt", {"RightOption", "RightOpt", "RightAlt"}},
            {Qt::Key_Control, "Ctrl", {"RightControl", "RightCtrl"}},
            {Qt::Key_unknown, "Fn", {"Fn", "Function"}},
            {Qt::Key_Insert, "Insert", {"Help", "Insert"}},
            {Qt::Key_Backspace, "Backspace", {"⌫", "Backspace"}},
            {Qt::Key_Escape, "Esc", {"⎋", "Escape", "Esc"}},
            {Qt::Key_Delete, "Delete", {"Delete"}},
            {Qt::Key_Return, "Return", {"↵", "Return", "Enter"}},
            {Qt::Key_Space, "Space", {"␣", "Space"}},
            {Qt::Key_Tab, "Tab", {"⇥", "Tab"}},
            {Qt::Key_Up, "Up", {"↑", "Up", "UpArrow"}},
            {Qt::Key_Down, "Down", {"↓", "Down", "DownArrow"}},
            {Qt::Key_Left, "Left", {"←", "Left", "LeftArrow"}},
            {Qt::Key_Right, "Right", {"→", "Right", "RightArrow"}},
            {Qt::Key_PageUp, "PageUp", {"⇞", "PageUp"}},
            {Qt::Key_PageDown, "PageDown", {"⇟", "PageDown"}},
            {Qt::Key_Home, "Home", {"↖", "Home"}},
            {Qt::Key_End, "End", {"↘", "End"}},
        };
        static const char* const functionNames[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",
                                                    "F8",  "F9",  "F10", "F11", "F12", "F13", "F14",
                                                    "F15", "F16", "F17", "F18", "F19", "F20"};
        // Relies on Qt numbering the function keys consecutively: i = 4 gives Key_F5 with the name
        // "F5".
        for (int i = 0; i < 20; ++i)
            list.push_back({Qt::Key_F1 + i, functionNames[i], {functionNames[i]}});
        static const char* const keypadNames[] = {"Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4",
                                                  "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9"};
        for (int i = 0; i < 10; ++i)
            list.push_back({(Qt::Key_0 + i) | kp, keypadNames[i], {keypadNames[i]}});
        const std::vector<NamedKey> rest = {
            {Qt::Key_Clear | kp, "KeypadClear", {"KeypadClear"}},
            {Qt::Key_Period | kp, "KeypadDecimal", {"KeypadDecimal"}},
            {Qt::Key_Enter | kp, "KeypadEnter", {"KeypadEnter"}},
            {Qt::Key_Equal | kp, "KeypadEquals", {"KeypadEquals"}},
            {Qt::Key_Minus | kp, "KeypadMinus", {"KeypadMinus"}},
            {Qt::Key_Asterisk | kp, "KeypadMultiply", {"KeypadMultiply"}},
            {Qt::Key_Plus | kp, "KeypadPlus", {"KeypadPlus"}},
            {Qt::Key_Slash | kp, "KeypadDivide", {"KeypadDivide"}},
            {Qt::Key_VolumeUp, "VolumeUp", {"VolumeUp"}},
            {Qt::Key_VolumeDown, "VolumeDown", {"VolumeDown"}},
            {Qt::Key_VolumeMute, "Mute", {"Mute"}},
            {Qt::Key_section, "IsoSection", {"IsoSection"}},
            {Qt::Key_yen, "JISYen", {"JISYen"}},
            {Qt::Key_Underscore, "JISUnderscore", {"JISUnderscore"}},
            {Qt::Key_Comma | kp, "JISKeypadComma", {"JISKeypadComma"}},
            {Qt::Key_Eisu_toggle, "JISEisu", {"JISEisu"}},
            {Qt::Key_Kana_Lock, "JISKana", {"JISKana"}},
        };
        list.insert(list.end(), rest.begin(), rest.end());
        return list;
    }();
    return keys;
}

// A key whose displayed text is also the text a binding uses for it, so one string serves both.
struct CharKey {
    int code;
    std::string_view text;
};

// The digit row only; keypad digits carry the keypad bit and are in namedKeys. Because digits are
// table keys, "1" in a binding becomes a key code, not a text.
const std::vector<CharKey>& digitKeys() {
    static const std::vector<CharKey> keys = {
        {Qt::Key_0, "0"}, {Qt::Key_1, "1"}, {Qt::Key_2, "2"}, {Qt::Key_3, "3"}, {Qt::Key_4, "4"},
        {Qt::Key_5, "5"}, {Qt::Key_6, "6"}, {Qt::Key_7, "7"}, {Qt::Key_8, "8"}, {Qt::Key_9, "9"},
    };
    return keys;
}

const std::vector<CharKey>& punctuationKeys() {
    static const std::vector<CharKey> keys = {
        {Qt::Key_QuoteLeft, "`"},    {Qt::Key_Backslash, "\\"}, {Qt::Key_Comma, ","},
        {Qt::Key_Period, "."},       {Qt::Key_Equal, "="},      {Qt::Key_BracketLeft, "["},
        {Qt::Key_BracketRight, "]"}, {Qt::Key_Minus, "-"},      {Qt::Key_Apostrophe, "'"},
        {Qt::Key_Semicolon, ";"},    {Qt::Key_Slash, "/"},
    };
    return keys;
}

// Qt's codes for A to Z are consecutive, so a range test is enough.
bool isLetterKey(int code) {
    return code >= Qt::Key_A && code <= Qt::Key_Z;
}

// Expects a code that passed isLetterKey. Key_C is two after Key_A, so it gives "c", the
// lower-case form parse produces as well.
std::string letterText(int code) {
    return std::string(1, char('a' + (code - Qt::Key_A)));
}

// The key code a Qt key stands for in the tables: a Help key event is the Insert key.
int tableKey(int key) {
    return key == Qt::Key_Help ? int(Qt::Key_Insert) : key;
}

// The pointer leads into one of the static tables, so it stays valid for the rest of the run.
const CharKey* findCharKey(const std::vector<CharKey>& keys, int code) {
    for (const auto& key : keys) {
        if (key.code == code)
            return &key;
    }
    return nullptr;
}

const NamedKey* findNamedKey(int code) {
    // Shift and Ctrl have two entries each with the same code; the first one is found, and both
    // display the same word.
    for (const auto& key : namedKeys()) {
        if (key.code == code)
            return &key;
    }
    return nullptr;
}

// A key of the key-name table, of the digits or of the punctuation.
bool isTableKey(int code) {
    return findNamedKey(code) || findCharKey(digitKeys(), code) || findCharKey(punctuationKeys(), code);
}

// Lower-cases by way of QString, so letters outside ASCII are handled too, which a byte-wise
// conversion of UTF-8 would not do.
QString lowered(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower();
}

// Lower-case name → key code, for parsing: the names of the key-name table, then the digits and the
// punctuation as written (later entries replace earlier ones).
const std::unordered_map<std::string, int>& nameMap() {
    // The keys of the map are lower-case, so a lookup has to use a lowered word, as parse does:
    // "PageUp" is stored as "pageup".
    static const std::unordered_map<std::string, int> map = [] {
        std::unordered_map<std::string, int> result;
        for (const auto& key : namedKeys()) {
            for (const auto name : key.names)
                result[lowered(name).toStdString()] = key.code;
        }
        for (const auto& key : digitKeys())
            result[std::string(key.text)] = key.code;
        for (const auto& key : punctuationKeys())
            result[std::string(key.text)] = key.code;
        return result;
    }();
    return map;
}

// Typed character → key, for pressed keys: letters by the character they type, and the punctuation that
// moves between layouts by its character too.
std::optional<Hotkey::Value> typedCharacterValue(const QString& text) {
    if (text.size() != 1)
        return std::nullopt;
    // The caller has already lower-cased the text, so Shift+A arrives here as "a" and the Shift
    // remains only in the modifiers.
    const char16_t c = text.at(0).unicode();
    if (c >= u'a' && c <= u'z')
        return Hotkey::Value::text(std::string(1, char(c)));
    static const std::map<char16_t, int> punctuation = {
        {u'.', Qt::Key_Period},       {u',', Qt::Key_Comma},       {u'[', Qt::Key_BracketLeft},
        {u']', Qt::Key_BracketRight}, {u'/', Qt::Key_Slash},       {u'\\', Qt::Key_Backslash},
        {u'`', Qt::Key_QuoteLeft},    {u'\'', Qt::Key_Apostrophe}, {u';', Qt::Key_Semicolon},
    };
    // Digits, "-" and "=" are not in this map; fromKeyPress finds those by their key code in its
    // next step.
    if (const auto it = punctuation.find(c); it != punctuation.end())
        return Hotkey::Value::special(it->second);
    return std::nullopt;
}

// The keys a menu can show as a shortcut: letters, digits, punctuation, keypad characters and the keys
// with a function-key character (arrows, page keys, function keys, editing keys).
bool hasKeySequence(int code) {
    if (isLetterKey(code) || findCharKey(digitKeys(), code) || findCharKey(punctuationKeys(), code))
        return true;
    // Codes are compared whole, so keypad keys are listed with their keypad bit. Named keys
    // missing here, such as CapsLock or VolumeUp, yield no key sequence.
    static const std::vector<int> keys = [] {
        std::vector<int> list = {
            Qt::Key_Plus | kp,   Qt::Key_Minus | kp, Qt::Key_Slash | kp, Qt::Key_Asterisk | kp,
            Qt::Key_Period | kp, Qt::Key_Equal | kp, Qt::Key_Clear | kp, Qt::Key_Enter | kp,
            Qt::Key_Return,      Qt::Key_Tab,        Qt::Key_Space,      Qt::Key_Backspace,
            Qt::Key_Delete,      Qt::Key_Escape,     Qt::Key_Home,       Qt::Key_End,
            Qt::Key_PageUp,      Qt::Key_PageDown,   Qt::Key_Up,         Qt::Key_Down,
            Qt::Key_Left,        Qt::Key_Right,
        };
        for (int i = 0; i < 10; ++i)
            list.push_back((Qt::Key_0 + i) | kp);
        for (int i = 0; i < 20; ++i)
            list.push_back(Qt::Key_F1 + i);
        return list;
    }();
    return std::find(keys.begin(), keys.end(), code) != keys.end();
}

bool isAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The text upper-cased when it is one character, otherwise capitalised word by word.
QString displayText(const QString& text) {
    // Counts code points, not UTF-16 units, so a character stored as a surrogate pair is still one
    // character.
    if (text.toUcs4().size() == 1)
        return text.toUpper();
    QString result = text.toLower();
    // Starts as true so that the first word is capitalised as well: "page up" becomes "Page Up".
    bool wordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (result.at(i).isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            result[i] = result.at(i).toUpper();
            wordStart = false;
        }
    }
    return result;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The binding text without blanks at its ends and around every "+": "ctrl + shift + a" is "ctrl+shift+a",
// while the blank inside "page up" stays.
std::string withoutOuterBlanks(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        if (!isBlank(text[i])) {
            result += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isBlank(text[end]))
            ++end;
        // The first two tests also guard the index accesses after them: text[i - 1] is read only
        // when i > 0, and text[end] only when end is inside the text. In "page up" the blank lies
        // between "e" and "u", so it is kept; in "a + b" both blanks touch the "+" and are
        // dropped.
        const bool outer = i == 0 || end == text.size() || text[i - 1] == '+' || text[end] == '+';
        if (!outer)
            result.append(text.substr(i, end - i));
        i = end;
    }
    return result;
}

// A key piece of a binding names a key when it is a key name or a single character (which some layout
// types); anything longer binds a text no key event produces.
bool namesAKey(const std::string& word) {
    // The word arrives in lower case, as the name map needs. Length is counted in code points, so
    // "é" passes although it takes two bytes in UTF-8.
    return nameMap().contains(word) || QString::fromStdString(word).toUcs4().size() <= 1;
}

// Logs a binding's unknown key once per binding text: key bindings are read again on every reload.
void reportUnknownKey(const std::string& text, const std::string& word) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        const std::lock_guard lock(mutex);
        // The whole binding text is the key of the set, so a binding with two unknown words logs
        // only the first of them.
        if (!reported.insert(text).second)
            return;
    }
    // The lock is already released here, so logging does not hold up other threads.
    platform::logWarning("Hotkey '" + text + "': '" + word + "' names no key");
}

} // namespace

// Returns a reference, so a value holding a key code answers with a static empty string instead of
// a temporary.
const std::string& Hotkey::Value::text() const {
    static const std::string none;
    if (const auto* text = std::get_if<std::string>(&m_value))
        return *text;
    return none;
}

// A value holding a text answers 0; ask isSpecial first where the difference matters.
int Hotkey::Value::keyCode() const {
    if (const auto* code = std::get_if<int>(&m_value))
        return *code;
    return 0;
}

// parse, fromKeyPress and fromKeySequence all come through here, so modifiers outside hotkeyMask
// are dropped for each of them alike and cannot make a pressed key differ from its binding.
Hotkey::Hotkey(ModifierFlags modifiers, Value value)
    : m_modifiers(modifiers & ModifierFlags::hotkeyMask), m_value(std::move(value)) {}

// Splits the text into pieces, then sorts each piece into modifiers or key. Case and the order of
// the modifiers do not matter, and when several pieces are keys the last one wins. Text with
// modifiers alone, such as "shift", still gives a hotkey, one with an empty text as its key; only
// an empty or blank text gives none.
std::optional<Hotkey> Hotkey::parse(std::string_view bindingText) {
    const std::string text = withoutOuterBlanks(bindingText);
    if (text.empty())
        return std::nullopt;

    // Split at "+"; "++" stands for a separator followed by the plus key.
    struct Piece {
        std::string text;
        bool isPlusKey = false;
    };
    std::vector<Piece> pieces;
    std::string current;
    auto endPiece = [&] {
        // Empty pieces are skipped, so a separator at the start or end adds nothing.
        if (!current.empty())
            pieces.push_back({std::move(current), false});
        // A moved-from string has an unspecified content, so it is cleared before the next piece
        // is collected.
        current.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        // Tested before the single "+", or the plus key would be lost as two separators. "cmd++"
        // gives the piece "cmd" and then the plus key.
        if (text.compare(i, 2, "++") == 0) {
            endPiece();
            pieces.push_back({{}, true});
            i += 2;
        } else if (text[i] == '+') {
            endPiece();
            ++i;
        } else {
            current += text[i++];
        }
    }
    endPiece();

    ModifierFlags modifiers;
    std::string key;
    for (const auto& piece : pieces) {
        if (piece.isPlusKey) {
            key.assign(1, '+');
            continue;
        }
        // Modifier words are tested before the key names, so "shift" always sets the modifier
        // although the name table lists it as a key; "rightshift" is no modifier word and names
        // the Shift key itself.
        const std::string word = lowered(piece.text).toStdString();
        // "super" and "meta" are the display words of the command modifier.
        if (word == "cmd" || word == "command" || word == "super" || word == "meta")
            modifiers.insert(ModifierFlags::command);
        else if (word == "shift")
            modifiers.insert(ModifierFlags::shift);
        else if (word == "ctrl" || word == "control")
            modifiers.insert(ModifierFlags::control);
        else if (word == "opt" || word == "option" || word == "alt")
            modifiers.insert(ModifierFlags::option);
        else {
            // An unknown word is reported but kept as the key's text, so parsing does not fail
            // because of it.
            if (!namesAKey(word))
                reportUnknownKey(text, word);
            key = word;
        }
    }
    // Table names become key codes, while letters and other characters stay text: "esc" gives
    // Key_Escape, "a" gives the text "a", and "+" the text "+", which a typed plus off the keypad
    // also gives.
    if (const auto it = nameMap().find(key); it != nameMap().end())
        return Hotkey(modifiers, Value::special(it->second));
    return Hotkey(modifiers, Value::text(std::move(key)));
}

// Tries the ways of naming a key from the most to the least specific: typed letter or punctuation,
// key code in the tables, typed text, and last the Latin letter of the key. The order matters,
// because the first match decides whether the hotkey holds a text or a code, and that has to be
// the form parse gives the binding.
std::optional<Hotkey> Hotkey::fromKeyPress(const KeyPress& press) {
    const ModifierFlags modifiers = ModifierFlags::fromQt(press.modifiers);
    // Qt reports Shift+Tab as a key of its own.
    const int key = press.key == Qt::Key_Backtab ? int(Qt::Key_Tab) : tableKey(press.key);
    const bool onKeypad = press.modifiers.testFlag(Qt::KeypadModifier);
    const QString text = press.text.toLower();
    // A key that has a Latin letter but types something else belongs to a non-Latin layout: its typed
    // character does not name it, its Latin letter does.
    const bool latinLayout = !(press.latinKey != 0 && !text.isEmpty() && !isAscii(text));

    // Example: a key that types "ф" with latinKey Key_A skips this step and the typed-text step,
    // and ends as the text "a". With latinKey 0, a typed "é" counts as Latin and is used as it is.
    if (latinLayout) {
        if (auto value = typedCharacterValue(text))
            return Hotkey(modifiers, *value);
    }
    // Key_unknown is in the name table as Fn, so without this test any key Qt cannot identify
    // would trigger a binding to Fn.
    if (key != 0 && key != Qt::Key_unknown) {
        // With Num Lock on, keypad 7 gives Key_7 with the keypad bit, which is Keypad7. With it
        // off, Key_Home with the bit is not in the tables, and the second lookup finds plain Home.
        const int code = onKeypad ? (key | keypad) : key;
        if (isTableKey(code))
            return Hotkey(modifiers, Value::special(code));
        // Keypad keys with Num Lock off arrive as arrows and page keys on the keypad.
        if (onKeypad && isTableKey(key))
            return Hotkey(modifiers, Value::special(key));
    }
    if (latinLayout && !text.isEmpty())
        return Hotkey(modifiers, Value::text(text.toStdString()));
    if (isLetterKey(key))
        return Hotkey(modifiers, Value::text(letterText(key)));
    if (isLetterKey(press.latinKey))
        return Hotkey(modifiers, Value::text(letterText(press.latinKey)));
    // Nothing names the key, so there is no hotkey to match.
    return std::nullopt;
}

Hotkey Hotkey::fromKeySequence(const QKeySequence& sequence) {
    // sequence[0] needs at least one combination; an empty sequence becomes a hotkey with an empty
    // text, which keySequence in turn answers with no sequence.
    if (sequence.isEmpty())
        return Hotkey(ModifierFlags(), Value::text({}));
    // Only the first combination counts; further chords of a multi-step sequence are ignored.
    const QKeyCombination combination = sequence[0];
    const ModifierFlags modifiers = ModifierFlags::fromQt(combination.keyboardModifiers());
    const int key = tableKey(int(combination.key()));
    const int code = combination.keyboardModifiers().testFlag(Qt::KeypadModifier) ? (key | keypad) : key;
    if (isTableKey(code))
        return Hotkey(modifiers, Value::special(code));
    if (isLetterKey(key))
        return Hotkey(modifiers, Value::text(letterText(key)));
    // Qt's key codes below Key_Escape are Unicode code points, so they can be turned into text:
    // 0xC4, "Ä", becomes "ä". From Key_Escape upwards they are plain numbers and stay codes.
    if (key >= 0x20 && key < Qt::Key_Escape) {
        const char32_t c = char32_t(key);
        return Hotkey(modifiers, Value::text(QString::fromUcs4(&c, 1).toLower().toStdString()));
    }
    return Hotkey(modifiers, Value::special(code));
}

// Gives nothing for a hotkey a menu cannot show, such as one with an empty or longer text or with
// a key hasKeySequence rejects.
std::optional<QKeySequence> Hotkey::keySequence() const {
    const Qt::KeyboardModifiers modifiers = m_modifiers.toQt();
    if (m_value.isText()) {
        // Qt numbers letter keys by their capitals, so "a" must become "A" to give Key_A.
        // Upper-casing can lengthen a text ("ß" becomes "SS"), so the length is checked
        // afterwards.
        const QList<uint> characters = QString::fromStdString(m_value.text()).toUpper().toUcs4();
        if (characters.size() != 1)
            return std::nullopt;
        return QKeySequence(QKeyCombination(modifiers, Qt::Key(characters.front())));
    }
    const int code = m_value.keyCode();
    if (!hasKeySequence(code))
        return std::nullopt;
    // The keypad bit belongs to this class's codes, not to Qt's keys: it is taken out of the code
    // and passed on as KeypadModifier, the reverse of what fromKeySequence does.
    const Qt::KeyboardModifiers keypadFlag = (code & keypad) ? Qt::KeypadModifier : Qt::NoModifier;
    return QKeySequence(QKeyCombination(modifiers | keypadFlag, Qt::Key(code & ~keypad)));
}

// The modifiers come in a fixed order, whatever the order in the binding: "cmd+shift+a" reads
// "Shift+Super+A".
std::string Hotkey::description() const {
    std::vector<QString> parts;
    if (m_modifiers.contains(ModifierFlags::control))
        parts.emplace_back(QStringLiteral("Ctrl"));
    if (m_modifiers.contains(ModifierFlags::option))
        parts.emplace_back(QStringLiteral("Alt"));
    if (m_modifiers.contains(ModifierFlags::shift))
        parts.emplace_back(QStringLiteral("Shift"));
    if (m_modifiers.contains(ModifierFlags::command))
        parts.emplace_back(QStringLiteral("Super"));

    QString key;
    if (m_value.isSpecial()) {
        const int code = m_value.keyCode();
        // A code found in none of the tables leaves the key empty, and then only the modifiers are
        // shown.
        if (const auto* punctuation = findCharKey(punctuationKeys(), code))
            key = QString::fromUtf8(punctuation->text.data(), qsizetype(punctuation->text.size()));
        else if (const auto* digit = findCharKey(digitKeys(), code))
            key = QString::fromUtf8(digit->text.data(), qsizetype(digit->text.size()));
        else if (const auto* named = findNamedKey(code))
            key = QString::fromUtf8(named->display.data(), qsizetype(named->display.size()));
    } else {
        key = displayText(QString::fromStdString(m_value.text()));
    }
    if (!key.isEmpty())
        parts.push_back(key);

    QString result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // For the plus key the separator and the key stand side by side: "Ctrl++", which parse
        // reads back as Ctrl with the plus key.
        if (i > 0)
            result += QLatin1Char('+');
        result += parts[i];
    }
    return result.toStdString();
}

std::size_t Hotkey::hash() const {
    std::size_t seed = std::hash<std::uint64_t>{}(m_modifiers.rawValue());
    // Hashes only the alternative the value holds, as the other accessor would answer with its
    // empty default.
    const std::size_t valueHash =
        m_value.isText() ? std::hash<std::string>{}(m_value.text()) : std::hash<int>{}(m_value.keyCode());
    return seed ^ (valueHash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

LuaMembers Hotkey::luaMembers() const {
    // The member table is built once, on the first call, and is the same for all hotkeys: the
    // lambdas capture nothing and get the hotkey as their argument.
    static const LuaMembers members = [] {
        LuaMembersBuilder<Hotkey> builder;
        builder.addProperty("modifiers", [](const Hotkey& self) { return self.modifiers(); });
        builder.addProperty("description", [](const Hotkey& self) { return self.description(); });
        builder.addFunction("__tostring", false, std::nullopt,
                            [](const Hotkey& self) { return "Hotkey(" + self.description() + ")"; });
        // text and keyCode complement each other: each answers for one kind of value and is an
        // empty optional for the other, so a script can tell the kinds apart.
        builder.addProperty("text", [](const Hotkey& self) -> std::optional<std::string> {
            if (self.value().isText())
                return self.value().text();
            return std::nullopt;
        });
        builder.addProperty("keyCode", [](const Hotkey& self) -> std::optional<std::int64_t> {
            if (self.value().isSpecial())
                return self.value().keyCode();
            return std::nullopt;
        });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
