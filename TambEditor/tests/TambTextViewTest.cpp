/*
 * Tests the text view as a user meets it: keys, clipboard and undo go in, and text, selection,
 * colours and diagnostic marks are read back. Many tests write the state before and after as
 * marked strings, which the fixture's start() applies and marked() rebuilds for comparison.
 * Colours are read from the layout after painting, and rescans are recorded by a subclass that
 * still does the real work. The fixture makes a new view for each test, but the case tables share
 * one view within a test, so each case sets its own state first. The runs that carry marks are
 * also tested alone, without a view.
 */
#include "TambEditor/Views/TambTextView.h"

#include "MarkedText.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace tamb;
using tamb::test::marked;
using tamb::test::parseMarked;

namespace {

// Counts the view's rescans.
class RecordingView : public TambTextView {
public:
    // Grows with every rescan, in call order, until a test clears it.
    std::vector<TextRange> rescans;

protected:
    // Passes the range on after noting it, so the colours are still applied and the other tests
    // can use the same view.
    void highlight(TextRange range) override {
        rescans.push_back(range);
        TambTextView::highlight(range);
    }
};

Syntax nodraSyntax() {
    return {{"null", "true"}, {u'"'}, {"0x"}};
}

// The colours go by position: plain text, error background, warning background, keyword, number
// and string. The scheme's own background stays unset, which leaves the text area to the palette.
ColorScheme darkScheme() {
    return {Qt::white, QColor("#800000"), QColor("#806000"), Qt::cyan, Qt::yellow, Qt::green};
}

Diagnostic message(TextRange range, Diagnostic::Severity severity) {
    return {range, Diagnostic::Message{"t", "d", severity}};
}

// The foreground painted on unit `at` of the text (the view paints first: blocks take formats when painted).
QColor foregroundAt(TambTextView& view, qsizetype at) {
    view.grab();
    const QTextBlock block = view.document()->findBlock(int(at));
    // Layout formats count from the start of their block, not of the text.
    const int offset = int(at) - block.position();
    QColor found;
    // A later range that covers the same unit overrides an earlier one; with no match the result
    // is an invalid colour.
    for (const auto& range : block.layout()->formats())
        if (offset >= range.start && offset < range.start + range.length &&
            range.format.hasProperty(QTextFormat::ForegroundBrush))
            found = range.format.foreground().color();
    return found;
}

// Each message run as its location, its length and whether it has a background, which keeps the
// expected lists free of colour values.
std::vector<std::tuple<qsizetype, qsizetype, bool>> marks(const TambTextView& view) {
    std::vector<std::tuple<qsizetype, qsizetype, bool>> result;
    for (const auto& run : view.messageRuns().runs())
        result.emplace_back(run.range.location, run.range.length, run.value.background.has_value());
    return result;
}

struct ViewFixture : testing::Test {
    RecordingView view;

    void SetUp() override {
        view.resize(400, 300);
        view.show();
    }

    void start(const char* markedText) {
        const auto [text, selection] = parseMarked(markedText);
        view.setString(text);
        // Comes after the text, because the offsets refer to the new text.
        view.setSelection(selection);
    }
};

} // namespace

TEST_F(ViewFixture, TypingRescansTheEditedLineAndTheOneBeforeAtALineStart) {
    view.setString("abc\ndef\nghi");
    view.setSyntax(nodraSyntax());
    view.setColorScheme(darkScheme());

    // The lines start at 0, 4 and 8. Typing x at 5 makes the second line "dxef", which with its
    // line feed is 5 units from 4.
    view.setSelection({5, 0});
    // Drops the rescans made by setting up, so that just the key's own remain.
    view.rescans.clear();
    QTest::keyClicks(&view, "x");
    EXPECT_EQ(view.rescans, (std::vector<TextRange>{{4, 5}})) << "mid-line: that line only";

    // The third line now starts at 9. With y it is "yghi", so the range from 4 takes 5 units of
    // the line before and 4 of this one, 9 in all.
    view.setSelection({9, 0});
    view.rescans.clear();
    QTest::keyClicks(&view, "y");
    EXPECT_EQ(view.rescans, (std::vector<TextRange>{{4, 9}})) << "at a line's start: the line before as well";
}

