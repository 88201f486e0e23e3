// Hostile single-file plug-ins in the built program, each action bound to a key: one that runs itself
// through the window, one that waits on a command for a minute, one that takes memory without end and one
// that reaches the library function behind a wrapper for an endless finaliser. After each the window
// answers a key bound to a harmless action, a second start hands its folder over, and the log names the
// plug-in and the reason; a SIGTERM while the main thread waits on the command ends the program all the
// same.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>

namespace tovra::gui {
namespace {

// Writes the current file's name into hello.txt: the window answered a key.
constexpr const char* kProbe = R"(plugin { id = "probe", name = "Probe", apiVersion = "2.2" }
action { id = "hello", name = "Hello", apply = function(context)
    local file = io.open(tovrax.getHomeDirectory() .. "/hello.txt", "w")
    file:write(context.activePane.model.currentFileInfo.name)
    file:close()
end }
)";

constexpr const char* kAgain = R"(plugin { id = "again", name = "Again", apiVersion = "2.2" }
action { id = "run", name = "Run Again", apply = function(context)
    context.window:runAction(tovra.globalContext.actions:getById("again.run"), context)
end }
)";

// The command notes its process id first, so that the check knows it runs and can end it afterwards.
constexpr const char* kCommand = R"(plugin { id = "command", name = "Command", apiVersion = "2.2" }
action { id = "wait", name = "Wait", apply = function()
    os.execute("echo $$ > '" .. tovrax.getHomeDirectory() .. "/sleep.pid'; exec sleep 60")
end }
)";

constexpr const char* kHog = R"(plugin { id = "hog", name = "Hog", apiVersion = "2.2" }
action { id = "grow", name = "Grow", apply = function()
    -- Megabytes first, then small tables for the rest: the cap comes long before the time limit.
    local t = {}
    pcall(function() while true do t[#t + 1] = string.rep("x", 1 << 20) .. #t end end)
    for i = 1, 1e12 do t[#t + 1] = {i, tostring(i)} end
end }
action { id = "chain", name = "Chain", apply = function()
    local t = {}
    for i = 1, 2e6 do
        local inner = t
        t = setmetatable({}, {__index = function(_, key) return inner[key] end})
    end
end }
)";

// The wrapper of setmetatable refuses __gc; the function it wraps would take one.
constexpr const char* kOriginal = R"(plugin { id = "original", name = "Original", apiVersion = "2.2" }
action { id = "finaliser", name = "Finaliser", apply = function()
    local _, original = debug.getupvalue(setmetatable, 1)
    keep = original({}, {__gc = function() while true do end end})
    keep = nil
    collectgarbage()
end }
)";

// The same at load: an endless finaliser there would hold start-up for good.
constexpr const char* kOriginalAtLoad = R"(local _, original = debug.getupvalue(setmetatable, 1)
original({}, {__gc = function() while true do end end})
collectgarbage()
)";

