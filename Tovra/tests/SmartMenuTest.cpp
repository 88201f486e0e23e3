/*
 * Drives a popup menu that filters its items as the user types, and checks which rows stay
 * visible, which one is highlighted and who gets the keys. Many tests share a small fixture menu
 * and send key events straight to it, without showing it. Those about the pointer, the query field
 * and preselection pop the menu up first, because they depend on real windows and event delivery.
 * The last two tests cover how titles are escaped for Qt and read back.
 */
#include "Tovra/Popups/SmartMenu.h"

#include "Platform/tests/WaitLimit.h"
#include "Tovra/Popups/FilterMenuItem.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/UI/MenuAdditions.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace tovra {
namespace {

// Abc, xaBy, a separator and a disabled abz.
struct FilterFixture {
    // Preselection is off, so a test starts with nothing highlighted and any highlight comes from
    // the filter or the test itself. The key equivalents are added last, when all items are there
    // to be numbered.
    FilterFixture() : menu("Pick", 0) {
        menu.setPreselectionSetting([] { return false; });
        abc = menu.addAction("Abc");
        xaby = menu.addAction("xaBy");
        separator = menu.addSeparator();
        abz = menu.addAction("abz");
        abz->setEnabled(false);
        MenuAdditions::addKeyEquivalents(menu);
    }

    // sendEvent delivers synchronously, so the filter has already changed when this returns.
    void type(int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&menu, &press);
    }
    // Reads each action's own visible flag, which doesn't depend on the menu being on the screen.
    std::vector<bool> visible() const {
        return {abc->isVisible(), xaby->isVisible(), separator->isVisible(), abz->isVisible()};
    }

    // Declared before the menu because widgets need a living application: it is built first and
    // destroyed last.
    test::WidgetApplication app;
    SmartMenu menu;
    QAction* abc;
    QAction* xaby;
    QAction* separator;
    QAction* abz;
};

TEST(SmartMenuTest, FilterItemComesFirstAndIsNotACustomItem) {
    FilterFixture f;
    // Four items from the fixture and the filter row in front. That row takes no number, so Abc
    // still gets "1".
    ASSERT_EQ(f.menu.actions().size(), 5);
    EXPECT_EQ(f.menu.customItems(), (QList<QAction*>{f.abc, f.xaby, f.separator, f.abz}));
    EXPECT_TRUE(f.menu.actions().front()->shortcut().isEmpty());
    EXPECT_EQ(f.menu.filterItem()->size(), QSize(220, 24));
    EXPECT_EQ(f.abc->shortcut(), QKeySequence("1"));
}

