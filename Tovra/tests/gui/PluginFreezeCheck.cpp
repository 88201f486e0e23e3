// Hostile single-file plug-ins in the built program, each action bound to a key: one that runs itself
// through the window, one that waits on a command for a minute, one that takes memory without end, one
// that reaches the library function behind a wrapper for an endless finaliser, one that points the
// debug library at C functions and host objects, and ones whose matches, tracebacks and concatenations
// would run long inside library code. After each the window
// answers a key bound to a harmless action, a second start hands its folder over, and the log names the
// plug-in and the reason; a SIGTERM while the main thread waits on the command ends the program all the
// same, and so does a signal while a plug-in's alert is open, whatever the plug-in does after it, and while
// the plug-ins load. Escape on a plug-in's alert, SIGINT while a command runs, the debugger's socket and a
// FIFO among the native plug-ins.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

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

// An alert, then what would hold the quit that a signal begins while the alert is open.
constexpr const char* kAlert = R"(plugin { id = "alert", name = "Alert", apiVersion = "2.2" }
action { id = "command", name = "Command", apply = function()
    tovrax.alert("Waiting for a signal")
    os.execute("exec sleep 40")
end }
action { id = "loop", name = "Loop", apply = function()
    pcall(tovrax.alert, "Waiting for a signal")
    while true do end
end }
action { id = "resume", name = "Resume", apply = function()
    local co = coroutine.create(function() tovrax.alert("Waiting for a signal") end)
    coroutine.resume(co)
    os.execute("exec sleep 40")
end }
)";

// The same at load: an alert that a signal closes, and a loop that holds the main thread (it notes that it
// runs first).
constexpr const char* kAlertAtLoad = R"(tovrax.alert("Waiting for a signal at load")
os.execute("exec sleep 40")
)";
constexpr const char* kLoopAtLoad = R"(local file = io.open(tovrax.getHomeDirectory() .. "/loading.txt", "w")
file:write("looping")
file:close()
while true do end
)";

// The same at load: an endless finaliser there would hold start-up for good.
constexpr const char* kOriginalAtLoad = R"(local _, original = debug.getupvalue(setmetatable, 1)
original({}, {__gc = function() while true do end end})
collectgarbage()
)";

// The debug library pointed at what is not the script's: math.random's generator state (its upvalue), a
// host object given the files' metatable and written to, a host function's link to Tovra (its upvalue)
// given the same.
constexpr const char* kDebug = R"(plugin { id = "debugger", name = "Debugger", apiVersion = "2.2" }
action { id = "upvalue", name = "Upvalue", apply = function()
    debug.setupvalue(math.random, 1, {})
    return math.random()
end }
action { id = "metatable", name = "Metatable", apply = function()
    local g = tovra.globalContext
    debug.setmetatable(g, debug.getmetatable(io.stdout))
    g:write("x")
end }
action { id = "link", name = "Link", apply = function()
    local _, link = debug.getupvalue(tovrax.uuid, 1)
    debug.setmetatable(link, debug.getmetatable(io.stdout))
    link:write("x")
end }
)";

// The same at load: a crash there would end every start.
constexpr const char* kDebugAtLoad = R"(debug.setupvalue(math.random, 1, {})
math.random()
)";

// A literal of 2^20 characters looked for at every place of a text of 2^26: each action ends with the time
// limit.
constexpr const char* kPattern = R"(plugin { id = "pattern", name = "Pattern", apiVersion = "2.2" }
-- Made from a kilobyte: a byte repeated 2^26 times is 2^26 copies, seconds under the sanitizers.
local kilo = ("a"):rep(1 << 10)
local text, literal = kilo:rep(1 << 16), kilo:rep(1 << 10) .. "b"
action { id = "plain", name = "Plain", apply = function() return text:find(literal, 1, true) end }
action { id = "literal", name = "Literal", apply = function() return text:find(literal) end }
action { id = "match", name = "Match", apply = function() return text:match(literal) end }
)";

// Each turn copies 64 MiB in one instruction of Lua's: the count hook alone would come after hours.
constexpr const char* kConcat = R"(plugin { id = "concat", name = "Concat", apiVersion = "2.2" }
action { id = "copy", name = "Copy", apply = function()
    local s = ("x"):rep(1 << 10):rep(1 << 16)
    while true do local t = s .. "y" end
end }
)";

// Each turn compares 32 MiB in one instruction that allocates nothing: the count hook alone would come
// after minutes. (A plug-in of its own: its state's memory is its own.)
constexpr const char* kCompare = R"(plugin { id = "compare", name = "Compare", apiVersion = "2.2" }
action { id = "same", name = "Same", apply = function()
    local s, t = ("x"):rep(1 << 10):rep(1 << 15), ("x"):rep(1 << 10):rep(1 << 15)
    while true do local same = s == t end
end }
)";

// A million fields in package.loaded, where Lua looks for the names of functions (a walk through them takes
// about half a second): a failure 30 calls deep, whose traceback looks for the names of its frames, and a
// loop of caught failures of a C function called from C, each of which Lua names through those fields.
constexpr const char* kNames = R"(plugin { id = "names", name = "Names", apiVersion = "2.2" }
local big = {}
for i = 1, 1e6 do big[i] = i end -- quick to make at load, as long to walk
package.loaded.big = big
local function deep(n) if n == 0 then error("deep failure") end return (deep(n - 1)) end
action { id = "deep", name = "Deep", apply = function() deep(30) end }
local iterate = ipairs({}) -- a C function in none of package.loaded's tables: each failure reads them all
action { id = "loop", name = "Loop", apply = function() while true do pcall(iterate) end end }
)";