// The program over a temporary home holding "alpha.txt", with the probe bound to Ctrl+Alt+H,
// the given plug-ins and key bindings, and its error output (the log) in a file.
class PluginProgram {
public:
    PluginProgram(const std::vector<std::pair<std::string, std::string>>& plugins,
                  const std::string& bindings) {
        root.write("home/alpha.txt", "a");
        root.write(kPlugins + "probe.lua", kProbe);
        for (const auto& [name, script] : plugins)
            root.write(kPlugins + name, script);
        root.write("config/org.dovel.tovra/conf.nodra",
                   "keyBindings {\n    \"Ctrl+Alt+H\": \"probe.hello\"\n" + bindings + "}\n");
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    }
    ~PluginProgram() {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // Starts the program and focuses its window; false when no window showed within timeoutMs.
    bool start(int timeoutMs = 30000) {
        program.setProcessEnvironment(programEnvironment(QString::fromStdString(root.path())));
        program.setWorkingDirectory(QString::fromStdString(root / "home"));
        program.setStandardErrorFile(QString::fromStdString(root / "log.txt"));
        program.start(TOVRA_PROGRAM_PATH, {});
        if (!program.waitForStarted(10000))
            return false;
        const bool shown = waitFor(
            [&] {
                window =
                    xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                        .section('\n', 0, 0);
                return !window.isEmpty();
            },
            timeoutMs);
        return shown && answered(window) && xdotool({"windowfocus", "--sync", window}) && pressKey("Down");
    }

    // Sends a key without waiting for the program to handle it: the action it runs may hold the window.
    bool sendKey(const QString& key) {
        QProcess process;
        process.start("xdotool", {"key", "--clearmodifiers", key});
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }

    // Presses the probe's key and waits up to timeoutMs for its file: the window answered.
    bool answersTheProbe(int timeoutMs) {
        std::filesystem::remove(root / "home/hello.txt");
        if (!sendKey("ctrl+alt+h"))
            return false;
        return waitFor([&] { return test::readFile(root / "home/hello.txt") == "alpha.txt"; }, timeoutMs);
    }

    // A second start with a folder hands it over to this one and exits at once.
    bool handsOverASecondStart() {
        QProcess second;
        second.setProcessEnvironment(programEnvironment(QString::fromStdString(root.path())));
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(TOVRA_PROGRAM_PATH, {QString::fromStdString(root.path())});
        const bool ended = waitFor([&] { return second.state() == QProcess::NotRunning; }, 12000);
        if (!ended) {
            second.kill();
            second.waitForFinished();
        }
        return ended && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
    }

    bool endsOnSigterm() {
        return ::kill(static_cast<pid_t>(program.processId()), SIGTERM) == 0 &&
               waitFor([&] { return program.state() == QProcess::NotRunning; }, 15000);
    }

    std::string log() const { return test::readFile(root / "log.txt"); }

    const std::string kPlugins = "config/org.dovel.tovra/Plugins/";
    test::TempFolder root;
    QProcess program;
    QString window;
};

TEST(PluginFreezeCheck, AnActionThatRunsItselfFailsAndTheWindowAnswers) {
    PluginProgram running({{"again.lua", kAgain}}, "    \"Ctrl+Alt+A\": \"again.run\"\n");
    ASSERT_TRUE(running.start()) << running.log();
    ASSERT_TRUE(running.answersTheProbe(10000)) << running.log();

    ASSERT_TRUE(running.sendKey("ctrl+alt+a"));
    EXPECT_TRUE(running.answersTheProbe(20000)) << running.log();
    EXPECT_EQ(running.program.state(), QProcess::Running) << running.log();
    saveScreenshot("plugin-runs-itself.png");
    EXPECT_TRUE(running.handsOverASecondStart());
    EXPECT_NE(
        running.log().find("[Action again.again.run] 'apply()' failed: plug-in calls nested too deeply"),
        std::string::npos)
        << running.log();
    EXPECT_TRUE(running.endsOnSigterm());
}

// The C library runs the command and waits for it on the main thread: no time limit can end that call,
// but a termination signal ends the program.
TEST(PluginFreezeCheck, ASigtermEndsTheProgramWhileAnActionWaitsOnACommand) {
    PluginProgram running({{"command.lua", kCommand}}, "    \"Ctrl+Alt+W\": \"command.wait\"\n");
    ASSERT_TRUE(running.start()) << running.log();
    ASSERT_TRUE(running.sendKey("ctrl+alt+w"));
    const std::string pidFile = running.root / "home/sleep.pid";
    ASSERT_TRUE(waitFor([&] { return test::readFile(pidFile).find('\n') != std::string::npos; }, 10000))
        << running.log();
    const pid_t command = std::stoi(test::readFile(pidFile));
    saveScreenshot("plugin-waits-on-a-command.png");

    ASSERT_EQ(::kill(static_cast<pid_t>(running.program.processId()), SIGTERM), 0);
    const bool ended = waitFor([&] { return running.program.state() == QProcess::NotRunning; }, 10000);
    ::kill(command, SIGTERM);
    ASSERT_TRUE(ended) << "still running 10 s after SIGTERM: " << running.log();
    // Ended by the signal, not by the normal termination the held main thread could not begin.
    EXPECT_EQ(running.program.exitStatus(), QProcess::CrashExit);
    EXPECT_NE(running.log().find("the main thread did not begin quitting within 3 s of SIGTERM"),
              std::string::npos)
        << running.log();
}

// The interpreter's own guards: memory for the error path is kept apart from the script's, and no wrapper
// gives its library function away.
TEST(PluginFreezeCheck, ActionsThatExhaustTheirMemoryFailAndTheWindowAnswers) {
    PluginProgram running({{"hog.lua", kHog}},
                          "    \"Ctrl+Alt+G\": \"hog.grow\"\n    \"Ctrl+Alt+C\": \"hog.chain\"\n");
    ASSERT_TRUE(running.start()) << running.log();
    for (const auto& [key, id] :
         {std::pair{"ctrl+alt+g", "hog.hog.grow"}, std::pair{"ctrl+alt+c", "hog.hog.chain"}}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(running.sendKey(key));
        EXPECT_TRUE(running.answersTheProbe(20000)) << running.log();
        ASSERT_EQ(running.program.state(), QProcess::Running) << running.log();
        EXPECT_NE(running.log().find(std::string("[Action ") + id + "] 'apply()' failed: "),
                  std::string::npos)
            << running.log();
    }
    EXPECT_NE(running.log().find("not enough memory"), std::string::npos) << running.log();
    saveScreenshot("plugin-exhausts-memory.png");
    EXPECT_TRUE(running.handsOverASecondStart());
    EXPECT_TRUE(running.endsOnSigterm());
}

TEST(PluginFreezeCheck, TheFunctionBehindAWrapperGivesNoEndlessFinaliser) {
    PluginProgram running({{"original.lua", kOriginal}, {"originalAtLoad.lua", kOriginalAtLoad}},
                          "    \"Ctrl+Alt+F\": \"original.finaliser\"\n");
    // The plug-in at load ends within its 10 s, and the window shows.
    ASSERT_TRUE(running.start(30000)) << running.log();
    ASSERT_TRUE(running.answersTheProbe(10000)) << running.log();
    ASSERT_TRUE(running.sendKey("ctrl+alt+f"));
    EXPECT_TRUE(running.answersTheProbe(20000)) << running.log();
    ASSERT_EQ(running.program.state(), QProcess::Running) << running.log();
    saveScreenshot("plugin-original-behind-a-wrapper.png");
    EXPECT_NE(running.log().find("[Action original.original.finaliser] 'apply()' failed: "),
              std::string::npos)
        << running.log();
    EXPECT_NE(running.log().find("Unable to run Lua plugin from path " +
                                 (running.root / (running.kPlugins + "originalAtLoad.lua"))),
              std::string::npos)
        << running.log();
    EXPECT_TRUE(running.handsOverASecondStart());
    EXPECT_TRUE(running.endsOnSigterm());
}

} // namespace
} // namespace tovra::gui
