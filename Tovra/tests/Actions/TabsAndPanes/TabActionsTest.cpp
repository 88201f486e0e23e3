/*
 * Checks the tab actions: their identifiers and names, which tabs they activate or close, and what
 * a new tab takes over from the tab it was opened from. The choice of tabs is tested with
 * FakeTabs, where an action runs through the window and the ids it left in the tab manager are
 * compared with a table. Behaviour that depends on real switchers, the tab limit or a question
 * before closing is tested with NewTabActionTest, which looks at the tabs that remain. In both,
 * the tabs have to exist before a context is made, because a context is built from the panes
 * themselves.
 */
#include "Tovra/Actions/TabsAndPanes/TabActions.h"

#include "Tovra/tests/TabFixtures.h"

#include <algorithm>
#include <stdexcept>

namespace tovra {
namespace {

using L = std::vector<std::string>;
using enum TabPosition;

// Both sides' tabs in a fake tab manager that records activations and closes.
struct FakeTabs {
    // The active side needs a tab at activeIndex, otherwise at() below throws. The other side may
    // be empty, and inactive is then null. Panes are named by side and zero-based position, so a
    // leftCount of 3 gives L0, L1 and L2.
    FakeTabs(int leftCount, int rightCount, TabPosition activeSide, int activeIndex) {
        window = test::FakeWindow::make();
        for (auto [side, count, prefix] :
             {std::tuple{left, leftCount, "L"}, std::tuple{right, rightCount, "R"}}) {
            auto& tabs = window->tabManager->sides[side == left ? 0 : 1];
            for (int i = 0; i < count; ++i) {
                auto pane = std::make_shared<test::FakePane>(prefix + std::to_string(i));
                pane->window = window;
                tabs.push_back(pane);
            }
            // The side that is not active gets its first tab as the current one, which agrees with
            // inactive being the front pane of that side below.
            window->tabManager->current[side == left ? 0 : 1] = side == activeSide ? activeIndex : 0;
        }
        const auto& own = window->tabManager->side(activeSide);
        const auto& other = window->tabManager->side(activeSide == left ? right : left);
        active = own.at(std::size_t(activeIndex));
        inactive = other.empty() ? nullptr : other.front();
        window->manager->active = active;
        window->manager->inactive = inactive;
        // Each remaining pane goes to others, so the window's manager knows every pane once. With
        // 3 tabs on the left and 2 on the right that is one active, one inactive and three others.
        for (const auto& side : window->tabManager->sides)
            for (const auto& pane : side)
                if (pane != active && pane != inactive)
                    window->manager->others.push_back(pane);
    }
    ActionContext context() const { return ActionContext(window, active, inactive); }

