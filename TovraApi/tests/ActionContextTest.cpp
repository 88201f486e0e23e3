/*
 * Checks how action arguments, contexts and windows work together, first from C++ and then from
 * Lua scripts run in a virtual machine. Arguments are resolved to files against the local file
 * system or a pane's folder, contexts are made weak and strong again, and actions are run through
 * a window of test doubles. Those doubles record applied actions, received contexts and reported
 * messages, which the tests read afterwards. The Lua tests pass the fixture's objects to scripts
 * as globals, then check both the script's outcome and the records on the C++ side.
 */
#include "Platform/tests/HangGuard.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/PreparedAction.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using ostrel::AnyLuaValue;
using test::TestFileSystem;

// Reduces files to their raw paths, so comparing the result checks number and order but not the
// file systems.
std::vector<std::string> pathsOf(const std::vector<File>& files) {
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.path().rawValue());
    return paths;
}

// Both panes stand on a file system of their own, separate from the shared local one, so the file
// system of a resolved file tells which base was chosen. The two folders differ as well, which
// tells left from right.
class ActionArgsTest : public testing::Test {
protected:
    void SetUp() override {
        local = TestFileSystem::sharedLocal();
        panes.left->list->folder = FileInfo(other->file("/work/left"));
        panes.right->list->folder = FileInfo(other->file("/work/right"));
    }

    // The left pane takes the active place and the right one the place that "target" refers to, as
    // the expected paths in MapTargetsResolveAgainstTheChosenBase show.
    ActionArgs args(ActionArgs::Map raw) const { return ActionArgs(std::move(raw), panes.left, panes.right); }

    std::shared_ptr<TestFileSystem> local;
    std::shared_ptr<TestFileSystem> other = TestFileSystem::make();
    test::TwoPaneWindow panes;
};

// Builds the nested form {target = {path = …, fs = …}}. Without fs the key is left out altogether,
// which is a different case from naming a file system.
ActionArgs::Map target(std::optional<std::string> fs, std::string path = "sub/x") {
    ActionArgs::Map map = {{"path", AnyLuaValue(path)}};
    if (fs)
        map["fs"] = AnyLuaValue(*fs);
    return {{"target", AnyLuaValue(map)}};
}

TEST_F(ActionArgsTest, TextSourcesAreLocalPaths) {
    const ActionArgs home = args({{"src", AnyLuaValue("~/notes.txt")}});
    EXPECT_TRUE(home.hasSource());
    EXPECT_FALSE(home.hasTarget());
    ASSERT_TRUE(home.getSource());
    // The tilde stands for the user's home folder, so the result is compared with userHome() and
    // not with a fixed path.
    EXPECT_EQ(home.getSource()->path(), Path::userHome().resolve("notes.txt"));
    EXPECT_EQ(home.getSource()->fileSystem(), local);

    const ActionArgs relative = args({{"src", AnyLuaValue("notes.txt")}});
    // hasSource() is already true for an argument that cannot be resolved. A bare relative text
    // has no folder to start from, so getSource() gives nothing; callers must check the file
    // itself.
    EXPECT_TRUE(relative.hasSource());
    EXPECT_FALSE(relative.getSource());
    // A value that is not text gives no file, just like a missing argument, and neither throws.
    EXPECT_FALSE(args({{"src", AnyLuaValue(std::int64_t(5))}}).getSource());
    EXPECT_FALSE(args({}).getSource());
    ASSERT_TRUE(args({{"src", AnyLuaValue("file:///tmp/a")}}).getSource());
}

TEST_F(ActionArgsTest, MapTargetsResolveAgainstTheChosenBase) {
    struct Case {
        std::optional<std::string> fs;
        std::string path;
        std::string expected;
        bool onPaneFileSystem;
    };
    // The same relative path "sub/x" shows the base: /work/right for "target", /work/left for
    // "active", and the root for "local" or no name. An unknown name such as "whatever" still ends
    // on the panes' file system, and an absolute path ignores the pane's folder.
    const std::vector<Case> cases = {
        {"target", "sub/x", "/work/right/sub/x", true},
        {"active", "sub/x", "/work/left/sub/x", true},
        {"whatever", "/abs", "/abs", true},
        {std::nullopt, "sub/x", "/sub/x", false},
        {"local", "sub/x", "/sub/x", false},
    };
    for (const auto& c : cases) {
        const auto file = args(target(c.fs, c.path)).getTarget();
        ASSERT_TRUE(file) << c.fs.value_or("<none>");
        EXPECT_EQ(file->path().rawValue(), c.expected) << c.fs.value_or("<none>");
        // This tells the panes' file system from others; it does not check which other one was
        // used.
        EXPECT_EQ(file->fileSystem() == other, c.onPaneFileSystem) << c.fs.value_or("<none>");
    }
    // Without a text "path" nothing resolves.
    EXPECT_FALSE(args({{"target", AnyLuaValue(ActionArgs::Map{{"fs", AnyLuaValue("target")}})}}).getTarget());
}

