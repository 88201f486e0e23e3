/*
 * Drives the window, tab and pane objects from Lua and checks what scripts read, what they are
 * told on misuse and what reaches the host side. The fixture builds a fake window with two panes
 * and hands the window and one pane to a virtual machine as globals; tests then run short scripts
 * through helpers that return the error or the result as text. The fakes stay reachable from C++,
 * so a test can change their fields between scripts and read their records afterwards. Tests
 * outside the fixture cover a window that dies before its pane, and the walk over panes.
 */
#include "TovraApi/FileModel/File.h"
#include "TovraApi/Plugins/ApiVersion.h"
#include "TovraApi/UI/Hotkey.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <gtest/gtest.h>
#include <set>

namespace tovra {
namespace {

using test::FakePane;
using test::runLua;

TEST(TabPositionTest, OnlyTheExactTextsNameASide) {
    EXPECT_EQ(tabPositionFromText("left"), TabPosition::left);
    EXPECT_EQ(tabPositionFromText("right"), TabPosition::right);
    // Matching neither folds case nor trims, so a different capital or a trailing space already
    // makes the text unknown.
    for (const char* text : {"Left", "RIGHT", "left ", "", "middle"})
        EXPECT_FALSE(tabPositionFromText(text)) << text;
    EXPECT_EQ(rawText(TabPosition::right), "right");
}

// A window with "a" and "b" on the left ("a" active) and nothing on the right; "b" is the inactive pane as
// a stand-in for a pane of another tab.
class PaneWindowLuaTest : public testing::Test {
protected:
    // The objects are pushed as pointers to WindowContext and PaneContext, not to the fakes' own
    // types, and those are the type names the error texts in the tests below expect.
    void SetUp() override {
        a->window = panes.window;
        b->window = panes.window;
        panes.window->manager->active = a;
        // With b listed under others and no inactive pane set, window.panes.inactivePane is nil
        // while getById('b') still finds the pane.
        panes.window->manager->inactive = nullptr;
        panes.window->manager->others = {b};
        panes.window->tabManager->sides[0] = {a, b};
        // Only the left side gets a current tab, so the right side has to answer with a negative
        // index and a nil tab.
        panes.window->tabManager->current[0] = 0;
        vm->push(std::shared_ptr<WindowContext>(panes.window));
        vm->setGlobal("window");
        vm->push(std::shared_ptr<PaneContext>(a));
        vm->setGlobal("pane");
    }

    // The error text of code, which must fail.
    std::string errorOf(const std::string& code) {
        const auto outcome = runLua(*vm, code);
        // The expectation records a failure but does not stop the test, so the return below must
        // cope with a script that ran without an error; it then gives an empty text.
        EXPECT_TRUE(outcome.error) << code;
        return outcome.error.value_or("");
    }
    // The single text result of code, which must succeed.
    std::string textOf(const std::string& code) {
        // The wrapping takes a single expression, not statements, and tostring turns numbers,
        // booleans, nil and host objects into text that one table of cases can hold.
        const auto outcome = runLua(*vm, "return tostring(" + code + ")");
        EXPECT_FALSE(outcome.error) << code << ": " << outcome.error.value_or("");
        // A question mark stands for a result that did not arrive as text, and an empty string for
        // no result at all, so neither is mistaken for an expected value.
        return outcome.values.empty() ? "" : outcome.values[0].as<std::string>().value_or("?");
    }

