/*
 * Checks that a Lua host method acts on the object given as its first argument, so a method read
 * from one object can serve another of the same type, and that it refuses a receiver of the wrong
 * kind. The fixture publishes the objects of two windows as globals of one Lua machine. The tests
 * run short scripts through outcome, which flattens the results or the error into one string to
 * compare. Scripts in a test share the fixture's objects, so what one script changes the next one
 * sees.
 */
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/Path.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tovra {
namespace {

using test::runLua;

// Two windows; in the first, the left pane lists l0 … l2 and the right one r0 … r4. Every host method is
// one function shared by the objects of its type: obj.name(other, …) is other:name(…).
class HostMethodReceiverTest : public testing::Test {
protected:
    // The second window's left side gets one tab and the first window's gets none here, so
    // getCount tells the two apart: 1 for W2.tabs and 0 for W.tabs.
    void SetUp() override {
        fill(*panes.left->list, "l", 3);
        fill(*panes.right->list, "r", 5);
        other.window->tabManager->sides[0] = {other.left};
        other.window->tabManager->current[0] = 0;
        // setGlobal deduces its type from the argument, so these conversions decide which pointer
        // type is pushed; fs, for one, is held as a TestFileSystem pointer but pushed as a
        // FileSystem pointer.
        setGlobal("W", std::shared_ptr<WindowContext>(panes.window));
        setGlobal("W2", std::shared_ptr<WindowContext>(other.window));
        setGlobal("L", std::shared_ptr<PaneContext>(panes.left));
        setGlobal("R", std::shared_ptr<PaneContext>(panes.right));
        setGlobal("fs", std::shared_ptr<FileSystem>(fs));
        setGlobal("fs2", std::shared_ptr<FileSystem>(fs2));
    }

    // Appends rows named by prefix and index, so "r" and 5 give /r0 to /r4, and puts the cursor on
    // the first row, which selectCurrent relies on later.
    void fill(test::FakeListModel& list, const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i)
            list.rows.push_back(ListModelItem::file(FileInfo(fs->file("/" + prefix + std::to_string(i)))));
        list.cursor = 0;
    }

    // push leaves the value on top of the Lua stack, and setGlobal then binds that top value to
    // the name.
    template <class T> void setGlobal(const char* name, const T& value) {
        vm->push(value);
        vm->setGlobal(name);
    }

    // The results of code as texts joined by ", ", or "error: <message>".
    std::string outcome(const std::string& code) {
        const auto ran = runLua(*vm, code);
        if (ran.error)
            return "error: " + *ran.error;
        // A result that can't be read as a string becomes "?", which is why the scripts wrap
        // numbers and booleans in tostring. A script without results gives "", the sign that it
        // ran without an error.
        std::string text;
        for (const auto& value : ran.values)
            text += (text.empty() ? "" : ", ") + value.as<std::string>().value_or("?");
        return text;
    }

    std::shared_ptr<test::TestFileSystem> fs = test::TestFileSystem::make();
    std::shared_ptr<test::TestFileSystem> fs2 = test::TestFileSystem::make();
    test::TwoPaneWindow panes;
    test::TwoPaneWindow other;
    // Declared last, so the fixture lets go of the machine before it releases the panes and file
    // systems whose objects were pushed into it.
    std::shared_ptr<ostrel::LuaVirtualMachine> vm = vimbra::makeLuaVirtualMachine(true);
};

TEST_F(HostMethodReceiverTest, AMethodReadFromOneObjectWorksOnTheObjectPassedFirst) {
    // The order of these rows matters, as the selection in R.model carries over. Row 1 is selected
    // first; inverting from 0 up to but not including 2 then turns row 0 on and row 1 off, which
    // leaves a count of 1; deselecting row 0 and selecting the current row, also 0, turns it on
    // again.
    const std::pair<const char*, const char*> cases[] = {
        {"return L.model.getItem(R.model, 4).info.name", "r4"},
        {"return tostring(L.model.__len(R.model)), tostring(#L.model)", "5, 3"},
        {"L.model.select(R.model, 1) return tostring(R.model.selectedCount), tostring(L.model.selectedCount)",
         "1, 0"},
        {"return tostring(L.model.isSelected(R.model, 1)), tostring(L.model:isSelected(1))", "true, false"},
        {"L.model.invertSelection(R.model, {from = 0, to = 2}) return tostring(R.model.selectedCount)", "1"},
        {"L.model.deselect(R.model, 0) L.model.selectCurrent(R.model) "
         "return tostring(R.model:isSelected(0)), tostring(L.model:isSelected(0))",
         "true, false"},
        {"L.view.addStatusText(R.view, 'text', 'id') L.view.showNotification(R.view, 'note')", ""},
        {"return tostring(W.tabs.getCount(W2.tabs, 'left')), tostring(W.tabs:getCount('left'))", "1, 0"},
        {"return W.tabs.getActiveTab(W2.tabs, 'left').id", "left"},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(outcome(code), expected) << code;
    EXPECT_EQ(panes.right->paneView->statusTexts.size(), 1u);
    EXPECT_TRUE(panes.left->paneView->statusTexts.empty());
    // The pane's tab is activated in the pane's own window.
    setGlobal("L2", std::shared_ptr<PaneContext>(other.left));
    EXPECT_EQ(outcome("L.activateTab(L2)"), "");
    EXPECT_EQ(other.window->tabManager->activated, std::vector<std::string>{"left"});
    EXPECT_TRUE(panes.window->tabManager->activated.empty());
}

// Every method of every host type in reach refuses an object of another type and a value that is no host
// object, whatever it does with a right one.
TEST_F(HostMethodReceiverTest, EveryMethodRefusesAReceiverOfAnotherType) {
    setGlobal("file", fs->file("/a"));
    setGlobal("path", Path::get("/a"));
    // Each Lua expression is paired with the members of the C++ object behind it. The methods are
    // taken from those members, so a method added to one of these types is tested without being
    // listed here.
    const std::pair<const char*, ostrel::LuaMembers> objects[] = {
        {"W", panes.window->luaMembers()},
        {"W.panes", panes.window->manager->luaMembers()},
        {"W.tabs", panes.window->tabManager->luaMembers()},
        {"L", panes.left->luaMembers()},
        {"L.view", panes.left->paneView->luaMembers()},
        {"L.model", panes.left->list->luaMembers()},
        {"fs", fs->luaMembers()},
        {"file", fs->file("/a").luaMembers()},
        {"path", Path::get("/a").luaMembers()},
    };
    std::size_t checked = 0;
    for (const auto& [expression, members] : objects) {
        // A pane for every object but the pane, which gets the window.
        const std::string stranger = std::string(expression) == "L" ? "W" : "L";
        for (const auto& entry : members.methods()) {
            const std::string method = std::string(expression) + "['" + entry.first + "']";
            // pcall turns the refusal into ordinary results, so the text starts with "false, " and
            // not with "error: ". The receiver is the only argument, so its check has to come
            // before any complaint about missing arguments.
            const auto refusal = [&](const std::string& receiver) {
                return outcome("local ok, e = pcall(" + method + ", " + receiver +
                               ") return tostring(ok), e");
            };
            EXPECT_TRUE(refusal(stranger).starts_with("false, Unexpected receiver type: expected "))
                << method << ": " << refusal(stranger);
            // Nothing is not passed; anything else is named as what it is.
            const std::pair<const char*, const char*> values[] = {
                {"nil", "Receiver is not passed for '"},      {"io.stdout", "Unexpected receiver type for '"},
                {"{}", "Unexpected receiver type for '"},     {"print", "Unexpected receiver type for '"},
                {"'text'", "Unexpected receiver type for '"},
            };
            for (const auto& [value, text] : values)
                EXPECT_TRUE(refusal(value).starts_with(std::string("false, ") + text))
                    << method << " " << value << ": " << refusal(value);
            ++checked;
        }
    }
    // Guards against a loop that passes because the member tables are empty and nothing was
    // checked.
    EXPECT_GT(checked, 60u);
}

} // namespace
} // namespace tovra