// An action that waits in an asynchronous read of a FIFO, one that closes its coroutine meanwhile, and one
// that writes what coroutine.status says of it.
constexpr const char* kCloser = R"(plugin { id = "closer", name = "Closer", apiVersion = "2.2" }
action { id = "read", name = "Read", apply = function(context)
    waiting = coroutine.running()
    read = context.activePane.model.folder:append("pipe"):readText()
end }
action { id = "close", name = "Close", apply = function() coroutine.close(waiting) end }
action { id = "status", name = "Status", apply = function()
    local file = io.open(tovrax.getHomeDirectory() .. "/status.txt", "w")
    file:write(coroutine.status(waiting))
    file:close()
end }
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
    // Starts the program without waiting for a window.
    bool launch() {
        auto environment = programEnvironment(QString::fromStdString(root.path()));
        for (const auto& [name, value] : extraEnvironment)
            environment.insert(name, value);
        program.setStandardErrorFile(QString::fromStdString(root / "log.txt"));
        return startProgram(program, environment, QString::fromStdString(root / "home"));
    }

    // Starts the program and focuses its window; false when no window showed.
    bool start() {
        if (!launch())
            return false;
        const bool shown = waitFor([&] {
            window = xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                         .section('\n', 0, 0);
            return !window.isEmpty();
        });
        return shown && answered(window) && xdotool({"windowfocus", "--sync", window}) && pressKey("Down");
    }

    // Sends a key without waiting for the program to handle it: the action it runs may hold the window.
    bool sendKey(const QString& key) {
        QProcess process;
        startHelper(process, "xdotool", {"key", "--clearmodifiers", key});
        return process.waitForFinished(waitLimitMs) && process.exitCode() == 0;
    }

    // Presses the probe's key and waits for its file: the window answered.
    bool answersTheProbe() {
        std::filesystem::remove(root / "home/hello.txt");
        if (!sendKey("ctrl+alt+h"))
            return false;
        return waitFor([&] { return test::readFile(root / "home/hello.txt") == "alpha.txt"; });
    }

    // A second start with a folder hands it over to this one and exits at once.
    testing::AssertionResult handsOverASecondStart() {
        Program second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!startProgram(second, programEnvironment(QString::fromStdString(root.path())),
                          QString::fromStdString(root / "home"), {QString::fromStdString(root.path())}))
            return testing::AssertionFailure() << "the second start did not start";
        return second.ended();
    }

    testing::AssertionResult endsOnSigterm() { return program.endsOnSignal(SIGTERM) << "\n" << log(); }

    std::string log() const { return test::readFile(root / "log.txt"); }

    // The window of the program other than its main window (an alert), focused; empty when none showed.
    QString focusOtherWindow() {
        QString other;
        waitFor([&] {
            const auto windows =
                xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                    .split('\n', Qt::SkipEmptyParts);
            for (const QString& candidate : windows)
                if (candidate != window)
                    other = candidate;
            return !other.isEmpty();
        });
        if (!other.isEmpty() && !xdotool({"windowfocus", "--sync", other}))
            other.clear();
        return other;
    }

    // Sends the signal, ends the command whose process id the file holds, and waits for the program to end:
    // normally, or by the signal when the log says the watchdog ended it.
    testing::AssertionResult endsOnceTheCommandEnds(const std::string& pidFile, int signal) {
        if (!waitFor([&] { return test::readFile(root / pidFile).find('\n') != std::string::npos; }))
            return testing::AssertionFailure() << "the command never started";
        const pid_t command = std::stoi(test::readFile(root / pidFile));
        if (::kill(static_cast<pid_t>(program.processId()), signal) != 0)
            return testing::AssertionFailure() << "the program is gone before the signal";
        ::kill(command, SIGTERM);
        if (!waitFor([&] { return program.state() == QProcess::NotRunning; }))
            return testing::AssertionFailure() << "still running";
        const bool forced =
            log().find("Ending the program without its normal termination") != std::string::npos;
        return program.ended(forced ? ProgramEnd::bySignal(signal) : ProgramEnd{});
    }

    const std::string kPlugins = "config/org.dovel.tovra/Plugins/";
    std::vector<std::pair<QString, QString>> extraEnvironment;
    test::TempFolder root;
    Program program;
    QString window;
};

TEST(PluginFreezeCheck, AnActionThatRunsItselfFailsAndTheWindowAnswers) {
    PluginProgram running({{"again.lua", kAgain}}, "    \"Ctrl+Alt+A\": \"again.run\"\n");
    ASSERT_TRUE(running.start()) << running.log();
    ASSERT_TRUE(running.answersTheProbe()) << running.log();

    ASSERT_TRUE(running.sendKey("ctrl+alt+a"));
    EXPECT_TRUE(running.answersTheProbe()) << running.log();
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
    ASSERT_TRUE(waitFor([&] { return test::readFile(pidFile).find('\n') != std::string::npos; }))
        << running.log();
    const pid_t command = std::stoi(test::readFile(pidFile));
    saveScreenshot("plugin-waits-on-a-command.png");

    ASSERT_EQ(::kill(static_cast<pid_t>(running.program.processId()), SIGTERM), 0);
    const bool ended = waitFor([&] { return running.program.state() == QProcess::NotRunning; });
    ::kill(command, SIGTERM);
    ASSERT_TRUE(ended) << "still running after SIGTERM: " << running.log();
    // Ended by the signal, not by the normal termination the held main thread could not begin.
    EXPECT_TRUE(running.program.ended(ProgramEnd::bySignal(SIGTERM))) << running.log();
    EXPECT_NE(
        running.log().find("the main thread did not begin quitting within 3 s of SIGTERM; the main thread "
                           "was running [Action command.command.wait] 'apply()'"),
        std::string::npos)
        << running.log();
}

