/*
 * Drives a TerminalView and its TerminalScreen with synthetic Qt events and checks the bytes that
 * come back, the selection, the scroll position and the painted pixels. Input takes two paths:
 * text given to screen.write() plays the program's output, while key, mouse and wheel events sent
 * to the view play the user, whose bytes arrive through screen.onOutput. The fixture collects
 * those bytes in one string that tests read or clear. After a write, tests that depend on
 * scrolling or repainting call screenChanged() themselves, because onOutput is the one screen
 * callback connected here.
 */
#include "Tovra/Terminal/TerminalView.h"

#include "Tovra/Terminal/TerminalKeyMap.h"
#include "Tovra/Terminal/TerminalScreen.h"
#include "Tovra/UI/FontsReady.h"
#include "Tovra/tests/TerminalWidgetSupport.h"

#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::pressKey;

// Both the key code and the text matter. The Cyrillic case passes key 0x416 with the text "ж" and
// expects the UTF-8 of the text, d0 b6, while Ctrl+Shift+A carries no text and gets its byte from
// the key: 'A' is 0x41, and 0x41 & 0x1f is 0x01. Alt puts an ESC in front of whatever the key
// sends.
TEST(TerminalKeyMapTest, KeysBecomeWhatTerminalsSend) {
    const test::TerminalWidgetApplication app; // key events belong to the application's keyboard
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // Empty means that the key sends nothing. Ctrl+2 sends a NUL byte, built with
        // std::string(1, '\0') because the literal "\0" would convert to an empty string and read
        // as no output.
        std::string expected;
        // Written to the screen before the key to switch a mode on: ESC [?1h selects application
        // cursor keys, which turns Up from ESC [A into ESC OA.
        const char* setup = "";
    };
    const Case cases[] = {
        {"Up", Qt::Key_Up, Qt::NoModifier, {}, "\x1b[A"},
        {"Up, application cursor mode", Qt::Key_Up, Qt::NoModifier, {}, "\x1bOA", "\x1b[?1h"},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), "\x03"},
        {"Ctrl+Shift+A", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, {}, "\x01"},
        {"Alt+x", Qt::Key_X, Qt::AltModifier, QStringLiteral("x"), "\x1bx"},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), "\x7f"},
        {"Enter", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), "\r"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), "\r"},
        {"F5", Qt::Key_F5, Qt::NoModifier, {}, "\x1b[15~"},
        {"F1", Qt::Key_F1, Qt::NoModifier, {}, "\x1bOP"},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, {}, "\x1b[Z"},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), "\t"},
        {"PgDn", Qt::Key_PageDown, Qt::NoModifier, {}, "\x1b[6~"},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, {}, "\x1b[3~"},
        {"Home", Qt::Key_Home, Qt::NoModifier, {}, "\x1b[H"},
        {"Cyrillic letter", 0x416, Qt::NoModifier, QString::fromUtf8("ж"), "\xd0\xb6"},
        {"shifted character", Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"), "!"},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, {}, ""},
        // Keys libvterm would write in the CSI-u form, which a shell takes for text.
        {"Ctrl+,", Qt::Key_Comma, Qt::ControlModifier, {}, ","},
        {"Ctrl+.", Qt::Key_Period, Qt::ControlModifier, {}, "."},
        {"Ctrl+Alt+;", Qt::Key_Semicolon, Qt::ControlModifier | Qt::AltModifier, {}, "\x1b;"},
        {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, {}, "1"},
        {"Ctrl+2", Qt::Key_2, Qt::ControlModifier, {}, std::string(1, '\0')},
        {"Ctrl+3", Qt::Key_3, Qt::ControlModifier, {}, "\x1b"},
        {"Ctrl+7", Qt::Key_7, Qt::ControlModifier, {}, "\x1f"},
        {"Ctrl+8", Qt::Key_8, Qt::ControlModifier, {}, "\x7f"},
        {"Ctrl+/", Qt::Key_Slash, Qt::ControlModifier, {}, "\x1f"},
        {"Ctrl+Shift+!", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, {}, "!"},
        {"Alt+Cyrillic letter", 0x416, Qt::AltModifier, QString::fromUtf8("ж"), "\x1b\xd0\xb6"},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"), "\r"},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"), "\r"},
        {"Alt+Enter", Qt::Key_Return, Qt::AltModifier, QStringLiteral("\r"), "\x1b\r"},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, QStringLiteral("\t"), "\t"},
        {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, {}, "\x08"},
        {"Shift+Backspace", Qt::Key_Backspace, Qt::ShiftModifier, {}, "\x7f"},
        {"Shift+Escape", Qt::Key_Escape, Qt::ShiftModifier, {}, "\x1b"},
        {"Shift+keypad 5", Qt::Key_5, Qt::ShiftModifier | Qt::KeypadModifier, QStringLiteral("5"), "5"},
        {"Ctrl+Up keeps its modifier", Qt::Key_Up, Qt::ControlModifier, {}, "\x1b[1;5A"},
    };
    for (const auto& c : cases) {
        // A new screen for each case, since a mode switched on by one setup would otherwise change
        // what later keys send.
        TerminalScreen screen(24, 80);
        screen.write(c.setup);
        std::string out;
        screen.onOutput = [&](std::string_view bytes) { out += bytes; };
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        // The return value tells whether the key produced bytes, so it has to agree with the
        // expected string: false for Shift alone, true for Ctrl+2 although its one byte is NUL.
        EXPECT_EQ(sendKeyToScreen(screen, event), !c.expected.empty()) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

// Holds a 24 by 80 screen, a view on it and the bytes sent towards the program. Rows and columns
// in the helpers count from 0, unlike the escape sequences in the tests, which count from 1.
class TerminalViewTest : public testing::Test {
protected:
    TerminalViewTest() {
        screen.onOutput = [this](std::string_view bytes) { output += bytes; };
        // Exactly 80 by 24 cells, so the view has room for the whole screen and each position from
        // cellCentre() falls inside it.
        view.resize(view.cellSize().width() * 80, view.cellSize().height() * 24);
    }

    // Aims at the middle of a cell, away from the edges where rounding could pick a neighbour.
    // With cells of 8 by 16 pixels, row 1 and column 27 give x = 27 * 8 + 4 = 220 and y = 16 + 8 =
    // 24.
    QPoint cellCentre(int row, int column) const {
        return {column * view.cellSize().width() + view.cellSize().width() / 2,
                row * view.cellSize().height() + view.cellSize().height() / 2};
    }
    // Delivers the event synchronously, so its effect can be checked on the next line. Qt's
    // convention is that buttons holds what is still down after the event: releases pass NoButton
    // there, and moves pass NoButton as the button while buttons keeps the left one.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }
    // Positive notches turn the wheel away from the user, towards older lines. Qt counts 120 units
    // of angle delta for one notch of a common mouse wheel.
    void wheel(int notches) {
        const QPoint at = cellCentre(3, 3);
        QWheelEvent event(at, view.mapToGlobal(at), {}, {0, notches * 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
    }

    // Declared first so that the application exists before the view, which is a widget, and is
    // destroyed after it. The screen likewise has to come before the view built on it.
    test::TerminalWidgetApplication app;
    TerminalScreen screen{24, 80};
    TerminalView view{screen};
    std::string output;
};

// The line edit gives Tab somewhere else to go: if the view let Qt use the key for focus
// navigation, focus would move there and no tab byte would be sent.
TEST_F(TerminalViewTest, TabStaysInTheTerminalAndTheApplicationsHotkeysGoToIt) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    layout->addWidget(other);
    view.setParent(&window);
    layout->addWidget(&view);
    window.show();
    view.setFocus();
    int taken = 0;
    view.shortcutFilter = [&](const QKeyEvent& event) {
        const bool ours = event.key() == Qt::Key_T && event.modifiers() == Qt::ControlModifier;
        // Counts the events taken. pressKey() sends a press and a release, so the expected total
        // of 1 also shows that the filter does not take Ctrl+T a second time on the release.
        taken += ours;
        return ours;
    };

    pressKey(view, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    pressKey(view, Qt::Key_T, Qt::ControlModifier, QStringLiteral("\x14"));
    pressKey(view, Qt::Key_Y, Qt::ControlModifier, QStringLiteral("\x19"));
    // Ctrl+T, which would be 0x14, is missing because the filter took it. Ctrl+Y was declined and
    // goes through as 0x19.
    EXPECT_EQ(output, "\t\x19");
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(window.focusWidget(), &view);
    // Detached before the window is destroyed: a QWidget deletes its children, and the view is a
    // member of the fixture, not a heap object.
    view.setParent(nullptr);
}

// Runs through click, double click and triple click on one spot, then a drag. Column 27 of the
// second line is the "t" after the dot, as "notes.txt" fills columns 21 to 29, so the word has to
// extend across the dot.
TEST_F(TerminalViewTest, ClicksSelectWordsAndLinesAndCopyThem) {
    screen.write("ls -l\r\n-rw-r--r-- 1 me me 0 notes.txt\r\nnext line");
    // A double click on "notes.txt" takes the word.
    const QPoint onName = cellCentre(1, 27);
    // Qt reports the second press of a double click as MouseButtonDblClick, so the sequence is
    // press, release, double click, release.
    mouse(QEvent::MouseButtonPress, onName);
    mouse(QEvent::MouseButtonRelease, onName, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseButtonDblClick, onName);
    mouse(QEvent::MouseButtonRelease, onName, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.selectedText(), "notes.txt");

    pressKey(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "notes.txt");
    EXPECT_EQ(output, "") << "the copy key is not sent to the program";

    // A third click takes the line.
    mouse(QEvent::MouseButtonPress, onName);
    mouse(QEvent::MouseButtonRelease, onName, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.selectedText(), "-rw-r--r-- 1 me me 0 notes.txt");

    // A drag over two lines.
    view.clearSelection();
    // Half a cell left of the centre is the left edge of the cell, which is the boundary between
    // two characters. The drag starts before the "-" in column 3 of "ls -l".
    mouse(QEvent::MouseButtonPress, cellCentre(0, 3) - QPoint(view.cellSize().width() / 2, 0));
    // Ends at the left edge of column 4, just after "next" in columns 0 to 3, so the space that
    // follows stays out of the selection.
    mouse(QEvent::MouseMove, cellCentre(2, 4) - QPoint(view.cellSize().width() / 2, 0), Qt::NoButton);
    mouse(QEvent::MouseButtonRelease, cellCentre(2, 4), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.selectedText(), "-l\n-rw-r--r-- 1 me me 0 notes.txt\nnext");
}

// ESC [?2004h is the program asking for bracketed paste. The pasted text is then wrapped in ESC
// [200~ and ESC [201~, and its line feed becomes a carriage return, the byte that Enter sends.
TEST_F(TerminalViewTest, PasteGoesToTheProgramBracketedWhenAsked) {
    screen.write("\x1b[?2004h");
    QGuiApplication::clipboard()->setText(QStringLiteral("echo a\necho b"));
    pressKey(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(output, "\x1b[200~echo a\recho b\x1b[201~");
}

// The scroll offset counts lines back from the bottom, with 0 showing the newest output. One notch
// moves 3 lines, and the offset stops at the size of the scrollback.
TEST_F(TerminalViewTest, TheWheelScrollsBackOrGoesToAProgramThatReportsTheMouse) {
    std::string lines;
    for (int i = 1; i <= 40; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    screen.write(lines);
    // Forty lines that each end in a line break leave the cursor on a 41st row. The screen shows
    // 24 rows, so 41 - 24 = 17 have moved into the scrollback.
    ASSERT_EQ(screen.scrollbackSize(), 17);
    wheel(1);
    EXPECT_EQ(view.scrollOffset(), 3);
    wheel(10);
    EXPECT_EQ(view.scrollOffset(), 17) << "not past the oldest line";
    // New output keeps a scrolled-back view on the same lines; a key brings it to the bottom.
    screen.write("more\r\n");
    view.screenChanged();
    // One more line went into the scrollback, so the offset has to grow from 17 to 18 to keep the
    // same text in view.
    EXPECT_EQ(view.scrollOffset(), 18);
    pressKey(view, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(view.scrollOffset(), 0);

    // The "x" typed above is still in the output and would come before the mouse report.
    output.clear();
    // Turns on mouse button reporting. From here on the wheel belongs to the program, so the
    // offset stays at 0 and bytes are sent instead.
    screen.write("\x1b[?1000h");
    wheel(1);
    EXPECT_EQ(view.scrollOffset(), 0);
    EXPECT_EQ(output.substr(0, 3), "\x1b[M") << "a mouse report";
}

// A terminal restored with the first window is made before fonts may be measured.
TEST(TerminalViewFontsTest, AViewMadeBeforeFontsMayBeMeasuredTakesItsCellsAtTheRelease) {
    const test::TerminalWidgetApplication app;
    TerminalScreen screen(24, 80);
    // Made while fonts may be measured, to serve as the reference for the cell size and size hint
    // that the other view must reach after the release.
    const TerminalView ready(screen);
    FontsReady::hold({});
    TerminalView held(screen);
    int grids = 0;
    // Counts grid announcements. The resize and show during the hold must add none, and the
    // release together with the later resize must add exactly one.
    QObject::connect(&held, &TerminalView::gridSizeChanged, [&] { ++grids; });
    EXPECT_FALSE(held.cellSize().isValid());
    held.resize(400, 300);
    held.show();
    EXPECT_EQ(grids, 0) << "no grid from cells not measured yet";
    FontsReady::release();
    EXPECT_EQ(held.cellSize(), ready.cellSize());
    EXPECT_EQ(held.sizeHint(), ready.sizeHint());
    held.resize(401, 300);
    EXPECT_EQ(grids, 1);
}

// Checks three sources of colour: the theme for untouched cells, the palette for ESC [41m, which
// selects background 1 (41 - 40), and a direct RGB value for ESC [48;2;1;200;3m.
TEST_F(TerminalViewTest, PaintsTheThemesDefaultColoursAndTheProgramsColours) {
    view.setColors({QColor("#e0e0e0"), QColor("#102030"), QColor("#ff8000"), QColor("#000000")});
    // Two spaces in each colour: spaces have no glyph, so the centre of a cell shows its
    // background. Columns 0 and 1 take the palette colour, columns 2 and 3 the direct one.
    screen.write("\x1b[41m  \x1b[0m\x1b[48;2;1;200;3m  \x1b[0m");
    const QImage image = view.grab().toImage();
    const auto pixel = [&](int row, int column) { return image.pixelColor(cellCentre(row, column)); };
    std::uint8_t r, g, b;
    screen.paletteColor(1, r, g, b);
    EXPECT_EQ(pixel(0, 0), QColor(r, g, b));
    EXPECT_EQ(pixel(0, 2), QColor(1, 200, 3));
    EXPECT_EQ(pixel(10, 10), QColor("#102030"));
}

// Samples three pixels of the cursor's cell to recognise its shape. A block covers all three, an
// outline leaves the centre free, and an underline along the bottom or a bar down the left side
// covers just the bottom-left one.
TEST_F(TerminalViewTest, DrawsTheProgramsCursorInItsShapeAndHidesItWhenAsked) {
    view.show();
    QApplication::setActiveWindow(&view);
    view.setFocus();
    // The cursor is drawn differently without the focus, so the cases can start once the focus has
    // really arrived.
    ASSERT_TRUE(test::pumpUntil([&] { return view.hasFocus(); }));
    const QColor text("#e0e0e0"), background("#102030"), caret("#ff8000");
    screen.write("x");
    const int cw = view.cellSize().width(), ch = view.cellSize().height();
    // The cell after the x: its centre, its bottom-left pixel and its top-right pixel.
    const auto cursorCell = [&] {
        const QImage image = view.grab().toImage();
        return std::vector<QColor>{image.pixelColor(cw + cw / 2, ch / 2), image.pixelColor(cw, ch - 1),
                                   image.pixelColor(2 * cw - 1, 0)};
    };
    struct Case {
        const char* what;
        const char* output;
        bool focused;
        TerminalColors colors;
        std::vector<QColor> expected;
    };
    // In order: text, background, caret, and the text under the caret. The last case swaps in the
    // background as caret colour, which would be invisible on an empty cell, so a block in the
    // text colour is expected instead.
    const TerminalColors themed{text, background, caret, QColor("#000000")};
    const Case cases[] = {
        {"a steady block", "\x1b[2 q", true, themed, {caret, caret, caret}},
        {"an underline", "\x1b[4 q", true, themed, {background, caret, background}},
        {"a bar", "\x1b[6 q", true, themed, {background, caret, background}},
        {"hidden by the program", "\x1b[?25l", true, themed, {background, background, background}},
        {"shown again, without the focus: an outline",
         "\x1b[?25h\x1b[2 q",
         false,
         themed,
         {background, caret, caret}},
        {"caret colours that are the terminal's own: a block in its text colour",
         "",
         true,
         {text, background, background, text},
         {text, text, text}},
    };
    // The cases run on one view and screen and build on each other. The last writes nothing and
    // relies on the case before it having shown the cursor again and chosen the steady block.
    for (const auto& c : cases) {
        view.setColors(c.colors);
        if (c.focused)
            view.setFocus();
        else
            view.clearFocus();
        screen.write(c.output);
        EXPECT_EQ(cursorCell(), c.expected) << c.what;
    }
}

// Records the areas the view was asked to paint.
class PaintedAreas final : public QObject {
public:
    QRegion painted;

protected:
    // Returning false lets the paint event go on to the view, so watching does not change what is
    // drawn.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// Moves the cursor twice and compares the second repaint with exactly two cells. Escape sequences
// count from 1, so ESC [3;4H is row 2, column 3 here and ESC [5;10H is row 4, column 9.
TEST_F(TerminalViewTest, AMovingCursorRepaintsOnlyTheCellItLeavesAndTheOneItEnters) {
    view.show();
    screen.write("\x1b[2 q\x1b[2;3H");
    view.screenChanged();
    PaintedAreas areas;
    view.installEventFilter(&areas);
    const int cw = view.cellSize().width(), ch = view.cellSize().height();
    // True once the recorded paints cover the region. They may cover more, which makes this a
    // condition for waiting; the exact comparison comes at the end.
    const auto paintedAll = [&](const QRegion& region) { return (region - areas.painted).isEmpty(); };
    // The first paints: the exposure and the whole screen. The first screen change repaints everything
    // whenever it comes, and a move made before it is drawn with it; the first move is done once its cell
    // was drawn either way, and the second shows what a move repaints.
    ASSERT_TRUE(test::pumpUntil([&] { return paintedAll(view.rect()); }));
    areas.painted = {};
    screen.write("\x1b[3;4H");
    view.screenChanged();
    ASSERT_TRUE(test::pumpUntil([&] { return paintedAll(QRegion(3 * cw, 2 * ch, cw, ch)); }));
    areas.painted = {};

    screen.write("\x1b[5;10H");
    view.screenChanged();
    // The updates of one repaint are drawn in one paint: whatever it covers beyond the two cells comes
    // with them.
    const QRegion cells = QRegion(3 * cw, 2 * ch, cw, ch) + QRegion(9 * cw, 4 * ch, cw, ch);
    ASSERT_TRUE(test::pumpUntil([&] { return paintedAll(cells); }));
    // Lets paints that are still pending arrive, so that an additional area would show up in the
    // comparison below.
    QCoreApplication::processEvents();
    EXPECT_EQ(areas.painted, cells);
    view.removeEventFilter(&areas);
}

} // namespace
} // namespace tovra