    test::TwoPaneWindow panes;
    std::shared_ptr<FakePane> a = std::make_shared<FakePane>("a");
    std::shared_ptr<FakePane> b = std::make_shared<FakePane>("b");
    // Declared last, so it is destroyed first: the virtual machine lets go of its references while
    // the window and the panes still exist.
    std::shared_ptr<ostrel::LuaVirtualMachine> vm = vimbra::makeLuaVirtualMachine(true);
};

TEST_F(PaneWindowLuaTest, TabsAndPanesReadFromScripts) {
    // Tab indexes count from 0, so index 1 on the left is b. A negative index has the tab count
    // added: -2 with two tabs gives 0, which is a.
    const std::pair<const char*, const char*> cases[] = {
        {"window.tabs:getCount('left')", "2"},
        {"window.tabs:getCount('right')", "0"},
        {"window.tabs:getTab('left', 1).id", "b"},
        {"window.tabs:getTab('left', -2).id", "a"}, // counted from the end
        {"window.tabs:getActiveTabIndex('right') < 0", "true"},
        {"window.tabs:getActiveTab('right')", "nil"},
        {"window.tabs:getActiveTab('left').id", "a"},
        {"window.tabs:getPosition(window.panes:getById('b'))", "left"},
        {"window.tabs:getIndex(window.panes:getById('b'))", "1"},
        {"window.panes.activePane.id", "a"},
        {"window.panes.inactivePane", "nil"},
        {"window.panes:getById('nope')", "nil"},
        {"pane.tabIndex", "0"},
        {"pane.windowContext.panes.activePane.id", "a"},
        {"window.panes:getById('b').tabIndex", "1"},
        {"pane.view.currentItemRect", "nil"},
        {"window.nsWindow", "nil"},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(textOf(code), expected) << code;
}

TEST_F(PaneWindowLuaTest, HostObjectsNameThemselvesAndRefuseAssignments) {
    const auto fs = test::TestFileSystem::make();
    a->list->folder = FileInfo(fs->file("/home/a"));
    // 42 rows here and a single row for b cover both the plural and the singular in the model's
    // text.
    for (int row = 0; row < 42; ++row)
        a->list->rows.push_back(ListModelItem::file(FileInfo(fs->file("/home/a/" + std::to_string(row)))));
    // This list gets a row but no folder, which is what the "no folder" text needs.
    b->list->rows = {ListModelItem::up(FileInfo(fs->file("/")))};
    vm->push(*Hotkey::parse("ctrl+a"));
    vm->setGlobal("hotkey");
    vm->push(ActionContext(panes.window, a, nullptr));
    vm->setGlobal("context");
    // The strong context is a temporary that ends with this statement. The weak one can still name
    // the pane later because the fixture keeps the window and the pane alive.
    vm->push(ActionContext(panes.window, a, nullptr).toWeak());
    vm->setGlobal("weak");
    // A window that has closed has no active pane.
    vm->push(ActionContext(panes.window, nullptr, nullptr));
    vm->setGlobal("paneless");
    vm->push(std::shared_ptr<Action>(std::make_shared<test::TestAction>("core.copy", "Copy")));
    vm->setGlobal("action");
    vm->push(ApiVersion{2, 2});
    vm->setGlobal("version");

    const std::pair<const char*, const char*> names[] = {
        {"pane", "PaneContext(a)"},
        {"pane.model", "ListModel(/home/a, 42 rows)"},
        {"window.panes:getById('b').model", "ListModel(no folder, 1 row)"},
        {"hotkey", "Hotkey(Ctrl+A)"},
        {"window", "WindowContext"},
        {"window.tabs", "TabManager(2 left, 0 right)"},
        {"window.panes", "PaneManager(active a)"},
        {"pane.view", "PaneView"},
        {"context", "ActionContext(a)"},
        {"weak", "WeakActionContext(a)"},
        {"paneless", "ActionContext(no pane)"},
        {"action", "Action(core.copy)"},
        {"version", "ApiVersion(2.2)"},
    };
    for (const auto& [code, expected] : names)
        EXPECT_EQ(textOf(code), expected) << code;

    // Four refusals are told apart: a property, a method, an unknown name and a key that is not a
    // string. The message quotes the name as the script spelled it, so pane.tab_index is reported
    // in that form although other scripts here read pane.tabIndex.
    const std::pair<const char*, const char*> assignments[] = {
        {"pane.id = 'x'", "Property 'id' of PaneContext is read-only"},
        {"pane.tab_index = 3", "Property 'tab_index' of PaneContext is read-only"},
        {"pane.model.selectedCount = 3", "Property 'selectedCount' of ListModel is read-only"},
        {"window.tabs = nil", "Property 'tabs' of WindowContext is read-only"},
        {"hotkey.text = 'b'", "Property 'text' of Hotkey is read-only"},
        {"pane.activateTab = print", "Method 'activateTab' of PaneContext is read-only"},
        {"pane.nothing = 1", "PaneContext has no member 'nothing'"},
        {"window.newfield = 1", "WindowContext has no member 'newfield'"},
        {"window[1] = 1", "Members of WindowContext are named by strings, got a number key"},
    };
    for (const auto& [code, message] : assignments)
        EXPECT_EQ(errorOf(code), message) << code;
    // Operators the objects do not support fail with Lua's own messages, naming the object's type and the
    // variable that held it.
    const std::pair<const char*, const char*> operators[] = {
        {"return window + 1", "attempt to perform arithmetic on a WindowContext value (global 'window')"},
        {"return -window", "attempt to perform arithmetic on a WindowContext value (global 'window')"},
        {"return #window", "attempt to get length of a WindowContext value (global 'window')"},
        {"return window | 1",
         "attempt to perform bitwise operation on a WindowContext value (global 'window')"},
        {"return window .. 'x'", "attempt to concatenate a WindowContext value (global 'window')"},
        {"return window < pane", "attempt to compare WindowContext with PaneContext"},
        {"return 1.5 <= pane", "attempt to compare number with PaneContext"},
    };
    // Only the end is compared, because Lua puts the chunk name and line in front of its own
    // runtime errors. The streamed text is evaluated on a failure only, so a passing script runs
    // once.
    for (const auto& [code, message] : operators)
        EXPECT_TRUE(errorOf(code).ends_with(message)) << code << ": " << errorOf(code);
    // Settable list properties stay settable.
    EXPECT_FALSE(runLua(*vm, "pane.model.currentIndex = 4").error);
    // It is not enough that the assignment raises no error; the value has to arrive in the host's
    // list.
    EXPECT_EQ(a->list->cursor, 4);
}

TEST_F(PaneWindowLuaTest, BadTabArgumentsRaiseErrorsInsteadOfStopping) {
    // With two tabs the valid indexes run from -2 to 1, so 2 and -3 are the first ones outside at
    // either end. A side without tabs has no valid index, not even 0.
    const std::pair<const char*, const char*> cases[] = {
        {"window.tabs:getTab('left', 2)", "Tab index 2 is out of range: the left side has 2 tabs"},
        {"window.tabs:getTab('left', -3)", "Tab index -3 is out of range: the left side has 2 tabs"},
        {"window.tabs:getTab('right', 0)", "Tab index 0 is out of range: the right side has 0 tabs"},
        {"window.tabs:getTab('Left', 0)",
         "Unexpected value for parameter #1 'position'. Allowed values: left, right."},
        {"window.tabs:getCount(1)",
         "Unexpected value for parameter #1 'position'. Allowed values: left, right."},
        {"window.tabs:getTab('left', 'x')", "bad argument #2 to 'getTab' (integer expected, got string)"},
        {"window.tabs:activate(5)", "bad argument #1 to 'activate' (PaneContext expected, got number)"},
        {"window.tabs:close(window)", "bad argument #1 to 'close' (PaneContext expected, got WindowContext)"},
    };
    // The message may stand anywhere in the error text, so whatever surrounds it is left open.
    for (const auto& [code, message] : cases)
        EXPECT_NE(errorOf(code).find(message), std::string::npos) << code << ": " << errorOf(code);
}

TEST_F(PaneWindowLuaTest, TabOperationsReachTheManager) {
    // A real folder object is needed, because window.tabs:open takes a file and not a path text.
    vm->push(test::TestFileSystem::sharedLocal()->file("/"));
    vm->setGlobal("folder");
    const auto outcome = runLua(*vm, "pane:activateTab()\n"
                                     "window.tabs:close(window.panes:getById('b'))\n"
                                     "window.tabs:open(folder, nil, pane)\n"
                                     "window.tabs:open(folder, 'x', pane)");
    // The error is dereferenced only when the assertion fails, and then it is set.
    ASSERT_FALSE(outcome.error) << *outcome.error;
    const auto& tabs = *panes.window->tabManager;
    EXPECT_EQ(tabs.activated, std::vector<std::string>{"a"});
    EXPECT_EQ(tabs.closed, std::vector<std::string>{"b"});
    // The script form inherits the origin's state and makes the tab current and active.
    EXPECT_EQ(tabs.opened, (std::vector<std::string>{"a|-|1,1,1", "a|x|1,1,1"}));
}

// A pane of another window, or of a tab that has closed, is refused by every call that takes a pane, and a
// window that has closed runs nothing: each says so instead of answering as if it had worked.
TEST_F(PaneWindowLuaTest, CallsGivenAPaneWithoutATabHereOrOnAClosedWindowRaise) {
    // The foreign pane has a window and a tab of its own, so the refusals below come from its
    // being in the wrong window and not from its having no tab anywhere.
    test::TwoPaneWindow other;
    other.left->window = other.window;
    other.window->tabManager->sides[0] = {other.left};
    vm->push(std::shared_ptr<PaneContext>(other.left));
    vm->setGlobal("foreign");
    vm->push(test::TestFileSystem::sharedLocal()->file("/"));
    vm->setGlobal("folder");
    // The test keeps its own pointer to the action, so that it can read afterwards whether the
    // action was applied.
    const auto action = std::make_shared<test::TestAction>("core.copy", "Copy");
    vm->push(std::shared_ptr<Action>(action));
    vm->setGlobal("action");
    const std::string notHere = "The pane has no tab in this window";
    const std::pair<const char*, std::string> foreign[] = {
        {"window.tabs:activate(foreign)", notHere},          {"window.tabs:close(foreign)", notHere},
        {"window.tabs:getIndex(foreign)", notHere},          {"window.tabs:getPosition(foreign)", notHere},
        {"window.tabs:open(folder, nil, foreign)", notHere}, {"window:runAction(action, foreign)", notHere},
    };
    for (const auto& [code, message] : foreign)
        EXPECT_EQ(errorOf(code), message) << code;
    // The pane of a tab that has closed, in its own window.
    panes.window->tabManager->sides[0] = {a};
    EXPECT_EQ(errorOf("window.panes:getById('b'):activateTab()"), notHere);
    EXPECT_EQ(errorOf("window.tabs:activate(window.panes:getById('b'))"), notHere);
    const auto& tabs = *panes.window->tabManager;
    // The refusals have to happen before the tab manager or the action is reached, so none of the
    // fakes may have recorded anything.
    EXPECT_TRUE(tabs.activated.empty());
    EXPECT_TRUE(tabs.closed.empty());
    EXPECT_TRUE(tabs.opened.empty());
    EXPECT_EQ(action->record->applied, 0);

    // The window closes (its tabs go with it) while the script keeps it, its pane and a weak context.
    vm->push(ActionContext(panes.window, a, b).toWeak());
    vm->setGlobal("weak");
    // Checked while the window is open, so that the nil expected from the same expression below
    // can only come from the closing.
    EXPECT_EQ(textOf("weak.window"), "WindowContext");
    // The window object itself lives on, held by the fixture and by the script's globals. The
    // refusals below therefore depend on the closed state and not on a pointer that has expired.
    panes.window->closed = true;
    panes.window->tabManager->sides[0].clear();
    const std::pair<const char*, std::string> closed[] = {
        {"window:runAction(action)", "The window is closed"},
        {"window:runAction(action, pane)", "The window is closed"},
        {"pane:activateTab()", "The pane's window is closed"},
        {"window.tabs:activate(pane)", "The pane's window is closed"},
        {"window.tabs:close(pane)", "The pane's window is closed"},
    };
    for (const auto& [code, message] : closed)
        EXPECT_EQ(errorOf(code), message) << code;
    // Operations on a closed window raise, as above, while property reads give nil, and so does
    // turning the weak context back into a strong one. A script can test for nil before it acts.
    for (const char* code : {"pane.windowContext", "pane.tabIndex", "weak.window", "weak.activePane",
                             "weak.inactivePane", "weak:toActionContext()"})
        EXPECT_EQ(textOf(code), "nil") << code;
    // This also covers the earlier runAction call with the foreign pane, because the counter is
    // not reset in between.
    EXPECT_EQ(panes.window->runs, 0);
    EXPECT_EQ(action->record->applied, 0);
}

TEST_F(PaneWindowLuaTest, NotificationsFollowTheArgumentRules) {
    const auto outcome = runLua(*vm, "pane.view:showNotification('one')\n"
                                     "pane.view:showNotification('two')\n"
                                     "pane.view:showNotification('three', 'my.id')\n"
                                     "pane.view:showNotification('four', 'my.id', 'long')");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    // A reference to the pane's own list, not a copy, so the size check at the end also sees
    // anything the failing calls might have added.
    const auto& shown = a->paneView->notifications;
    // The checks below index the list, so a wrong size has to stop the test here.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].duration, NotificationMessage::Duration::short_);
    EXPECT_FALSE(shown[0].id.empty());
    EXPECT_NE(shown[0].id, shown[1].id); // fresh ids, so the second does not replace the first
    // An id given by the script is kept as it is, and a missing duration means short. The fourth
    // call reuses the same id and is still recorded as an entry of its own.
    EXPECT_EQ(shown[2], NotificationMessage("my.id", "three", NotificationMessage::Duration::short_));
    EXPECT_EQ(shown[3], NotificationMessage("my.id", "four", NotificationMessage::Duration::long_));

    // Types are checked strictly: the number 42 is refused where text is expected, although Lua's
    // own library functions would convert it.
    const std::pair<const char*, const char*> errors[] = {
        {"pane.view:showNotification('t', 'id', 'medium')",
         "Unexpected value for parameter #3 'duration'. Allowed values: short, long."},
        {"pane.view:showNotification()", "Unexpected argument count: [1, 2, 3] expected, got 0"},
        {"pane.view:showNotification('a', 'b', 'short', 'd')",
         "Unexpected argument count: [1, 2, 3] expected, got 4"},
        {"pane.view:showNotification(42)",
         "bad argument #1 to 'showNotification' (string expected, got number)"},
        {"pane.view:showNotification('t', {}, 'short')",
         "bad argument #2 to 'showNotification' (string expected, got table)"},
    };
    for (const auto& [code, message] : errors)
        EXPECT_NE(errorOf(code).find(message), std::string::npos) << code << ": " << errorOf(code);
    EXPECT_EQ(shown.size(), 4u); // nothing shown on an error
}

TEST_F(PaneWindowLuaTest, StatusTextsFollowTheArgumentRules) {
    const auto outcome = runLua(*vm, "pane.view:addStatusText('hello', 'greeting')\n"
                                     "pane.view:addStatusText('first', 'lead', 'beginning')\n"
                                     "pane.view:removeStatusText('greeting')");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    const auto& added = a->paneView->statusTexts;
    // Two entries remain although one id was removed, because the fake notes removals in a
    // separate list and leaves the added texts alone.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0]->id(), "greeting");
    EXPECT_EQ(added[0]->text(), "hello");
    // The first call names no position, and middle is the default.
    EXPECT_EQ(added[0]->position(), StatusText::Position::middle);
    EXPECT_EQ(added[1]->position(), StatusText::Position::beginning);
    EXPECT_EQ(a->paneView->removedIds, std::vector<std::string>{"greeting"});

    // Unlike a notification, a status text must come with an id, so a call with one argument
    // already fails on the count.
    const std::pair<const char*, const char*> errors[] = {
        {"pane.view:addStatusText('only')", "Unexpected argument count: [2, 3] expected, got 1"},
        {"pane.view:addStatusText('t', 'id', 'top')",
         "Unexpected value for parameter #3 'position'. "
         "Allowed values: beginning, middle, ending, exclusive."},
        {"pane.view:addStatusText('t', 7)",
         "bad argument #2 to 'addStatusText' (string expected, got number)"},
    };
    for (const auto& [code, message] : errors)
        EXPECT_NE(errorOf(code).find(message), std::string::npos) << code << ": " << errorOf(code);
    EXPECT_EQ(added.size(), 2u);
}

// A script may keep a pane after its window has closed; the members that go through the window then give
// nil or an error, never a crash.
TEST(PaneWindowClosedTest, AKeptPaneOutlivesItsWindow) {
    const auto vm = vimbra::makeLuaVirtualMachine(true);
    // Created outside the block below, like the virtual machine, so that both outlive the window.
    const auto kept = std::make_shared<FakePane>("kept");
    {
        test::TwoPaneWindow panes;
        kept->window = panes.window;
        // The pane comes second on the right side, so its tab index is 1 and cannot be confused
        // with a default of 0.
        panes.window->tabManager->sides[1] = {panes.right, kept};
        vm->push(std::shared_ptr<PaneContext>(kept));
        vm->setGlobal("pane");
        const auto open = runLua(*vm, "pane:activateTab() return pane.tabIndex");
        ASSERT_FALSE(open.error) << *open.error;
        EXPECT_EQ(open.values.at(0).as<std::int64_t>(), 1);
        EXPECT_EQ(panes.window->tabManager->activated, std::vector<std::string>{"kept"});
    }
    // The block has ended and the window is gone. This also shows that neither the pane nor the
    // script's reference to it kept the window alive.
    ASSERT_FALSE(kept->windowContext());
    EXPECT_EQ(kept->tabIndex(), std::nullopt);
    // The host call reports the missing window by returning false; the script form of the same
    // call, at the end of this test, raises an error instead.
    EXPECT_FALSE(kept->activateTab());

    // The nil results sit between other values, so the count of four is asserted before the
    // positions are read.
    const auto values = runLua(*vm, "return pane.id, pane.tabIndex, pane.windowContext, pane.model ~= nil");
    ASSERT_FALSE(values.error) << *values.error;
    ASSERT_EQ(values.values.size(), 4u);
    EXPECT_EQ(values.values[0].as<std::string>(), "kept");
    EXPECT_TRUE(values.values[1].isNull());
    EXPECT_TRUE(values.values[2].isNull());
    EXPECT_EQ(values.values[3].as<bool>(), true);
    EXPECT_EQ(runLua(*vm, "pane:activateTab()").error, "The pane's window is closed");
}

TEST(PaneManagerTest, ForEachPaneStopsWhenTheVisitorAnswersFalse) {
    test::TwoPaneWindow panes;
    // Together with the left and right panes that the window brings along, this makes three panes
    // to visit.
    panes.window->manager->others = {std::make_shared<FakePane>("c")};
    std::set<std::string> seen;
    panes.window->manager->forEachPane([&](const std::shared_ptr<PaneContext>& pane) {
        seen.insert(pane->id());
        return true;
    });
    // Collected in a set, so the order of the visits is not part of the rule.
    EXPECT_EQ(seen, (std::set<std::string>{"left", "right", "c"}));
    int visits = 0;
    // The first visit answers true (1 < 2) and the second false (2 < 2), so the walk must end
    // after two of the three panes.
    panes.window->manager->forEachPane([&](const std::shared_ptr<PaneContext>&) { return ++visits < 2; });
    EXPECT_EQ(visits, 2);
}

} // namespace
} // namespace tovra
