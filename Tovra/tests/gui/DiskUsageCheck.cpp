// The disk usage of a folder that holds an unreadable folder (mode 0000, with a file in it), in the built
// program run by an ordinary user: Ctrl+Alt+U lists that folder as not read, apart from the empty folders,
// and leaves it out of the sums above it. Root reads every folder, so the check is skipped as root.
#include "GuiCheck.h"
#include "Platform/tests/OrdinaryUser.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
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

// Writes "name size" for each row of the active pane, the go-up row left out, into root/sizes whenever its
// rows change.
constexpr const char* kSizeProbe =
    R"(plugin { id = "sizeprobe", name = "Size Probe", apiVersion = "2.2" }
local name = tovrax.getHomeDirectory() .. "/../sizes"
local function note(context)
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

    QProcess program;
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

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
} // namespace tovra::gui