// A signal closes a plug-in's alert and quits: the script the alert returns into stops at once, whatever
// it does next, and the program ends normally, with the reason in the log.
TEST(PluginFreezeCheck, ASignalWhileAPluginsAlertIsOpenEndsTheProgram) {
    struct Case {
        int signal;
        const char* name;
        const char* key;
        const char* action;
    };
    for (const Case c : {Case{SIGTERM, "SIGTERM", "ctrl+alt+c", "alert.alert.command"},
                         Case{SIGHUP, "SIGHUP", "ctrl+alt+l", "alert.alert.loop"},
                         Case{SIGINT, "SIGINT", "ctrl+alt+c", "alert.alert.command"},
                         Case{SIGTERM, "SIGTERM", "ctrl+alt+r", "alert.alert.resume"}}) {
        SCOPED_TRACE(std::string(c.name) + " " + c.action);
        PluginProgram running({{"alert.lua", kAlert}},
                              "    \"Ctrl+Alt+C\": \"alert.command\"\n    \"Ctrl+Alt+L\": \"alert.loop\"\n"
                              "    \"Ctrl+Alt+R\": \"alert.resume\"\n");
        ASSERT_TRUE(running.start()) << running.log();
        ASSERT_TRUE(running.sendKey(c.key));
        ASSERT_TRUE(programWindowsBecome(running.program, 2)) << "no alert: " << running.log();
        saveScreenshot(QString("plugin-alert-%1-%2.png").arg(c.name, c.action));

        ASSERT_TRUE(running.program.endsOnSignal(c.signal)) << "after " << c.name << ": " << running.log();
        EXPECT_NE(running.log().find(std::string("Quitting on ") + c.name), std::string::npos)
            << running.log();
        EXPECT_NE(running.log().find(std::string("[Action ") + c.action +
                                     "] 'apply()' failed: script stopped: the program is quitting"),
                  std::string::npos)
            << running.log();
    }
}

// A signal while the plug-ins load: an alert at load closes, the script stops there and the program ends
// without a window; a loop at load holds the main thread, and the watchdog ends the program 3 s later. Each
// with its reason in the log.
TEST(PluginFreezeCheck, ASignalWhileThePluginsLoadEndsTheProgramWithItsReason) {
    {
        SCOPED_TRACE("an alert at load");
        PluginProgram running({{"alertAtLoad.lua", kAlertAtLoad}}, "");
        ASSERT_TRUE(running.launch());
        ASSERT_TRUE(programWindowsBecome(running.program, 1)) << "no alert: " << running.log();
        saveScreenshot("plugin-alert-at-load.png");
        ASSERT_TRUE(running.program.endsOnSignal(SIGTERM)) << running.log();
        EXPECT_NE(running.log().find("Quitting on SIGTERM"), std::string::npos) << running.log();
        EXPECT_NE(running.log().find("Unable to run Lua plugin from path " +
                                     (running.root / (running.kPlugins + "alertAtLoad.lua")) +
                                     ": script stopped: the program is quitting"),
                  std::string::npos)
            << running.log();
    }
    {
        SCOPED_TRACE("a loop at load");
        PluginProgram running({{"loopAtLoad.lua", kLoopAtLoad}}, "");
        ASSERT_TRUE(running.launch());
        ASSERT_TRUE(waitFor([&] { return test::readFile(running.root / "home/loading.txt") == "looping"; }))
            << running.log();
        ASSERT_TRUE(running.program.endsOnSignal(SIGTERM, ProgramEnd::bySignal(SIGTERM))) << running.log();
        // The line names the plug-in that held the main thread.
        EXPECT_NE(running.log().find("the main thread did not begin quitting within 3 s of SIGTERM; the main "
                                     "thread was loading the Lua plug-in " +
                                     (running.root / (running.kPlugins + "loopAtLoad.lua"))),
                  std::string::npos)
            << running.log();
    }
}

