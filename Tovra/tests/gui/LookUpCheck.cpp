// The look-up in the built program: Ctrl+Shift+F opens "Look Up Here" over the left pane's folder, where
// "fi" offers the File filter that Return turns into a token and "./su" lists the pane's sub folder; Ctrl+F
// finds a file by the beginning of its name while the walk of the computer goes on, and Return shows it
// selected in its folder, which SIGTERM then saves.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

TEST(LookUpCheck, FiltersPathsAndFoundFilesInTheRealProgram) {
    test::TempFolder root;
    std::filesystem::create_directories(root / "home/work/sub");
    root.write("home/work/a/b/report-q7.txt", "q7");
    const std::string work = root / "home/work";
    root.write("state/org.dovel.tovra/defaults.json",
               "{\"core.windowConfiguration\": [{\"activePosition\": \"left\", \"panes\": {"
               "\"left\": [{\"id\": \"L\", \"localDirectoryAbsolutePath\": \"" +
                   work +
                   "\"}], "
                   "\"right\": [{\"id\": \"R\", \"position\": false, \"localDirectoryAbsolutePath\": \"" +
                   root / "home" + "\"}]}}]}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    // A filter suggestion becomes a token.
    ASSERT_TRUE(pressKey("ctrl+shift+f"));
    ASSERT_TRUE(focusWindowNamed("Look Up Here"));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "fi"}));
    ASSERT_TRUE(pressKey("Down"));
    ASSERT_TRUE(pressKey("Return"));
    saveScreenshot("lookup-token.png");
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(windowNamedClosed("Look Up Here"));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // A typed path lists the pane's folder; Tab completes the listed folder.
    ASSERT_TRUE(pressKey("ctrl+shift+f"));
    ASSERT_TRUE(focusWindowNamed("Look Up Here"));
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "./su"}));
    saveScreenshot("lookup-listed.png");
    ASSERT_TRUE(pressKey("Down"));
    ASSERT_TRUE(pressKey("Tab"));
    saveScreenshot("lookup-path.png");
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(windowNamedClosed("Look Up Here"));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // A name found on the computer opens its folder with the file selected.
    ASSERT_TRUE(pressKey("ctrl+f"));
    ASSERT_TRUE(focusWindowNamed("Look Up"));
    const QString lookUp = visibleWindowNamed("Look Up");
    const int emptyHeight = windowGeometry(lookUp).height();
    ASSERT_GT(emptyHeight, 0);
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "report-q"}));
    // The search runs over the files in the background; the bar grows to show the rows it found.
    ASSERT_TRUE(windowGrowsTaller(lookUp, emptyHeight)) << "no result showed";
    saveScreenshot("lookup.png");
    ASSERT_TRUE(pressKey("Down"));
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(windowNamedClosed("Look Up"));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    saveScreenshot("lookup-chosen.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));

    QFile store(QString::fromStdString(root / "state/org.dovel.tovra/defaults.json"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const auto windows =
        QJsonDocument::fromJson(store.readAll()).object().value("core.windowConfiguration").toArray();
    ASSERT_EQ(windows.size(), 1);
    const auto left = windows.at(0).toObject().value("panes").toObject().value("left").toArray();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.at(0).toObject().value("filePath").toString(), QString::fromStdString(work + "/a/b"));
    EXPECT_EQ(left.at(0).toObject().value("nameToSelect").toString(), "report-q7.txt");
}

} // namespace
} // namespace tovra::gui
