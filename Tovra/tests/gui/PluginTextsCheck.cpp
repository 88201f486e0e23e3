// A Lua plug-in in the built program that misuses the objects it is given: Lua's own messages name each
// by the type the guide names, with the variable part Lua gives, and bad arguments have Lua's form.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>

namespace tovra::gui {
namespace {

// Each misuse is a function; the action writes the text of each error (without its position), one a line.
constexpr const char* kTexts = R"(plugin { id = "t", name = "Texts", apiVersion = "2.2" }
action { id = "texts", name = "Texts", apply = function(context)
    local w, pane, tabs, model, view = context.window, context.activePane, context.window.tabs,
        context.activePane.model, context.activePane.view
    local misuses = {
        function() return w() end,
        function() return string.rep(pane) end,
        function() return math.floor(tabs) end,
        function() return string.format("%d", view) end,
        function() return next(model) end,
        function() return rawlen(context) end,
        function() for _ in pane do end end,
        function() return model + 1 end,
        function() return "s" - model end,
        function() return #w end,
        function() return tabs:activate(io.stdout) end,
        function() return tovra.parsePath(1) end,
        function() return tovrax.access("bad") end,
        function() return w:runAction("no.such.action") end,
        function() error(tostring(model):match("^%a+"), 0) end,
    }
    local lines = {}
    for _, misuse in ipairs(misuses) do
        local _, text = pcall(misuse)
        lines[#lines + 1] = (tostring(text):gsub("^[^\n]-:%d+: ", ""))
    end
    local out = io.open(tovrax.getHomeDirectory() .. "/../texts.txt", "w")
    out:write(table.concat(lines, "\n"))
    out:close()
end }
)";

// The key press runs the whole plug-in action once. The script collects the error texts itself and
// writes them to one file, so the test needs only that file and no further contact with the
// program.
TEST(PluginTextsCheck, LuasMessagesNameTheGuidesTypesAndBadArgumentsHaveLuasForm) {
    test::TempFolder root;
    root.write("home/alpha.txt", "a");
    root.write("config/org.dovel.tovra/Plugins/t.lua", kTexts);
    // The binding joins the plug-in's id and the action's id: "t" and "texts" give "t.texts".
    root.write("config/org.dovel.tovra/conf.nodra", "keyBindings {\n    \"Ctrl+Alt+T\": \"t.texts\"\n}\n");
    std::filesystem::create_directories(root / "run");
    // By default permissions() replaces the mode, so group and others lose their access and the
    // directory ends as 0700.
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    Program program;
    program.setStandardErrorFile(QString::fromStdString(root / "log.txt"));
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(pressKey("ctrl+alt+t"));
    // Opening with "w" creates the file empty before the text goes in, so the wait is for content,
    // not for existence.
    EXPECT_TRUE(waitFor([&] { return !test::readFile(root / "texts.txt").empty(); }));

    // Entry i answers misuse i, so both lists must change together. The w, model and similar names
    // are upvalues because each misuse is a closure over the action's locals. In the subtraction,
    // the string on the left brings in the string library's own arithmetic, which reports raw type
    // names, hence 'userdata' and not ListModel. Calls with a colon don't count the receiver, so
    // the argument of activate is #1. "bad" has three characters, hence "got 3". The last entry is
    // the leading letters of tostring(model), raised at level 0 and so without a position.
    const char* expected[] = {
        "attempt to call a WindowContext value (upvalue 'w')",
        "bad argument #1 to 'rep' (string expected, got PaneContext)",
        "bad argument #1 to 'floor' (number expected, got TabManager)",
        "bad argument #2 to 'format' (number expected, got PaneView)",
        "bad argument #1 to 'next' (table expected, got ListModel)",
        "bad argument #1 to 'rawlen' (table or string expected, got ActionContext)",
        "attempt to call a PaneContext value (for iterator 'for iterator')",
        "attempt to perform arithmetic on a ListModel value (upvalue 'model')",
        "attempt to sub a 'string' with a 'userdata'",
        "attempt to get length of a WindowContext value (upvalue 'w')",
        "bad argument #1 to 'activate' (PaneContext expected, got FILE*)",
        "bad argument #1 to 'parsePath' (string expected, got number)",
        "bad argument #1 to 'access' (9 characters such as \"rwxr-xr-x\" expected, got 3)",
        "bad argument #1 to 'runAction' (Action expected, got string)",
        "ListModel",
    };
    const QStringList lines = QString::fromStdString(test::readFile(root / "texts.txt")).split('\n');
    // An empty file still splits into one empty line, and a line break inside a message would add
    // one. Stopping here on a wrong count also keeps the loop within expected.
    ASSERT_EQ(lines.size(), qsizetype(std::size(expected))) << test::readFile(root / "texts.txt");
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].toStdString(), expected[i]);

    ASSERT_TRUE(program.endsOnSignal(SIGTERM)) << test::readFile(root / "log.txt");
}

} // namespace
} // namespace tovra::gui