// The result of a read that comes after the script closed the coroutine waiting for it is dropped, with a
// line naming the action, and the coroutine reads as dead.
TEST(PluginFreezeCheck, AReadForAClosedCoroutineIsDroppedUnderTheActionsName) {
    PluginProgram running({{"closer.lua", kCloser}}, "    \"Ctrl+Alt+R\": \"closer.read\"\n"
                                                     "    \"Ctrl+Alt+X\": \"closer.close\"\n"
                                                     "    \"Ctrl+Alt+S\": \"closer.status\"\n");
    const std::string pipe = running.root / "home/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_TRUE(running.start()) << running.log();
    // Back from the FIFO to the file the probe names.
    ASSERT_TRUE(pressKey("Up"));
    ASSERT_TRUE(running.sendKey("ctrl+alt+r"));
    ASSERT_TRUE(running.answersTheProbe()) << running.log();
    ASSERT_TRUE(running.sendKey("ctrl+alt+x"));
    ASSERT_TRUE(running.answersTheProbe()) << running.log();

    // The read ends once a writer has come and gone.
    int writer = -1;
    ASSERT_TRUE(waitFor([&] { return (writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
        << "nobody reads the FIFO: " << running.log();
    ASSERT_EQ(::write(writer, "x", 1), 1);
    ::close(writer);
    const std::string dropped = "[Action closer.closer.read] 'apply()' failed: Dropped the result of "
                                "'readText()': the coroutine that waited for it was closed";
    ASSERT_TRUE(waitFor([&] { return running.log().find(dropped) != std::string::npos; })) << running.log();
    EXPECT_EQ(running.log().find("Lua runtime error"), std::string::npos) << running.log();

    ASSERT_TRUE(running.sendKey("ctrl+alt+s"));
    EXPECT_TRUE(waitFor([&] { return test::readFile(running.root / "home/status.txt") == "dead"; }))
        << test::readFile(running.root / "home/status.txt") << "\n"
        << running.log();
    EXPECT_TRUE(running.answersTheProbe()) << running.log();
    saveScreenshot("plugin-closed-coroutine.png");
    EXPECT_TRUE(running.endsOnSigterm());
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
        EXPECT_TRUE(running.answersTheProbe()) << running.log();
        ASSERT_EQ(running.program.state(), QProcess::Running) << running.log();
        // The real program has the real clock: on a slow or busy machine the time limit may come first.
        // Which limit ends each action is held by the unit tests, with a clock that stands still.
        const std::string failed = std::string("[Action ") + id + "] 'apply()' failed: ";
        const std::size_t at = running.log().find(failed);
        ASSERT_NE(at, std::string::npos) << running.log();
        const std::string reason = running.log().substr(at + failed.size(), 40);
        EXPECT_TRUE(reason.starts_with("not enough memory") || reason.starts_with("script ran for too long"))
            << running.log();
    }
    saveScreenshot("plugin-exhausts-memory.png");
    EXPECT_TRUE(running.handsOverASecondStart());
    EXPECT_TRUE(running.endsOnSigterm());
}

TEST(PluginFreezeCheck, TheFunctionBehindAWrapperGivesNoEndlessFinaliser) {
    PluginProgram running({{"original.lua", kOriginal}, {"originalAtLoad.lua", kOriginalAtLoad}},
                          "    \"Ctrl+Alt+F\": \"original.finaliser\"\n");
    // The plug-in at load ends within its 10 s, and the window shows.
    ASSERT_TRUE(running.start()) << running.log();
    ASSERT_TRUE(running.answersTheProbe()) << running.log();
    ASSERT_TRUE(running.sendKey("ctrl+alt+f"));
    EXPECT_TRUE(running.answersTheProbe()) << running.log();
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

TEST(PluginFreezeCheck, TheDebugLibraryReachesNoHostValue) {
    PluginProgram running(
        {{"debugger.lua", kDebug}, {"debuggerAtLoad.lua", kDebugAtLoad}},
        "    \"Ctrl+Alt+U\": \"debugger.upvalue\"\n    \"Ctrl+Alt+M\": \"debugger.metatable\"\n"
        "    \"Ctrl+Alt+K\": \"debugger.link\"\n");
    ASSERT_TRUE(running.start()) << running.log();
    ASSERT_TRUE(running.answersTheProbe()) << running.log();
    // At load the plug-in is named by its file.
    const std::size_t atLoad = running.log().find("Unable to run Lua plugin from path " +
                                                  (running.root / (running.kPlugins + "debuggerAtLoad.lua")));
    ASSERT_NE(atLoad, std::string::npos) << running.log();
    EXPECT_NE(running.log().find("Lua function expected", atLoad), std::string::npos) << running.log();
    for (const auto& [key, id, reason] :
         {std::tuple{"ctrl+alt+u", "upvalue", "bad argument #1 to 'setupvalue' (Lua function expected)"},
          std::tuple{"ctrl+alt+m", "metatable", "A userdata's metatable can only be removed or given back"},
          std::tuple{"ctrl+alt+k", "link", "A host metatable goes on the host's own values only"}}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(running.sendKey(key));
        EXPECT_TRUE(running.answersTheProbe()) << running.log();
        ASSERT_EQ(running.program.state(), QProcess::Running) << running.log();
        const std::string line = std::string("[Action debugger.debugger.") + id + "] 'apply()' failed: ";
        const std::size_t at = running.log().find(line);
        ASSERT_NE(at, std::string::npos) << running.log();
        EXPECT_NE(running.log().find(reason, at), std::string::npos) << running.log();
    }
    saveScreenshot("plugin-debug-library.png");
    EXPECT_TRUE(running.handsOverASecondStart());
    EXPECT_TRUE(running.endsOnSigterm());
}

// Each action holds the window no longer than the time limit (or not at all), and its failure is logged
// under the plug-in's id.
TEST(PluginFreezeCheck, LongMatchesAndNameSearchesEndAndTheWindowAnswers) {
    PluginProgram running({{"pattern.lua", kPattern},
                           {"names.lua", kNames},
                           {"concat.lua", kConcat},
                           {"compare.lua", kCompare}},
                          "    \"Ctrl+Alt+P\": \"pattern.plain\"\n    \"Ctrl+Alt+L\": \"pattern.literal\"\n"
                          "    \"Ctrl+Alt+M\": \"pattern.match\"\n    \"Ctrl+Alt+D\": \"names.deep\"\n"
                          "    \"Ctrl+Alt+O\": \"names.loop\"\n    \"Ctrl+Alt+J\": \"concat.copy\"\n"
                          "    \"Ctrl+Alt+Q\": \"compare.same\"\n");
    ASSERT_TRUE(running.start()) << running.log();
    ASSERT_TRUE(running.answersTheProbe()) << running.log();
    const struct {
        const char* key;
        const char* id;
        const char* reason;
    } cases[] = {
        {"ctrl+alt+p", "pattern.pattern.plain", "script ran for too long (10 s)"},
        {"ctrl+alt+l", "pattern.pattern.literal", "script ran for too long (10 s)"},
        {"ctrl+alt+m", "pattern.pattern.match", "script ran for too long (10 s)"},
        {"ctrl+alt+d", "names.names.deep", "deep failure"},
        {"ctrl+alt+o", "names.names.loop", "script ran for too long (10 s)"},
        {"ctrl+alt+j", "concat.concat.copy", "script ran for too long (10 s)"},
        {"ctrl+alt+q", "compare.compare.same", "script ran for too long (10 s)"},
    };
    for (const auto& action : cases) {
        SCOPED_TRACE(action.id);
        ASSERT_TRUE(running.sendKey(action.key));
        EXPECT_TRUE(running.answersTheProbe()) << running.log();
        ASSERT_EQ(running.program.state(), QProcess::Running) << running.log();
        const std::string failed = std::string("[Action ") + action.id + "] 'apply()' failed: ";
        const std::size_t at = running.log().find(failed);
        ASSERT_NE(at, std::string::npos) << running.log();
        EXPECT_NE(running.log().find(action.reason, at), std::string::npos) << running.log();
    }
    saveScreenshot("plugin-long-matches-and-name-searches.png");
    EXPECT_TRUE(running.handsOverASecondStart());
    EXPECT_TRUE(running.endsOnSigterm());
}

// A plug-in's alert: Escape presses the button titled "Cancel", where there is one, and no button
// otherwise (0), whichever button is last; Return the first. Titles show as given: "&" marks no key.
constexpr const char* kAnswer = R"(plugin { id = "answer", name = "Answer", apiVersion = "2.2" }
local function ask(buttons)
    return function()
        local pressed = tovrax.alert("Which one?", "Pick a button", buttons)
        local file = io.open(tovrax.getHomeDirectory() .. "/answer.txt", "w")
        file:write(tostring(pressed))
        file:close()
    end
end
action { id = "three", name = "Three", apply = ask({"One", "Two", "Three"}) }
action { id = "save", name = "Save", apply = ask({"Save", "Cancel", "Don't Save"}) }
action { id = "one", name = "One", apply = ask("OK") }
action { id = "none", name = "None", apply = ask({}) }
action { id = "marks", name = "Marks", apply = ask({"&Cancel", "B&&C", "&Two"}) }
)";

TEST(PluginFreezeCheck, EscapeOnAPluginsAlertAnswersCancelOrNoButton) {
    PluginProgram running({{"answer.lua", kAnswer}},
                          "    \"Ctrl+Alt+1\": \"answer.three\"\n    \"Ctrl+Alt+2\": \"answer.save\"\n"
                          "    \"Ctrl+Alt+3\": \"answer.one\"\n    \"Ctrl+Alt+4\": \"answer.none\"\n"
                          "    \"Ctrl+Alt+5\": \"answer.marks\"\n");
    ASSERT_TRUE(running.start()) << running.log();
    const struct {
        const char* key;
        const char* what;
        QStringList pressed;
        const char* answer;
    } cases[] = {
        {"ctrl+alt+1", "three-escape", {"Escape"}, "0"},
        {"ctrl+alt+1", "three-return", {"Return"}, "1"},
        {"ctrl+alt+2", "save-escape", {"Escape"}, "2"},
        {"ctrl+alt+2", "save-return", {"Return"}, "1"},
        {"ctrl+alt+3", "one-escape", {"Escape"}, "0"},
        {"ctrl+alt+4", "none-escape", {"Escape"}, "0"},
        {"ctrl+alt+4", "none-return", {"Return"}, "1"},
        // No mnemonic: Alt+C and Alt+T press nothing, and "&Cancel" is not "Cancel".
        {"ctrl+alt+5", "marks-escape", {"alt+c", "alt+t", "t", "Escape"}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = running.root / "home/answer.txt";
        std::filesystem::remove(answer);
        ASSERT_TRUE(running.sendKey(c.key));
        ASSERT_TRUE(programWindowsBecome(running.program, 2)) << "no alert: " << running.log();
        ASSERT_FALSE(running.focusOtherWindow().isEmpty());
        saveScreenshot(QString("plugin-alert-answer-%1.png").arg(c.what));
        for (const QString& key : c.pressed)
            ASSERT_TRUE(running.sendKey(key));
        ASSERT_TRUE(waitFor([&] { return !test::readFile(answer).empty(); })) << running.log();
        EXPECT_EQ(test::readFile(answer), c.answer);
        ASSERT_TRUE(programWindowsBecome(running.program, 1));
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", running.window}));
    }
    EXPECT_TRUE(running.answersTheProbe()) << running.log();
    EXPECT_TRUE(running.endsOnSigterm());
}

// SIGINT while a plug-in's action waits on a command (os.execute, or the output of io.popen) is heard:
// the program ends once the command has ended.
constexpr const char* kCommands = R"(plugin { id = "commands", name = "Commands", apiVersion = "2.2" }
local home = tovrax.getHomeDirectory()
action { id = "execute", name = "Execute", apply = function()
    os.execute("echo $$ > '" .. home .. "/execute.pid'; exec sleep 60")
end }
action { id = "popen", name = "Popen", apply = function()
    local output = io.popen("echo $$ > '" .. home .. "/popen.pid'; exec sleep 60")
    output:read("a")
    output:close()
end }
)";

TEST(PluginFreezeCheck, ASigintWhileAnActionWaitsOnACommandEndsTheProgramOnceTheCommandEnds) {
    const struct {
        const char* key;
        const char* pidFile;
        int signal;
        const char* name;
    } cases[] = {
        {"ctrl+alt+e", "home/execute.pid", SIGINT, "SIGINT"},
        {"ctrl+alt+p", "home/popen.pid", SIGINT, "SIGINT"},
        {"ctrl+alt+e", "home/execute.pid", SIGHUP, "SIGHUP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.pidFile);
        PluginProgram running(
            {{"commands.lua", kCommands}},
            "    \"Ctrl+Alt+E\": \"commands.execute\"\n    \"Ctrl+Alt+P\": \"commands.popen\"\n");
        ASSERT_TRUE(running.start()) << running.log();
        ASSERT_TRUE(running.sendKey(c.key));
        EXPECT_TRUE(running.endsOnceTheCommandEnds(c.pidFile, c.signal))
            << "still running after " << c.name << ": " << running.log();
        // Quit by the main thread once the command ended, or by the watchdog when that took 3 s.
        const std::string log = running.log();
        EXPECT_TRUE(log.find(std::string("Quitting on ") + c.name) != std::string::npos ||
                    log.find(std::string("within 3 s of ") + c.name) != std::string::npos)
            << log;
    }
}

// A debugger on this machine for the program: accepts one connection and plays its part until the check
// ends it.
class DebuggerPeer {
public:
    // first is sent at once; with endless, bytes without a line's end follow until about limit bytes in
    // all, more than a plug-in's state may hold.
    DebuggerPeer(std::string first, bool endless) {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_socket, 1);
        m_thread = std::thread([this, first = std::move(first), endless] {
            m_peer = ::accept(m_socket, nullptr, nullptr);
            ::send(m_peer, first.data(), first.size(), MSG_NOSIGNAL);
            const std::string chunk(1 << 16, 'x');
            // 320 MiB at most: more than the 256 MiB a state holds, and a bound should the program keep it
            // all.
            for (int i = 0; endless && i < 5120; ++i)
                if (::send(m_peer, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0)
                    break;
            char sink[256];
            while (::recv(m_peer, sink, sizeof sink, 0) > 0) {
            }
        });
    }
    ~DebuggerPeer() {
        ::shutdown(m_socket, SHUT_RDWR);
        if (m_peer >= 0)
            ::shutdown(m_peer, SHUT_RDWR);
        m_thread.join();
        if (m_peer >= 0)
            ::close(m_peer);
        ::close(m_socket);
    }
    DebuggerPeer(const DebuggerPeer&) = delete;
    DebuggerPeer& operator=(const DebuggerPeer&) = delete;

    int port() const { return m_port; }

private:
    int m_socket = -1;
    std::atomic<int> m_peer{-1};
    int m_port = 0;
    std::thread m_thread;
};

// After a failed tovra.mobdebug no plug-in reaches the debugger's socket: not through require, package or
// the module's upvalues (a connect found there refuses). A debugger that sends more than a state may hold
// ends the script with the memory error, one that stops within a line with the time limit's; the window
// answers after each.
TEST(PluginFreezeCheck, TheDebuggersSocketIsOutOfReachAndItsReadsAreBounded) {
    DebuggerPeer streaming("", true);
    DebuggerPeer silent("SETB debugged.lua", false);
    // Whether require gives a socket, and whether a connect found among the module's upvalues connects
    // (to a port where nothing listens: its failure is an answer).
    const std::string reach = R"(
local function note(name)
    local found = pcall(require, "socket")
    local connects = false
    local module = package.loaded.mobdebug
    for i = 1, module and 20 or 0 do
        local upvalue, value = debug.getupvalue(module.start, i)
        if type(value) == "table" and type(value.connect) == "function" then
            connects = connects or pcall(value.connect, "localhost", 1)
        end
    end
    local file = io.open(tovrax.getHomeDirectory() .. "/" .. name, "w")
    file:write(tostring(found) .. " " .. tostring(connects))
    file:close()
end
)";
    const std::string debugged = R"(plugin { id = "debugged", name = "Debugged", apiVersion = "2.2" })" +
                                 reach +
                                 R"(
action { id = "refused", name = "Refused", apply = function()
    pcall(tovra.mobdebug, 1)
    note("debugged.txt")
end }
action { id = "stream", name = "Stream", apply = function() tovra.mobdebug()" +
                                 std::to_string(streaming.port()) + R"() end }
action { id = "silent", name = "Silent", apply = function() tovra.mobdebug()" +
                                 std::to_string(silent.port()) + R"() end }
)";
    const std::string other = R"(plugin { id = "other", name = "Other", apiVersion = "2.2" })" + reach + R"(
action { id = "reach", name = "Reach", apply = function() note("other.txt") end }
)";
    PluginProgram running(
        {{"debugged.lua", debugged}, {"other.lua", other}},
        "    \"Ctrl+Alt+D\": \"debugged.refused\"\n    \"Ctrl+Alt+O\": \"other.reach\"\n"
        "    \"Ctrl+Alt+M\": \"debugged.stream\"\n    \"Ctrl+Alt+S\": \"debugged.silent\"\n");
    ASSERT_TRUE(running.start()) << running.log();
    for (const auto& [key, file] :
         {std::pair{"ctrl+alt+d", "home/debugged.txt"}, std::pair{"ctrl+alt+o", "home/other.txt"}}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(running.sendKey(key));
        const std::string path = running.root / file;
        ASSERT_TRUE(waitFor([&] { return !test::readFile(path).empty(); })) << running.log();
        EXPECT_EQ(test::readFile(path), "false false");
    }
    // The real program has the real clock: on a slow or busy machine the time limit may end the stream
    // first. Which limit ends it is held by the unit tests, with a clock that stands still.
    for (const auto& [key, id, reasons] :
         {std::tuple{"ctrl+alt+m", "debugged.debugged.stream",
                     std::vector<std::string>{"not enough memory", "script ran for too long (10 s)"}},
          std::tuple{"ctrl+alt+s", "debugged.debugged.silent",
                     std::vector<std::string>{"script ran for too long (10 s)"}}}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(running.sendKey(key));
        const std::string failed = std::string("[Action ") + id + "] 'apply()' failed: ";
        ASSERT_TRUE(waitFor([&] { return running.log().find(failed) != std::string::npos; }))
            << running.log();
        EXPECT_TRUE(running.answersTheProbe()) << running.log();
        ASSERT_EQ(running.program.state(), QProcess::Running) << running.log();
        const std::string log = running.log();
        const std::size_t at = log.find(failed) + failed.size();
        EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [&](const std::string& reason) {
            return log.compare(at, reason.size(), reason) == 0;
        })) << log;
    }
    saveScreenshot("plugin-debugger-reads-bounded.png");
    EXPECT_TRUE(running.endsOnSigterm());
}

// Calls, as a plug-in would, everything it reaches from root and the registry (through upvalues and
// fields, the globals and the libraries left out): each C function with "*l", and each userdata's receive.
// Writes what answered, the plug-in's hook and its package.path into home/<name>.
constexpr const char* kReach = R"(
local function reach(root)
    local libraries = {[_G] = true}
    for _, value in pairs(_G) do libraries[value] = true end
    local seen, answered = {}, {}
    local function visit(value)
        local kind = type(value)
        if seen[value] or libraries[value] or (kind ~= "function" and kind ~= "table" and kind ~= "userdata") then
            return
        end
        seen[value] = true
        if kind == "function" and debug.getinfo(value, "S").what == "C" then
            if pcall(value, "*l") then answered[#answered + 1] = "function" end
        elseif kind == "function" then
            for i = 1, 255 do
                local name, upvalue = debug.getupvalue(value, i)
                if not name then break end
                visit(upvalue)
            end
        elseif kind == "table" then
            for key, field in next, value do visit(key) visit(field) end
        else
            local found, receive = pcall(function() return value.receive end)
            if found and receive and pcall(receive, value, "*l") then answered[#answered + 1] = "userdata" end
        end
    end
    visit(root)
    visit(debug.getregistry())
    return table.concat(answered, ",")
end
local function note(name, ran)
    local file = io.open(tovrax.getHomeDirectory() .. "/" .. name, "w")
    file:write("ran=" .. table.concat(ran, ",") .. " hook=" .. type(debug.gethook()) .. " answered=" ..
               reach(debug.gethook()) .. " path=" .. package.path)
    file:close()
end
)";

// tovra.mobdebug runs the debugger module from Tovra's own file: a plug-in's package.preload, require and
// searchers play no part, and its package.path stays empty. Nothing the plug-in reaches from the module's
// hook answers as a connection would (before, a read of the connection found there waited for the
// debugger for ever, the time limit paused); the window answers after each.
TEST(PluginFreezeCheck, TheDebuggerModuleIsTheHostsOwnAndItsConnectionAnswersNoPlugin) {
    // Each debugger answers, sets a breakpoint where the script never stops and lets it run on.
    DebuggerPeer tampered("SETB nowhere 1\nRUN\n", false);
    DebuggerPeer plain("SETB nowhere 1\nRUN\n", false);
    // Two plug-ins: each state has a debugger module of its own.
    const std::string tamperedScript =
        R"(plugin { id = "tampered", name = "Tampered", apiVersion = "2.2" })" + std::string(kReach) + R"(
action { id = "tampered", name = "Tampered", apply = function()
    local ran = {}
    package.preload.mobdebug = function()
        ran[#ran + 1] = "preload"
        return { start = function() end }
    end
    local own = require
    require = function(name)
        ran[#ran + 1] = "require"
        return own(name)
    end
    table.insert(package.searchers, 1, function()
        ran[#ran + 1] = "searcher"
        return "\n\tnone of mine"
    end)
    tovra.mobdebug()" +
        std::to_string(tampered.port()) + R"()
    note("tampered.txt", ran)
end }
)";
    const std::string plainScript = R"(plugin { id = "plain", name = "Plain", apiVersion = "2.2" })" +
                                    std::string(kReach) + R"(
action { id = "plain", name = "Plain", apply = function()
    tovra.mobdebug()" + std::to_string(plain.port()) +
                                    R"()
    note("plain.txt", {})
end }
)";
    PluginProgram running({{"tampered.lua", tamperedScript}, {"plain.lua", plainScript}},
                          "    \"Ctrl+Alt+T\": \"tampered.tampered\"\n    \"Ctrl+Alt+P\": \"plain.plain\"\n");
    ASSERT_TRUE(running.start()) << running.log();
    for (const char* key : {"ctrl+alt+t", "ctrl+alt+p"}) {
        SCOPED_TRACE(key);
        const std::string file =
            running.root / (key == std::string("ctrl+alt+t") ? "home/tampered.txt" : "home/plain.txt");
        ASSERT_TRUE(running.sendKey(key));
        ASSERT_TRUE(waitFor([&] { return !test::readFile(file).empty(); })) << running.log();
        EXPECT_EQ(test::readFile(file), "ran= hook=function answered= path=");
        EXPECT_TRUE(running.answersTheProbe()) << running.log();
    }
    saveScreenshot("plugin-debugger-module-own.png");
    EXPECT_TRUE(running.endsOnSigterm());
}

// require, loadfile and dofile of a FIFO, and of a link to one, at load: each fails at once with an error
// the script catches, start-up goes on and the window shows.
TEST(PluginFreezeCheck, CodeLoadedFromAFifoFailsAtOnceAndTheWindowShows) {
    PluginProgram running({}, "");
    const std::string folder = running.root / (running.kPlugins + "loads");
    const std::string fifo = folder + "/fifomod.lua";
    // Beside the home folder, whose list the probe reads.
    const std::string link = running.root / "link.lua";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, link);
    // Each call's results, one line each.
    const std::string calls = R"(
local lines = {}
local function try(name, ...)
    local results = table.pack(pcall(...))
    for i = 1, results.n do results[i] = tostring(results[i]) end
    lines[#lines + 1] = name .. ": " .. table.concat(results, " ", 1, results.n)
end
local function write(name)
    local file = io.open(tovrax.getHomeDirectory() .. "/../" .. name, "w")
    file:write(table.concat(lines, "\n"))
    file:close()
end
)";
    running.root.write(running.kPlugins + "loads/init.lua",
                       calls +
                           "try('require', require, 'fifomod')\n"
                           "try('loadfile', loadfile, '" +
                           fifo +
                           "')\n"
                           "try('dofile', dofile, '" +
                           link +
                           "')\n"
                           "write('folder.txt')\n"
                           "tovra.plugin { id = 'loads', name = 'Loads', apiVersion = '2.2' }\n");
    running.root.write(running.kPlugins + "single.lua",
                       calls + "try('loadfile', loadfile, '" + link +
                           "')\n"
                           "try('dofile', dofile, '" +
                           fifo +
                           "')\n"
                           "write('single.txt')\n"
                           "plugin { id = 'single', name = 'Single', apiVersion = '2.2' }\n");
    const bool shown = running.start();
    // Should start-up wait on the FIFO, writers that come and go let it on, so that the check ends.
    for (int i = 0; i < 5 && !shown; ++i)
        if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
            ::close(writer);
    ASSERT_TRUE(shown) << "no window: " << running.log();
    const std::string refusedFifo = "cannot open " + fifo + ": not a regular file";
    const std::string refusedLink = "cannot open " + link + ": not a regular file";
    const struct {
        const char* file;
        std::string lines;
    } cases[] = {
        {"folder.txt", "require: false error loading module 'fifomod' from file '" + fifo + "':\n\t" +
                           refusedFifo + "\nloadfile: true nil " + refusedFifo + "\ndofile: false " +
                           refusedLink},
        {"single.txt", "loadfile: true nil " + refusedLink + "\ndofile: false " + refusedFifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(test::readFile(running.root / c.file), c.lines) << running.log();
    }
    EXPECT_NE(running.log().find("Loaded Lua plugin Loads (loads)"), std::string::npos) << running.log();
    saveScreenshot("plugin-code-from-fifo.png");
    EXPECT_TRUE(running.answersTheProbe()) << running.log();
    EXPECT_TRUE(running.endsOnSigterm());
}

// A FIFO named like a native plug-in, in the folder TOVRA_PLUGINS names, and a link to one: start-up skips
// both and the window shows.
TEST(PluginFreezeCheck, AFifoAmongTheNativePluginsIsSkippedAndTheWindowShows) {
    PluginProgram running({}, "");
    const std::string folder = running.root / "native";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder + "/fifo.plugin").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder + "/target").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder + "/target", folder + "/link.plugin");
    running.extraEnvironment.emplace_back("TOVRA_PLUGINS", QString::fromStdString(folder));
    const bool shown = running.start();
    // Should start-up wait on a FIFO, a writer that comes and goes lets it on, so that the check ends.
    for (const std::string& fifo : {folder + "/fifo.plugin", folder + "/target"})
        if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
            ::close(writer);
    ASSERT_TRUE(shown) << "no window: " << running.log();
    saveScreenshot("plugin-native-fifo.png");
    EXPECT_TRUE(running.answersTheProbe()) << running.log();
    EXPECT_TRUE(running.endsOnSigterm());
}

} // namespace
} // namespace tovra::gui
