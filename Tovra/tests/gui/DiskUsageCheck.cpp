// The disk usage in the built program: a folder that holds an unreadable folder (mode 0000, with a file in
// it), run by an ordinary user: Ctrl+Alt+U lists that folder as not read, apart from the empty folders, and
// leaves it out of the sums above it (root reads every folder, so that check is skipped as root); and the
// sums and the status line follow what is trashed, moved, copied and duplicated through the view.
#include "GuiCheck.h"
#include "Platform/tests/OrdinaryUser.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

// Writes "name size" for each row of the disk-usage tab, the go-up row left out, into root/sizes whenever its
// rows change.
constexpr const char* kSizeProbe =
    R"(plugin { id = "sizeprobe", name = "Size Probe", apiVersion = "2.2" }
local name = tovrax.getHomeDirectory() .. "/../sizes"
local function note(context)
    -- Only the disk-usage tab, the second on the left: the other panes list the same folder without sums.
    if context.activePane.tabIndex ~= 1 then
        return
    end
    local model = context.activePane.model
    local rows = {}
    for index = 0, #model - 1 do
        local item = model:getItem(index)
        if item.kind ~= "up" then
            rows[#rows + 1] = item.info.name .. " " .. tostring(item.info.size)
        end
    end
    local file = io.open(name .. ".new", "w")
    file:write(table.concat(rows, "\n"))
    file:close()
    os.rename(name .. ".new", name)
end
listModelHandler { locationChanged = note, modelRefreshed = note }
)";

