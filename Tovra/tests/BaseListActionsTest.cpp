/*
 * Runs list commands through baseListActions::perform on a fake pane and checks where the cursor
 * lands, which rows end up selected and what the pane was told to do. A table of cases drives one
 * parameterized test, with a start state, a command and an end state per entry. Separate tests
 * cover the order of pane calls, a pane without a display mode and the switch to the other pane.
 * Cursor and selection live in the list model, while redraws, scrolls and flashes appear as
 * strings in the fake pane's log, so the tests read both.
 */
#include "Tovra/Panes/BaseListActions.h"

#include "ListDelegateFakes.h"
#include "PaneFakes.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/StatusText.h"

#include <gtest/gtest.h>

namespace tovra::test {
namespace {

using Case = BaseAction::Case;

// Entries are filled by position, so a new field belongs at the end with a default value, or the
// existing entries shift. A cursor of -1 means that no row is current.
struct ActionCase {
    const char* what;
    int rows;
    // 0: one column (a table).
    int rowsPerColumn;
    // Handed to numberedNames. With the query "x" and {2, 9}, moving down from row 2 lands on 9
    // and passes over 3 to 8.
    std::vector<int> marked;
    std::string query;
    std::int64_t cursor;
    std::vector<std::int64_t> selectedBefore;
    BaseAction action;
    std::int64_t expectedCursor;
    std::vector<std::int64_t> expectedSelection;
    // True only where a query is active and no further match lies below the cursor; moving down on
    // the last row without a query stays silent.
    bool flashes = false;
};

// Half-open: range(2, 20) yields 2 to 19, and the result is empty when from is not below to. The
// paging cases rely on this to leave out the row the cursor lands on.
std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> values;
    for (auto i = from; i < to; ++i)
        values.push_back(i);
    return values;
}

class BaseListActionsTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(BaseListActionsTest, MovesCursorAndTogglesRows) {
    const auto& c = GetParam();
    ListFixture list(numberedNames(c.rows, c.marked));
    if (!c.query.empty())
        list.setQuery(c.query);
    // Cursor and selection are set after the query, so the start state of the case holds even if
    // setting a query moves the cursor.
    list.model->setCurrentIndex(c.cursor);
    list.model->setSelectedIndices(c.selectedBefore);
    FakeListHost pane(*list.model, c.rowsPerColumn);

    baseListActions::perform(pane, c.action);

