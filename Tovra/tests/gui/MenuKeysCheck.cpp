// Keys around menus in the built program: after a menu-bar menu is closed with one Escape, F7 reaches the
// window again; in the favorites menu (Ctrl+D), a letter that hides the row under a resting pointer leaves
// the first match highlighted, so that one Return opens it.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QRect>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

QString otherWindow(const QProcess& program, const QString& main) {
    for (const QString& window :
         xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
             .split('\n', Qt::SkipEmptyParts))
        if (window != main)
            return window;
    return {};
}

TEST(MenuKeysCheck, EscapeFromTheMenuBarAndAFilterUnderTheRestingPointer) {
    test::TempFolder root;
    fs::create_directories(root / "home/work");
    fs::create_directories(root / "home/other");
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    root.write(
        "state/org.dovel.tovra/defaults.json",
        "{\"core.windowConfiguration\": [{\"activePosition\": \"left\", \"panes\": {"
        "\"left\": [{\"id\": \"L\", \"localDirectoryAbsolutePath\": \"" +
            root / "home/work" +
            "\"}], \"right\": [{\"id\": \"R\", \"position\": false, \"localDirectoryAbsolutePath\": \"" +
            root / "home/other" + "\"}]}}]}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home/work"));
    ASSERT_FALSE(window.isEmpty());
    QString title;
    const auto elsewhere = [&] {
        return waitFor([&] { return !xdotoolOutput({"getwindowname", window}).endsWith("home)"); });
    };
    ASSERT_TRUE(elsewhere());

    // The File menu opened with a click on its title and closed with Escape; F7 then asks for a folder name.
    const QRect frame = windowGeometry(window);
    ASSERT_TRUE(
        xdotool({"mousemove", "--sync", QString::number(frame.x() + 20), QString::number(frame.y() + 8)}));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no File menu";
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(pressKey("F7"));
    EXPECT_TRUE(programWindowsBecome(program, 2)) << "F7 did not reach the window";
    saveScreenshot("menu-keys-after-escape.png");
    if (!otherWindow(program, window).isEmpty()) {
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", otherWindow(program, window)}));
        ASSERT_TRUE(pressKey("Escape"));
        ASSERT_TRUE(programWindowsBecome(program, 1));
    }
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // Favorites: Home, Desktop, Documents, Downloads, a separator and "/". The pointer rests on the last
    // row; "h" leaves Home alone, and one Return goes there.
    ASSERT_TRUE(pressKey("ctrl+d"));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no favorites menu";
    const QRect menu = windowGeometry(otherWindow(program, window));
    ASSERT_TRUE(xdotool(
        {"mousemove", "--sync", QString::number(menu.x() + 30), QString::number(menu.bottom() - 10)}));
    ASSERT_TRUE(pressKey("h"));
    saveScreenshot("menu-keys-filtered.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitForTitleEnding(window, "home)", title)) << title.toStdString();

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