TEST(DiskUsageCheck, UnreadableFoldersSayItAsOrdinaryUser) {
    TOVRA_SKIP_AS_ROOT();
    test::TempFolder root;
    root.write("home/z-locked/secret", "12345");
    root.write("home/open/file", "123");
    root.write("home/f.txt", "12");
    fs::create_directories(root / "home/empty1");
    fs::create_directories(root / "home/empty2");
    fs::permissions(root / "home/z-locked", fs::perms::none);
    // Readable again before the folder is removed, however the check ends.
    const std::shared_ptr<void> unlock(nullptr, [&](void*) {
        std::error_code ignored;
        fs::permissions(root / "home/z-locked", fs::perms::owner_all, ignored);
    });
    root.write("config/org.dovel.tovra/Plugins/sizeprobe.lua", kSizeProbe);
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    const auto sizes = [&] {
        QFile file(QString::fromStdString(root / "sizes"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n') : QStringList();
    };
    // Wide enough for the whole status line.
    ASSERT_TRUE(xdotool({"windowsize", "--sync", window, "1260", "700"}));
    const QImage home = windowImage(window);
    ASSERT_TRUE(pressKey("ctrl+alt+u"));
    // Largest first (equal sizes by name, backwards too): the unreadable folder (size -1) after the empty
    // ones, not before them as a 0 would be.
    const QStringList expected{"open 3", "f.txt 2", "empty2 0", "empty1 0", "z-locked -1"};
    EXPECT_TRUE(waitFor([&] { return sizes() == expected; })) << sizes().join(", ").toStdString();
    EXPECT_TRUE(windowAreaSettles(window, {}, home)) << "no disk usage shown";
    saveScreenshot("disk-usage-unreadable.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// Writes, for each folder the disk-usage tab shows, "total <the folder's size>" and then "name size" for each
// row (".." for the go-up row) into root/sizes/<the folder's path, "/" written as "|">, whenever its rows
// change.
constexpr const char* kFolderSizeProbe =
    R"(plugin { id = "foldersizeprobe", name = "Folder Size Probe", apiVersion = "2.2" }
local folder = tovrax.getHomeDirectory() .. "/../sizes/"
local function note(context)
    -- Only the disk-usage tab, the second on the left: the first lists home too, without sums, and may
    -- write last.
    if context.activePane.tabIndex ~= 1 then
        return
    end
    local model = context.activePane.model
    local info = model.folderInfo
    if not info then
        return
    end
    local rows = { "total " .. tostring(info.size) }
    for index = 0, #model - 1 do
        local item = model:getItem(index)
        rows[#rows + 1] = item.kind == "up" and ".." or item.info.name .. " " .. tostring(item.info.size)
    end
    local name = folder .. (tostring(info.path):gsub("/", "|"))
    local file = io.open(name .. ".new", "w")
    file:write(table.concat(rows, "\n"))
    file:close()
    os.rename(name .. ".new", name)
end
listModelHandler { locationChanged = note, modelRefreshed = note }
)";

// The last rows the size probe wrote for folder: the first line "total N", then "name size" or "..".
QStringList folderSizes(const std::string& root, const std::string& folder) {
    QString name = QString::fromStdString(folder);
    name.replace('/', '|');
    QFile file(QString::fromStdString(root + "/sizes/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n') : QStringList();
}

// Analysed: home with src (5000 bytes), many (b: 3000 bytes; c.txt: 1000), a (x.txt: 2000) and gone.txt
// (3000); beside home, outside with big.bin (7000). Each step changes the total the status line shows.
// Through the view: gone.txt to the trash, many/b moved out, big.bin copied into a, a duplicated. After each,
// the rows and the folder's total (what the status line shows) are the sums on the disk, and the status line
// is drawn anew; at 960 pixels it still names the sum.
TEST(DiskUsageCheck, SumsFollowTrashMoveCopyAndDuplicateMadeThroughTheView) {
    test::TempFolder root;
    root.write("home/src/data.bin", std::string(5000, 's'));
    root.write("home/many/b/f1.txt", std::string(1500, 'b'));
    root.write("home/many/b/f2.txt", std::string(1500, 'b'));
    root.write("home/many/c.txt", std::string(1000, 'c'));
    root.write("home/a/x.txt", std::string(2000, 'x'));
    root.write("home/gone.txt", std::string(3000, 'g'));
    root.write("outside/big.bin", std::string(7000, 'B'));
    root.write("config/org.dovel.tovra/Plugins/foldersizeprobe.lua", kFolderSizeProbe);
    addListingProbe(root.path());
    fs::create_directories(root / "sizes");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    const std::string home = root / "home";

    Program program;
    const QString window = startAndFocusProgram(
        program, programEnvironment(QString::fromStdString(root.path())), QString::fromStdString(home));
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(xdotool({"windowsize", "--sync", window, "1260", "700"}));

    // The rows of a folder as "name size" (the go-up row left out) and its total, as the view shows them.
    const auto rows = [&](const std::string& folder) {
        QStringList shown = folderSizes(root.path(), folder);
        shown.removeAll("..");
        return shown;
    };
    const auto showsRows = [&](const std::string& folder, const QStringList& expected) {
        return waitFor([&] { return rows(folder) == expected; });
    };
    // Moves the cursor of the active pane, which shows folder, to the row named name.
    const auto goTo = [&](const std::string& folder, const QString& name) {
        const QStringList shown = listed(root.path(), folder);
        const auto index = shown.indexOf(name);
        if (index < 0 || !pressKey("Home"))
            return false;
        for (qsizetype i = 0; i < index; ++i)
            if (!pressKey("Down"))
                return false;
        return true;
    };
    // The same in the left pane's disk-usage view, whose rows the check has just seen as shown ("total N",
    // then "name size", largest first) below a go-up row where the view has one. The probes cannot tell the
    // order: home is also listed in the pane's first tab, by name, and either tab may write last.
    const auto goToSummed = [&](const QStringList& shown, bool upRow, const QString& name) {
        const auto found = std::find_if(shown.begin(), shown.end(),
                                        [&](const QString& row) { return row.section(' ', 0, -2) == name; });
        if (found == shown.end() || found == shown.begin() || !pressKey("Home"))
            return false;
        for (auto steps = (found - shown.begin()) - (upRow ? 0 : 1); steps > 0; --steps)
            if (!pressKey("Down"))
                return false;
        return true;
    };
    // The status line of the left pane: the left half of the row above the action bar at the bottom.
    const QRect geometry = windowGeometry(window);
    const QRect status(0, geometry.height() - 50, geometry.width() / 2, 22);
    const auto statusChanges = [&](const QImage& before, const QString& screenshot) {
        const bool changed = windowAreaSettles(window, status, before);
        saveScreenshot(screenshot);
        return changed;
    };

    // The right pane goes to outside first: only the view lists home.
    for (const char* key : {"Tab", "alt+Up"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(waitFor([&] { return listed(root.path(), root.path()).contains("outside"); }))
        << saveScreenshot("disk-usage-follows-outside.png").toStdString();
    ASSERT_TRUE(goTo(root.path(), "outside"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return listed(root.path(), root / "outside").contains("big.bin"); }));
    ASSERT_TRUE(pressKey("Tab"));
    ASSERT_TRUE(pressKey("ctrl+alt+u"));
    // Largest first.
    const QStringList atStart{"total 14000", "src 5000", "many 4000", "gone.txt 3000", "a 2000"};
    ASSERT_TRUE(showsRows(home, atStart)) << rows(home).join(", ").toStdString();
    ASSERT_TRUE(waitFor([&] { return listed(root.path(), home).contains("gone.txt"); }));
    saveScreenshot("disk-usage-follows-start.png");

    // Delete (to the trash) asks first; Return confirms.
    QImage before = windowImage(window, status);
    ASSERT_TRUE(goToSummed(atStart, false, "gone.txt"));
    ASSERT_TRUE(pressKey("Delete"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    const QStringList afterTrash{"total 11000", "src 5000", "many 4000", "a 2000"};
    EXPECT_TRUE(showsRows(home, afterTrash)) << rows(home).join(", ").toStdString();
    EXPECT_TRUE(statusChanges(before, "disk-usage-follows-trash.png")) << "the status line kept the old sum";

    // many/b is moved to the right pane's folder, outside (F6, Return), out of the analysed folder.
    ASSERT_TRUE(goToSummed(afterTrash, false, "many"));
    ASSERT_TRUE(pressKey("Return"));
    const QStringList inMany{"total 4000", "b 3000", "c.txt 1000"};
    ASSERT_TRUE(showsRows(home + "/many", inMany)) << rows(home + "/many").join(", ").toStdString();
    ASSERT_TRUE(waitFor([&] { return listed(root.path(), home + "/many").contains("b"); }));
    before = windowImage(window, status);
    ASSERT_TRUE(goToSummed(inMany, true, "b"));
    ASSERT_TRUE(pressKey("F6"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(root / "outside/b/f1.txt"); }));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    EXPECT_TRUE(showsRows(home + "/many", {"total 1000", "c.txt 1000"}))
        << rows(home + "/many").join(", ").toStdString();
    EXPECT_TRUE(statusChanges(before, "disk-usage-follows-move.png")) << "the status line kept the old sum";
    ASSERT_TRUE(pressKey("alt+Up"));
    const QStringList afterMove{"total 8000", "src 5000", "a 2000", "many 1000"};
    EXPECT_TRUE(showsRows(home, afterMove)) << rows(home).join(", ").toStdString();

    // The view enters a; the right pane copies big.bin into it (F5, Return).
    ASSERT_TRUE(goToSummed(afterMove, false, "a"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(showsRows(home + "/a", {"total 2000", "x.txt 2000"}))
        << rows(home + "/a").join(", ").toStdString();
    ASSERT_TRUE(pressKey("Tab"));
    ASSERT_TRUE(goTo(root / "outside", "big.bin"));
    ASSERT_TRUE(pressKey("F5"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(home + "/a/big.bin"); }));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(pressKey("Tab"));
    EXPECT_TRUE(showsRows(home + "/a", {"total 9000", "big.bin 7000", "x.txt 2000"}))
        << rows(home + "/a").join(", ").toStdString();
    ASSERT_TRUE(pressKey("alt+Up"));
    const QStringList afterCopy{"total 15000", "a 9000", "src 5000", "many 1000"};
    EXPECT_TRUE(showsRows(home, afterCopy)) << rows(home).join(", ").toStdString();
    saveScreenshot("disk-usage-follows-copy.png");

    // Shift+F5 duplicates a beside itself: the copy's row has a's sum, and the total grows by it.
    ASSERT_TRUE(goToSummed(afterCopy, false, "a"));
    ASSERT_TRUE(pressKey("shift+F5"));
    EXPECT_TRUE(waitFor([&] {
        const QStringList shown = rows(home);
        return shown.value(0) == "total 24000" && shown.contains("a 9000") && shown.size() == 5 &&
               shown.filter(QRegularExpression("^a .+ 9000$")).size() == 1;
    })) << rows(home).join(", ").toStdString();
    saveScreenshot("disk-usage-follows-duplicate.png");

    // Narrow: the sum stays on the status line (the free space gives way first).
    ASSERT_TRUE(xdotool({"windowsize", "--sync", window, "960", "700"}));
    ASSERT_TRUE(answered(window));
    saveScreenshot("disk-usage-follows-960.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