    std::shared_ptr<test::FakeWindow> window;
    std::shared_ptr<PaneContext> active;
    std::shared_ptr<PaneContext> inactive;
};

// One row per action type, so a renamed identifier or a changed base class fails under the id
// given by SCOPED_TRACE.
TEST(TabActionsTest, IdentifiersNamesAndMarks) {
    struct Row {
        std::shared_ptr<Action> action;
        std::string id;
        // Empty for actions that answer to no older identifier; the comparison then requires
        // deprecatedId() to be empty as well.
        std::optional<std::string> deprecatedId;
        std::string name;
        std::string shortName;
        // Whether the action must derive from TerminalAction. It holds for the closing actions and
        // not for those that open or activate a tab.
        bool terminal;
        // Expected displayInActionsPanel(). The numbered tab action is the one row that stays out
        // of the panel.
        bool panel;
    };
    const std::vector<Row> rows{
        {std::make_shared<NewTabAction>(NewTabAction::Settings{}), "core.tab.new", "core.new.tab", "New Tab",
         "New Tab", false, true},
        {std::make_shared<CloseTabAction>(), "core.tab.close", "core.close.tab", "Close Tab", "Close Tab",
         true, true},
        {std::make_shared<CloseTabsToLeftAction>(), "core.tabs.close.left", std::nullopt,
         "Close Tabs to Left", "Close Tabs to Left", true, true},
        {std::make_shared<CloseTabsToRightAction>(), "core.tabs.close.right", std::nullopt,
         "Close Tabs to Right", "Close Tabs to Right", true, true},
        {std::make_shared<CloseOtherTabsAction>(), "core.tab.close.other", std::nullopt, "Close Other Tabs",
         "Close Other Tabs", true, true},
        {std::make_shared<ActivateNextTabAction>(), "core.tab.next", "core.activate.next.tab",
         "Activate Next Tab", "Next Tab", false, true},
        {std::make_shared<ActivatePreviousTabAction>(), "core.tab.previous", "core.activate.previous.tab",
         "Activate Previous Tab", "Previous Tab", false, true},
        {std::make_shared<ActivateTabAction>(7), "core.tab.7", "core.activate.tab.7", "Activate Tab 7",
         "Tab 7", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.action->id(), row.id);
        EXPECT_EQ(row.action->deprecatedId(), row.deprecatedId);
        EXPECT_EQ(row.action->name(), row.name);
        EXPECT_EQ(row.action->shortName(), row.shortName);
        // The menu shows the full name, not the short one. The difference matters for rows such as
        // "Activate Next Tab", whose short name is "Next Tab".
        EXPECT_EQ(row.action->menuName(), row.name);
        EXPECT_EQ(dynamic_cast<const TerminalAction*>(row.action.get()) != nullptr, row.terminal);
        EXPECT_EQ(row.action->displayInActionsPanel(), row.panel);
    }
}

// Runs through the whole accepted range, since the number is part of both identifiers and both
// names. For 3 they are core.tab.3, core.activate.tab.3, "Activate Tab 3" and "Tab 3".
TEST(TabActionsTest, TheNineTabNumbersNameTheirOwnTabAndNoOther) {
    for (std::int64_t index = 1; index <= 9; ++index) {
        const ActivateTabAction action(index);
        const std::string number = std::to_string(index);
        EXPECT_EQ(action.id(), "core.tab." + number);
        EXPECT_EQ(action.deprecatedId(), "core.activate.tab." + number);
        EXPECT_EQ(action.name(), "Activate Tab " + number);
        EXPECT_EQ(action.shortName(), "Tab " + number);
    }
    // 0 and 10 are the nearest values outside 1 to 9. The constructor itself throws, so an action
    // with a number out of range never exists.
    for (const std::int64_t outside : {0, 10, -1})
        EXPECT_THROW(ActivateTabAction{outside}, std::out_of_range) << outside;
}

TEST(TabActionsTest, ActionsWorkOnTheActiveSideOnly) {
    const auto next = std::make_shared<ActivateNextTabAction>();
    const auto previous = std::make_shared<ActivatePreviousTabAction>();
    const auto closeLeft = std::make_shared<CloseTabsToLeftAction>();
    const auto closeRight = std::make_shared<CloseTabsToRightAction>();
    // Kept in a variable because the loop below recognises the "close others" cases by comparing
    // this very pointer.
    const auto closeOther = std::make_shared<CloseOtherTabsAction>();
    const auto close = std::make_shared<CloseTabAction>();
    // Tab numbers start at 1 while pane names start at 0, so tab(4) on four left tabs is expected
    // to activate L3.
    const auto tab = [](int index) { return std::make_shared<ActivateTabAction>(index); };
    struct Case {
        std::string what;
        std::shared_ptr<Action> action;
        int leftCount, rightCount;
        TabPosition side;
        int index;
        bool applicable;
        L activated;
        L closed;
    };
    // The two sides mostly have different counts, so an action that looked at the wrong side would
    // give another result. For example, tab 5 with 4 tabs on the left and 5 on the right must
    // activate nothing. Such a number past the end is still applicable; it just has no effect.
    // Closing to the left, to the right or the others is applicable only when there is something
    // to close.
    const std::vector<Case> cases{
        {"next wraps to the first", next, 3, 2, left, 2, true, {"L0"}, {}},
        {"next", next, 3, 2, left, 0, true, {"L1"}, {}},
        {"previous wraps to the last", previous, 3, 2, left, 0, true, {"L2"}, {}},
        {"previous", previous, 3, 2, left, 2, true, {"L1"}, {}},
        {"next of one tab", next, 1, 5, left, 0, true, {"L0"}, {}},
        {"previous of one tab", previous, 1, 5, left, 0, true, {"L0"}, {}},
        {"next on the right", next, 5, 2, right, 1, true, {"R0"}, {}},
        {"tab 4 of 4 is the last", tab(4), 4, 5, left, 0, true, {"L3"}, {}},
        {"tab 1", tab(1), 4, 5, left, 2, true, {"L0"}, {}},
        {"tab 5 of 4", tab(5), 4, 5, left, 0, true, {}, {}},
        {"tab 9 of 4", tab(9), 4, 5, left, 0, true, {}, {}},
        {"tab 5 of 4 on the right", tab(5), 5, 4, right, 0, true, {}, {}},
        {"close left of one tab", closeLeft, 1, 3, left, 0, false, {}, {}},
        {"close right of one tab", closeRight, 1, 3, left, 0, false, {}, {}},
        {"close others of one tab", closeOther, 1, 3, left, 0, false, {}, {}},
        {"close left of the first", closeLeft, 3, 3, left, 0, false, {}, {}},
        {"close right of the last", closeRight, 3, 3, left, 2, false, {}, {}},
        {"close left of the third of five", closeLeft, 5, 3, left, 2, true, {}, {"L0", "L1"}},
        {"close right of the third of five", closeRight, 5, 3, left, 2, true, {}, {"L3", "L4"}},
        {"close left on the right", closeLeft, 4, 3, right, 2, true, {}, {"R0", "R1"}},
        {"close others", closeOther, 5, 3, left, 2, true, {}, {"L0", "L1", "L3", "L4"}},
        {"close others on the right", closeOther, 5, 3, right, 1, true, {}, {"R0", "R2"}},
        {"close", close, 2, 2, right, 1, true, {}, {"R1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FakeTabs tabs(c.leftCount, c.rightCount, c.side, c.index);
        EXPECT_EQ(c.action->isApplicable(tabs.context()), c.applicable);
        // The action is run in the cases that are not applicable too. Their expected lists are
        // empty, so nothing may be activated or closed then.
        tabs.window->run(c.action);
        EXPECT_EQ(tabs.window->tabManager->activated, c.activated);
        auto closed = tabs.window->tabManager->closed;
        // Closing the others may happen in any order, so the ids are sorted before the comparison.
        // Closing to one side has to match the listed order.
        if (c.action == closeOther)
            std::sort(closed.begin(), closed.end());
        EXPECT_EQ(closed, c.closed);
    }
}

using test::tabs::TabPane;
using test::tabs::TabTest;

class NewTabActionTest : public TabTest {
protected:
    // Appends the tabs first and then makes the first one current, since index 0 needs a tab to
    // point to.
    void fill(TabPosition side, const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i)
            append(side, prefix + std::to_string(i));
        switcher(side).setCurrent(0);
        switcher(side).update();
    }
    // The first setting supplies the default folder, the second tells whether the new tab starts
    // from the default view settings. useDefaults is captured by value because the action calls
    // the function after this method has returned.
    NewTabAction action(bool useDefaults) {
        return NewTabAction({[this] { return std::optional<File>(files->get(Path::get("/home/me"))); },
                             [useDefaults] { return useDefaults; }});
    }
    // Passes the named pane as the active one but does not activate it. The tests call activate()
    // first, so that the window and the context agree.
    ActionContext context(const std::string& id) {
        return ActionContext(window, pane(id), panes().inactivePane());
    }
};

TEST_F(NewTabActionTest, OpensAfterTheActiveTabFromItsFolderOrTheDefaultLocation) {
    struct Case {
        bool hasFolder;
        bool useDefaults;
        std::string title;
        std::string displayMode;
    };
    // The two flags act separately. A folder in the active tab gives the title "here", otherwise
    // the default location gives "me". The display mode is "2column" when copied from L1 and
    // "table" when defaults are used.
    for (const auto& c : {Case{true, false, "here", "2column"}, Case{true, true, "here", "table"},
                          Case{false, false, "me", "2column"}, Case{false, true, "me", "table"}}) {
        SCOPED_TRACE(std::to_string(c.hasFolder) + std::to_string(c.useDefaults));
        // Each row needs fresh tabs, but the framework prepares the fixture only once per test, so
        // the loop does it by hand and ends with the matching TearDown().
        SetUp();
        fill(left, "L", 3);
        fill(right, "R", 1);
        pane("L1")->saved.displayMode = "2column";
        if (c.hasFolder)
            pane("L1")->listModel->folder = FileInfo(files->get(Path::get("/a/here")));
        tabs().activate(pane("L1"));
        action(c.useDefaults).apply(context("L1"));
        ASSERT_EQ(tabs().getCount(left), 4);
        // L1 stands at index 1, so the new tab must be at index 2, before L2, and not at the end
        // of the side.
        const auto opened = std::dynamic_pointer_cast<TabPane>(tabs().getTab(left, 2));
        EXPECT_EQ(panes().tab(opened->id())->title(), c.title);
        EXPECT_EQ(opened->saved.displayMode, c.displayMode);
        EXPECT_EQ(activeId(), opened->id());
        EXPECT_EQ(tabs().getCount(right), 1);
        EXPECT_EQ(pane("L1")->paneView->notifications, L{});
        TearDown();
    }
}

// The limit is 30 tabs for each side separately. The left side is full and refuses, while the
// right side may still grow from 29 to 30, although the window already holds 59 tabs.
TEST_F(NewTabActionTest, TheThirtyFirstTabIsRefusedWithBothNotificationsInOrder) {
    fill(left, "L", 30);
    fill(right, "R", 29);
    tabs().activate(pane("L0"));
    action(false).apply(context("L0"));
    EXPECT_EQ(tabs().getCount(left), 30);
    // The refusal is reported twice on the pane the action came from: first under the opening
    // message, then under the new tab action's own.
    EXPECT_EQ(pane("L0")->paneView->notifications,
              (L{"core.open.message: Tab limit exceeded.", "core.tab.new.message: Tab limit exceeded."}));

    tabs().activate(pane("R0"));
    action(false).apply(context("R0"));
    EXPECT_EQ(tabs().getCount(right), 30);
    EXPECT_EQ(pane("R0")->paneView->notifications, L{});
}

// Each close goes through the tab manager: a cancelled question keeps that tab, the others still close.
TEST_F(NewTabActionTest, ARefusedCloseKeepsThatTabAndTheOthersStillClose) {
    fill(left, "L", 5);
    fill(right, "R", 2);
    addTerminal(*pane("L1"), false, true);
    tabs().activate(pane("L4"));
    // The answer that declines the question, so L1 has to stay open.
    answer = 1;
    CloseTabsToLeftAction().apply(context("L4"));
    // L0 to L3 all lie left of L4. Only L1 asks, which gives a single question, and the refusal
    // must not stop L2 and L3 from closing after it.
    EXPECT_EQ(ids(left), (L{"L1", "L4"}));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(ids(right), (L{"R0", "R1"}));
    EXPECT_EQ(activeId(), "L4");
}

} // namespace
} // namespace tovra
