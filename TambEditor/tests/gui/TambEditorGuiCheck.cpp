/*
 * Plays a user session against a real editor window: keys and clicks go out through an external
 * xdotool process, and results are read from the editor's own objects. Keyboard input reaches
 * whichever window has the focus, so the test first waits for exposure, activation and focus.
 * Later steps build on earlier ones: the text typed at the start fixes the offsets that the undo,
 * search, diagnostics and click steps expect. Input arrives asynchronously, so direct reads come
 * only after an until() has seen the step take effect.
 */
#include "Platform/Text/Locale.h"
#include "Platform/tests/WaitLimit.h"
#include "TambEditor/Views/TambEditorView.h"
#include "TambEditor/Views/TambLineRulerView.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <functional>
#include <gtest/gtest.h>

// Drives a window holding the editor with xdotool on an X server of its own (cmake/run-under-xvfb) and
// saves screenshots in the build folder.
using namespace tamb;

namespace {

// The window takes the events xdotool sends in their order; a check waits for what they do (until()).
QString xdotool(const QStringList& arguments) {
    // waitForFinished() blocks without running the window's event loop, so the input stays queued
    // until the next until(). A failed start or a timeout is not reported here; the output is then
    // empty or partial.
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(platform::test::waitLimitMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Processes events until done() holds; false after the wait limit.
bool until(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, platform::test::waitLimitMs);
}

// Window id 0 grabs the whole screen, so a separate top-level window such as the pop-up is in the
// picture too.
void screenshot(const char* name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(TAMB_SCREENSHOT_FOLDER "/") + name);
}

Syntax nodraSyntax() {
    return {{"null", "true", "false"}, {u'"'}, {"0x"}};
}

ColorScheme darkScheme() {
    return {QColor("#DDDDDD"), QColor("#6E1E1E"), QColor("#6E5A1E"),
            QColor("#C586C0"), QColor("#B5CEA8"), QColor("#CE9178")};
}

// Asks Qt's own widget list, which does not show that the X server knows the window; the test
// searches for it with xdotool as well.
bool messagesShown() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == "Messages")
            return true;
    return false;
}

} // namespace

TEST(TambEditorGui, TypingRulesUndoFindAndMessages) {
    QWidget window;
    window.setWindowTitle("Tamb editor check");
    auto* editor = new TambEditorView(&window);
    editor->setGeometry(0, 0, 500, 300);
    window.resize(500, 300);
    QPalette dark = editor->textView()->palette();
    dark.setColor(QPalette::Base, QColor("#1E1E1E"));
    dark.setColor(QPalette::Text, QColor("#DDDDDD"));
    editor->textView()->setPalette(dark);
    editor->setSyntax(nodraSyntax());
    editor->setColorScheme(darkScheme());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::test::waitLimitMs));
    window.activateWindow();
    editor->textView()->setFocus();
    ASSERT_TRUE(until([&] { return window.isActiveWindow() && editor->textView()->hasFocus(); }));

    xdotool({"type", "--delay", "30", "a {"});
    xdotool({"key", "Return"});
    xdotool({"type", "--delay", "30", "b: 0x1F"});
    xdotool({"key", "Tab"});
    // The second line starts at offset 4, and the caret stands at column 11 after "b: 0x1F". Tab
    // adds four blanks there, not one up to the next multiple of four, which puts the caret at 19.
    EXPECT_TRUE(until([&] { return editor->string() == "a {\n    b: 0x1F    \n}"; }))
        << editor->string().toStdString();
    xdotool({"key", "shift+Tab"});
    EXPECT_TRUE(until([&] { return editor->string() == "a {\nb: 0x1F    \n}"; }))
        << "Shift+Tab takes the line's unit away: " << editor->string().toStdString();
    EXPECT_EQ(editor->textView()->undoActionName(), "Unindent lines");
    xdotool({"key", "ctrl+z"});
    EXPECT_TRUE(until([&] { return editor->string() == "a {\n    b: 0x1F    \n}"; }))
        << editor->string().toStdString();
    EXPECT_EQ(editor->textView()->selection(), (TextRange{19, 0})) << "undo restores the caret";
    xdotool({"key", "ctrl+f"});
    EXPECT_TRUE(until([&] { return editor->findField()->isVisible(); }));
    xdotool({"type", "b"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(until([&] {
        return editor->textView()->selection() == TextRange{8, 1};
    })) << "the search wraps to the one b";
    xdotool({"key", "Escape"});

    editor->setDiagnostics(
        {{{8, 1}, Diagnostic::Message{"Unknown key", "<b>b</b> is not known", Diagnostic::Severity::error}},
         {{20, 1}, Diagnostic::Message{"Note", "a closer", Diagnostic::Severity::info}}});
    // A mark carries the offset of its line's start, not of its diagnostic: the range at 8 lies on
    // the line that starts at 4, while the closing brace at 20 is itself a line start.
    const std::vector<std::pair<qsizetype, QString>> marks{{4, "E"}, {20, "I"}};
    EXPECT_TRUE(until([&] { return editor->lineRulerView()->visibleMarks() == marks; }));
    screenshot("tamb-editor.png");

    TambTextView* text = editor->textView();
    const QRectF line2 = text->textBlockGeometry(text->document()->findBlockByNumber(1));
    // Takes the height from the text's geometry but maps it through the ruler, which relies on
    // both views having the same vertical origin.
    const QPoint mark = editor->lineRulerView()->mapToGlobal(QPoint(16, int(line2.center().y())));
    xdotool({"mousemove", QString::number(mark.x()), QString::number(mark.y()), "click", "1"});
    EXPECT_TRUE(until(messagesShown));
    EXPECT_TRUE(until([] {
        return !xdotool({"search", "--name", "^Messages$"}).isEmpty();
    })) << "an X window titled Messages";
    screenshot("tamb-messages.png");

    const QPoint inText = text->viewport()->mapToGlobal(QPoint(100, 10));
    xdotool({"mousemove", QString::number(inText.x()), QString::number(inText.y()), "click", "1"});
    EXPECT_TRUE(until([] { return !messagesShown(); })) << "a click in the text closes the pop-up";
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // On Unix, QApplication's constructor sets the C locale from the environment, so the program's
    // own choice has to come after it.
    platform::text::useProgramLocale();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