TEST(SmartMenuTest, TypingFiltersAndBackspaceRestores) {
    FilterFixture f;
    EXPECT_EQ(f.visible(), (std::vector<bool>{true, true, true, true}));

    f.type(Qt::Key_A, "a");
    f.type(Qt::Key_B, "b");
    EXPECT_EQ(f.menu.filter(), "ab");
    EXPECT_EQ(f.menu.filterItem()->query(), "ab");
    // The match ignores case and may lie inside a title, as in xaBy. The disabled abz contains
    // "ab" too but is hidden like the separator, since a filtered menu shows only what can be
    // chosen.
    EXPECT_EQ(f.visible(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(f.menu.activeAction(), f.abc);
    EXPECT_TRUE(f.abc->shortcut().isEmpty()) << "shortcuts are cleared while filtering";

    // Nothing matches: everything hidden, and no hidden item stays highlighted for Return to choose.
    f.type(Qt::Key_Q, "q");
    EXPECT_EQ(f.visible(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(f.menu.activeAction(), nullptr);

    // A wider filter shows again what a narrower one hid (a hidden action reads as disabled).
    f.type(Qt::Key_Backspace, "\b");
    EXPECT_EQ(f.visible(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(f.menu.activeAction(), f.abc);
    // The filter is "ab" here, so two Backspaces empty it, and the separator, the disabled item
    // and the shortcuts come back.
    for (int i = 0; i < 2; ++i)
        f.type(Qt::Key_Backspace, "\b");
    EXPECT_EQ(f.menu.filter(), "");
    EXPECT_EQ(f.visible(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(f.abc->shortcut(), QKeySequence("1"));
    EXPECT_EQ(f.xaby->shortcut(), QKeySequence("2"));
    // The menu isn't shown, so isVisible would be false for everything in it; isVisibleTo asks
    // only about the path up to the filter item.
    EXPECT_TRUE(f.menu.filterItem()->titleView()->isVisibleTo(f.menu.filterItem()));

    // On an empty filter Backspace is taken and changes nothing.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_TRUE(f.menu.handleKeyEvent(backspace));
    EXPECT_EQ(f.visible(), (std::vector<bool>{true, true, true, true}));
}

// A changed filter keeps a highlight that still shows; one that hides moves to the first match.
TEST(SmartMenuTest, AChangedFilterKeepsAHighlightThatStillShows) {
    FilterFixture f;
    // "b" is in both Abc and xaBy, so the next step can move the highlight to the second match and
    // see whether a narrower filter respects it.
    f.type(Qt::Key_B, "b");
    EXPECT_EQ(f.menu.activeAction(), f.abc) << "nothing was highlighted: the first match";
    f.menu.setActiveAction(f.xaby);
    f.type(Qt::Key_Y, "y");
    EXPECT_EQ(f.menu.activeAction(), f.xaby) << "xaBy still shows";
    f.type(Qt::Key_Backspace, "\b");
    f.type(Qt::Key_Backspace, "\b");
    EXPECT_EQ(f.menu.activeAction(), f.xaby) << "every item shows again; the highlight stays";
    f.menu.setActiveAction(f.abc);
    f.type(Qt::Key_Y, "y");
    EXPECT_EQ(f.menu.activeAction(), f.xaby) << "Abc hides: the first match takes the highlight";
}

// The pointer rests on a row that a typed letter hides: the menu shrinks under it, which reaches the menu as
// the pointer leaving it or moving off every row. The filter's highlight stays while the pointer has not
// moved; a pointer that moves again is the menu's to follow.
TEST(SmartMenuTest, ARestingPointerKeepsTheFiltersHighlight) {
    struct Case {
        const char* name;
        QEvent::Type event;
        bool pointerMoved;
        bool keepsHighlight;
    };
    const Case cases[] = {
        {"the menu left", QEvent::Leave, false, true},
        {"a move onto the title row", QEvent::MouseMove, false, true},
        {"the pointer moved away", QEvent::Leave, true, false},
    };
    FilterFixture f;
    f.menu.popup(QPoint(10, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the "y" of the previous round, as the cases share one menu; in the first round
        // the filter is empty and this changes nothing.
        f.type(Qt::Key_Backspace, "\b");
        // Gives each round the same resting place, and the events this causes are handled before
        // the highlight is set.
        QCursor::setPos(QPoint(300, 300));
        QApplication::processEvents();
        // Highlighting Abc makes the "y" hide the highlighted row, so it is the filter that moves
        // the highlight to xaBy.
        f.menu.setActiveAction(f.abc);
        f.type(Qt::Key_Y, "y");
        ASSERT_EQ(f.menu.activeAction(), f.xaby);
        if (c.pointerMoved) {
            QCursor::setPos(QPoint(400, 400));
            QApplication::processEvents();
        }
        if (c.event == QEvent::Leave) {
            // The event is sent by hand, so the case doesn't depend on when the platform reports
            // the pointer leaving.
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&f.menu, &leave);
        } else {
            // The title row, where the filtered rows were before the menu shrank.
            const QPointF title(10, 8);
            QMouseEvent move(QEvent::MouseMove, title, f.menu.mapToGlobal(title), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(&f.menu, &move);
        }
        // If the pointer moved, the highlight only has to be off xaBy; where it goes instead is
        // not checked.
        EXPECT_EQ(f.menu.activeAction() == f.xaby, c.keepsHighlight);
    }
    f.menu.hide();
    QApplication::processEvents();
}

// A click into the query field puts the keys there: typed text, Backspace and a selection edit the filter,
// each change at once; Tab hands the keys back to the menu. Up, Down and Return act on the menu from the
// field.
TEST(SmartMenuTest, TheQueryFieldEditsTheFilterUntilTabHandsTheKeysBack) {
    FilterFixture f;
    f.menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.menu, platform::test::waitLimitMs));
    QWindow* window = f.menu.windowHandle();
    QLineEdit* field = f.menu.filterItem()->queryView();

    // Keys go to the window, as real ones do, so the test also covers their routing to the menu or
    // the field. This first letter makes the field visible, which the click below needs.
    QTest::keyClick(window, Qt::Key_B);
    ASSERT_EQ(f.menu.filter(), "b");
    ASSERT_TRUE(field->isVisible());
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    ASSERT_TRUE(f.menu.filterItem()->isEditingQuery());

    // Puts the cursor after the "b" wherever the click left it; otherwise the result could be
    // "yb", which matches nothing.
    field->setCursorPosition(1);
    QTest::keyClick(window, Qt::Key_Y);
    EXPECT_EQ(f.menu.filter(), "by");
    EXPECT_EQ(f.visible(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(f.menu.activeAction(), f.xaby);
    QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_EQ(f.menu.filter(), "b");
    EXPECT_EQ(f.visible(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(f.menu.activeAction(), f.xaby) << "still shown, still highlighted";
    // With all text selected the typed letter replaces it: "b" becomes "c", not "bc", and only Abc
    // contains that.
    field->selectAll();
    QTest::keyClick(window, Qt::Key_C);
    EXPECT_EQ(f.menu.filter(), "c");
    EXPECT_EQ(f.visible(), (std::vector<bool>{true, false, false, false}));

    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(f.menu.filterItem()->isEditingQuery());
    EXPECT_EQ(f.menu.filter(), "c") << "Tab edits nothing";
    // The same key now reaches the menu, which shortens "c" to nothing and hides the field again.
    QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_EQ(f.menu.filter(), "") << "the menu takes Backspace again";
    EXPECT_EQ(f.visible(), (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(field->isVisible());

    QTest::keyClick(window, Qt::Key_A);
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    ASSERT_TRUE(f.menu.filterItem()->isEditingQuery());
    EXPECT_EQ(f.menu.activeAction(), f.abc);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(f.menu.activeAction(), f.xaby);
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_EQ(f.menu.activeAction(), f.abc);
    // Exactly one trigger is expected, so Return must not be acted on by both the field and the
    // menu.
    QSignalSpy chosen(f.abc, &QAction::triggered);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(chosen.size(), 1);
}

TEST(SmartMenuTest, BackspaceDropsOneUserPerceivedCharacter) {
    FilterFixture f;
    f.menu.addAction("Cafe\u0301 \U0001F600");
    // The key code is unknown on purpose: the filter has to go by the event's text.
    f.type(Qt::Key_unknown, "e");
    f.type(Qt::Key_unknown, "\u0301");
    f.type(Qt::Key_unknown, "\U0001F600");
    EXPECT_EQ(f.menu.filter(), "e\u0301\U0001F600");
    // The emoji is one character to the user but two UTF-16 units, so the filter shrinks from 4
    // units to 2. The next Backspace removes the e and its combining accent together, although
    // they were typed separately.
    f.type(Qt::Key_Backspace, "\b");
    EXPECT_EQ(f.menu.filter(), "e\u0301");
    f.type(Qt::Key_Backspace, "\b");
    EXPECT_EQ(f.menu.filter(), "");
}

TEST(SmartMenuTest, MenuKeysAndModifiedKeysNeverFilter) {
    FilterFixture f;
    struct Case {
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
    };
    // Several of these carry text, such as "\r", a space or the "a" of a shortcut, so having text
    // is not enough to count as filter input. Backspace with Control is refused as well, unlike
    // the plain key.
    const std::vector<Case> cases = {
        {Qt::Key_Return, "\r", Qt::NoModifier},   {Qt::Key_Enter, "\r", Qt::KeypadModifier},
        {Qt::Key_Tab, "\t", Qt::NoModifier},      {Qt::Key_Space, " ", Qt::NoModifier},
        {Qt::Key_Escape, "\x1b", Qt::NoModifier}, {Qt::Key_Home, "", Qt::NoModifier},
        {Qt::Key_End, "", Qt::NoModifier},        {Qt::Key_PageUp, "", Qt::NoModifier},
        {Qt::Key_PageDown, "", Qt::NoModifier},   {Qt::Key_Delete, "\x7f", Qt::NoModifier},
        {Qt::Key_Left, "", Qt::NoModifier},       {Qt::Key_Down, "", Qt::NoModifier},
        {Qt::Key_F1, "", Qt::NoModifier},         {Qt::Key_F19, "", Qt::NoModifier},
        {Qt::Key_Clear, "", Qt::NoModifier},      {Qt::Key_Help, "", Qt::NoModifier},
        {Qt::Key_A, "a", Qt::ControlModifier},    {Qt::Key_A, "a", Qt::AltModifier},
        {Qt::Key_A, "a", Qt::MetaModifier},       {Qt::Key_Backspace, "\b", Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers.toInt()).toString().toStdString());
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_FALSE(f.menu.handleKeyEvent(press));
        // Qt sends ShortcutOverride before it looks for a shortcut. Refusing it here leaves these
        // keys to shortcuts and to the menu's own handling.
        QKeyEvent override(QEvent::ShortcutOverride, c.key, c.modifiers, c.text);
        EXPECT_FALSE(f.menu.handleKeyEvent(override));
    }
    EXPECT_EQ(f.menu.filter(), "");
    // Shift and AltGr type characters; a digit is filter text even where it is an item's key.
    f.type(Qt::Key_A, "A", Qt::ShiftModifier);
    f.type(Qt::Key_At, "@", Qt::GroupSwitchModifier);
    EXPECT_EQ(f.menu.filter(), "A@");
    FilterFixture g;
    // "1" is the shortcut of Abc in this fresh menu. Accepting the override makes Qt deliver the
    // digit as an ordinary key press, so it can be typed instead of choosing the item.
    QKeyEvent digit(QEvent::ShortcutOverride, Qt::Key_1, Qt::NoModifier, "1");
    EXPECT_TRUE(g.menu.handleKeyEvent(digit));
}

TEST(SmartMenuTest, PreselectionFollowsTheSettingAndIndex) {
    test::WidgetApplication app;
    struct Case {
        bool setting;
        int selectedIndex;
        int expected; // real item, -1 for none
    };
    // The index is brought into the range of the three items: 5 becomes 2, the last, and -3
    // becomes 0. With the setting off, even a valid index highlights nothing.
    for (const Case& c : std::vector<Case>{{true, 1, 1}, {true, 5, 2}, {true, -3, 0}, {false, 1, -1}}) {
        SCOPED_TRACE(std::to_string(c.selectedIndex) + (c.setting ? " on" : " off"));
        SmartMenu menu("Recent", c.selectedIndex);
        menu.setPreselectionSetting([&] { return c.setting; });
        MenuAdditions::addSeparatorIfNeeded(menu);
        QList<QAction*> items{menu.addAction("one"), menu.addAction("two"), menu.addAction("three")};
        menu.popup(QPoint(10, 10));
        // The highlight is checked only after pending events have run, so it may be set after
        // popup() returns.
        QApplication::processEvents();
        EXPECT_EQ(menu.activeAction(), c.expected < 0 ? nullptr : items[c.expected]);
        menu.close();
    }
    // With the setting on and no item added, there is nothing to clamp the index to, and the
    // answer must be null.
    SmartMenu empty("Empty", 0);
    empty.setPreselectionSetting([] { return true; });
    MenuAdditions::addSeparatorIfNeeded(empty);
    empty.choosePreselection();
    EXPECT_EQ(empty.itemToPreselect(), nullptr);
}

TEST(SmartMenuTest, AmpersandsInTitlesAreLiteral) {
    FilterFixture f;
    // Qt reads a single & in a title as the mark of a mnemonic, so it is doubled for the action.
    // The filter then has to match the title as the user sees it.
    QAction* both = f.menu.addAction(SmartMenu::escapedTitle("Tom & Jerry"));
    EXPECT_EQ(SmartMenu::plainTitle(*both), "Tom & Jerry");
    f.type(Qt::Key_unknown, "&");
    EXPECT_TRUE(both->isVisible());
    EXPECT_FALSE(f.abc->isVisible());
}

// Menus of places show names as the lists do: a control character as its symbol, never as a line break,
// a space or a tab that splits the title.
TEST(SmartMenuTest, TitlesShowControlCharactersVisibly) {
    struct Case {
        QString title, escaped, plain;
    };
    // The symbol is U+2400 plus the character's code, so a newline (0x0A) becomes U+240A. Only the
    // doubled & is undone by plainTitle; the symbols stay, which is why the plain title can differ
    // from the original one.
    const Case cases[] = {
        {"ctl\nname", QString::fromUtf8("ctl\u240Aname"), QString::fromUtf8("ctl\u240Aname")},
        {"ctl name", "ctl name", "ctl name"},
        {"a\t&b", QString::fromUtf8("a\u2409&&b"), QString::fromUtf8("a\u2409&b")},
        {"r\r", QString::fromUtf8("r\u240D"), QString::fromUtf8("r\u240D")},
    };
    test::WidgetApplication app;
    // A plain QMenu is enough, as both functions are static and work on a string or a single
    // action.
    QMenu menu;
    for (const Case& c : cases) {
        EXPECT_EQ(SmartMenu::escapedTitle(c.title), c.escaped) << c.plain.toStdString();
        const QAction* item = menu.addAction(SmartMenu::escapedTitle(c.title));
        EXPECT_EQ(SmartMenu::plainTitle(*item), c.plain) << c.plain.toStdString();
    }
}

} // namespace
} // namespace tovra
