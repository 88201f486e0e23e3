// The built program over temporary HOME and XDG folders, driven with keys from outside: Home, Down twice and
// Return open "beta" on the left (the window title follows), Tab and Down move to the right side, a second
// start hands "alpha" over as a new right tab, and SIGTERM saves the window as it was left.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

QProcessEnvironment environmentIn(const test::TempFolder& root) {
    return programEnvironment(QString::fromStdString(root.path()));
}

QString filePath(const QJsonValue& pane) {
    return pane.toObject().value("filePath").toString();
}

TEST(EndToEndCheck, KeysOpenFoldersASecondStartAddsATabAndSigtermSavesTheWindow) {
    test::TempFolder root;
    root.write("home/alpha/one.txt", "1");
    root.write("home/beta/two.txt", "2");
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    const QString home = QString::fromStdString(root / "home");

    Program program;
    ASSERT_TRUE(startProgram(program, environmentIn(root), home));
    // The main window: the first visible window of the process.
    const QString window = processWindow(program);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(answered(window));
    // A bare X server has no window manager to activate windows: focus it directly.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // One key at a time, as a person types: each goes to the program's own event loop.
    for (const char* key : {"Home", "Down", "Down"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(pressKey("Return"));
    QString title;
    EXPECT_TRUE(waitFor([&] {
        title = xdotoolOutput({"getwindowname", window});
        return title.endsWith("beta)");
    })) << title.toStdString();
    ASSERT_TRUE(pressKey("Tab"));
    ASSERT_TRUE(pressKey("Down"));

    // A second start hands the folder over and exits. Offscreen, it makes its application the quickest and
    // ends while fontconfig's thread still loads.
    Program second;
    auto secondEnvironment = environmentIn(root);
    secondEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    ASSERT_TRUE(startProgram(second, secondEnvironment, home, {home + "/alpha"}));
    ASSERT_TRUE(second.ended());
    // The handed folder opens in a new active tab of the active right pane.
    EXPECT_TRUE(waitForTitleEnding(window, "alpha)", title)) << title.toStdString();
    saveScreenshot("e2e.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));

    QFile store(QString::fromStdString(root / "state/org.dovel.tovra/defaults.json"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const auto windows =
        QJsonDocument::fromJson(store.readAll()).object().value("core.windowConfiguration").toArray();
    ASSERT_EQ(windows.size(), 1);
    const auto saved = windows.at(0).toObject();
    const auto panes = saved.value("panes").toObject();
    const auto left = panes.value("left").toArray();
    const auto right = panes.value("right").toArray();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(filePath(left.at(0)), home + "/beta");
    ASSERT_EQ(right.size(), 2);
    EXPECT_EQ(filePath(right.at(0)), home);
    EXPECT_EQ(filePath(right.at(1)), home + "/alpha");
    EXPECT_EQ(saved.value("activeTabs").toObject().value("right").toInt(), 1);
    EXPECT_EQ(saved.value("activePosition").toString(), "right");
}

} // namespace
} // namespace tovra::gui
