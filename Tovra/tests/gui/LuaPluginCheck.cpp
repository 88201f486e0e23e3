// Lua plug-ins in the built program: the Plugins folder holds a single-file plug-in, a folder plug-in that
// requires its own module, an endless script, one written for a newer API and a FIFO. The version alert
// shows before the window; the keys bound to the two plug-ins' actions write their results to disk.
#include "GuiCheck.h"
#include "Platform/tests/ScopedLocale.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

namespace tovra::gui {
namespace {

constexpr const char* kDemo = R"(plugin { id = "demo", name = "Demo", apiVersion = "2.2" }
action { id = "hello", name = "Hello", apply = function(context)
    local pane = context.activePane
    local name = pane.model.currentFileInfo.name
    local file = io.open(tovrax.getHomeDirectory() .. "/hello.txt", "w")
    file:write(name)
    file:close()
    pane.view:showNotification("Hello from Lua: " .. name, "demo.hello", "long")
end }
)";

constexpr const char* kAsk = R"(local answer = require("answer")
tovra.plugin { id = "ask", name = "Ask", apiVersion = "2.2" }
tovra.action { id = "ask", name = "Ask", apply = answer.ask }
)";

constexpr const char* kAnswer = R"(local M = {}
function M.ask()
    local pressed = tovrax.alert("Which one?", "Pick a button", {"One", "Cancel", "Three"})
    local file = io.open(tovrax.getHomeDirectory() .. "/answer.txt", "w")
    file:write(tostring(pressed))
    file:close()
end
return M
)";

TEST(LuaPluginCheck, PluginsLoadAndTheirActionsRunFromBoundKeys) {
    test::TempFolder root;
    const std::string plugins = "config/org.dovel.tovra/Plugins/";
    root.write("home/alpha.txt", "a");
    root.write(plugins + "demo.lua", kDemo);
    root.write(plugins + "ask/init.lua", kAsk);
    root.write(plugins + "ask/answer.lua", kAnswer);
    root.write(plugins + "loop.lua", "while true do end");
    root.write(plugins + "future.lua", "plugin { id = 'future', name = 'Future', apiVersion = '3.0' }");
    ASSERT_EQ(::mkfifo((root / (plugins + "pipe.lua")).c_str(), 0600), 0);
    root.write("config/org.dovel.tovra/conf.nodra",
               "keyBindings {\n    \"Ctrl+Alt+H\": \"demo.hello\"\n    \"Ctrl+Alt+J\": \"ask.ask\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    const QString home = QString::fromStdString(root / "home");

    // As startProgram, with the error output (the log) kept in a file.
    Program program;
    program.setStandardErrorFile(QString::fromStdString(root / "log.txt"));
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())), home));

    // The version alert comes first (the endless script may hold start-up for its 10 s before it).
    const QString alert = processWindow(program);
    ASSERT_FALSE(alert.isEmpty());
    ASSERT_TRUE(answered(alert));
    saveScreenshot("plugin-version-alert.png");
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", alert}));
    ASSERT_TRUE(pressKey("Escape"));

    QString window;
    ASSERT_TRUE(waitFor([&] {
        window = xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                     .section('\n', 0, 0);
        return !window.isEmpty() && window != alert;
    }));
    ASSERT_TRUE(answered(window));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    ASSERT_TRUE(pressKey("Down"));
    ASSERT_TRUE(pressKey("ctrl+alt+h"));
    EXPECT_TRUE(waitFor([&] { return test::readFile(root / "home/hello.txt") == "alpha.txt"; }))
        << test::readFile(root / "home/hello.txt");
    saveScreenshot("plugin-action.png");

    ASSERT_TRUE(pressKey("ctrl+alt+j"));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no alert";
    saveScreenshot("plugin-ask-alert.png");
    // Escape presses "Cancel".
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(waitFor([&] { return test::readFile(root / "home/answer.txt") == "2"; }))
        << test::readFile(root / "home/answer.txt");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM)) << test::readFile(root / "log.txt");
    const std::string log = test::readFile(root / "log.txt");
    EXPECT_NE(log.find("Loaded Lua plugin Demo (demo)"), std::string::npos) << log;
    EXPECT_NE(log.find("Loaded Lua plugin Ask (ask)"), std::string::npos) << log;
    EXPECT_NE(log.find("Unable to run Lua plugin from path " + root / (plugins + "loop.lua")),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("future"), std::string::npos) << log;
    EXPECT_EQ(log.find("pipe"), std::string::npos) << log;
}