TEST_F(ActionArgsTest, PaneTargetsNeedTheirPaneAndItsFolder) {
    // Built once and asked repeatedly: the folder is looked up at each getTarget(), so removing it
    // and putting it back changes the answer of the same object.
    ActionArgs stored = args(target("target"));
    panes.right->list->folder.reset();
    EXPECT_FALSE(stored.getTarget());
    panes.right->list->folder = FileInfo(other->file("/work/right"));
    EXPECT_TRUE(stored.getTarget());
    // The arguments hold the pane weakly.
    panes.window->manager->inactive.reset();
    // The window's manager and the fixture each own the pane. Both references must go before the
    // weak one in the arguments can expire.
    panes.right.reset();
    EXPECT_FALSE(stored.getTarget());
}

TEST_F(ActionArgsTest, SourceListsKeepTheFilesThatResolve) {
    // The number in the middle is skipped without failing the list, and the files around it keep
    // their order.
    const std::vector<AnyLuaValue> mixed = {AnyLuaValue("/a"), AnyLuaValue(std::int64_t(3)),
                                            AnyLuaValue("/b")};
    const auto files = args({{"src", AnyLuaValue(mixed)}}).getSources();
    ASSERT_TRUE(files);
    EXPECT_EQ(pathsOf(*files), (std::vector<std::string>{"/a", "/b"}));

    // A vector of strings is accepted as well as one of Lua values. Of the three texts "relative"
    // does not resolve, which leaves two files.
    const std::vector<std::string> texts = {"/c", "relative", "~/d"};
    const auto fromTexts = args({{"src", AnyLuaValue(texts)}}).getSources();
    ASSERT_TRUE(fromTexts);
    EXPECT_EQ(fromTexts->size(), 2u);

    // A single text is not a list: the result is present but empty. Only the missing argument
    // gives no result at all, so callers have to tell the two apart.
    const auto single = args({{"src", AnyLuaValue("/a")}}).getSources();
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->empty());
    EXPECT_FALSE(args({}).getSources());
}

TEST(ActionContextTest, WeakContextsFollowThePanes) {
    test::TwoPaneWindow panes;
    // The strong context is a temporary that is gone after this statement, so from here on the
    // panes live only through the window and the local variables.
    const WeakActionContext weak = panes.context({{"x", AnyLuaValue(std::int64_t(1))}}).toWeak();

    auto strong = weak.toActionContext();
    ASSERT_TRUE(strong);
    EXPECT_EQ(strong->window, panes.window);
    EXPECT_EQ(strong->activePane, panes.left);
    EXPECT_EQ(strong->inactivePane, panes.right);
    EXPECT_EQ(strong->args["x"]->as<std::int64_t>(), 1);
    // A strong context owns its panes. Unless it is released here, the right pane would outlive
    // the resets below and the check for its absence would fail.
    strong.reset();

    panes.window->manager->inactive.reset();
    panes.right.reset();
    // The inactive pane is optional: once it has expired, the conversion still succeeds and leaves
    // that place empty.
    strong = weak.toActionContext();
    ASSERT_TRUE(strong);
    EXPECT_FALSE(strong->inactivePane);
    strong.reset();

    panes.window->manager->active.reset();
    panes.left.reset();
    // The active pane is required, so without it there is no strong context, although the window
    // is still alive.
    EXPECT_FALSE(weak.toActionContext());
}

