// The actions picker in the built program: Ctrl+Shift+P opens "Search Action", typing "hidden" and Return
// runs Show Hidden Files; the next opening shows the same query with that action selected, Alt shows the
// ids. SIGTERM then saves the last action and the pane's hidden-files setting. After a query is typed,
// Return runs the first row, not the row selected before. Once the picker has closed (with no window
// manager to give the main window back its focus), Tab, Go to Path and the cursor keys act on one pane,
// the only one drawn with an active cursor.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QByteArray>
#include <QClipboard>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <utility>

namespace tovra::gui {
namespace {

const QString actionsPickerTitle = "Search Action";

TEST(ActionsPickerCheck, CtrlShiftPRunsAnActionAndReopensOnIt) {
    test::TempFolder root;
    root.write("home/src/a.txt", "1");
    root.write("home/src/.hidden", "h");
    std::filesystem::create_directories(root / "home/dst");
    const std::string src = root / "home/src";
    const std::string dst = root / "home/dst";
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    root.write("state/org.dovel.tovra/defaults.json",
               "{\"core.windowConfiguration\": [{\"activePosition\": \"left\", \"panes\": {"
               "\"left\": [{\"id\": \"L\", \"localDirectoryAbsolutePath\": \"" +
                   src +
                   "\"}], "
                   "\"right\": [{\"id\": \"R\", \"position\": false, \"localDirectoryAbsolutePath\": \"" +
                   dst + "\"}]}}]}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    ASSERT_TRUE(pressKey("ctrl+shift+p"));
    ASSERT_TRUE(focusWindowNamed(actionsPickerTitle));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "hidden"}));
    saveScreenshot("actions-typed.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(windowNamedClosed(actionsPickerTitle));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    saveScreenshot("actions-hidden-listed.png");

    ASSERT_TRUE(pressKey("ctrl+shift+p"));
    ASSERT_TRUE(focusWindowNamed(actionsPickerTitle));
    saveScreenshot("actions-picker.png");
    ASSERT_TRUE(xdotool({"keydown", "alt"}));
    saveScreenshot("actions-ids.png");
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(windowNamedClosed(actionsPickerTitle));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));

    QFile store(QString::fromStdString(root / "state/org.dovel.tovra/defaults.json"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const auto saved = QJsonDocument::fromJson(store.readAll()).object();
    EXPECT_EQ(saved.value("core.lastActionInfo").toArray(), (QJsonArray{"core.display.hidden", "hidden"}));
    const auto windows = saved.value("core.windowConfiguration").toArray();
    ASSERT_EQ(windows.size(), 1);
    const auto left = windows.at(0).toObject().value("panes").toObject().value("left").toArray();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.at(0).toObject().value("showHiddenFiles").toBool());
}

// The store's last action: its id and the query it was chosen with.
QJsonArray savedLastAction(const test::TempFolder& root) {
    QFile store(QString::fromStdString(root / "state/org.dovel.tovra/defaults.json"));
    if (!store.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(store.readAll()).object().value("core.lastActionInfo").toArray();
}

// The picker reopens on Inverse Ordering, run last; typing "Ordering" ranks Ordering first, Inverse
// Ordering second, and Return runs Ordering: a row selected before the query changed does not stay
// selected by its place.
TEST(ActionsPickerCheck, AfterTypingReturnRunsTheFirstRowNotTheOneSelectedBefore) {
    test::TempFolder root;
    root.write("home/a.txt", "1");
    root.write("home/b.txt", "2");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    ASSERT_TRUE(pressKey("ctrl+shift+p"));
    ASSERT_TRUE(focusWindowNamed(actionsPickerTitle));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "Inverse Ordering"}));
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(windowNamedClosed(actionsPickerTitle));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    ASSERT_TRUE(pressKey("ctrl+shift+p"));
    ASSERT_TRUE(focusWindowNamed(actionsPickerTitle));
    saveScreenshot("actions-reopened-on-inverse-ordering.png");
    // The remembered query is selected: typing replaces it.
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "Ordering"}));
    saveScreenshot("actions-ordering-typed.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(windowNamedClosed(actionsPickerTitle));
    // Ordering asks for the ordering in a sheet.
    ASSERT_TRUE(programWindowsBecome(program, 2));
    saveScreenshot("actions-ordering-ran.png");
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(programWindowsBecome(program, 1));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
    EXPECT_EQ(savedLastAction(root), (QJsonArray{"core.ordering", "Ordering"}));
}