// Lua runs finalisers and hook functions with hooks off, where the time limit cannot stop them: a plug-in
// with an endless finaliser, one with an endless hook function and one whose action makes an endless
// finaliser for a later collection neither hold start-up nor freeze the window.
TEST(LuaPluginCheck, EndlessFinalisersAndHookFunctionsDoNotFreezeTheProgram) {
    test::TempFolder root;
    const std::string plugins = "config/org.dovel.tovra/Plugins/";
    root.write("home/alpha.txt", "a");
    root.write(plugins + "demo.lua", kDemo);
    root.write(plugins + "finaliser/init.lua",
               "setmetatable({}, {__gc = function() while true do end end})\ncollectgarbage()\n");
    root.write(plugins + "hook.lua", "debug.sethook(function() while true do end end, \"l\")\n");
    root.write(plugins + "later.lua", R"(plugin { id = "later", name = "Later", apiVersion = "2.2" }
action { id = "make", name = "Make", apply = function()
    keep = setmetatable({}, {__gc = function() while true do end end})
end }
action { id = "collect", name = "Collect", apply = function()
    keep = nil
    collectgarbage()
end }
)");
    root.write("config/org.dovel.tovra/conf.nodra",
               "keyBindings {\n    \"Ctrl+Alt+H\": \"demo.hello\"\n    \"Ctrl+Alt+M\": \"later.make\"\n"
               "    \"Ctrl+Alt+K\": \"later.collect\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    const QString home = QString::fromStdString(root / "home");

    Program program;
    program.setStandardErrorFile(QString::fromStdString(root / "log.txt"));
    ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())), home));

    QString window;
    ASSERT_TRUE(waitFor([&] {
        window = xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                     .section('\n', 0, 0);
        return !window.isEmpty();
    })) << "no window: "
        << test::readFile(root / "log.txt");
    ASSERT_TRUE(answered(window));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    ASSERT_TRUE(pressKey("ctrl+alt+m"));
    ASSERT_TRUE(pressKey("ctrl+alt+k"));
    ASSERT_TRUE(pressKey("Down"));
    ASSERT_TRUE(pressKey("ctrl+alt+h"));
    EXPECT_TRUE(waitFor([&] { return test::readFile(root / "home/hello.txt") == "alpha.txt"; }))
        << test::readFile(root / "home/hello.txt");
    saveScreenshot("plugin-finalisers-and-hooks.png");

    // Closing the plug-ins' states runs no endless finaliser either.
    ASSERT_TRUE(program.endsOnSignal(SIGTERM)) << test::readFile(root / "log.txt");
    const std::string log = test::readFile(root / "log.txt");
    EXPECT_NE(log.find("Unable to run Lua plugin from path " + root / (plugins + "finaliser/init.lua")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Unable to run Lua plugin from path " + root / (plugins + "hook.lua")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("__gc is not available to plug-ins"), std::string::npos) << log;
    EXPECT_NE(log.find("debug.sethook is not available to plug-ins"), std::string::npos) << log;
    EXPECT_NE(log.find("[Action later.later.make] 'apply()' failed: "), std::string::npos) << log;
}

// Whatever the user's locale and its character set, a plug-in's case mappings change ASCII letters only and
// its numbers have a decimal point; the program's window shows under each.
TEST(LuaPluginCheck, PluginsGetCsCaseAndNumbersUnderTheUsersLocale) {
    for (const char* locale : {platform::test::kTurkishLocale, platform::test::kTurkishLatin5Locale,
                               platform::test::kGermanLocale}) {
        SCOPED_TRACE(locale);
        if (!platform::test::ScopedLocale(locale).available())
            GTEST_SKIP() << "no " << locale << " locale";
        test::TempFolder root;
        root.write(
            "config/org.dovel.tovra/Plugins/case.lua",
            "local file = io.open(tovrax.getHomeDirectory() .. '/case.txt', 'w')\n"
            "file:write(('file'):upper(), ('FILE'):lower(), ('\\xFDi'):upper(), ' ', tostring(1.5), ' ',\n"
            "    string.format('%.2f', 0.25), ' ', tonumber('2.5'))\n"
            "file:close()\n");
        std::filesystem::create_directories(root / "home");
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
        auto environment = programEnvironment(QString::fromStdString(root.path()));
        environment.insert("LANG", locale);
        environment.insert("LC_ALL", locale);

        Program program;
        program.setStandardErrorFile(QString::fromStdString(root / "log.txt"));
        ASSERT_TRUE(startProgram(program, environment, QString::fromStdString(root / "home")));
        ASSERT_FALSE(processWindow(program).isEmpty()) << test::readFile(root / "log.txt");
        EXPECT_EQ(test::readFile(root / "home/case.txt"), "FILEfile\xFDI 1.5 0.25 2.5");
        saveScreenshot(QString("plugin-locale-%1.png").arg(locale));
        // The quit ends cleanly: the icon look-up of the listed file may still run on the pool then.
        ASSERT_TRUE(program.endsOnSignal(SIGTERM)) << test::readFile(root / "log.txt");
    }
}

} // namespace
} // namespace tovra::gui