TEST(ActionContextTest, PreparedActionRunsThroughTheWindow) {
    test::TwoPaneWindow panes;
    const auto applicable = std::make_shared<test::TestAction>("core.a", "A");
    // The last argument makes the action inapplicable. The window then reports it by name, here
    // 'B', instead of applying it.
    const auto inapplicable = std::make_shared<test::TestAction>("core.b", "B", false);
    PreparedAction{applicable, panes.context()}.run();
    PreparedAction{inapplicable, panes.context()}.run();
    EXPECT_EQ(applicable->record->applied, 1);
    EXPECT_EQ(inapplicable->record->applied, 0);
    EXPECT_EQ(panes.window->reports, std::vector<std::string>{"'B' can't be run in this context."});
}

TEST(ActionContextTest, RunForAPaneSwapsRolesForTheInactivePane) {
    test::TwoPaneWindow panes;
    const auto action = std::make_shared<test::TestAction>("core.a", "A");
    // This pane has neither role in the window. It becomes the active pane of its context, and no
    // inactive one is made up for it.
    const auto elsewhere = std::make_shared<test::FakePane>("other-tab");
    panes.window->run(action, std::shared_ptr<PaneContext>(panes.left));
    panes.window->run(action, std::shared_ptr<PaneContext>(panes.right));
    panes.window->run(action, std::shared_ptr<PaneContext>(elsewhere));
    const auto& contexts = action->record->contexts;
    // A fatal check, because the lines after it index the recorded contexts.
    ASSERT_EQ(contexts.size(), 3u);
    EXPECT_EQ(contexts[0].activePane, panes.left);
    EXPECT_EQ(contexts[0].inactivePane, panes.right);
    EXPECT_EQ(contexts[1].activePane, panes.right);
    EXPECT_EQ(contexts[1].inactivePane, panes.left);
    EXPECT_EQ(contexts[2].activePane, elsewhere);
    EXPECT_FALSE(contexts[2].inactivePane);
}

class ActionLuaTest : public testing::Test {
protected:
    void SetUp() override {
        // Text arguments resolve on the local file system.
        TestFileSystem::sharedLocal();
        // Converted to the interface type, the one under which ActionAndContextMembers reads the
        // window back from the script.
        vm->push(std::shared_ptr<WindowContext>(panes.window));
        vm->setGlobal("window");
        vm->push(std::shared_ptr<PaneContext>(panes.left));
        vm->setGlobal("left");
        vm->push(std::shared_ptr<PaneContext>(panes.right));
        vm->setGlobal("right");
        vm->push(std::shared_ptr<Action>(action));
        vm->setGlobal("action");
        vm->push(std::shared_ptr<Action>(inapplicable));
        vm->setGlobal("inapplicable");
    }

    // Reads the global as a context the way member arguments are read.
    std::optional<ActionContext> readContext(const std::string& code) {
        // The script must assign the global ctx, and the stack must be empty on entry. A script
        // that fails is only recorded as a failure here, since the fatal ASSERT macros cannot be
        // used in a function that returns a value.
        const auto outcome = test::runLua(*vm, code);
        EXPECT_FALSE(outcome.error) << outcome.error.value_or("");
        vm->fetchGlobal("ctx");
        auto context = ActionContext::fromLua(*vm, -1);
        // Just the fetched global may be on the stack: fromLua() has to remove whatever it pushed,
        // whether or not it could read a context.
        EXPECT_EQ(vm->getTop(), 1);
        vm->pop();
        return context;
    }

    test::TwoPaneWindow panes;
    std::shared_ptr<test::TestAction> action = std::make_shared<test::TestAction>("core.copy", "Copy");
    std::shared_ptr<test::TestAction> inapplicable =
        std::make_shared<test::TestAction>("core.no", "No", false);
    // Declared last and therefore destroyed first, before the fixture gives up its own references
    // to the panes and actions that were pushed.
    std::shared_ptr<ostrel::LuaVirtualMachine> vm = vimbra::makeLuaVirtualMachine(true);
};