// Pixels of the default theme's active cursor bar, drawn whole in the key window and at half strength
// over white in a window that is not.
int activeCursorPixels(const QImage& image, const QRect& area) {
    const auto near = [](const QColor& colour, int r, int g, int b) {
        return std::abs(colour.red() - r) <= 8 && std::abs(colour.green() - g) <= 8 &&
               std::abs(colour.blue() - b) <= 8;
    };
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            count += near(colour, 0x5B, 0x8E, 0xD8) || near(colour, 0xAD, 0xC6, 0xEB);
        }
    }
    return count;
}

// The clipboard's text as UTF-8.
QByteArray clipboardText() {
    return QGuiApplication::clipboard()->text().toUtf8();
}

// Presses the keys, then Copy Path, until the clipboard holds path: a list's rows come from work in the
// background. False when it never did.
bool copiedPathBecomes(const QStringList& keys, const std::string& path) {
    return waitFor([&] {
        pressKeys(keys);
        pressKey("ctrl+alt+c");
        return waitFor([&] { return clipboardText() == QByteArray::fromStdString(path); }, 500);
    });
}

// The active cursor pixels in the left and the right half of the image.
std::pair<int, int> activeCursorsByPane(const QImage& shown) {
    // Right of the rows' icons, whose blues come near the bar's.
    const int half = shown.width() / 2, bottom = shown.height() - 1, icons = 32;
    return {activeCursorPixels(shown, QRect(QPoint(icons, 0), QPoint(half - 4, bottom))),
            activeCursorPixels(shown, QRect(QPoint(half + icons, 0), QPoint(shown.width() - 1, bottom)))};
}

// Waits until the window draws an active cursor in one pane only (the left one when leftActive) and keeps
// drawing it so: a pane repaints its cursor after the focus moved. The active cursor pixels by pane as
// last seen; -1 each when the window's place is unknown.
std::pair<int, int> activeCursorsSettle(const QString& window, bool leftActive, const QString& screenshot) {
    std::pair<int, int> seen{-1, -1};
    windowAreaSettles(window, {}, {}, [&](const QImage& shown) {
        seen = activeCursorsByPane(shown);
        const auto [active, inactive] = leftActive ? seen : std::pair(seen.second, seen.first);
        return active > 100 && inactive == 0;
    });
    saveScreenshot(screenshot);
    return seen;
}

