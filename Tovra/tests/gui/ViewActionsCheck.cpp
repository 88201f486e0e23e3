// The selection, display, go-to, preview and disk-usage actions in the built program, by their shipped and
// user keys: KeypadPlus prompts for a group (a copy to the other side shows what it took), F3 shows and hides
// the preview window, Ctrl+H, Ctrl+L with a typed path, an ordering and a display mode from user bindings,
// and Ctrl+Alt+U opens the folder's disk usage in a new tab, largest first. SIGTERM then saves what the keys
// changed.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <string>

namespace tovra::gui {
namespace {

QStringList visibleWindows(const QProcess& program) {
    return xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
        .split('\n', Qt::SkipEmptyParts);
}

// Waits for a second visible window of the program (a sheet) and gives it the keyboard.
bool focusSheet(const QProcess& program, const QString& mainWindow) {
    QString sheet;
    const bool shown = waitFor([&] {
        for (const QString& window : visibleWindows(program))
            if (window != mainWindow)
                sheet = window;
        return !sheet.isEmpty();
    });
    return shown && xdotool({"windowfocus", "--sync", sheet});
}

TEST(ViewActionsCheck, KeysSelectPreviewGoAndOrderAndOpenTheDiskUsage) {
    test::TempFolder root;
    root.write("home/src/a1.txt", "1");
    root.write("home/src/a2.txt", "22");
    root.write("home/src/b1.txt", "333");
    root.write("home/src/.hidden", "h");
    root.write("home/src/big.bin", std::string(20000, 'x'));
    root.write("home/src/sub/small.txt", "s");
    root.write("home/src/sub/large.bin", std::string(9000, 'x'));
    std::filesystem::create_directories(root / "home/dst");
    root.write("config/org.dovel.tovra/conf.nodra",
               "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n"
               "keyBindings {\n"
               "    \"Ctrl+Alt+K\": \"core.copy.inactive\"\n"
               "    \"Ctrl+Alt+O\": {id: \"core.ordering\", ordering: \"size\", isAscending: false}\n"
               "    \"Ctrl+Alt+M\": {id: \"core.display.mode\", mode: \"3columns\"}\n"
               "}\n");
    const std::string src = root / "home/src";
    const std::string dst = root / "home/dst";
    root.write("state/org.dovel.tovra/defaults.json",
               "{\"core.windowConfiguration\": [{\"activePosition\": \"left\", \"panes\": {"
               "\"left\": [{\"id\": \"L\", \"localDirectoryAbsolutePath\": \"" +
                   src +
                   "\"}], "
                   "\"right\": [{\"id\": \"R\", \"position\": false, \"localDirectoryAbsolutePath\": \"" +
                   dst + "\"}]}}]}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    addListingProbe(root.path());

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    const auto titleEndsWith = [&](const QString& end) {
        return waitFor([&] { return xdotoolOutput({"getwindowname", window}).trimmed().endsWith(end); });
    };
    // The saved state makes the left pane (src) active.

    // KeypadPlus prompts for the group instead of typing "+".
    ASSERT_TRUE(pressKey("KP_Add"));
    ASSERT_TRUE(focusSheet(program, window)) << "no Select Group prompt";
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "a"}));
    saveScreenshot("select-group-prompt.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitFor([&] { return visibleWindows(program).size() == 1; }));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    saveScreenshot("select-group.png");
    // What the group holds shows in what a copy to the other side takes: the files named with "a".
    ASSERT_TRUE(pressKey("ctrl+alt+k"));
    const auto copied = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dst))
            names.insert(entry.path().filename().string());
        return names;
    };
    EXPECT_TRUE(waitFor([&] { return copied().size() >= 2; }));
    EXPECT_TRUE(awaitFileEvents([&] {
        return listed(root.path(), dst) == QStringList{"..", "a1.txt", "a2.txt"};
    }));
    EXPECT_EQ(copied(), (std::set<std::string>{"a1.txt", "a2.txt"}));

    // F3 shows the preview window, F3 again hides it.
    ASSERT_TRUE(pressKey("F3"));
    const auto previewShown = [] {
        return !xdotoolOutput({"search", "--onlyvisible", "--name", "^Preview$"}).trimmed().isEmpty();
    };
    EXPECT_TRUE(waitFor(previewShown)) << "no Preview window";
    saveScreenshot("preview.png");
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(pressKey("F3"));
    EXPECT_TRUE(waitFor([&] { return !previewShown(); })) << "the Preview window stayed";

    ASSERT_TRUE(pressKey("ctrl+h"));

    // Go to Path: the field starts with the folder; its path replaced by sub's.
    ASSERT_TRUE(pressKey("ctrl+l"));
    ASSERT_TRUE(focusSheet(program, window)) << "no Go to Path dialog";
    ASSERT_TRUE(pressKey("ctrl+a"));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", QString::fromStdString(src + "/sub")}));
    saveScreenshot("go-to-path.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(titleEndsWith("sub)")) << xdotoolOutput({"getwindowname", window}).toStdString();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    ASSERT_TRUE(pressKey("ctrl+alt+o"));
    ASSERT_TRUE(pressKey("ctrl+alt+m"));

    // The disk usage of sub in a new tab, largest first: the cursor starts on large.bin.
    const QImage sub = windowImage(window);
    ASSERT_TRUE(pressKey("ctrl+alt+u"));
    // The sizes are summed in the background and the cursor placed when they come.
    EXPECT_TRUE(windowAreaSettles(window, {}, sub)) << "no disk usage shown";
    saveScreenshot("disk-usage.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));

    QFile store(QString::fromStdString(root / "state/org.dovel.tovra/defaults.json"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const auto windows =
        QJsonDocument::fromJson(store.readAll()).object().value("core.windowConfiguration").toArray();
    const auto left = windows.at(0).toObject().value("panes").toObject().value("left").toArray();
    ASSERT_EQ(left.size(), 2);
    const auto pane = left.at(0).toObject();
    EXPECT_EQ(pane.value("filePath").toString().toStdString(), src + "/sub");
    EXPECT_TRUE(pane.value("showHiddenFiles").toBool());
    EXPECT_EQ(pane.value("orderingColumn").toString(), "size");
    EXPECT_FALSE(pane.value("orderingIsAscending").toBool());
    EXPECT_TRUE(pane.value("orderingShowFoldersOnTop").toBool());
    EXPECT_EQ(pane.value("displayMode").toString(), "3column");

    const auto usage = left.at(1).toObject();
    EXPECT_EQ(usage.value("orderingColumn").toString(), "size");
    EXPECT_FALSE(usage.value("orderingIsAscending").toBool());
    EXPECT_FALSE(usage.value("orderingShowFoldersOnTop").toBool());
    EXPECT_EQ(usage.value("nameToSelect").toString(), "large.bin");
}

} // namespace
} // namespace tovra::gui
