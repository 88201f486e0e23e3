// Shift+Return, Shift+F10 and a right click below the rows in the built program: the Open With menu
// launches the default application of "text/plain" (a desktop entry whose script appends its arguments to
// a file) and a Lua plug-in's handler, the file menu duplicates the cursor file and runs the plug-in's item,
// and the folder menu makes a new folder.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QRect>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

// Writes the name of the file it is given, from the Open With menu and from the file menu's last item.
constexpr const char* kMenuPlugin = R"(plugin { id = "menus", name = "Menus", apiVersion = "2.2" }
local function record(file, text)
    local out = io.open(tovrax.getHomeDirectory() .. "/../" .. file, "w")
    out:write(text)
    out:close()
end
action { id = "stamp", name = "Stamp", apply = function(context)
    record("stamped", context.activePane.model.currentFileInfo.name)
end }
contextMenuItemProvider { forFiles = function() return {{actionId = "menus.stamp", category = "misc"}} end }
openWithContributor(function(infos)
    return {{name = "Lua Viewer", priority = "high", apply = function(files) record("viewed", files[1].name) end}}
end)
)";

// The files of folder other than the named one whose bytes are text.
std::vector<std::string> copiesOf(const std::string& folder, const std::string& name,
                                  const std::string& text) {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != name &&
            test::readFile(entry.path()) == text)
            result.push_back(entry.path().filename());
    return result;
}

TEST(ContextMenusCheck, OpenWithFileMenuAndFolderMenu) {
    test::TempFolder root;
    root.write("home/notes.txt", "some notes\n");
    const std::string recorded = root / "recorded";
    const std::string script = root.write(
        "recorder.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + recorded + "'; done\n");
    fs::permissions(script, fs::perms::owner_all);
    root.write("data/applications/recorder.desktop",
               "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script +
                   " %F\nMimeType=text/plain;\n");
    root.write("config/mimeapps.list", "[Default Applications]\ntext/plain=recorder.desktop\n");
    root.write("config/org.dovel.tovra/Plugins/menus.lua", kMenuPlugin);
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    // Rows: the go-up row and notes.txt. Shift+Return, "rec" and Return open it with the recorder.
    ASSERT_TRUE(pressKeys({"Home", "End", "shift+Return"}));
    ASSERT_TRUE(pressKeys({"r", "e", "c"}));
    saveScreenshot("open-with.png");
    ASSERT_TRUE(pressKey("Return"));
    const std::string line = root / "home/notes.txt" + "\n";
    EXPECT_TRUE(waitFor([&] { return test::readFile(recorded) == line; })) << test::readFile(recorded);

    // The plug-in's handler stands in the same menu.
    ASSERT_TRUE(pressKeys({"shift+Return", "l", "u", "a", "Return"}));
    EXPECT_TRUE(waitFor([&] { return test::readFile(root / "viewed") == "notes.txt"; }));

    // Shift+F10 shows the file menu under the row: Open, Open With, Edit, Compress, Duplicate.
    ASSERT_TRUE(pressKey("shift+F10"));
    ASSERT_TRUE(pressKeys({"Down", "Down", "Down", "Down", "Down"}));
    saveScreenshot("file-menu.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitFor([&] { return copiesOf(root / "home", "notes.txt", "some notes\n").size() == 1; }));

    // A right click below the rows shows the folder menu; its first item makes a new folder.
    const QRect frame = windowGeometry(window);
    ASSERT_GT(frame.height(), 100);
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(frame.x() + frame.width() / 4),
                         QString::number(frame.y() + frame.height() * 2 / 3)}));
    ASSERT_TRUE(xdotool({"click", "3"}));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no folder menu";
    ASSERT_TRUE(pressKey("Down"));
    saveScreenshot("folder-menu.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no name prompt";
    ASSERT_TRUE(pressKeys({"m", "a", "d", "e", "Return"}));
    EXPECT_TRUE(waitFor([&] { return fs::is_directory(root / "home/made"); }));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
