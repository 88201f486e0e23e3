// A Lua plug-in in the built program that calls host methods read from one pane on the other pane, looks
// for the host's functions through the debug library inside its context-menu items, and prints host
// errors; beside it a plug-in that fails at load. What each gives is written to disk and to the log.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

constexpr const char* kHostCalls = R"(plugin { id = "hc", name = "Host calls", apiVersion = "2.2" }
local function record(file, text)
    local out = io.open(tovrax.getHomeDirectory() .. "/../" .. file, "w")
    out:write(text)
    out:close()
end
action { id = "noop", name = "Noop", apply = function() end }
action { id = "cross", name = "Cross", apply = function(context)
    local left, right = context.activePane, context.inactivePane
    left.model.select(right.model, 1)
    local _, refused = pcall(left.activateTab, io.stdout)
    local path = tovra.parsePath("/tmp")
    local _, failure = pcall(path.resolve, path, "x\0y")
    local _, typed = pcall(tovrax.access, nil)
    record("cross.txt", table.concat({right.model.selectedCount, left.model.selectedCount,
        tostring(left.model.isSelected(right.model, 1)), refused, tostring(failure), typed}, "\n"))
end }
-- Calls every function it finds in the locals of the levels above it, as a hostile script would.
contextMenuItemProvider { forFiles = function()
    local found = 0
    local level = 1
    while debug.getinfo(level, "l") do
        for index = 1, 50 do
            local name, value = debug.getlocal(level, index)
            if not name then break end
            if type(value) == "function" and level > 1 then
                found = found + 1
                pcall(value, {{actionId = "hc.noop", category = "misc"}})
            end
        end
        level = level + 1
    end
    record("found.txt", tostring(found))
    return {{actionId = "hc.noop", category = "misc"}}
end }
)";

TEST(PluginHostCallsCheck, HostMethodsCallbacksAndErrorsGiveWhatTheGuideSays) {
    test::TempFolder root;
    const std::string plugins = "config/org.dovel.tovra/Plugins/";
    root.write("home/alpha.txt", "a");
    root.write("home/beta.txt", "b");
    root.write(plugins + "hc.lua", kHostCalls);
    root.write(plugins + "broken.lua", "local function fail() error('broken at load') end fail()");
    root.write("config/org.dovel.tovra/conf.nodra", "keyBindings {\n    \"Ctrl+Alt+C\": \"hc.cross\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    // As startAndFocusProgram, with the error output (the log) kept in a file.
    Program program;
    program.setStandardErrorFile(QString::fromStdString(root / "log.txt"));
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home")));
    const QString window = processWindow(program);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(answered(window));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // The left pane's select works on the right pane's list, and the texts are Lua's.
    ASSERT_TRUE(pressKey("ctrl+alt+c"));
    EXPECT_TRUE(waitFor([&] { return !test::readFile(root / "cross.txt").empty(); }));
    const std::string cross = test::readFile(root / "cross.txt");
    const auto lines = QString::fromStdString(cross).split('\n');
    ASSERT_EQ(lines.size(), 6) << cross;
    EXPECT_EQ(lines[0], "1") << cross;
    EXPECT_EQ(lines[1], "0") << cross;
    EXPECT_EQ(lines[2], "true") << cross;
    EXPECT_EQ(lines[3], "Unexpected receiver type for 'activateTab()': expected a host object, got userdata")
        << cross;
    EXPECT_FALSE(lines[4].isEmpty()) << cross; // the host error object prints its description
    EXPECT_EQ(lines[5], "bad argument #1 to '?' (string expected, got nil)") << cross;
    saveScreenshot("plugin-host-calls-selection.png");

    // The file menu lists the plug-in's item once: no host function was found to add it again.
    ASSERT_TRUE(pressKeys({"Home", "Down", "shift+F10"}));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no file menu";
    EXPECT_TRUE(waitFor([&] { return test::readFile(root / "found.txt") == "0"; }))
        << test::readFile(root / "found.txt");
    saveScreenshot("plugin-host-calls-menu.png");
    ASSERT_TRUE(pressKey("Escape"));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM)) << test::readFile(root / "log.txt");
    // The traceback of the failure at load starts where the error was raised.
    const std::string log = test::readFile(root / "log.txt");
    EXPECT_NE(log.find("broken at load\nstack traceback:\n\t[C]: in function 'error'"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("[C]: in ?"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unexpected value type"), std::string::npos) << log;
}

} // namespace
} // namespace tovra::gui
