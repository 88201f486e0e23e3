// The actions picker in the built program: Ctrl+Shift+P opens "Search Action", typing "hidden" and Return
// runs Show Hidden Files; the next opening shows the same query with that action selected, Alt shows the
// ids. SIGTERM then saves the last action and the pane's hidden-files setting. After a query is typed,
// Return runs the first row, not the row selected before.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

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

    QProcess program;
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

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(program.exitCode(), 0);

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

    QProcess program;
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

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(savedLastAction(root), (QJsonArray{"core.ordering", "Ordering"}));
}

// Under the Commander theme (cyan text) the picker draws on the theme's deep blue, not on the desktop's
// light grey; the favorites menu's title too.
TEST(ActionsPickerCheck, TheCommanderThemeDrawsPopUpsOnItsOwnGround) {
    test::TempFolder root;
    root.write("home/a.txt", "1");
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    theme: \"Commander\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    QProcess program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    ASSERT_TRUE(pressKey("ctrl+shift+p"));
    ASSERT_TRUE(focusWindowNamed(actionsPickerTitle));
    const QString picker = visibleWindowNamed(actionsPickerTitle);
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "hid"}));
    const QImage screen(saveScreenshot("actions-commander.png"));
    ASSERT_FALSE(screen.isNull());
    // Inside the bar's margin, beside the query field.
    const QRect bar = windowGeometry(picker);
    EXPECT_EQ(screen.pixelColor(bar.topLeft() + QPoint(3, 3)), QColor(0x00, 0x00, 0x80));
    EXPECT_EQ(screen.pixelColor(bar.bottomLeft() + QPoint(3, -3)), QColor(0x00, 0x00, 0x80));
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(windowNamedClosed(actionsPickerTitle));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    ASSERT_TRUE(pressKey("ctrl+d"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    saveScreenshot("favorites-commander.png");
    ASSERT_TRUE(pressKey("Escape"));

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
} // namespace tovra::gui
