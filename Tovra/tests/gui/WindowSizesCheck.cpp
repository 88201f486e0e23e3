// The built program in its first window, at the size a first start gives it: the Change Display Mode sheet is
// wide enough for its title and the About panel for its content. Screenshots show the status line, the
// action bar and the actions picker at that size.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <algorithm>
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

    Program program;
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

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// The longest run of nearly black pixels in a row of the area.
int longestDarkRun(const QImage& screen, const QRect& area) {
    int longest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int run = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = screen.pixelColor(x, y);
            run = pixel.red() < 40 && pixel.green() < 40 && pixel.blue() < 40 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// At the width of a first start the status line of each pane shows the free space, the others' texts cut
// to make room. The free space's format ends in full blocks, a mark no other text of the window draws.
TEST(WindowSizesCheck, TheStatusLineShowsTheFreeSpaceAt960Pixels) {
    test::TempFolder root;
    for (int i = 0; i < 8; ++i)
        root.write("home/file " + std::to_string(i) + ".txt", std::string(i + 15, 'x'));
    for (const char* folder : {"home/alpha", "home/beta"})
        std::filesystem::create_directories(root / folder);
    root.write(
        "config/org.dovel.tovra/conf.nodra",
        "behavior {\n    theme: \"Default\"\n"
        "    volumeSpace {\n        show: \"always\"\n"
        "        format: \"${availableSpace} of ${totalSpace} free \u2588\u2588\u2588\u2588\u2588\u2588\"\n"
        "    }\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(xdotool({"windowsize", "--sync", window, "960", "720"}));
    ASSERT_TRUE(answered(window));
    const QRect main = windowGeometry(window);
    ASSERT_EQ(main.width(), 960);
    // Each pane's lower part: its status line, above the action bar.
    const QRect left(main.left(), main.top() + main.height() / 2, main.width() / 2, main.height() / 2);
    const QRect right = left.translated(main.width() / 2, 0);
    QImage screen;
    const bool shown = waitFor([&] {
        screen = QImage(saveScreenshot("window-sizes-status-free-space.png"));
        return longestDarkRun(screen, left) >= 30 && longestDarkRun(screen, right) >= 30;
    });
    EXPECT_TRUE(shown) << "the free space's blocks are not drawn: runs of " << longestDarkRun(screen, left)
                       << " and " << longestDarkRun(screen, right) << " pixels";

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// The row of the area that holds its longest run of nearly black pixels; -1 without one.
int darkestRow(const QImage& image, const QRect& area) {
    int row = -1, longest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if (const int run = longestDarkRun(image, QRect(area.left(), y, area.width(), 1)); run > longest) {
            longest = run;
            row = y;
        }
    }
    return row;
}

// At the width of a first start, with three files selected, the status line shows how many are selected:
// the summary gives way first. The free space's blocks mark the line; the strip of the line changes when
// the count comes, where a line without it would look as before.
TEST(WindowSizesCheck, TheStatusLineShowsTheSelectionCountAt960Pixels) {
    test::TempFolder root;
    for (int i = 0; i < 5; ++i)
        root.write("home/file " + std::to_string(i) + ".txt", std::string(i + 9, 'x'));
    for (int i = 0; i < 12; ++i)
        std::filesystem::create_directories(root / ("home/folder " + std::to_string(i)));
    root.write(
        "config/org.dovel.tovra/conf.nodra",
        "behavior {\n    theme: \"Default\"\n"
        "    volumeSpace {\n        show: \"always\"\n"
        "        format: \"${availableSpace} of ${totalSpace} free \u2588\u2588\u2588\u2588\u2588\u2588\"\n"
        "    }\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(xdotool({"windowsize", "--sync", window, "960", "720"}));
    ASSERT_TRUE(answered(window));
    const QRect main = windowGeometry(window);
    ASSERT_EQ(main.width(), 960);
    // The left pane's lower half, in the window's coordinates.
    const QRect lower(0, main.height() / 2, main.width() / 2, main.height() / 2);
    QImage pane;
    ASSERT_TRUE(waitFor([&] {
        pane = windowImage(window, lower);
        return longestDarkRun(pane, pane.rect()) >= 30;
    })) << "the free space's blocks are not drawn";
    // The strip of the status line around the blocks, across the pane.
    const int row = lower.top() + darkestRow(pane, pane.rect());
    const QRect line(0, row - 6, lower.width(), 13);
    ASSERT_TRUE(windowAreaSettles(window, line, QImage()));
    const QImage before = windowImage(window, line);
    saveScreenshot("window-sizes-status-nothing-selected.png");

    // The last three rows are files.
    for (const char* key : {"End", "shift+Up", "shift+Up", "shift+Up"})
        ASSERT_TRUE(pressKey(key));
    EXPECT_TRUE(windowAreaSettles(window, line, before))
        << "the status line looks as it did with nothing selected";
    saveScreenshot("window-sizes-status-three-selected.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