TEST_F(ActionLuaTest, ContextsFromTables) {
    auto context = readContext("ctx = {window = window, activePane = left}");
    ASSERT_TRUE(context);
    EXPECT_EQ(context->activePane, panes.left);
    EXPECT_FALSE(context->inactivePane);
    // Leaving out args gives empty arguments and not a failure.
    EXPECT_TRUE(context->args.raw().empty());

    context = readContext(R"(ctx = {window = window, activePane = left, inactivePane = right,
                                    args = {src = "/a", n = 2, target = {path = "x", fs = "target"},
                                            list = {"/b", "/c"}}})");
    ASSERT_TRUE(context);
    EXPECT_EQ(context->inactivePane, panes.right);
    EXPECT_EQ(context->args["n"]->as<std::int64_t>(), 2);
    EXPECT_EQ(context->args.getSource()->path().rawValue(), "/a");
    EXPECT_EQ(context->args.getFiles("list")->size(), 2u);
    // Set after the context was read, yet the target uses it: "x" is joined to the folder /r only
    // when getTarget() is called. "target" means the inactive pane here, as it does for arguments
    // made in C++.
    panes.right->list->folder = FileInfo(TestFileSystem::make()->file("/r"));
    EXPECT_EQ(context->args.getTarget()->path().rawValue(), "/r/x");

    // Three ways to be refused: no active pane, a pane in the window's place, and a value that is
    // not a table.
    EXPECT_FALSE(readContext("ctx = {window = window}"));
    EXPECT_FALSE(readContext("ctx = {window = left, activePane = left}"));
    EXPECT_FALSE(readContext("ctx = 'window'"));

    // The weak form needs only the window.
    vm->fetchGlobal("ctx");
    vm->pop();
    ASSERT_FALSE(test::runLua(*vm, "ctx = {window = window}").error);
    vm->fetchGlobal("ctx");
    const auto weak = WeakActionContext::fromLua(*vm, -1);
    vm->pop();
    ASSERT_TRUE(weak);
    EXPECT_EQ(weak->window.lock(), panes.window);
    // The missing pane shows only as an expired pointer, so it has to be checked after locking.
    EXPECT_FALSE(weak->activePane.lock());
}

// Reading a context never runs script code: fields, lengths and arguments are read raw, so metamethods that
// raise or lie change nothing.
TEST_F(ActionLuaTest, ContextsAreReadRaw) {
    // The traps raise an error on indexing, length and iteration, so a single access through them
    // would make the reading fail. The list's own __len lies instead of raising, which catches a
    // reader that trusts it.
    auto context = readContext(R"(
        local trap = {__index = function() error("index") end, __len = function() error("len") end,
                      __pairs = function() error("pairs") end}
        local list = setmetatable({"/b", "/c"}, {__len = function() return 99 end})
        ctx = setmetatable({window = window, activePane = left,
                            args = setmetatable({src = "/a", list = list}, trap)}, trap))");
    ASSERT_TRUE(context);
    EXPECT_EQ(context->args.getSource()->path().rawValue(), "/a");
    // Two files, not the 99 that __len claims, show that the raw length was taken.
    EXPECT_EQ(context->args.getFiles("list")->size(), 2u);

    // Without "activePane" only the weak form reads, and the trap on the table is not sprung either way.
    EXPECT_FALSE(readContext(R"(ctx = setmetatable({window = window},
                                                   {__index = function() error("index") end}))"));
    vm->fetchGlobal("ctx");
    EXPECT_TRUE(WeakActionContext::fromLua(*vm, -1));
    vm->pop();
}

TEST_F(ActionLuaTest, SharedArgumentTablesAreReadOnce) {
    // Reaching a table twice is not a cycle and must not be refused. Here shared stands under two
    // names, while list stands under one name and twice inside another list, so a check that
    // merely remembers tables already seen would be too strict.
    auto context = readContext(R"(
        local shared = {path = "x", fs = "target"}
        local list = {"/b", "/c"}
        ctx = {window = window, activePane = left, args = {target = shared, again = shared, one = list,
                                                           two = {list, list}}})");
    ASSERT_TRUE(context);
    // The second use holds both entries, path and fs, and not an empty placeholder.
    EXPECT_EQ(context->args["again"]->as<ActionArgs::Map>()->size(), 2u);
    EXPECT_EQ(context->args.getFiles("one")->size(), 2u);
    EXPECT_EQ(context->args["two"]->as<std::vector<AnyLuaValue>>()->size(), 2u);
}