TEST_F(ViewFixture, TypedKeywordIsColouredAndSetStringDropsOldDiagnostics) {
    view.setSyntax(nodraSyntax());
    view.setColorScheme(darkScheme());
    start("a |");
    // The keyword is complete only with its last letter, so the line has to be scanned again as it
    // is typed.
    QTest::keyClicks(&view, "null");
    EXPECT_EQ(foregroundAt(view, 2), QColor(Qt::cyan));
    EXPECT_EQ(foregroundAt(view, 0), QColor(Qt::white));

    view.setDiagnostics({message({0, 3}, Diagnostic::Severity::error)});
    EXPECT_EQ(marks(view).size(), 1u);
    view.setString("other text");
    EXPECT_TRUE(marks(view).empty()) << "old diagnostics are not re-applied to a new text";
}

TEST_F(ViewFixture, RetypingPartOfADiagnosticKeepsTheRestMarked) {
    view.setColorScheme(darkScheme());
    start("abcdef|");
    view.setDiagnostics({message({0, 6}, Diagnostic::Severity::error)});
    // Replaces "cd" with x. The mark over 0 to 6 falls into "ab" at 0 and "ef", which moves from 4
    // to 3; the new letter itself is unmarked.
    view.setSelection({2, 2});
    QTest::keyClicks(&view, "x");
    EXPECT_EQ(view.string(), "abxef");
    EXPECT_EQ(marks(view), (std::vector<std::tuple<qsizetype, qsizetype, bool>>{{0, 2, true}, {3, 2, true}}));
}

