#include "Tovra/Panes/TableHeaderView.h"

#include "Tovra/ListView/PaneState.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/tests/ChromeConfiguration.h"
#include "Tovra/tests/ChromeTestSupport.h"
#include "TovraApi/FileModel/FileComparator.h"
#include "TovraApi/UI/MutableListModel.h"

namespace tovra {
namespace {

class Pane final : public TableHeaderPane {
public:
    std::vector<std::shared_ptr<TableColumnState>>* columns() override { return &states; }
    std::vector<std::shared_ptr<TableColumnState>> states;
};

class Clicks final : public TableHeaderViewDelegate {
public:
    void columnWidthChanged() override { ++widthChanges; }
    void columnClicked(const std::shared_ptr<const TableColumn>& column) override {
        clicked.emplace_back(column->id());
    }
    int widthChanges = 0;
    std::vector<std::string> clicked;
};

class OrderedList final : public MutableListModel {
public:
    std::optional<FileInfo> folderInfo() const override { return std::nullopt; }
    ListOrdering ordering() const override { return current; }
    void setOrdering(const ListOrdering& ordering) override { current = ordering; }
    ListOrdering current{nullptr, true, true};
};

class ListAccess final : public TableHeaderListAccess {
public:
    void listNeedsDisplay() override { ++redraws; }
    std::shared_ptr<MutableListModel> model() override { return list; }
    std::shared_ptr<OrderedList> list = std::make_shared<OrderedList>();
    int redraws = 0;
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
        header->setStyleOverride(TableHeaderView::Style{QFont(), {14.7, 10}});
        header->setPane(pane);
        header->setDelegate(clicks);
        header->resize(500, header->height());
    }
    void TearDown() override {
        header.reset();
        ChromeTest::TearDown();
    }
    std::string cellAt(double x) const {
        const auto column = header->columnAt(QPointF(x, 5));
        return column ? std::string(column->id()) : "-";
    }

    std::shared_ptr<test::ChromeConfiguration> configuration = std::make_shared<test::ChromeConfiguration>();
    std::shared_ptr<Pane> pane = std::make_shared<Pane>();
    std::shared_ptr<Clicks> clicks = std::make_shared<Clicks>();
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
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<bool>(header->edgeAt(c.x)), c.edge) << c.x;
        EXPECT_EQ(cellAt(c.x), c.cell) << c.x;
    }
    EXPECT_EQ(cellAt(-1), "name");
    EXPECT_EQ(header->columnAt(QPointF(300, 21)), nullptr) << "below the header";
}

TEST_F(TableHeaderTest, PressesResizeClickOrDoNothing) {
    const struct {
        double press, release;
        std::vector<std::string> clicked;
    } cases[] = {
        {362, 362, {}}, {361, 361, {}}, {360, 360, {"size"}}, {300, 450, {"modified"}}, {361, 300, {"size"}}};
    for (const auto& c : cases) {
        clicks->clicked.clear();
        header->mouseDown(QPointF(c.press, 5));
        header->mouseUp(QPointF(c.release, 5));
        EXPECT_EQ(clicks->clicked, c.clicked) << c.press;
        EXPECT_FALSE(header->highlightedColumn());
    }
    EXPECT_EQ(pane->states[1]->width(), 135) << "presses alone resize nothing";
}

TEST_F(TableHeaderTest, ResizingStopsAtTheMinimumAndWhereTheNameCellKeepsFifteen) {
    header->mouseDown(QPointF(366, 5)); // modified's left edge
    header->mouseDragged(QPointF(346, 5));
    EXPECT_EQ(pane->states[1]->width(), 155);
    header->mouseDragged(QPointF(600, 5));
    EXPECT_EQ(pane->states[1]->width(), 15);
    header->mouseDragged(QPointF(-200, 5));
    EXPECT_EQ(pane->states[1]->width(), 500 - (80 + 15)); // the others and 15 px of name cell stay
    header->mouseUp(QPointF(-200, 5));
    EXPECT_TRUE(clicks->clicked.empty()) << "the release ending a resize is no click";
    EXPECT_EQ(clicks->widthChanges, 3);

    // A drag from inside a cell moves nothing.
    header->mouseDown(QPointF(50, 5));
    header->mouseDragged(QPointF(10, 5));
    EXPECT_EQ(pane->states[0]->width(), 80);
}

TEST_F(TableHeaderTest, ClicksOrderTheList) {
    const auto access = std::make_shared<ListAccess>();
    TableHeaderViewDelegateImpl delegate(access);
    const auto size = TableColumnManager().column("size");
    const auto name = TableColumnManager().column("name");
    const auto permissions = TableColumnManager().column("permissions");
    access->list->current = ListOrdering(name->comparator(), true, false);

    delegate.columnClicked(size);
    EXPECT_EQ(access->list->current.comparator->id(), "size");
    EXPECT_TRUE(access->list->current.isAscending);
    delegate.columnClicked(size);
    EXPECT_FALSE(access->list->current.isAscending);
    delegate.columnClicked(name);
    EXPECT_EQ(access->list->current.comparator->id(), "name");
    EXPECT_TRUE(access->list->current.isAscending);
    EXPECT_FALSE(access->list->current.showFoldersOnTop);
    ASSERT_FALSE(permissions->comparator());
    delegate.columnClicked(permissions);
    EXPECT_EQ(access->list->current.comparator->id(), "name");

    delegate.columnWidthChanged();
    EXPECT_EQ(access->redraws, 1);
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