// A table that contains itself, nests too deep or is too large would take the reading minutes or never end:
// it is refused at once, and the member reports the bad argument.
TEST_F(ActionLuaTest, ArgumentTablesThatNeverEndAreRefused) {
    // Each table breaks the reading differently. In selfish all eight entries lead back to the
    // table itself, so naive reading branches eightfold per level; loop returns to its start only
    // after three steps. deep has no cycle but nests 20 levels, where the last check of this test
    // accepts 14. wide is neither cyclic nor very deep, but its twelve wrappings of four make 4^12
    // = 16,777,216 paths to the innermost table. The context itself has the cycle in args
    // directly, not one level below.
    const std::string tables = R"(
        local selfish = {} for i = 1, 8 do selfish[i] = selfish end
        local deep = {} local inner = deep for i = 1, 20 do inner.next = {} inner = inner.next end
        -- Four times each level down: 4^12 values once written out, a few dozen tables in Lua.
        local wide = {1, 2, 3, 4} for i = 1, 12 do wide = {wide, wide, wide, wide} end
        local loop = {a = {b = {}}} loop.a.b.c = loop
        contexts = {}
        for name, args in pairs({selfish = selfish, deep = deep, wide = wide, loop = loop}) do
            contexts[name] = {window = window, activePane = left, args = {nested = args}}
        end
        contexts.itself = {window = window, activePane = left, args = selfish})";
    ASSERT_FALSE(test::runLua(*vm, tables).error);
    // Each call with the parameter number of its context.
    const std::vector<std::pair<std::string, int>> calls = {{"window:runAction(action, contexts.%)", 2},
                                                            {"action:apply(contexts.%)", 1},
                                                            {"return action:isApplicable(contexts.%)", 1}};
    for (const char* name : {"selfish", "itself", "deep", "wide", "loop"}) {
        // Compared as string_view, because == on two char pointers would compare addresses.
        const bool cycle = std::string_view(name) != "deep" && std::string_view(name) != "wide";
        // Taken by value: the replacement below must change a copy, or the next name would find no
        // % left.
        for (auto [call, parameter] : calls) {
            call.replace(call.find('%'), 1, name);
            // Read value by value, the self-referencing tables take hours: the guard ends such a run.
            test::LuaOutcome outcome;
            {
                // The inner block ends the guard right after the call, so the checks below do not
                // run under it.
                const platform::test::HangGuard guard(call);
                outcome = test::runLua(*vm, call);
            }
            ASSERT_TRUE(outcome.error) << call;
            // Tables that are too deep or too large may be refused with either wording; only for
            // cycles is the whole message fixed.
            EXPECT_TRUE(outcome.error->starts_with("Unexpected value for parameter #") ||
                        outcome.error->starts_with("bad argument #"))
                << call << ": " << *outcome.error;
            // A cycle is named as such.
            if (cycle) {
                // For contexts.loop given to runAction() this is "Unexpected value for parameter
                // #2 'context'. The arguments contain a cycle."
                EXPECT_EQ(*outcome.error, "Unexpected value for parameter #" + std::to_string(parameter) +
                                              " 'context'. The arguments contain a cycle.")
                    << call;
            }
        }
    }
    // Five contexts in three calls make fifteen refusals, and none may have got as far as the
    // action or the window.
    EXPECT_EQ(action->record->applied, 0);
    EXPECT_EQ(panes.window->runs, 0);
    // Just below the limits all is read.
    EXPECT_TRUE(readContext(R"(local deep = {} local inner = deep
                               for i = 1, 14 do inner.next = {} inner = inner.next end
                               ctx = {window = window, activePane = left, args = {nested = deep}})"));
}