TEST_F(ViewFixture, DiagnosticsMarksAndBackgrounds) {
    struct Case {
        const char* what;
        bool scheme;
        Diagnostic diagnostic;
        std::vector<std::tuple<qsizetype, qsizetype, bool>> expected;
    };
    // The text has 5 units, so {3, 10} is cut to {3, 2}, while {9, 1} has nothing left to mark.
    const std::vector<Case> cases{
        {"error with a scheme: background",
         true,
         message({1, 2}, Diagnostic::Severity::error),
         {{1, 2, true}}},
        {"info: a mark, no background", true, message({1, 2}, Diagnostic::Severity::info), {{1, 2, false}}},
        {"no scheme: no background", false, message({1, 2}, Diagnostic::Severity::warning), {{1, 2, false}}},
        {"past the end: clipped", true, message({3, 10}, Diagnostic::Severity::error), {{3, 2, true}}},
        {"starting past the end: skipped", true, message({9, 1}, Diagnostic::Severity::error), {}},
        {"a link is no message", true, {{0, 2}, Diagnostic::Link{QUrl("https://example.org")}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every case, with nullopt taking the scheme away again, so no case inherits the
        // one before.
        view.setColorScheme(c.scheme ? std::optional(darkScheme()) : std::nullopt);
        view.setString("abcde");
        view.setDiagnostics({c.diagnostic});
        EXPECT_EQ(marks(view), c.expected);
    }
}

TEST_F(ViewFixture, LockedViewRefusesEveryEdit) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // Each action would change the text in an unlocked view, given the state that the loop
    // prepares.
    const std::vector<Case> cases{
        {"typing", [&] { QTest::keyClicks(&view, "x("); }},
        {"Backspace", [&] { QTest::keyClick(&view, Qt::Key_Backspace); }},
        {"Delete", [&] { QTest::keyClick(&view, Qt::Key_Delete); }},
        {"Tab", [&] { QTest::keyClick(&view, Qt::Key_Tab); }},
        {"Shift+Tab", [&] { QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"Return", [&] { QTest::keyClick(&view, Qt::Key_Return); }},
        {"paste",
         [&] {
             // Fills the clipboard first, so that an unchanged text means the paste was refused
             // and not that there was nothing to paste.
             QApplication::clipboard()->setText("pasted");
             QTest::keySequence(&view, QKeySequence::Paste);
         }},
        {"cut",
         [&] {
             // Without a selection a cut would have nothing to remove, locked or not.
             view.selectAll();
             QTest::keySequence(&view, QKeySequence::Cut);
         }},
        {"undo", [&] { QTest::keySequence(&view, QKeySequence::Undo); }},
        {"a rule", [&] { view.apply("Indent lines", indent); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left the view locked, and the b below has to get in.
        view.setLocked(false);
        // The four leading spaces give Shift+Tab something to remove, and the caret inside the
        // brackets leaves characters on both sides for Backspace and Delete.
        start("    a(|)");
        QTest::keyClicks(&view, "b"); // something to undo
        view.setLocked(true);
        c.act();
        EXPECT_EQ(view.string(), "    a(b)");
    }
    // The lock stops the user's edits but not the program's: setString still replaces the text.
    view.setString("set by the program");
    EXPECT_EQ(view.string(), "set by the program");
}

TEST_F(ViewFixture, SettingTheSyntaxAfterAnEmojiColoursEveryLine) {
    // The emoji takes units 0 and 1, so the first null starts at 2, the second at 7, the string at
    // 12 and the number at 16.
    view.setString(u"\U0001F600null\nnull\n\"s\" 0x1F"_qs);
    view.setColorScheme(darkScheme());
    // The syntax comes last, so setting it must scan the text that is already there, beyond the
    // first line.
    view.setSyntax(nodraSyntax());
    EXPECT_EQ(foregroundAt(view, 2), QColor(Qt::cyan));
    EXPECT_EQ(foregroundAt(view, 7), QColor(Qt::cyan));
    EXPECT_EQ(foregroundAt(view, 12), QColor(Qt::green));
    EXPECT_EQ(foregroundAt(view, 16), QColor(Qt::yellow));
}

TEST_F(ViewFixture, StringIsTheTextSet) {
    // Qt's own toPlainText() would turn the no-break space into a space and U+2028 into a line
    // feed; string() has to keep both. U+2029 ends a paragraph, so it comes back as a line feed.
    const QString special = u"a\u00A0b\u2028c\u2029d"_qs;
    view.setString(special);
    EXPECT_EQ(view.string(), u"a\u00A0b\u2028c\nd"_qs) << "only the paragraph separator becomes a line feed";
    // A carriage return with a line feed counts as one line end, and a lone carriage return as one
    // too.
    view.setString("a\r\nb\rc");
    EXPECT_EQ(view.string(), "a\nb\nc");
}

TEST_F(ViewFixture, TextEditedFiresForUserEditsOnly) {
    int edits = 0;
    QObject::connect(&view, &TambTextView::textEdited, [&] { ++edits; });
    // Setting the text from the program must stay silent; otherwise a listener would take a loaded
    // text for a user's edit.
    view.setString("abc");
    EXPECT_EQ(edits, 0);
    QTest::keyClicks(&view, "x");
    EXPECT_EQ(edits, 1);
}

// The rules' rows, as key presses.
TEST_F(ViewFixture, RulesOnTheirKeys) {
    struct Case {
        const char* what;
        const char* before;
        std::function<void()> keys;
        const char* after;
    };
    // The returned function runs later, in the loop, so it copies the key and the modifiers
    // instead of referring to parameters that are gone by then.
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [=, this] { QTest::keyClick(&view, k, m); };
    };
    const auto type = [&](const char* text) { return [=, this] { QTest::keyClicks(&view, text); }; };
    // A unit of indentation is four spaces. Return in "  (|)" puts the caret at 2 + 4 = 6 spaces
    // and the closing bracket back at 2. Backspace after eight spaces removes four, but after "a"
    // and four spaces just one, since those spaces do not indent the line.
    const std::vector<Case> cases{
        {"( pairs", "a|", type("("), "a(|)"},
        {") steps over", "(|)", type(")"), "()|"},
        {"< pairs", "a|b", type("<"), "a<|>b"},
        {"Return between brackets", "  (|)", key(Qt::Key_Return), "  (\n      |\n  )"},
        {"Return among other lines", "x\ny\n  (|)\nz", key(Qt::Key_Return), "x\ny\n  (\n      |\n  )\nz"},
        {"Shift+Tab on lines after others", "a\nb\n    [c\n    d]\ne",
         key(Qt::Key_Backtab, Qt::ShiftModifier), "a\nb\n[c\nd]\ne"},
        {"Enter keeps the indentation", "    a|", key(Qt::Key_Enter, Qt::KeypadModifier), "    a\n    |"},
        {"Return in empty text", "|", key(Qt::Key_Return), "\n|"},
        {"Backspace in a pair", "(|)", key(Qt::Key_Backspace), "|"},
        {"Backspace after a pair", "()|", key(Qt::Key_Backspace), "|"},
        {"Backspace over a unit of spaces", "        |", key(Qt::Key_Backspace), "    |"},
        {"Backspace after text", "a    |", key(Qt::Key_Backspace), "a   |"},
        {"Tab over two lines", "[a\nb]", key(Qt::Key_Tab), "    [a\n    b]"},
        {"Tab at a caret", "a|", key(Qt::Key_Tab), "a    |"},
        {"Shift+Tab", "    [a\n    b]", key(Qt::Key_Backtab, Qt::ShiftModifier), "[a\nb]"},
        {"Shift+Tab leaves a tab", "\t|a", key(Qt::Key_Backtab, Qt::ShiftModifier), "\t|a"},
        {"Home to the first letter", "    ab|", key(Qt::Key_Home), "    |ab"},
        {"Home again to the line start", "    |ab", key(Qt::Key_Home), "|    ab"},
        {"Shift+Home keeps the right end", "    ab|", key(Qt::Key_Home, Qt::ShiftModifier), "    [ab]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.before);
        c.keys();
        // One comparison covers the text and the selection. The marks do not tell at which end of
        // a selection the caret is.
        EXPECT_EQ(marked(view.string(), view.selection()), c.after);
    }
}

TEST_F(ViewFixture, PasteReindentsAndIgnoresNonText) {
    start("  a|");
    // The pasted lines take on the indentation of the line they land in: x gets 2 + 4 = 6 spaces
    // and the closing bracket 2.
    QApplication::clipboard()->setText("(\nx\n)");
    QTest::keySequence(&view, QKeySequence::Paste);
    EXPECT_EQ(view.string(), "  a(\n      x\n  )");

    start("a|");
    // The clipboard takes ownership of the object, so it is not deleted here.
    auto* image = new QMimeData;
    image->setImageData(QImage(2, 2, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(image);
    // Pastes through the other usual key combination; an image has no text, so nothing is
    // inserted.
    QTest::keyClick(&view, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(view.string(), "a");
}

TEST_F(ViewFixture, UndoRestoresTextAndSelectionAndNamesTheStep) {
    struct Case {
        const char* before;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };
    for (const Case& c :
         std::vector<Case>{{"[a\nb]", Qt::Key_Tab, {}, "Indent lines"},
                           {"    a\n    [b]", Qt::Key_Backtab, Qt::ShiftModifier, "Unindent lines"},
                           {"  (|)", Qt::Key_Return, {}, "Add line"}}) {
        SCOPED_TRACE(c.name);
        start(c.before);
        QTest::keyClick(&view, c.key, c.modifiers);
        // Makes sure the key did something, since an undo of nothing would pass the next check as
        // well.
        EXPECT_NE(marked(view.string(), view.selection()), c.before);
        EXPECT_EQ(view.undoActionName(), c.name);
        QTest::keySequence(&view, QKeySequence::Undo);
        EXPECT_EQ(marked(view.string(), view.selection()), c.before);
        // An empty name means no step is left: the key made a single step, and start() left none
        // behind.
        EXPECT_EQ(view.undoActionName(), "");
        // The same through the undo slot that menus call, once the event loop has turned.
        QTest::keyClick(&view, c.key, c.modifiers);
        view.undo();
        QApplication::processEvents();
        EXPECT_EQ(marked(view.string(), view.selection()), c.before) << "undo from a menu";
    }
}

// Replacing runs keeps the parts of the runs it overlaps outside the range, whether it writes more runs
// than it overwrites, fewer, or as many.
TEST(TextRunsTest, ReplaceKeepsTheOuterPartsOfOverlappedRuns) {
    using Runs = TextRuns<char>;
    // Writes each run as location, plus sign, length and value, so "5+10x" is x over 5 to 15.
    const auto flat = [](const Runs& runs) {
        std::string out;
        for (const auto& run : runs.runs())
            out +=
                std::to_string(run.range.location) + "+" + std::to_string(run.range.length) + run.value + " ";
        return out;
    };
    // Replacing 5 to 15 cuts a to 0+5 and leaves 15+5 of b. An empty list over 8 to 22 just
    // clears: a keeps 8 units, b goes, and c starts at 22 with 8 left.
    struct Case {
        TextRange range;
        std::vector<Runs::Run> runs;
        std::string expected;
    };
    // Start: a over 0..10, b over 10..20, c over 20..30.
    const std::vector<Case> cases{
        {{5, 10}, {{{5, 10}, 'x'}}, "0+5a 5+10x 15+5b 20+10c "}, // two overlapped, three out
        {{12, 4},
         {{{12, 2}, 'x'}, {{14, 2}, 'y'}},
         "0+10a 10+2b 12+2x 14+2y 16+4b 20+10c "},                 // inside one run
        {{0, 30}, {{{0, 30}, 'x'}}, "0+30x "},                     // three in, one out
        {{8, 14}, {}, "0+8a 22+8c "},                              // nothing written
        {{30, 5}, {{{30, 5}, 'x'}}, "0+10a 10+10b 20+10c 30+5x "}, // past the runs
    };
    for (const auto& c : cases) {
        // Built anew for each case, because replace() changes the runs in place.
        Runs runs;
        runs.set({0, 10}, 'a');
        runs.set({10, 10}, 'b');
        runs.set({20, 10}, 'c');
        runs.replace(c.range, c.runs);
        EXPECT_EQ(flat(runs), c.expected) << c.range.location << "+" << c.range.length;
    }
}

TEST_F(ViewFixture, ASchemeBackgroundColoursTheTextAreaUntilTheSchemeGoes) {
    // Taken before any scheme is set, so it can be compared with the base colour after the scheme
    // has gone.
    const QColor plainBase = view.palette().color(QPalette::Base);
    view.setColorScheme(darkScheme());
    EXPECT_EQ(view.palette().color(QPalette::Base), plainBase) << "no background: the palette's";

    auto scheme = darkScheme();
    scheme.background = QColor("#1E1E1E");
    view.setColorScheme(scheme);
    EXPECT_EQ(view.palette().color(QPalette::Base), QColor("#1E1E1E"));
    EXPECT_EQ(view.palette().color(QPalette::Text), QColor(Qt::white)) << "plain text and caret follow";
    // The viewport is the widget on which the text is drawn, so its palette has to show the colour
    // too.
    EXPECT_EQ(view.viewport()->palette().color(QPalette::Base), QColor("#1E1E1E"));

    // Removing the scheme must bring back the earlier palette and not leave the last background
    // behind.
    view.setColorScheme(std::nullopt);
    EXPECT_EQ(view.palette().color(QPalette::Base), plainBase);
}
