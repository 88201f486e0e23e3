/*
 * Drives the whole editor widget with key events: first its font and layout defaults, then the
 * find bar. The find tests open the bar from the text view, type into the find field, step through
 * matches with keys and read the outcome from the text view's selection. The widget has to be
 * shown first, because a child of a hidden window never counts as visible.
 */
#include "TambEditor/Views/TambEditorView.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace tamb;

TEST(TambEditorView, SetUp) {
    TambEditorView editor;
    const QFont font = editor.font();
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_EQ(font.weight(), QFont::Medium);
    // Every character takes one width (fontconfig does not mark every mono-spaced font so).
    const QFontMetricsF metrics(font);
    // A wide, a medium and a narrow character are each measured against the narrow i, so a
    // proportional fallback font would fail here.
    for (const QChar c : QStringLiteral("Wm."))
        EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(u'i')) << QString(c).toStdString();
    EXPECT_EQ(editor.textView()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(editor.textView()->document()->documentMargin(), 2);
}

TEST(TambEditorView, FindBarFindsForwardAndBackwardAndHidesOnEscape) {
    TambEditorView editor;
    editor.resize(400, 300);
    editor.show();
    // The letter b stands at 0, 4 and 8, which are the locations expected below.
    editor.setString("b a b a b");
    editor.textView()->setFocus();
    editor.textView()->setSelection({0, 0});

    QTest::keySequence(editor.textView(), QKeySequence::Find);
    ASSERT_TRUE(editor.findField()->isVisible());
    QTest::keyClicks(editor.findField(), "b");
    // Asks the view anew at each call, so every check sees the selection after the latest key.
    const auto selected = [&] { return editor.textView()->selection(); };
    // The search starts at the caret, so a match right at 0 counts. The next one starts behind the
    // selected match and reaches 4.
    QTest::keyClick(editor.findField(), Qt::Key_Return);
    EXPECT_EQ(selected(), (TextRange{0, 1}));
    QTest::keyClick(editor.findField(), Qt::Key_Return);
    EXPECT_EQ(selected(), (TextRange{4, 1}));
    QTest::keyClick(editor.findField(), Qt::Key_F3);
    EXPECT_EQ(selected(), (TextRange{8, 1}));
    // Shift turns the direction: from the match at 8 back to the one at 4.
    QTest::keyClick(editor.findField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (TextRange{4, 1}));
    QTest::keyClick(editor.findField(), Qt::Key_Escape);
    EXPECT_FALSE(editor.findField()->isVisible());
    EXPECT_EQ(editor.string(), "b a b a b") << "finding changes no text";
}

// Nothing found, in either direction: the caret and the selection stay, and typing goes where it was.
TEST(TambEditorView, FindingNothingKeepsTheCaretAndSelection) {
    for (const bool backward : {false, true}) {
        SCOPED_TRACE(backward);
        TambEditorView editor;
        editor.resize(400, 300);
        editor.show();
        editor.setString("one\ntwo\nthree");
        editor.textView()->setFocus();
        // Selects "wo" in the second line, away from both ends of the text, so a jump to either
        // end would show.
        editor.textView()->setSelection({5, 2});

        QTest::keySequence(editor.textView(), QKeySequence::Find);
        QTest::keyClicks(editor.findField(), "zzzz");
        QTest::keyClick(editor.findField(), Qt::Key_Return, backward ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(editor.textView()->selection(), (TextRange{5, 2}));
        QTest::keyClick(editor.findField(), Qt::Key_Escape);
        // Offset 7 is the end of "two", before its line feed; the Q typed below must land exactly
        // there.
        editor.textView()->setSelection({7, 0});
        QTest::keySequence(editor.textView(), QKeySequence::Find);
        QTest::keyClick(editor.findField(), Qt::Key_Return);
        QTest::keyClick(editor.findField(), Qt::Key_Escape);
        QTest::keyClicks(editor.textView(), "Q");
        EXPECT_EQ(editor.string(), "one\ntwoQ\nthree");
    }
}