TEST_F(ActionLuaTest, ActionAndContextMembers) {
    // This time the context comes from C++ as an object, so the script uses its methods and
    // members. The table passed to apply() inside the script covers the other form.
    vm->push(panes.context({{"src", AnyLuaValue("/a")}}));
    vm->setGlobal("ctx");
    const auto outcome = test::runLua(*vm, R"(
        local weak = ctx:toWeak()
        local strong = weak:toActionContext()
        action:apply({window = window, activePane = right})
        return action.id, action.name, action.shortName, action.menuName, action.displayInActionsPanel,
               action:isApplicable(ctx), inapplicable:isApplicable(ctx), ctx.args.src,
               ctx.activePane, ctx.inactivePane, weak.window, strong.args.src, strong.inactivePane
    )");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    // Fatal, since the thirteen values are read by position in the order of the script's return
    // statement.
    ASSERT_EQ(outcome.values.size(), 13u);
    EXPECT_EQ(outcome.values[0].as<std::string>(), "core.copy");
    // The test action was given a single name, and the short and menu names have to match it.
    EXPECT_EQ(outcome.values[1].as<std::string>(), "Copy");
    EXPECT_EQ(outcome.values[2].as<std::string>(), "Copy");
    EXPECT_EQ(outcome.values[3].as<std::string>(), "Copy");
    EXPECT_EQ(outcome.values[4].as<bool>(), true);
    EXPECT_EQ(outcome.values[5].as<bool>(), true);
    EXPECT_EQ(outcome.values[6].as<bool>(), false);
    EXPECT_EQ(outcome.values[7].as<std::string>(), "/a");
    EXPECT_EQ(outcome.values[8].as<std::shared_ptr<PaneContext>>(), panes.left);
    EXPECT_EQ(outcome.values[9].as<std::shared_ptr<PaneContext>>(), panes.right);
    EXPECT_EQ(outcome.values[10].as<std::shared_ptr<WindowContext>>(), panes.window);
    // Arguments and inactive pane have passed through the weak form and back by now, so these last
    // values check that neither was lost on the way.
    EXPECT_EQ(outcome.values[11].as<std::string>(), "/a");
    EXPECT_EQ(outcome.values[12].as<std::shared_ptr<PaneContext>>(), panes.right);
    // The two isApplicable() calls must not count: the one application comes from apply(), whose
    // context had the right pane as the active one.
    ASSERT_EQ(action->record->applied, 1);
    EXPECT_EQ(action->record->contexts[0].activePane, panes.right);

    // A number is no context. The call has to raise an error instead of answering false, and it
    // applies nothing.
    const auto bad = test::runLua(*vm, "return action:isApplicable(42)");
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(action->record->applied, 1);
}

TEST_F(ActionLuaTest, RunActionForms) {
    vm->push(panes.context());
    vm->setGlobal("ctx");
    // A pane given to runAction must have a tab in the window.
    panes.window->tabManager->sides[0] = {panes.left};
    panes.window->tabManager->sides[1] = {panes.right};
    // Covers each accepted form: no context, a full context and a pane alone. The fourth call has
    // an action that refuses its context.
    const auto outcome = test::runLua(*vm, R"(
        window:runAction(action)
        window:runAction(action, ctx)
        window:runAction(action, right)
        window:runAction(inapplicable)
    )");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    const auto& contexts = action->record->contexts;
    // Four calls but three contexts, because the inapplicable action is reported and never reaches
    // this record.
    ASSERT_EQ(contexts.size(), 3u);
    // Without a context the window supplies its own, with the left pane active.
    EXPECT_EQ(contexts[0].activePane, panes.left);
    EXPECT_EQ(contexts[2].activePane, panes.right);
    // Naming the right pane swaps the roles, so the left one becomes inactive, as it does when the
    // window is called from C++.
    EXPECT_EQ(contexts[2].inactivePane, panes.left);
    EXPECT_EQ(panes.window->reports, std::vector<std::string>{"'No' can't be run in this context."});
}

TEST_F(ActionLuaTest, RunActionArgumentErrors) {
    // A table without activePane gets the same message as the number 5, since neither can be read
    // as a context. The action must be an object: its identifier as text is not looked up. The
    // counts leave out the window before the colon, so the empty call reports 0 and the one with
    // an extra pane 3.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"window:runAction(action, 5)",
         "Unexpected value for parameter #2 'context'. Allowed values: PaneContext, ActionContext."},
        {"window:runAction(action, {window = window})",
         "Unexpected value for parameter #2 'context'. Allowed values: PaneContext, ActionContext."},
        {"window:runAction(left)",
         "test:1: bad argument #1 to 'runAction' (Action expected, got PaneContext)"},
        {"window:runAction('core.copy')",
         "test:1: bad argument #1 to 'runAction' (Action expected, got string)"},
        {"window:runAction()", "Unexpected argument count: [1, 2] expected, got 0"},
        {"window:runAction(action, left, right)", "Unexpected argument count: [1, 2] expected, got 3"},
    };
    for (const auto& [code, message] : cases) {
        const auto outcome = test::runLua(*vm, code);
        // Fatal, because the next line dereferences the error.
        ASSERT_TRUE(outcome.error) << code;
        EXPECT_EQ(*outcome.error, message) << code;
    }
    // Arguments are checked before anything starts, so a rejected call leaves no trace in the
    // action or the window.
    EXPECT_EQ(action->record->applied, 0);
    EXPECT_EQ(panes.window->runs, 0);
}

} // namespace
} // namespace tovra
