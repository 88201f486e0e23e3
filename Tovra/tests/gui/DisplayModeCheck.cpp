// The table and three-column display modes drawing a 300-row list in a real window, the cursor moved by
// arrow keys through the modes' movers.
#include "GuiCheck.h"
#include "Tovra/ListView/MultiColumnDisplayMode.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/ListView/TableColumnText.h"
#include "Tovra/ListView/TableDisplayMode.h"
#include "Tovra/tests/DisplayModeFixtures.h"
#include "TovraApi/Plugins/Metrics.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace tovra::gui {
namespace {

// RowsWindow dereferences the result of parsing this text without a test, so it has to stay valid
// in the config syntax.
const char* const themeText = R"(files: {
    background: {current: #3874d8, selected: #c8d8f0, currentSelected: #2060c0},
    text: {normal: #202020, current: #ffffff, selected: #202020, currentSelected: #ffffff, hidden: #808080}
})";

class FixedMetrics final : public Metrics {
public:
    // The day is 10 plus the last digit of the seconds, so 1234 gives 2026-12-14. For seconds from
    // zero up it stays between 10 and 19, which keeps every text the same length and free of time
    // zone and locale.
    std::string formatDate(std::int64_t seconds) const override {
        return "2026-12-" + std::to_string(10 + seconds % 10) + " 10:00";
    }
    // Whole-number division cuts off the rest: 1999 bytes read "1 KB" and 999 bytes "0 KB".
    std::string formatSize(std::int64_t bytes) const override { return std::to_string(bytes / 1000) + " KB"; }
};

// A bare list widget: draws its display mode below a scroll offset and moves the cursor with the arrow
// keys through the mode's movers.
class RowsWindow final : public QWidget {
public:
    test::FakePaneState pane;
    std::shared_ptr<test::FakeListView> view = std::make_shared<test::FakeListView>();
    Theme theme = Theme::fromNodra(*nodra::parse(themeText, nodra::Options::config));
    IconPixmapCache pixmaps{test::squareIcons()};
    TableColumnManager columns;
    // Declared after pane, view, theme and pixmaps because members are destroyed in reverse order:
    // the mode goes before the objects it was built over.
    std::unique_ptr<AbstractMultiColumnDisplayMode> mode;
    // Gets one entry for each arrow key handled, even when the cursor stays, so its size tells how
    // many presses have arrived.
    std::vector<std::int64_t> cursor;

    RowsWindow() {
        setFocusPolicy(Qt::StrongFocus);
        pane.rows->fill(300);
        pane.rows->current = 0;
        pane.lazy->resetState(300);
        // Only every seventh row gets a loaded state here. Row 0 is teal with an extra red icon,
        // row 7 orange, row 14 teal, and row 21 orange with the red icon again, so the icon
        // combinations turn up among the first rows.
        for (std::int64_t raw = 0; raw < 300; raw += 7) {
            LazyItemStateImpl state;
            state.loaded = true;
            state.icon = Icon::themeName(raw % 2 ? "orange" : "teal");
            if (raw % 3 == 0)
                state.icons = {Icon::themeName("red")};
            pane.lazy->state.setItemState(raw, state);
        }
        pane.cellColumns = parseTableColumns(">size:80,modified:135", columns);
    }

