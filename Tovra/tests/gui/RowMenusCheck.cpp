// Menus placed from the cursor row in the built program open at that row as the list draws it, also once
// the list is scrolled: Open With (Shift+Return), the file menu (Shift+F10) and Share (a user binding) after
// End and after End and 30 times Up in a 200-file folder, in the table and the one-, two- and three-column
// display modes. The cursor row is found on the screen by its colour.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

// The Default theme's cursor row in a focused list.
const QColor cursorColour(0x5B, 0x8E, 0xD8);

// The cursor row on the screen: the bounding box of the cursor colour in the left half of the window.
QRect cursorRow(const QString& window) {
    const QRect place = windowGeometry(window);
    const QImage image = windowImage(window, QRect(0, 0, place.width() / 2, place.height()));
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == cursorColour)
                found |= QRect(x, y, 1, 1);
    return found.translated(place.topLeft());
}

// The program's one visible window other than its main window; empty when there is none.
QString popUpWindow(const QProcess& program, const QString& main) {
    const auto windows =
        xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
            .split('\n', Qt::SkipEmptyParts);
    for (const QString& window : windows)
        if (window != main)
            return window;
    return {};
}

struct RowMenu {
    const char* name;
    const char* key;
    // The point the menu is anchored at, from the row.
    QPoint (*anchor)(const QRect& row);
};

const RowMenu rowMenus[] = {
    {"open-with", "shift+Return", [](const QRect& row) { return QPoint(row.left(), row.bottom() + 1); }},
    {"file-menu", "shift+F10", [](const QRect& row) { return QPoint(row.left(), row.bottom() + 1); }},
    {"share", "ctrl+alt+s", [](const QRect& row) { return row.topLeft() + QPoint(10, 10); }},
};

// Opens the menu with its key and expects it at the anchor, or just above the row where the screen has no
// room below; then closes it.
void expectMenuAtRow(QProcess& program, const QString& main, const RowMenu& menu, const QString& shot) {
    SCOPED_TRACE(shot.toStdString());
    const QRect row = cursorRow(main);
    ASSERT_FALSE(row.isEmpty()) << "no cursor row on the screen";
    ASSERT_TRUE(pressKey(menu.key));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no menu";
    const QString popUp = popUpWindow(program, main);
    const QRect shown = windowGeometry(popUp);
    saveScreenshot(shot);
    const QPoint anchor = menu.anchor(row);
    constexpr int slack = 4;
    const bool below = std::abs(shown.top() - anchor.y()) <= slack;
    const bool above = std::abs(shown.bottom() + 1 - row.top()) <= slack;
    EXPECT_TRUE(below || above) << "menu at y " << shown.top() << ".." << shown.bottom() << ", row at "
                                << row.top() << ".." << row.bottom();
    EXPECT_LE(std::abs(shown.left() - anchor.x()), slack)
        << "menu at x " << shown.left() << ", row at x " << row.left();
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(programWindowsBecome(program, 1)) << "the menu stayed";
}

TEST(RowMenusCheck, MenusOpenAtTheCursorRowOfAScrolledListInEveryDisplayMode) {
    test::TempFolder root;
    for (int i = 1; i <= 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "home/many/f%03d.txt", i);
        root.write(name, "x");
    }
    fs::create_directories(root / "home/other");
    root.write("config/org.dovel.tovra/conf.nodra",
               "keyBindings {\n"
               "    \"Ctrl+Alt+S\": \"core.share\"\n"
               "    \"Ctrl+Alt+1\": {id: \"core.display.mode\", mode: \"table\"}\n"
               "    \"Ctrl+Alt+2\": {id: \"core.display.mode\", mode: \"1column\"}\n"
               "    \"Ctrl+Alt+3\": {id: \"core.display.mode\", mode: \"2columns\"}\n"
               "    \"Ctrl+Alt+4\": {id: \"core.display.mode\", mode: \"3columns\"}\n"
               "}\n");
    root.write("state/org.dovel.tovra/defaults.json",
               "{\"core.windowConfiguration\": [{\"activePosition\": \"left\", \"panes\": {"
               "\"left\": [{\"id\": \"L\", \"localDirectoryAbsolutePath\": \"" +
                   root / "home/many" +
                   "\"}], "
                   "\"right\": [{\"id\": \"R\", \"position\": false, \"localDirectoryAbsolutePath\": \"" +
                   root / "home/other" + "\"}]}}]}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    const QStringList modes = {"table", "1column", "2columns", "3columns"};
    for (int mode = 0; mode < modes.size(); ++mode) {
        SCOPED_TRACE(modes[mode].toStdString());
        ASSERT_TRUE(pressKey(QStringLiteral("ctrl+alt+%1").arg(mode + 1)));
        ASSERT_TRUE(pressKeys({"Home", "End"}));
        for (const RowMenu& menu : rowMenus)
            expectMenuAtRow(program, window, menu,
                            QStringLiteral("row-menu-%1-end-%2.png").arg(modes[mode], menu.name));
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(pressKey("Up"));
        for (const RowMenu& menu : rowMenus)
            expectMenuAtRow(program, window, menu,
                            QStringLiteral("row-menu-%1-up-%2.png").arg(modes[mode], menu.name));
    }

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
