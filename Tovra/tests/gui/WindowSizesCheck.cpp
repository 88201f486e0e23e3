// The built program in its first window, at the size a first start gives it: the Change Display Mode sheet is
// wide enough for its title and the About panel for its content. Screenshots show the status line, the
// action bar and the actions picker at that size.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QProcess>
#include <QRect>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <signal.h>

namespace tovra::gui {
namespace {

TEST(WindowSizesCheck, SheetsAndAboutAreAsLargeAsWhatTheyShow) {
    test::TempFolder root;
    for (const char* name : {"notes.txt", "photo.jpg", "report.pdf"})
        root.write(std::string("home/") + name, std::string(4096, 'x'));
    std::filesystem::create_directories(root / "home/folder");
    root.write(
        "config/org.dovel.tovra/conf.nodra",
        "keyBindings {\n    \"Ctrl+Alt+D\": \"core.display.mode\"\n    \"Ctrl+Alt+A\": \"core.about\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    QProcess program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    // 960 pixels, as a first start gives it on a screen of 1600.
    ASSERT_TRUE(xdotool({"windowsize", "--sync", window, "960", "720"}));
    const QRect main = windowGeometry(window);
    std::cout << "main window " << main.width() << "x" << main.height() << std::endl;
    saveScreenshot("window-sizes-main.png");

    // The sheet's title is bold 14 pixels, 20 pixels in from either side.
    ASSERT_TRUE(pressKey("ctrl+alt+d"));
    const QString sheetTitle = "Change Display Mode";
    ASSERT_TRUE(focusWindowNamed(sheetTitle));
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    titleFont.setPixelSize(14);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(sheetTitle);
    const QRect sheet = windowGeometry(visibleWindowNamed(sheetTitle));
    saveScreenshot("window-sizes-display-mode.png");
    EXPECT_GE(sheet.width(), titleWidth + 40) << "the title is " << titleWidth << " wide";
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(windowNamedClosed(sheetTitle));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // About: the name, the version and OK with room around them, not a box just around the words.
    ASSERT_TRUE(pressKey("ctrl+alt+a"));
    const QString aboutTitle = "About Tovra";
    ASSERT_TRUE(focusWindowNamed(aboutTitle));
    const QRect about = windowGeometry(visibleWindowNamed(aboutTitle));
    saveScreenshot("window-sizes-about.png");
    EXPECT_GE(about.width(), 280);
    EXPECT_GE(about.height(), 120);
    EXPECT_LT(about.width(), main.width());
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(windowNamedClosed(aboutTitle));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // The actions picker with a shortcut of three keys in view.
    ASSERT_TRUE(pressKey("ctrl+shift+p"));
    ASSERT_TRUE(focusWindowNamed("Search Action"));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "tab"}));
    saveScreenshot("window-sizes-actions-picker.png");
    ASSERT_TRUE(pressKey("Escape"));

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 15000));
}

} // namespace
} // namespace tovra::gui