    DisplayModeEnvironment environment() {
        DisplayModeEnvironment environment;
        environment.settings.font = QFont("DejaVu Sans", 12);
        // The lambda and the pixmaps pointer below refer to this window's own members, so an
        // environment must not outlive the window.
        environment.theme = [this]() -> const Theme& { return theme; };
        environment.pixmaps = &pixmaps;
        environment.metrics = std::make_shared<FixedMetrics>();
        return environment;
    }
    void showTable() {
        mode = std::make_unique<TableDisplayMode>(pane, view, environment());
        update();
    }
    void showColumns(int count) {
        mode = std::make_unique<MultiColumnDisplayMode>(pane, view, count, environment());
        update();
    }
    // Turns true after the first paint that had a mode with rows. Changing the mode does not reset
    // it.
    bool isDrawn() const { return m_drawnRows > 0; }

protected:
    void resizeEvent(QResizeEvent*) override { view->viewport = QSizeF(width(), height()); }
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        if (!mode)
            return;
        // The painter moves up by the scroll offset while the exposed rectangle moves down by it,
        // into list coordinates. With an offset of 50, an exposed 0 to 420 asks the mode for 50 to
        // 470. Changing one shift without the other would draw the wrong rows.
        painter.translate(0, -m_scroll);
        mode->draw(painter, QRectF(event->rect()).translated(0, m_scroll));
        m_drawnRows = mode->rowsPerColumn();
    }
    void keyPressEvent(QKeyEvent* event) override {
        std::optional<MoveDirection> direction;
        switch (event->key()) {
        case Qt::Key_Up:
            direction = MoveDirection::up;
            break;
        case Qt::Key_Down:
            direction = MoveDirection::down;
            break;
        case Qt::Key_Left:
            direction = MoveDirection::left;
            break;
        case Qt::Key_Right:
            direction = MoveDirection::right;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        // A negative index means there is no row that way: the cursor and the scroll offset then
        // stay as they are.
        const std::int64_t next = mode->indexMover(*direction)(pane.rows->current);
        if (next >= 0) {
            pane.rows->current = next;
            const QRectF row = mode->itemRect(next);
            // Scrolls no further than needed: a row above the view is aligned with its top, one
            // below with its bottom. In a window 420 high at offset 0, a row ending at 430 gives
            // offset 10.
            if (row.top() < m_scroll)
                m_scroll = row.top();
            else if (row.bottom() > m_scroll + height())
                m_scroll = row.bottom() - height();
        }
        cursor.push_back(pane.rows->current);
        // Repaints the whole widget, as a new scroll offset moves every row.
        update();
    }

private:
    double m_scroll = 0;
    std::int64_t m_drawnRows = 0;
};

TEST(DisplayModeCheck, ArrowKeysMoveTheCursorThroughTheModesMovers) {
    RowsWindow window;
    window.setWindowTitle("Rows");
    window.setGeometry(60, 60, 640, 420);
    window.showTable();
    ASSERT_TRUE(showAndActivate(window));
    window.setFocus();
    ASSERT_TRUE(waitFor([&] { return window.isDrawn(); }));

    ASSERT_TRUE(pressKeys({"Down", "Down", "Down", "Down", "Down", "Right"}));
    // Six entries mean all six keys were handled, so the comparison below cannot run on a
    // half-filled list.
    ASSERT_TRUE(waitFor([&] { return window.cursor.size() == 6; })) << window.cursor.size();
    // The table has no neighbour to the right: the cursor stays on row 5.
    EXPECT_EQ(window.cursor, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 5}));
    EXPECT_GT(QFileInfo(saveScreenshot("rows-table.png")).size(), 0);

    // Both modes share the pane, so the cursor goes back to row 0 and the record is emptied before
    // the same six keys are sent again.
    window.pane.rows->current = 0;
    window.cursor.clear();
    window.showColumns(3);
    answered();
    const std::int64_t rows = window.mode->rowsPerColumn();
    ASSERT_EQ(rows, 100); // 300 rows in three columns, taller than the window
    ASSERT_TRUE(pressKeys({"Down", "Down", "Down", "Down", "Down", "Right"}));
    ASSERT_TRUE(waitFor([&] { return window.cursor.size() == 6; })) << window.cursor.size();
    // Right goes to the same line of the next column, one column's worth of rows further on: 5 +
    // 100 = 105.
    EXPECT_EQ(window.cursor, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 105}));
    EXPECT_GT(QFileInfo(saveScreenshot("rows-3column.png")).size(), 0);
}

} // namespace
} // namespace tovra::gui