    EXPECT_EQ(list.model->currentIndex(), c.expectedCursor);
    EXPECT_EQ(list.selected(), c.expectedSelection);
    // Looks at flashes alone, so redraw and scroll entries in the log don't matter here, but an
    // unexpected flash fails the case.
    EXPECT_EQ(std::count(pane.log.begin(), pane.log.end(), "flash"), c.flashes ? 1 : 0);
}

// Toggling and adding differ on rows already selected: from row 7 with 8 selected, select end
// gives {7, 9} but select after gives {7, 8, 9}. Steps and pages leave the landing row alone, so
// select up from 4 selects 4 and stops on 3. Home and end include it, unless the cursor is already
// there and nothing is selected. With four rows per column, left and right go from 5 to 1 or 9;
// right from 9 stays, because 13 is past the last row.
INSTANTIATE_TEST_SUITE_P(
    Commands, BaseListActionsTest,
    ::testing::Values(
        ActionCase{"select home on row 0 keeps the cursor", 10, 0, {}, "", 0, {}, Case::selectAndHome, 0, {}},
        ActionCase{"select home on row 5 toggles 0-5",
                   10,
                   0,
                   {},
                   "",
                   5,
                   {2},
                   Case::selectAndHome,
                   0,
                   {0, 1, 3, 4, 5}},
        ActionCase{"select end on the last row", 10, 0, {}, "", 9, {}, Case::selectAndEnd, 9, {}},
        ActionCase{"select end toggles to the end", 10, 0, {}, "", 7, {8}, Case::selectAndEnd, 9, {7, 9}},
        ActionCase{"select before only adds", 10, 0, {}, "", 3, {1}, Case::selectAllBefore, 0, {0, 1, 2, 3}},
        ActionCase{"select after only adds", 10, 0, {}, "", 7, {8}, Case::selectAllAfter, 9, {7, 8, 9}},
        ActionCase{"select after without a cursor", 10, 0, {}, "", -1, {}, Case::selectAllAfter, -1, {}},
        ActionCase{"select end without a cursor", 10, 0, {}, "", -1, {}, Case::selectAndEnd, -1, {}},
        ActionCase{"page down without a cursor", 10, 0, {}, "", -1, {}, Case::selectAndPageDown, -1, {}},
        ActionCase{"home on an empty list", 0, 0, {}, "", -1, {}, Case::home, -1, {}},
        ActionCase{"left in a table goes home", 10, 0, {}, "", 5, {}, Case::moveLeft, 0, {}},
        ActionCase{"right in a table goes to the end", 10, 0, {}, "", 5, {}, Case::moveRight, 9, {}},
        ActionCase{"select left in a table is select home",
                   10,
                   0,
                   {},
                   "",
                   2,
                   {},
                   Case::selectAndMoveLeft,
                   0,
                   {0, 1, 2}},
        ActionCase{"left in columns moves a column", 12, 4, {}, "", 5, {}, Case::moveLeft, 1, {}},
        ActionCase{"right in columns moves a column", 12, 4, {}, "", 5, {}, Case::moveRight, 9, {}},
        ActionCase{"select right in columns", 12, 4, {}, "", 5, {}, Case::selectAndMoveRight, 9, {5}},
        ActionCase{"right in the last column stays", 12, 4, {}, "", 9, {}, Case::moveRight, 9, {}},
        ActionCase{"down skips rows quick select refuses", 20, 0, {2, 9}, "x", 2, {}, Case::moveDown, 9, {}},
        ActionCase{
            "down past the last match flashes", 20, 0, {2, 9}, "x", 9, {}, Case::moveDown, 9, {}, true},
        ActionCase{"down on the last row without a query", 10, 0, {}, "", 9, {}, Case::moveDown, 9, {}},
        ActionCase{"select and move up", 10, 0, {}, "", 4, {}, Case::selectAndMoveUp, 3, {4}},
        ActionCase{
            "select page down from 0", 40, 0, {}, "", 0, {}, Case::selectAndPageDown, 19, range(0, 19)},
        ActionCase{"page up from 19", 40, 0, {}, "", 19, {}, Case::pageUp, 1, {}},
        ActionCase{"select page up from 19", 40, 0, {}, "", 19, {}, Case::selectAndPageUp, 1, range(2, 20)},
        ActionCase{"half page down from 0", 40, 0, {}, "", 0, {}, Case::halfPageDown, 9, {}},
        ActionCase{"select half page up from 30",
                   40,
                   0,
                   {},
                   "",
                   30,
                   {},
                   Case::selectAndHalfPageUp,
                   22,
                   range(23, 31)},
        ActionCase{"page down stops on the last row", 25, 0, {}, "", 10, {}, Case::pageDown, 24, {}},
        ActionCase{"page up stops on the first row", 25, 0, {}, "", 5, {}, Case::pageUp, 0, {}},
        ActionCase{
            "page down in columns lands in the first column", 12, 4, {}, "", 5, {}, Case::pageDown, 3, {}}),
    [](const ::testing::TestParamInfo<ActionCase>& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so two
        // descriptions that differ just in punctuation would clash: "toggles 0-5" becomes
        // "toggles_0_5".
        std::string name;
        // The cast matters because std::isalnum is undefined for negative char values.
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(BaseListActions, MoveRedrawsBothRowsAndScrollsToTheNewOne) {
    ListFixture list(numberedNames(20, {2, 9}));
    list.setQuery("x");
    list.model->setCurrentIndex(2);
    FakeListHost pane(*list.model);

    baseListActions::perform(pane, Case::moveDown);

    // Comparing the whole log fixes the order as well: old and new row are redrawn in one call,
    // then the list scrolls to the new row.
    EXPECT_EQ(pane.log, (std::vector<std::string>{"redraw 2 9", "scroll 9"}));
}

TEST(BaseListActions, CursorMovesNeedADisplayMode) {
    ListFixture list(numberedNames(10));
    list.model->setCurrentIndex(4);
    FakeListHost pane(*list.model);
    pane.hasMode = false;

    baseListActions::perform(pane, Case::moveDown);
    // With no display mode movePage reports -1 instead of a row, and the cursor stays on 4.
    EXPECT_EQ(baseListActions::movePage(pane, true, false), -1);

    EXPECT_EQ(list.model->currentIndex(), 4);
}

TEST(BaseListActions, SelectRangesEnsureTheCursorIsVisible) {
    ListFixture list(numberedNames(10));
    list.model->setCurrentIndex(4);
    FakeListHost pane(*list.model);

    baseListActions::perform(pane, Case::selectAllAfter);
    // The first command selects 4 to 9 and leaves the cursor on 9, so this one covers 0 to 9. If
    // it toggled instead of adding, rows 4 to 9 would be cleared again.
    baseListActions::perform(pane, Case::selectAllBefore);

    EXPECT_EQ(pane.log, (std::vector<std::string>{"ensureVisible", "ensureVisible"}));
    EXPECT_EQ(list.selected(), range(0, 10));
}

class OtherPaneView final : public PaneView {
public:
    // A reference to the pane's own log, so calls on both panes end up in one sequence; the vector
    // must outlive the calls made on this view.
    std::vector<std::string>& log;
    explicit OtherPaneView(std::vector<std::string>& log) : log(log) {}

    QWidget* containerView() const override { return nullptr; }
    QWidget* listView() const override { return nullptr; }
    void ensureCurrentItemVisible() override { log.push_back("other ensureVisible"); }
    std::optional<ostrel::Rect> currentItemRect() const override { return std::nullopt; }
    void popUpMenu(QMenu*) override {}
    void showNotification(const NotificationMessage&) override {}
    void addStatusText(const std::shared_ptr<StatusText>&) override {}
    void removeStatusText(const std::string&) override {}
};

class TwoPanes final : public PaneManager {
public:
    // Null until a test sets it, which stands for a window with no other pane.
    std::shared_ptr<PaneContext> inactive;
    std::shared_ptr<PaneContext> activePane() const override { return nullptr; }
    std::shared_ptr<PaneContext> inactivePane() const override { return inactive; }
    std::shared_ptr<PaneContext> operator[](const std::string&) const override { return nullptr; }
    void forEachPane(const PaneVisitor&) const override {}
    void swapPanes() override {}
};

class PanesWindow final : public WindowContext {
public:
    // Kept as the concrete type so that a test can put in the inactive pane after the window has
    // been handed out.
    std::shared_ptr<TwoPanes> paneManager = std::make_shared<TwoPanes>();
    QWidget* nativeWindow() const override { return nullptr; }
    std::shared_ptr<PaneManager> panes() const override { return paneManager; }
    std::shared_ptr<TabManager> tabs() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string&) override { return nullptr; }
    void run(const std::shared_ptr<Action>&) override {}
    void run(const std::shared_ptr<Action>&, const ActionContext&) override {}
    using WindowContext::run;
};

TEST(BaseListActions, ChangingPaneShowsTheOtherPanesCursorWhenThereIsOne) {
    ListFixture list(numberedNames(3));
    FakeListHost pane(*list.model);
    const auto window = std::make_shared<PanesWindow>();
    pane.window = window;

    baseListActions::perform(pane, Case::changeCurrentPane);
    // The window is there but has no inactive pane yet, so the command must leave the log empty.
    EXPECT_TRUE(pane.log.empty());

    window->paneManager->inactive =
        std::make_shared<panes::FakePane>(nullptr, std::make_shared<OtherPaneView>(pane.log));
    baseListActions::perform(pane, Case::changeCurrentPane);
    // Since the log is shared, this also shows that the pane the command ran on was not asked for
    // anything.
    EXPECT_EQ(pane.log, (std::vector<std::string>{"other ensureVisible"}));
}

TEST(BaseListActions, ChangingPaneWithoutAWindowDoesNothing) {
    ListFixture list(numberedNames(3));
    // No window is set on this pane, so the command has nowhere to look for another one.
    FakeListHost pane(*list.model);

    baseListActions::perform(pane, Case::changeCurrentPane);

    EXPECT_TRUE(pane.log.empty());
    EXPECT_EQ(list.model->currentIndex(), 0);
}

} // namespace
} // namespace tovra::test
