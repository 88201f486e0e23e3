/*
 * Checks a table header's geometry, mouse handling and sort arrow on a header 500 px wide with two
 * columns of set width; the rest goes to the name cell. The fixture's delegate owns the column
 * states, and the header lays its cells out from them and writes new widths back, so the tests
 * read a resize from the delegate. The ordering that follows a click comes from a free function
 * and is tested without a widget.
 */
#include "Tovra/Panes/TableHeaderView.h"

#include "Tovra/ListView/PaneState.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/tests/ChromeConfiguration.h"
#include "Tovra/tests/ChromeTestSupport.h"
#include "TovraApi/FileModel/FileComparator.h"

namespace tovra {
namespace {

class Pane final : public TableHeaderViewDelegate {
public:
    // The header gets a pointer to this very vector, so a drag changes the state objects the tests
    // look at afterwards.
    std::vector<std::shared_ptr<TableColumnState>>* columns() override { return &states; }
    void columnWidthChanged() override { ++widthChanges; }
    void columnClicked(const std::shared_ptr<const TableColumn>& column) override {
        clicked.emplace_back(column->id());
    }
    std::vector<std::shared_ptr<TableColumnState>> states;
    int widthChanges = 0;
    std::vector<std::string> clicked;
};

std::shared_ptr<TableColumnState> state(std::string_view id, double width) {
    return std::make_shared<TableColumnState>(TableColumnManager().column(id),
                                              TableColumnState::Alignment::right, width);
}

class TableHeaderTest : public test::ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        pane->states = {state("size", 80), state("modified", 135)};
        header = std::make_unique<TableHeaderView>(configuration);
        // Fixed metrics keep the height the same whatever fonts are installed. The style is set
        // before resize(), which passes the current height on.
        header->setStyleOverride(TableHeaderView::Style{QFont(), {14.7, 10}});
        header->setDelegate(pane);
        header->resize(500, header->height());
    }
    void TearDown() override {
        header.reset();
        ChromeTest::TearDown();
    }
    // A "-" means that no cell answers at x; y = 5 lies inside the 20 px height.
    std::string cellAt(double x) const {
        const auto column = header->columnAt(QPointF(x, 5));
        return column ? std::string(column->id()) : "-";
    }

    std::shared_ptr<test::ChromeConfiguration> configuration = std::make_shared<test::ChromeConfiguration>();
    std::shared_ptr<Pane> pane = std::make_shared<Pane>();
    std::unique_ptr<TableHeaderView> header;
};

TEST_F(TableHeaderTest, HeightAndCellsAroundTheEdges) {
    EXPECT_EQ(header->height(), 20); // trunc(14.7) + 6
    // Name 0 … 285, size 285 … 365, modified 365 … 500.
    const struct {
        double x;
        bool edge;
        const char* cell;
    } cases[] = {
        {362, true, "-"},         {361, false, "-"},        {360, false, "size"}, {368, true, "-"},
        {369, false, "-"},        {370, false, "modified"}, {280, false, "name"}, {282, true, "-"},
        {495, false, "modified"}, {497, false, "-"},
    };
    // Around the boundary at 365, 3 px off is still the edge (362, 368), 4 px off is neither edge
    // nor cell (361, 369) and 5 px off is the cell (360, 370). The right end has a margin but no
    // edge to drag: 497 gives neither.
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<bool>(header->edgeAt(c.x)), c.edge) << c.x;
        EXPECT_EQ(cellAt(c.x), c.cell) << c.x;
    }
    EXPECT_EQ(cellAt(-1), "name");
    EXPECT_EQ(header->columnAt(QPointF(300, 21)), nullptr) << "below the header";
}

TEST_F(TableHeaderTest, PressesResizeClickOrDoNothing) {
    // The release decides which column is clicked: 300 to 450 clicks modified although the press
    // was on size, and a press at 361, on no cell, still clicks size when released at 300.
    const struct {
        double press, release;
        std::vector<std::string> clicked;
    } cases[] = {
        {362, 362, {}}, {361, 361, {}}, {360, 360, {"size"}}, {300, 450, {"modified"}}, {361, 300, {"size"}}};
    for (const auto& c : cases) {
        pane->clicked.clear();
        header->mouseDown(QPointF(c.press, 5));
        header->mouseUp(QPointF(c.release, 5));
        EXPECT_EQ(pane->clicked, c.clicked) << c.press;
        EXPECT_FALSE(header->highlightedColumn());
    }
    EXPECT_EQ(pane->states[1]->width(), 135) << "presses alone resize nothing";
}

