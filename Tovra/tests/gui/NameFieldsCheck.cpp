// Fields that edit a name or a path in the built program show a line feed by its symbol and act on the
// bytes they show. F2 on "ctl<LF>name", Home, "A", End, "Z" and Return renames it to "Actl<LF>nameZ", never
// to a name with the symbol in it. Beside the folders "nl dir" and "nl<LF>dir", the F5 prompt towards
// "nl<LF>dir" shows "nl␊dir" (the field's text, copied, says so) and the file lands there; Ctrl+L there shows
// the same text and "/inner" typed after it loads "nl<LF>dir/inner".
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

// A program whose left pane shows left and right pane right, the left one active; the title names the
// active pane's folder.
QString startWithFolders(Program& program, const test::TempFolder& root, const std::string& left,
                         const std::string& right) {
    root.write("state/org.dovel.tovra/defaults.json",
               "{\"core.windowConfiguration\": [{\"activePosition\": \"left\", \"panes\": {"
               "\"left\": [{\"id\": \"L\", \"localDirectoryAbsolutePath\": \"" +
                   left +
                   "\"}], "
                   "\"right\": [{\"id\": \"R\", \"position\": false, \"localDirectoryAbsolutePath\": \"" +
                   right + "\"}]}}]}\n");
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    return startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                                QString::fromStdString(root / "home"));
}

// The text of the focused field, as Ctrl+A and Ctrl+C copy it; empty when nothing came.
QString fieldText() {
    QGuiApplication::clipboard()->clear();
    pressKeys({"ctrl+a", "ctrl+c"});
    QString text;
    waitFor([&] {
        text = QGuiApplication::clipboard()->text();
        return !text.isEmpty();
    });
    return text;
}

TEST(NameFieldsCheck, ARenameEditedAtBothEndsKeepsTheLineFeed) {
    test::TempFolder root;
    root.write("home/left/ctl\nname", "content");
    fs::create_directories(root / "home/right");
    Program program;
    const QString window = startWithFolders(program, root, root / "home/left", root / "home/right");
    ASSERT_FALSE(window.isEmpty());

    // Rows: the go-up row and ctl<LF>name.
    ASSERT_TRUE(pressKeys({"Home", "Down", "F2"}));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no rename prompt";
    ASSERT_TRUE(pressKey("Home"));
    ASSERT_TRUE(xdotool({"type", "A"}));
    ASSERT_TRUE(pressKey("End"));
    ASSERT_TRUE(xdotool({"type", "Z"}));
    saveScreenshot("name-fields-rename.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitFor([&] { return fs::exists(root / "home/left/Actl\nnameZ"); }));
    EXPECT_FALSE(fs::exists(root / "home/left/Actl\u240AnameZ"));
    EXPECT_FALSE(fs::exists(root / "home/left/ctl\nname"));
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

TEST(NameFieldsCheck, PathFieldsShowTheLineFeedAndActOnThatFolder) {
    test::TempFolder root;
    root.write("home/left/f.txt", "f");
    root.write("home/names/nl\ndir/inner/x.txt", "x");
    fs::create_directories(root / "home/names/nl dir/inner");
    const std::string shown = root / "home/names/nl\u240Adir";
    Program program;
    const QString window = startWithFolders(program, root, root / "home/left", root / "home/names/nl\ndir");
    ASSERT_FALSE(window.isEmpty());

    // F5 on f.txt: the prompt proposes the right pane's folder, with the line feed's symbol.
    ASSERT_TRUE(pressKeys({"Home", "Down", "F5"}));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no copy prompt";
    saveScreenshot("name-fields-copy-prompt.png");
    EXPECT_EQ(fieldText().toStdString(), shown);
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitFor([&] { return fs::exists(root / "home/names/nl\ndir/f.txt"); }));
    EXPECT_FALSE(fs::exists(root / "home/names/nl dir/f.txt"));
    ASSERT_TRUE(programWindowsBecome(program, 1));

    // Tab to the right pane, Ctrl+L: the same text; "/inner" after it loads nl<LF>dir's inner.
    QString title;
    // Without a window manager the keyboard focus need not come back to the main window when the prompt
    // closes: the window is focused again until Tab reaches it.
    ASSERT_TRUE(waitFor([&] {
        xdotool({"windowfocus", "--sync", window});
        pressKey("Tab");
        return waitForTitleEnding(window, "nl\u240Adir)", title, 2000);
    })) << title.toStdString();
    ASSERT_TRUE(pressKey("ctrl+l"));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no Go to Path prompt";
    EXPECT_EQ(fieldText().toStdString(), shown);
    ASSERT_TRUE(pressKey("End"));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "/inner"}));
    saveScreenshot("name-fields-go-to-path.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitForTitleEnding(window, "nl\u240Adir/inner)", title)) << title.toStdString();
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