// With no window manager the main window is not given back its focus when the picker closes; the keys
// reach it all the same (the pointer is over it). Tab makes the right pane the active one: the cursor keys
// move its cursor, Copy Path copies its row, Go to Path loads Target there, and only its cursor is drawn
// active; Tab again makes the left one active in the same way.
TEST(ActionsPickerCheck, AfterThePickerClosesTheKeysTheCursorAndTheActionsFollowOnePane) {
    test::TempFolder root;
    for (const char* name : {"home/src/a.txt", "home/src/b.txt", "home/dst/c.txt", "home/dst/d.txt",
                             "home/Target/t1.txt", "home/Target/t2.txt"})
        root.write(name, "1");
    const std::string home = root / "home";
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    root.write("state/org.dovel.tovra/defaults.json",
               "{\"core.windowConfiguration\": [{\"activePosition\": \"left\", \"panes\": {"
               "\"left\": [{\"id\": \"L\", \"localDirectoryAbsolutePath\": \"" +
                   home + "/src" +
                   "\"}], "
                   "\"right\": [{\"id\": \"R\", \"position\": false, \"localDirectoryAbsolutePath\": \"" +
                   home + "/dst" + "\"}]}}]}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    const QString window = startAndFocusProgram(
        program, programEnvironment(QString::fromStdString(root.path())), QString::fromStdString(home));
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(copiedPathBecomes({"End"}, home + "/src/b.txt")) << clipboardText().toStdString();
    const QRect frame = windowGeometry(window);
    ASSERT_FALSE(frame.isEmpty());
    ASSERT_TRUE(xdotool(
        {"mousemove", "--sync", QString::number(frame.center().x()), QString::number(frame.center().y())}));

    ASSERT_TRUE(pressKey("ctrl+shift+p"));
    ASSERT_TRUE(focusWindowNamed(actionsPickerTitle));
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(windowNamedClosed(actionsPickerTitle));

    ASSERT_TRUE(pressKey("Tab"));
    EXPECT_TRUE(copiedPathBecomes({"End"}, home + "/dst/d.txt")) << clipboardText().toStdString();
    ASSERT_TRUE(pressKey("ctrl+l"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    ASSERT_TRUE(pressKey("ctrl+a"));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", QString::fromStdString(home + "/Target")}));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    QString title;
    EXPECT_TRUE(waitForTitleEnding(window, "Target)", title)) << title.toStdString();
    // Rows of Target: the go-up row, t1.txt, t2.txt.
    EXPECT_TRUE(copiedPathBecomes({"Home", "Down"}, home + "/Target/t1.txt"))
        << clipboardText().toStdString();
    const auto [left, right] = activeCursorsSettle(window, false, "panes-right-active-after-picker.png");
    EXPECT_EQ(left, 0) << "the left pane draws an active cursor";
    EXPECT_GT(right, 100) << "the right pane draws no active cursor";

    // Tab goes back to the left pane.
    ASSERT_TRUE(pressKey("Tab"));
    EXPECT_TRUE(copiedPathBecomes({"Home", "Down"}, home + "/src/a.txt")) << clipboardText().toStdString();
    const auto [leftAgain, rightAgain] =
        activeCursorsSettle(window, true, "panes-left-active-after-picker.png");
    EXPECT_GT(leftAgain, 100) << "the left pane draws no active cursor";
    EXPECT_EQ(rightAgain, 0) << "the right pane draws an active cursor";

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// Under the Commander theme (cyan text) the picker draws on the theme's deep blue, not on the desktop's
// light grey; the favorites menu's title too.
TEST(ActionsPickerCheck, TheCommanderThemeDrawsPopUpsOnItsOwnGround) {
    test::TempFolder root;
    root.write("home/a.txt", "1");
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    theme: \"Commander\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    ASSERT_TRUE(pressKey("ctrl+shift+p"));
    ASSERT_TRUE(focusWindowNamed(actionsPickerTitle));
    const QString picker = visibleWindowNamed(actionsPickerTitle);
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "hid"}));
    // Inside the bar's margin, beside the query field, once the picker is drawn: the colours last seen.
    const QColor ground(0x00, 0x00, 0x80);
    QColor top, bottom;
    waitFor([&] {
        const QImage shown = windowImage(picker);
        if (shown.isNull())
            return false;
        top = shown.pixelColor(3, 3);
        bottom = shown.pixelColor(3, shown.height() - 4);
        return top == ground && bottom == ground;
    });
    saveScreenshot("actions-commander.png");
    EXPECT_EQ(top, ground);
    EXPECT_EQ(bottom, ground);
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(windowNamedClosed(actionsPickerTitle));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    ASSERT_TRUE(pressKey("ctrl+d"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    saveScreenshot("favorites-commander.png");
    ASSERT_TRUE(pressKey("Escape"));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