TEST_F(TableHeaderTest, ResizingStopsAtTheMinimumAndWhereTheNameCellKeepsFifteen) {
    header->mouseDown(QPointF(366, 5)); // modified's left edge
    // The pointer goes 20 px left, from 366 to 346, and the column's left edge follows: 135 + 20 =
    // 155.
    header->mouseDragged(QPointF(346, 5));
    EXPECT_EQ(pane->states[1]->width(), 155);
    // Following the pointer to 600 would give 135 - 234 = -99, so the width stops at 15.
    header->mouseDragged(QPointF(600, 5));
    EXPECT_EQ(pane->states[1]->width(), 15);
    header->mouseDragged(QPointF(-200, 5));
    EXPECT_EQ(pane->states[1]->width(), 500 - (80 + 15)); // the others and 15 px of name cell stay
    header->mouseUp(QPointF(-200, 5));
    EXPECT_TRUE(pane->clicked.empty()) << "the release ending a resize is no click";
    EXPECT_EQ(pane->widthChanges, 3);

    // A drag from inside a cell moves nothing.
    header->mouseDown(QPointF(50, 5));
    header->mouseDragged(QPointF(10, 5));
    EXPECT_EQ(pane->states[0]->width(), 80);
}

TEST(TableHeaderOrdering, ClicksFlipTheSameColumnAndStartOthersAscending) {
    TableColumnManager columns;
    const auto name = columns.column("name");
    const auto size = columns.column("size");
    const struct {
        ListOrdering current;
        const char* clicked;
        const char* id;
        bool ascending;
    } cases[] = {
        {ListOrdering(name->comparator(), true, false), "size", "size", true},
        {ListOrdering(size->comparator(), true, false), "size", "size", false},
        {ListOrdering(size->comparator(), false, false), "size", "size", true},
        {ListOrdering(size->comparator(), false, false), "name", "name", true},
        {ListOrdering(nullptr, false, false), "name", "name", true},
    };
    for (const auto& c : cases) {
        const auto ordering = orderingAfterClick(c.current, *columns.column(c.clicked));
        ASSERT_TRUE(ordering) << c.clicked;
        EXPECT_EQ(ordering->comparator->id(), c.id);
        EXPECT_EQ(ordering->isAscending, c.ascending) << c.clicked;
        EXPECT_FALSE(ordering->showFoldersOnTop) << "folders on top stays as it was";
    }
    const auto permissions = columns.column("permissions");
    // A column without a comparator can't be sorted by, so the click gives no ordering at all.
    ASSERT_FALSE(permissions->comparator());
    EXPECT_FALSE(orderingAfterClick(ListOrdering(name->comparator(), true, true), *permissions));
}

TEST_F(TableHeaderTest, NoDelegateOrAGoneOneShowsAndAnswersNothing) {
    header->setDelegate({});
    EXPECT_FALSE(header->columnAt(QPointF(300, 5)));
    header->setDelegate(pane);
    // This drops the fixture's reference. A header that shared ownership would keep the delegate
    // alive and still answer size at 300.
    pane.reset();
    EXPECT_FALSE(header->columnAt(QPointF(300, 5)));
    header->mouseDown(QPointF(300, 5));
    header->mouseUp(QPointF(300, 5));
}

TEST_F(TableHeaderTest, DescendingNameArrowEndsEightPixelsLeftOfTheFirstColumn) {
    header->setOrdering(ListOrdering(TableColumnManager().column("name")->comparator(), false, true));
    const auto box = header->sortArrowBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->right(), 285 - 8);
    EXPECT_EQ(box->width(), 6);
    EXPECT_EQ(box->top(), 7);

    header->setOrdering(ListOrdering(TableColumnManager().column("size")->comparator(), true, true));
    EXPECT_EQ(header->sortArrowBox()->right(), 365 - 8);
}

} // namespace
} // namespace tovra
