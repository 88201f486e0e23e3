// What the selection counts is what the keys act on, in the built program: a file selected while hidden
// files show leaves the selection when Ctrl+H hides it again, so F5 then copies the row under the cursor;
// with nothing to act on (the cursor on the go-up row, nothing selected) F5 says so in the status line.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <string>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

// Writes the active pane's selected count, whenever its selection or rows change, into root/selection.
constexpr const char* kSelectionProbe =
    R"(plugin { id = "selectionprobe", name = "Selection Probe", apiVersion = "2.2" }
local name = tovrax.getHomeDirectory() .. "/../selection"
local function note(context)
    local model = context.activePane.model
    local file = io.open(name .. ".new", "w")
    file:write(tostring(model.selectedCount))
    file:close()
    os.rename(name .. ".new", name)
end
listModelHandler { locationChanged = note, modelRefreshed = note, stateUpdated = note }
)";

TEST(HiddenSelectionCheck, ARowThatCtrlHHidesLeavesTheSelection) {
    test::TempFolder root;
    root.write("home/src/.h1", "11111");
    root.write("home/src/.h2", "22222");
    root.write("home/src/a.txt", "123456");
    root.write("home/src/b.txt", "654321");
    fs::create_directories(root / "home/dst");
    const std::string src = root / "home/src";
    const std::string dst = root / "home/dst";
    root.write("state/org.dovel.tovra/defaults.json",
               "{\"core.windowConfiguration\": [{\"activePosition\": \"left\", \"panes\": {"
               "\"left\": [{\"id\": \"L\", \"localDirectoryAbsolutePath\": \"" +
                   src +
                   "\"}], "
                   "\"right\": [{\"id\": \"R\", \"position\": false, \"localDirectoryAbsolutePath\": \"" +
                   dst + "\"}]}}]}\n");
    root.write("config/org.dovel.tovra/Plugins/selectionprobe.lua", kSelectionProbe);
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    addListingProbe(root.path());

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    const auto selected = [&] {
        QFile file(QString::fromStdString(root / "selection"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const auto rowsOfSrc = [&](bool hiddenShown) {
        return awaitFileEvents([&] {
            const auto rows = listed(root.path(), src);
            return rows.size() == (hiddenShown ? 5 : 3) && rows.contains("a.txt");
        });
    };
    ASSERT_TRUE(rowsOfSrc(false)) << listed(root.path(), src).join(", ").toStdString();

    // Hidden files shown: Shift+Down on .h1 selects it (the cursor moves on, to the next row).
    ASSERT_TRUE(pressKey("ctrl+h"));
    ASSERT_TRUE(rowsOfSrc(true)) << listed(root.path(), src).join(", ").toStdString();
    const auto h1 = listed(root.path(), src).indexOf(".h1");
    ASSERT_GT(h1, 0);
    ASSERT_TRUE(pressKey("Home"));
    for (qsizetype row = 0; row < h1; ++row)
        ASSERT_TRUE(pressKey("Down"));
    ASSERT_TRUE(pressKey("shift+Down"));
    EXPECT_TRUE(waitFor([&] { return selected() == "1"; })) << selected().toStdString();

    // Hidden again: .h1 is no longer counted, and nothing is drawn selected.
    ASSERT_TRUE(pressKey("ctrl+h"));
    ASSERT_TRUE(rowsOfSrc(false)) << listed(root.path(), src).join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] { return selected() == "0"; })) << selected().toStdString();
    saveScreenshot("hidden-selection-left.png");

    // F5 copies the row under the cursor, never the hidden file.
    ASSERT_TRUE(pressKey("F5"));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "F5 asked nothing";
    ASSERT_TRUE(pressKey("Return"));
    const auto copied = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dst))
            names.insert(entry.path().filename().string());
        return names;
    };
    EXPECT_TRUE(waitFor([&] { return !copied().empty(); }));
    const auto names = copied();
    EXPECT_TRUE(names == std::set<std::string>{"a.txt"} || names == std::set<std::string>{"b.txt"})
        << names.size();
    ASSERT_TRUE(programWindowsBecome(program, 1));

    // The cursor on the go-up row with nothing selected: F5 has nothing to act on and says so in the status
    // line, asking nothing.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(pressKey("Home"));
    const QImage before = windowImage(window);
    ASSERT_TRUE(pressKey("F5"));
    // The notice stays for a second: it is looked for while it shows, not waited on to hold still, which a
    // slow machine's looks can outlast.
    EXPECT_TRUE(waitFor([&] {
        const QImage now = windowImage(window);
        if (now.isNull() || now == before)
            return false;
        saveScreenshot("nothing-to-copy.png");
        return true;
    })) << "F5 on the go-up row showed nothing";
    EXPECT_EQ(xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                  .split('\n', Qt::SkipEmptyParts)
                  .size(),
              1);

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
