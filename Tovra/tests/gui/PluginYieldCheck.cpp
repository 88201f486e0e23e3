// A Lua plug-in in the built program whose actions, handler and context-menu items call coroutine.yield
// where Tovra called them: Tovra never resumes such a yield, so each ends its call with Lua's error, which
// the script can catch and the log names. A coroutine of the script's own still yields as Lua's do.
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

// Each callback records "before", yields, and (except the gate and menu ones) would record "after"
// only if something resumed it, so its file shows how far the call got. record() opens in append
// mode and ends each entry with ";", so a callback that runs several times adds entries rather
// than replacing them. The files land beside the home folder, in the test's root, because the path
// steps up one level from home.
constexpr const char* kYields = R"(plugin { id = "y", name = "Yields", apiVersion = "2.2" }
local function record(file, text)
    local out = io.open(tovrax.getHomeDirectory() .. "/../" .. file, "a")
    out:write(text .. ";")
    out:close()
end
action { id = "plain", name = "Plain", apply = function()
    record("plain.txt", "before")
    coroutine.yield(1)
    record("plain.txt", "after")
end }
action { id = "caught", name = "Caught", apply = function()
    local ok, err = pcall(coroutine.yield, 1)
    record("caught.txt", tostring(ok) .. "|" .. tostring(err) .. "|" .. tostring(coroutine.isyieldable()))
end }
action { id = "own", name = "Own", apply = function()
    local co = coroutine.wrap(function() coroutine.yield(5) return 6 end)
    record("own.txt", co() .. "," .. co())
end }
action { id = "waited", name = "Waited", apply = function(context)
    context.activePane.model.folder:getChildren()
    record("waited.txt", "before")
    coroutine.yield()
    record("waited.txt", "after")
end }
action { id = "gate", name = "Gate", isApplicable = function()
    record("gate.txt", "before")
    coroutine.yield()
    return true
end, apply = function() record("gate.txt", "applied") end }
listModelHandler { stateUpdated = function()
    record("handler.txt", "before")
    coroutine.yield()
    record("handler.txt", "after")
end }
contextMenuItemProvider { forFiles = function()
    record("menu.txt", "before")
    coroutine.yield()
    return {}
end }
)";

// Must match Lua's own message word for word: it completes the expected log lines, and the
// "caught.txt" row below repeats the text, so the two change together.
constexpr const char* kYieldError = "attempt to yield from outside a coroutine";

TEST(PluginYieldCheck, AYieldWhereTovraCalledEndsTheCallWithLuasError) {
    test::TempFolder root;
    const std::string plugins = "config/org.dovel.tovra/Plugins/";
    root.write("home/alpha.txt", "a");
    root.write("home/beta.txt", "b");
    root.write(plugins + "y.lua", kYields);
    // A binding names an action as plug-in id, dot, action id. The handler and the menu provider
    // have no binding; the Down and shift+F10 rows set them off instead.
    root.write("config/org.dovel.tovra/conf.nodra",
               "keyBindings {\n    \"Ctrl+Alt+1\": \"y.plain\"\n    \"Ctrl+Alt+2\": \"y.caught\"\n"
               "    \"Ctrl+Alt+3\": \"y.own\"\n    \"Ctrl+Alt+4\": \"y.waited\"\n    \"Ctrl+Alt+5\": "
               "\"y.gate\"\n}\n");
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    // Set before the start, since QProcess applies the redirection only when it launches the
    // process.
    program.setStandardErrorFile(QString::fromStdString(root / "log.txt"));
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    // Each row reads a file that no other row writes, so one result cannot pass for another. In
    // "own.txt" the first co() returns the yielded 5 and the second resumes to return 6, giving
    // "5,6;". In "caught.txt" pcall gives false and the message, and isyieldable() gives the last
    // false.
    const struct {
        QStringList keys;
        const char* file;
        const char* written;
        const char* logged; // the start of the failure line, or nullptr where nothing fails
    } cases[] = {
        {{"ctrl+alt+1"}, "plain.txt", "before;", "[Action y.y.plain] 'apply()' failed: "},
        {{"ctrl+alt+2"}, "caught.txt", "false|attempt to yield from outside a coroutine|false;", nullptr},
        {{"ctrl+alt+3"}, "own.txt", "5,6;", nullptr},
        {{"ctrl+alt+4"}, "waited.txt", "before;", "[Action y.y.waited] 'apply()' failed: "},
        {{"ctrl+alt+5"}, "gate.txt", "before;", "[Action y.y.gate] 'isApplicable()' failed: "},
        {{"Down"}, "handler.txt", "before;", "[ListModelHandler y] 'stateUpdated()' failed: "},
        {{"shift+F10"}, "menu.txt", "before;", "[ContextMenuItemProvider y] 'forFiles()' failed: "},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(pressKeys(c.keys)) << c.file;
        // A non-empty file proves the callback ran. The log line is polled for separately, because
        // the script writes its file before the error is raised.
        EXPECT_TRUE(waitFor([&] { return !test::readFile(root / c.file).empty(); })) << c.file;
        if (c.logged) {
            // For the first row this gives "[Action y.y.plain] 'apply()' failed: attempt to yield
            // from outside a coroutine".
            const std::string line = std::string(c.logged) + kYieldError;
            EXPECT_TRUE(waitFor([&] {
                return test::readFile(root / "log.txt").find(line) != std::string::npos;
            })) << line
                << "\n"
                << test::readFile(root / "log.txt");
        }
        // The call ended where the script's yield came; the first line of the file is all it wrote.
        EXPECT_EQ(test::readFile(root / c.file).substr(0, std::string(c.written).size()), c.written)
            << c.file;
        // The prefix comparison alone would accept "before;after;", so a resumed call is caught
        // here.
        EXPECT_EQ(test::readFile(root / c.file).find("after"), std::string::npos) << c.file;
    }
    saveScreenshot("plugin-yields.png");
    ASSERT_TRUE(pressKey("Escape"));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM)) << test::readFile(root / "log.txt");
    // Read again once the program has ended, so that lines logged while quitting are searched too.
    const std::string log = test::readFile(root / "log.txt");
    EXPECT_EQ(log.find("Handler suspended"), std::string::npos) << log;
}

} // namespace
} // namespace tovra::gui
