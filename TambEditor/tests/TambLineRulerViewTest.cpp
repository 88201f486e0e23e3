/*
 * Checks the ruler beside a text view: which letter it draws for a line, which messages it lists
 * for a height, its tooltip and the window that a click opens. Diagnostics are set on the view,
 * and the ruler's answers are then read back, so the tests cover the path from one to the other.
 * The fixture gives each test the same five-line text of 12 units, and the offsets in the cases
 * refer to it.
 */
#include "TambEditor/Views/TambLineRulerView.h"

#include "TambEditor/Views/TambTextView.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tamb;
using Severity = Diagnostic::Severity;

namespace {

Diagnostic note(TextRange range, Severity severity, const char* title = "t", const char* description = "") {
    return {range, Diagnostic::Message{title, description, severity}};
}

struct RulerFixture : testing::Test {
    TambTextView view;
    // Declared after the view, since members are initialised in that order and the ruler's
    // constructor is handed the view.
    TambLineRulerView* ruler = new TambLineRulerView(&view);

    void SetUp() override {
        view.resize(400, 300);
        view.show();
        // Lines: "ab" 0, "cd" 3, "" 6, "ef" 7, "gh" 10.
        view.setString("ab\ncd\n\nef\ngh");
    }

    // Takes a line number counted from 0 and returns the middle of that line's block, so rounding
    // to int cannot slip into a neighbouring line.
    int yOfLine(int line) const {
        return int(view.textBlockGeometry(view.document()->findBlockByNumber(line)).center().y());
    }
};

} // namespace

TEST_F(RulerFixture, OneMarkPerLineForItsMostSevereMessage) {
    struct Case {
        const char* what;
        std::vector<Diagnostic> diagnostics;
        // The start offset of the marked line, with the letter drawn there.
        std::vector<std::pair<qsizetype, QString>> marks;
    };
    // The range {3, 6} covers "cd", the empty line and "ef", yet only the line at 3 is marked.
    // {12, 0} follows the h at 11, so it goes to the line at 10. {6, 0} follows the line feed at
    // 5, which belongs to the line at 3. {13, 0} lies beyond the length of 12 and gets no mark.
    const std::vector<Case> cases{
        {"error and warning: E",
         {note({0, 1}, Severity::warning), note({1, 1}, Severity::error)},
         {{0, "E"}}},
        {"two warnings: W", {note({0, 1}, Severity::warning), note({1, 1}, Severity::warning)}, {{0, "W"}}},
        {"info: I", {note({3, 1}, Severity::info)}, {{3, "I"}}},
        {"three lines: one mark", {note({3, 6}, Severity::error)}, {{3, "E"}}},
        {"a link only: nothing", {{{0, 2}, Diagnostic::Link{QString("x")}}}, {}},
        // A range that holds no character of a line is marked on the line character it follows.
        {"empty, at the end of the text", {note({12, 0}, Severity::error)}, {{10, "E"}}},
        {"empty, inside a line", {note({1, 0}, Severity::error)}, {{0, "E"}}},
        {"a line end only", {note({2, 1}, Severity::error)}, {{0, "E"}}},
        {"empty, on the empty line", {note({6, 0}, Severity::error)}, {{3, "E"}}},
        {"empty, at the start of the text", {note({0, 0}, Severity::error)}, {{0, "E"}}},
        {"past the end: another text's", {note({13, 0}, Severity::error)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the previous case's diagnostics, so the marks do not add up from case to case.
        view.setDiagnostics(c.diagnostics);
        EXPECT_EQ(ruler->visibleMarks(), c.marks);
    }
}

TEST_F(RulerFixture, ClickBesideALineListsItsMessagesInOrder) {
    view.setDiagnostics({note({0, 1}, Severity::warning, "first"), note({1, 1}, Severity::error, "second"),
                         note({3, 8}, Severity::error, "long")});
    const auto titles = [&](int y) {
        std::vector<QString> result;
        for (const Stamp& stamp : ruler->stampsAt(y))
            result.push_back(stamp.message.title);
        return result;
    };
    EXPECT_EQ(titles(yOfLine(0)), (std::vector<QString>{"first", "second"}));
    for (int line : {1, 3, 4})
        EXPECT_EQ(titles(yOfLine(line)), std::vector<QString>{"long"}) << "line " << line;
    EXPECT_TRUE(titles(yOfLine(2)).empty()) << "an empty line";
    EXPECT_TRUE(titles(-5).empty()) << "above the first line";
    EXPECT_TRUE(titles(yOfLine(4) + 40).empty()) << "below the last line";
}

TEST_F(RulerFixture, HoveringBesideALineShowsItsMessages) {
    // The empty range at the end of the text belongs to the last line here too. The title is plain
    // text and gets escaped, while the description is HTML and keeps its tags.
    view.setDiagnostics({note({12, 0}, Severity::error, "Nodra <Parsing> Error", "expected <b>value</b>"),
                         note({0, 1}, Severity::warning, "first")});
    EXPECT_EQ(ruler->toolTipAt(yOfLine(4)), "<b>Nodra &lt;Parsing&gt; Error</b><br>expected <b>value</b>");
    EXPECT_EQ(ruler->toolTipAt(yOfLine(0)), "<b>first</b>");
    EXPECT_EQ(ruler->toolTipAt(yOfLine(1)), "");
}

TEST_F(RulerFixture, MessagesWindowRendersHtmlAndLoadsNothing) {
    view.setDiagnostics(
        {note({0, 2}, Severity::error, "Bad <value>", "<b>x</b><br>y<img src=\"file:///etc/hostname\">")});
    // A click at the line's height opens the window with that line's messages.
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(16, yOfLine(0)));
    DiagnosticWindow* window = ruler->messagesWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Messages");
    EXPECT_GE(window->width(), DiagnosticWindow::panelWidth);
    const QString html = window->html();
    // The bold tag comes back as a span of weight 700, which shows that the description was read
    // as markup. The string matched is the form in which Qt writes HTML.
    EXPECT_TRUE(html.contains("font-weight:700;\">x</span>")) << html.toStdString();
    EXPECT_TRUE(html.contains("Bad &lt;value&gt;"));
    const QTextDocument* document = window->findChild<QTextEdit*>()->document();
    // The image tag stays without data: the document holds no resource for its address, so showing
    // a message reads no file.
    EXPECT_TRUE(document->resource(QTextDocument::ImageResource, QUrl("file:///etc/hostname")).isNull());

    QTest::keyClick(window, Qt::Key_Escape);
    // Lets pending events run, so the check sees the ruler after the window has gone.
    QApplication::processEvents();
    EXPECT_EQ(ruler->messagesWindow(), nullptr);
}
