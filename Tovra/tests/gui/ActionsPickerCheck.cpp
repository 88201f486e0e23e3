// The actions picker in the built program: Ctrl+Shift+P opens "Search Action", typing "hidden" and Return
// runs Show Hidden Files; the next opening shows the same query with that action selected, Alt shows the
// ids. SIGTERM then saves the last action and the pane's hidden-files setting.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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
    ASSERT_TRUE(pressKey("Down"));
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

} // namespace
} // namespace tovra::gui
