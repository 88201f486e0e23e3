/*
 * Checks how the two sides of a window hold their tabs: which tab is current and shown, which pane
 * is active, where new tabs land, and what closing, swapping and activating change. Tests mostly
 * build a side with fill(), act through tabs() or panes(), then read the result from several
 * angles: ids() for the order, shown() for the visible view, activeId() for the active pane. A
 * side's current tab and the window's active pane are separate state, so many tests check both.
 * Several tests rerun SetUp and TearDown inside a loop so that each case starts from a fresh
 * window.
 */
#include "Tovra/Panes/PaneTab.h"
#include "Tovra/Shell/AppDelegate.h"
#include "Tovra/tests/TabFixtures.h"

namespace tovra {
namespace {

using test::tabs::TabPane;
using test::tabs::TabTest;
using L = std::vector<std::string>;

using enum TabPosition;

class TabManagerTest : public TabTest {
protected:
    // Tabs "<prefix>0" … on the side, the one at current shown.
    void fill(TabPosition side, const std::string& prefix, int count, int current = 0) {
        // The number in an id is also its starting index: fill(left, "L", 3) gives L0, L1, L2 at 0
        // to 2. Expected orders in the tests rest on this.
        for (int i = 0; i < count; ++i)
            append(side, prefix + std::to_string(i));
        // Set once the tabs exist, so that current is an index among them; update() then brings
        // the shown view in line with it.
        switcher(side).setCurrent(current);
        switcher(side).update();
    }
    std::shared_ptr<TabPane> current(TabPosition side) {
        // Null when the side has no active tab, so a caller that dereferences the result must have
        // filled the side first.
        return std::dynamic_pointer_cast<TabPane>(tabs().getActiveTab(side));
    }
};

TEST_F(TabManagerTest, SwitcherShowsOnlyTheCurrentItemAndNothingWhenEmpty) {
    ViewSwitcher& side = switcher(left);
    auto* a = new QWidget;
    auto* b = new QWidget;
    side.insertItem(0, "a", a);
    side.insertItem(1, "b", b);
    side.setCurrent(1);
    side.update();
    EXPECT_EQ(shown(left), "b");
    EXPECT_EQ(a->parentWidget(), &side); // every item's view is a child, shown or not
    // With two items the valid indexes are 0 and 1. Index 2 is refused through the return value
    // and leaves the count alone.
    EXPECT_FALSE(side.removeItem(2));
    EXPECT_EQ(side.count(), 2);

    auto* c = new QWidget;
    side.replaceItem(1, "c", c); // the current item: shown at once
    EXPECT_EQ(shown(left), "c");
    EXPECT_EQ(b->parentWidget(), nullptr); // handed back to its owner
    // Once its parent is null no widget will delete it, so the test has to.
    delete b;

    // Emptying the switcher hands back the views it held; shown() reports "-" when nothing is
    // visible.
    side.setItems({}, 0);
    EXPECT_EQ(shown(left), "-");
    EXPECT_EQ(a->parentWidget(), nullptr);
    EXPECT_EQ(c->parentWidget(), nullptr);

    // Views left in a switcher outlive it.
    auto switcherAlone = std::make_unique<ViewSwitcher>();
    // The view goes into a second switcher which is then destroyed. As a Qt child it would be
    // deleted along with its parent, so the switcher must let go of it first.
    switcherAlone->insertItem(0, "a", a);
    switcherAlone.reset();
    QPointer<QWidget> kept = a;
    EXPECT_TRUE(kept);
    delete a;
    delete c;
}

TEST_F(TabManagerTest, SwitcherRemovalKeepsOrMovesTheCurrentItem) {
    struct Case {
        int current;
        int removed;
        int expectedCurrent;
        std::string expectedShown;
    };
    // Each case starts with views "0" to "3". Take {2, 0}: removing "0" leaves "1", "2", "3", and
    // index 2 now means "3", yet "2" is still the visible view. Index and shown view may therefore
    // disagree after a removal in front of the current item.
    const std::vector<Case> cases{
        {3, 3, 2, "2"}, // the last: the new last
        {1, 1, 1, "2"}, // the current: the one that followed
        {2, 0, 2, "2"}, // before the current: the index stays, the shown view too, until the caller decides
        {3, 0, 2, "3"}, // the current one past the new end: the new last
        {0, 2, 0, "0"},
    };
    for (const auto& c : cases) {
        ViewSwitcher side;
        // The unique_ptrs own the views; the switcher is given plain pointers.
        std::vector<std::unique_ptr<QWidget>> views;
        for (int i = 0; i < 4; ++i) {
            views.push_back(std::make_unique<QWidget>());
            side.insertItem(i, std::to_string(i), views.back().get());
        }
        side.setCurrent(c.current);
        side.update();
        // No update() follows, so the checks below see what removeItem() did by itself.
        EXPECT_TRUE(side.removeItem(c.removed));
        EXPECT_EQ(side.current(), c.expectedCurrent) << c.current << " " << c.removed;
        std::string visible = "-";
        for (const auto& item : side.items()) {
            // isHidden() rather than isVisible(): the switcher is never put on screen, and a child
            // of an unshown parent never counts as visible in Qt.
            if (!item.view->isHidden())
                visible = item.id;
        }
        EXPECT_EQ(visible, c.expectedShown) << c.current << " " << c.removed;
    }
}

TEST_F(TabManagerTest, OpenIsRefusedOnAFullSide) {
    // One below the limit on the left and exactly at it on the right, so the same call succeeds on
    // one side and fails on the other.
    fill(left, "L", 29);
    fill(right, "R", 30);
    tabs().setActivePane(pane("L0"));
    struct Case {
        TabPosition side;
        std::string origin;
        bool opens;
    };
    // open() is not told a side; it follows from the origin pane. Both sides end at 30 tabs: 29 +
    // 1 on the left, 30 + 0 on the right.
    for (const auto& c : {Case{left, "L0", true}, Case{right, "R0", false}}) {
        const auto opened = tabs().open(std::make_shared<ResolvedFilePointer>(files->get(Path::get("/x"))),
                                        pane(c.origin), std::nullopt, true, true, true);
        EXPECT_EQ(opened != nullptr, c.opens) << c.origin;
        EXPECT_EQ(tabs().getCount(c.side), 30);
        // The refusal is reported in the pane the request came from, and a successful open leaves
        // that pane without any notification.
        EXPECT_EQ(pane(c.origin)->paneView->notifications,
                  c.opens ? L{} : L{"core.open.message: Tab limit exceeded."});
    }
    EXPECT_EQ(panes().tabCount(), 60u);
}

TEST_F(TabManagerTest, OpenPutsTheNewTabAfterItsOriginWithTheOriginsStateOrTheDefaults) {
    // The focus is checked below, and Qt reports a focus widget only for a window that is shown
    // and active.
    showWindow();
    // These defaults matter to the second open() only; the first one copies its origin.
    window->configuration->setText(
        "behavior: {table: {defaults: {showHiddenFiles: true, ordering: {column: \"size\"}}}}");
    fill(left, "L", 5, 2);
    fill(right, "R", 1);
    // Differs from the default "table", so a copied state can be told from a default one.
    pane("L2")->saved.displayMode = "2column";
    tabs().activate(pane("L2"));

    // The first of the three flags copies the origin's state, the second makes the new tab
    // current. The origin L2 is at index 2, so the new tab goes to 3 and pushes L3 to 4.
    const auto copied = std::dynamic_pointer_cast<TabPane>(
        tabs().open(std::make_shared<ResolvedFilePointer>(files->get(Path::get("/a/copied"))), pane("L2"),
                    std::nullopt, true, true, true));
    ASSERT_TRUE(copied);
    EXPECT_EQ(tabs().getIndex(*copied), 3);
    EXPECT_EQ(tabs().getActiveTabIndex(left), 3);
    EXPECT_EQ(shown(left), copied->id());
    EXPECT_EQ(activeId(), copied->id());
    EXPECT_EQ(QApplication::focusWidget(), copied->list());
    EXPECT_NE(copied->id(), "L2");
    EXPECT_EQ(copied->saved.displayMode, "2column");
    EXPECT_EQ(copied->configurationReloads, 1);
    EXPECT_EQ(panes().tab(copied->id())->title(), "copied");

    // The origin is now the tab at index 3, giving L0, L1, L2, copied, fresh, L3, L4. The origin's
    // mode is "2column", so "table" below shows that nothing was copied.
    const auto fresh = std::dynamic_pointer_cast<TabPane>(
        tabs().open(std::make_shared<ResolvedFilePointer>(files->get(Path::get("/b"))), copied, std::nullopt,
                    false, true, true));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(tabs().getIndex(*fresh), 4);
    EXPECT_EQ(fresh->saved.displayMode, "table");
    EXPECT_TRUE(fresh->saved.showHiddenFiles);
    EXPECT_EQ(fresh->saved.orderingColumn, "size");
    // The configuration above names no columns, so this is the built-in default, in the column
    // text format: size aligned right at width 80, then modified at 135.
    EXPECT_EQ(fresh->saved.columns, ">size:80,modified:135");
    EXPECT_FALSE(fresh->saved.id.empty());
}

TEST_F(TabManagerTest, AProblemIsShownInEveryTabOfBothSides) {
    fill(left, "L", 3, 1);
    fill(right, "R", 2, 0);
    tabs().setActivePane(pane("L1"));
    // The null next to the window must be tolerated and must not keep the message from the real
    // window's panes.
    AppDelegate::showInEveryPane({window, nullptr},
                                 NotificationMessage("core.configurationProblem", "conf.nodra: line 2: x",
                                                     NotificationMessage::Duration::long_));
    // Comparing whole lists also proves that no tab gets the message twice. Tabs that are not
    // shown get it too.
    for (const char* id : {"L0", "L1", "L2", "R0", "R1"})
        EXPECT_EQ(pane(id)->paneView->notifications, L{"core.configurationProblem: conf.nodra: line 2: x"})
            << id;
}

TEST_F(TabManagerTest, OpenWithoutMakingCurrentKeepsTheShownTabAndTheActivePane) {
    struct Case {
        std::string origin;
        int expectedIndex;
    };
    // From the current tab, and from one before it: the current tab stays the same tab either way.
    for (const auto& c : {Case{"L2", 3}, Case{"L0", 1}}) {
        // GoogleTest has already run SetUp before the body and runs TearDown after it. With these
        // calls in the loop, both must bear being run twice in a row.
        SetUp();
        fill(left, "L", 4, 2);
        tabs().setActivePane(pane("L2"));
        const auto opened = tabs().open(std::make_shared<ResolvedFilePointer>(files->get(Path::get("/x"))),
                                        pane(c.origin), std::nullopt, true, false, true);
        ASSERT_TRUE(opened);
        // From L0 the new tab takes index 1 and moves L2 from 2 to 3, so the current index has to
        // move along for L2 to stay current. From L2 it takes index 3 and L2 stays at 2.
        EXPECT_EQ(tabs().getIndex(*opened), c.expectedIndex) << c.origin;
        EXPECT_EQ(current(left)->id(), "L2") << c.origin;
        EXPECT_EQ(shown(left), "L2") << c.origin;
        EXPECT_EQ(activeId(), "L2") << c.origin;
        TearDown();
    }
}

TEST_F(TabManagerTest, ClosingMakesTheTabInTheClosedPlaceCurrent) {
    struct Case {
        int current;
        int closed;
        L expectedIds;
        std::string expectedCurrent;
    };
    // The closed index decides, not the tab that was current. With {2, 0}, closing L0 leaves L1,
    // L2; index 0 is now L1, which becomes current although L2 was. With {2, 2}, index 2 no longer
    // exists, so the last one, L1, is taken.
    const std::vector<Case> cases{
        {2, 2, {"L0", "L1"}, "L1"}, // the last of several: the new last
        {2, 0, {"L1", "L2"}, "L1"}, // before the current one: the tab now at the closed position
        {0, 1, {"L0", "L2"}, "L2"}, // after the current one: likewise
        {1, 1, {"L0", "L2"}, "L2"},
    };
    for (const auto& c : cases) {
        SetUp();
        fill(left, "L", 3, c.current);
        fill(right, "R", 1);
        tabs().setActivePane(current(left));
        // A weak pointer, because a shared one held here would keep the pane alive and expired()
        // could never become true.
        const std::weak_ptr<TabPane> closed = pane("L" + std::to_string(c.closed));
        tabs().close(closed.lock());
        EXPECT_EQ(ids(left), c.expectedIds);
        EXPECT_EQ(current(left)->id(), c.expectedCurrent);
        EXPECT_EQ(shown(left), c.expectedCurrent);
        EXPECT_TRUE(closed.expired()) << "the closed pane is released";
        // A closed active pane hands the activity to the tab that took its place.
        EXPECT_EQ(activeId(), c.current == c.closed ? c.expectedCurrent : "L" + std::to_string(c.current));
        TearDown();
    }
}

TEST_F(TabManagerTest, ClosingTheOnlyTabOfASideClosesTheWindow) {
    showWindow();
    fill(left, "L", 1);
    fill(right, "R", 2);
    // The second argument makes the terminal shown, the third makes its process running.
    addTerminal(*pane("L0"), true, true);
    tabs().setActivePane(pane("L0"));
    // R1 is one of two tabs, so this is an ordinary close and the window stays.
    tabs().close(pane("R1"));
    EXPECT_TRUE(window->top.isVisible());
    tabs().close(pane("L0"));
    EXPECT_FALSE(window->top.isVisible());
    // The tab is not taken out of its side; the request turns into closing the window.
    EXPECT_EQ(ids(left), L{"L0"});
    EXPECT_EQ(asked, L{}) << "the window's own question covers the running terminal: no second question";
}

TEST_F(TabManagerTest, ARunningTerminalAsksBeforeItsTabCloses) {
    struct Case {
        bool running;
        int answer;
        bool closes;
        std::size_t questions;
    };
    // The answer is the index of the pressed button: 0 is "Close Terminal", 1 is "Cancel". The
    // last case would cancel if it were asked, so its tab closing shows that an idle terminal
    // raises no question.
    for (const auto& c : {Case{true, 1, false, 1}, Case{true, 0, true, 1}, Case{false, 1, true, 0}}) {
        SetUp();
        asked.clear();
        answer = c.answer;
        fill(left, "L", 2);
        addTerminal(*pane("L1"), false, c.running);
        tabs().close(pane("L1"));
        EXPECT_EQ(ids(left).size(), c.closes ? 1u : 2u) << c.running << c.answer;
        // Stops here on a mismatch, since asked[0] is read next.
        ASSERT_EQ(asked.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(asked[0],
                      "Are you sure you want to close the tab? | The current tab owns a terminal.\nIf you "
                      "close the tab, the terminal process will be shut down. | Close Terminal, Cancel");
        }
        TearDown();
    }
}

TEST_F(TabManagerTest, LookupsByIndexAndPane) {
    fill(left, "L", 3);
    fill(right, "R", 2);
    // Negative indexes count from the end: with three tabs -1 means index 2 and -3 means index 0.
    // Anything from -4 down or from 3 up gives null.
    EXPECT_EQ(tabs().getTab(left, -1)->id(), "L2");
    EXPECT_EQ(tabs().getTab(left, -3)->id(), "L0");
    EXPECT_EQ(tabs().getTab(right, 1)->id(), "R1");
    EXPECT_EQ(tabs().getTab(left, 3), nullptr);
    EXPECT_EQ(tabs().getTab(left, -4), nullptr);
    EXPECT_EQ(tabs().getPosition(*pane("R1")), right);
    EXPECT_EQ(tabs().getIndex(*pane("R1")), 1);
    // Built with a state and a window but never inserted, so neither its index nor its id can be
    // found.
    const TabPane stranger(state("elsewhere"), window);
    EXPECT_EQ(tabs().getIndex(stranger), -1);
    EXPECT_EQ(panes()["elsewhere"], nullptr);
}

// Once the window has closed (its register disposed) it has no tabs, whatever its widgets still hold.
TEST_F(TabManagerTest, AClosedWindowHasNoTabs) {
    fill(left, "L", 2);
    fill(right, "R", 1);
    // Held across dispose() so that there is still a valid pane to ask about afterwards.
    const auto kept = pane("L1");
    panes().dispose();
    for (const TabPosition side : {left, right}) {
        EXPECT_EQ(tabs().getCount(side), 0);
        EXPECT_EQ(tabs().getActiveTabIndex(side), -1);
        EXPECT_EQ(tabs().getTab(side, 0), nullptr);
        EXPECT_EQ(tabs().getActiveTab(side), nullptr);
    }
    EXPECT_EQ(tabs().getIndex(*kept), -1);
}

TEST_F(TabManagerTest, ATakenOrEmptyIdIsReplaced) {
    fill(left, "L", 1);
    // "L0" is already in use and "" names nothing; both are inserted at the end under a new id.
    // With the first tab that makes three, and the existing L0 keeps its id.
    for (const std::string id : {"L0", ""}) {
        const auto inserted = tabs().insertTab(state(id), folder("/x"), std::nullopt, left,
                                               tabs().getCount(left), false, false, false);
        ASSERT_TRUE(inserted);
        EXPECT_NE(inserted->id(), "L0");
        EXPECT_FALSE(inserted->id().empty());
        EXPECT_EQ(panes()[inserted->id()], inserted);
    }
    EXPECT_EQ(pane("L0")->saved.id, "L0");
    EXPECT_EQ(panes().tabCount(), 3u);
}

TEST_F(TabManagerTest, ActivatingKeepsTheFocusInTheListOrTheTerminal) {
    enum class Focus { list, terminal };
    struct Case {
        std::string what;
        Focus from;
        bool targetTerminalShown;
        Focus expected;
    };
    // The focus stays in a terminal only if the target shows one; otherwise it goes to the list. A
    // shown terminal alone, as in the first case, does not draw the focus away from the list.
    const std::vector<Case> cases{
        {"list to list", Focus::list, true, Focus::list},
        {"terminal to a shown terminal", Focus::terminal, true, Focus::terminal},
        {"terminal to a pane without a shown terminal", Focus::terminal, false, Focus::list},
    };
    for (const auto& c : cases) {
        SetUp();
        showWindow();
        fill(left, "L", 1);
        // R0 is current on the right, so activating R1 must also switch the tab there.
        fill(right, "R", 2);
        const auto from = pane("L0");
        const auto target = pane("R1");
        addTerminal(*from, true);
        addTerminal(*target, c.targetTerminalShown);
        tabs().setActivePane(from);
        (c.from == Focus::list ? from->list() : from->terminal->view())->setFocus();
        // Drops the calls made during the preparation, so that the check at the end sees those of
        // activate() alone.
        window->terminals->calls.clear();

        tabs().activate(target);
        EXPECT_EQ(activeId(), "R1") << c.what;
        EXPECT_EQ(tabs().getActiveTabIndex(right), 1) << c.what;
        EXPECT_EQ(shown(right), "R1") << c.what;
        EXPECT_EQ(QApplication::focusWidget(),
                  c.expected == Focus::list ? target->list() : target->terminal->view())
            << c.what;
        EXPECT_EQ(window->terminals->calls, L{c.targetTerminalShown ? "show" : "hide"}) << c.what;
        TearDown();
    }
}

TEST_F(TabManagerTest, APaneOfNoTabIsNeitherActivatedNorClosed) {
    fill(left, "L", 2);
    tabs().setActivePane(pane("L0"));
    const auto stranger = std::make_shared<TabPane>(state("elsewhere"), window);
    // Shares its id with a real tab but is another object. Matching by id alone would let it
    // rename or close the real L1.
    const auto impostor =
        std::make_shared<TabPane>(state("L1"), window); // an id of this window, not its pane
    for (const auto& outsider : {stranger, impostor}) {
        tabs().activate(outsider);
        tabs().setActivePane(outsider);
        tabs().updatePaneTab(*outsider, "x", true);
        tabs().close(outsider);
    }
    EXPECT_EQ(panes().tab("L1")->title(), "L1");
    EXPECT_EQ(activeId(), "L0");
    EXPECT_EQ(ids(left), (L{"L0", "L1"}));
}

TEST_F(TabManagerTest, TabBarsShowFromTwoTabsOrAlways) {
    struct Case {
        bool always;
        int leftCount;
        int rightCount;
        bool leftShown;
        bool rightShown;
    };
    for (const auto& c : {Case{false, 1, 2, false, true}, Case{true, 1, 1, true, true}}) {
        SetUp();
        // An empty configuration leaves the bar to the tab count: hidden with one tab, shown from
        // two.
        window->configuration->setText(c.always ? "behavior: {layout: {alwaysShowTabBar: true}}" : "{}");
        fill(left, "L", c.leftCount);
        fill(right, "R", c.rightCount);
        EXPECT_EQ(!window->left.tabBar->isHidden(), c.leftShown) << c.always;
        EXPECT_EQ(!window->right.tabBar->isHidden(), c.rightShown) << c.always;
        TearDown();
    }
    // No TearDown() matches this call; the one GoogleTest runs after the body does.
    SetUp();
    fill(left, "L", 2);
    EXPECT_FALSE(window->left.tabBar->isHidden());
    tabs().close(pane("L1"));
    EXPECT_TRUE(window->left.tabBar->isHidden());
}

TEST_F(TabManagerTest, SwappingTwiceRestoresBothSides) {
    showWindow();
    fill(left, "L", 2, 1);
    fill(right, "R", 3, 2);
    tabs().setActivePane(pane("L1"));
    // The inactive pane is the current tab of the side that does not hold the active pane.
    EXPECT_EQ(panes().inactivePane()->id(), "R2");

    // Just the two current tabs trade places, each taking the other's index: L1 from left 1 to
    // right 2, R2 from right 2 to left 1. The active pane stays L1 and takes the focus with it to
    // the right side.
    panes().swapPanes();
    EXPECT_EQ(ids(left), (L{"L0", "R2"}));
    EXPECT_EQ(ids(right), (L{"R0", "R1", "L1"}));
    EXPECT_EQ(shown(left), "R2");
    EXPECT_EQ(shown(right), "L1");
    EXPECT_EQ(activeId(), "L1");
    EXPECT_EQ(tabs().getPosition(*pane("L1")), right);
    EXPECT_EQ(QApplication::focusWidget(), pane("L1")->list());

    panes().swapPanes();
    EXPECT_EQ(ids(left), (L{"L0", "L1"}));
    EXPECT_EQ(ids(right), (L{"R0", "R1", "R2"}));
    EXPECT_EQ(shown(left), "L1");
    EXPECT_EQ(shown(right), "R2");
    EXPECT_EQ(activeId(), "L1");
}

TEST_F(TabManagerTest, WithoutAnotherSideThereIsNoInactivePaneAndNothingToSwap) {
    // The right side stays empty, so there is no current tab opposite to swap with.
    fill(left, "L", 2);
    tabs().setActivePane(pane("L0"));
    EXPECT_EQ(panes().inactivePane(), nullptr);
    panes().swapPanes();
    EXPECT_EQ(ids(left), (L{"L0", "L1"}));

    int visits = 0;
    panes().forEachPane([&visits](const std::shared_ptr<PaneContext>&) {
        ++visits;
        // Returning false ends the walk, so one of the two panes is visited.
        return false;
    });
    EXPECT_EQ(visits, 1);
    tabs().close(pane("L1"));
    EXPECT_EQ(panes()["L1"], nullptr);
}

} // namespace
} // namespace tovra
