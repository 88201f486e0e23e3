/*
 * Checks the arithmetic that places a new window, picks its screen and snaps the divider between
 * the two file lists, then checks the same divider in a live splitter. The frame and snapper tests
 * work on plain rectangles and integers, so they need no widgets. The splitter tests share a
 * fixture that shows a view with two empty panes, and they read results back through
 * dividerPosition(). That view must be laid out before its positions mean anything, which is why
 * each resize is followed by processEvents().
 */
#include "Tovra/Shell/MainWindowFrame.h"
#include "Tovra/Shell/SplitViewForFileListView.h"
#include "Tovra/tests/ChromeConfiguration.h"
#include "Tovra/tests/WidgetApplication.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace tovra {
namespace {

TovraState::WindowState frameState(double x, double y, double width, double height) {
    TovraState::WindowState state;
    state.x = x;
    state.y = y;
    state.width = width;
    state.height = height;
    return state;
}

TEST(MainWindowFrameTest, PlacesNewWindows) {
    const QRect screen(0, 0, 1440, 900);
    const QRect secondScreen(1440, 0, 1440, 900);
    struct Case {
        const char* what;
        TovraState::WindowState state;
        MainWindowFrame::Placement placement;
        QRect expected;
    };
    // The expected values follow from the 1440x900 screens. Sixty percent gives 864x540, and half
    // the remainder gives 288 and 180; the second screen adds its left edge, 1440 + 288 = 1728. A
    // frame 800 wide that starts at 1000 would end at 1800, so it moves to 1440 - 800 = 640. An
    // open last window takes precedence over the saved state: its own size is kept and it shifts
    // by 20 both ways.
    const Case cases[] = {
        {"cascades from the last window, whatever size is saved",
         frameState(-1, 40, 300, 300),
         {QRect(100, 500, 800, 600), screen},
         QRect(120, 520, 800, 600)},
        {"no frame: centred at 60 % of the screen",
         frameState(-1, -1, -1, -1),
         {std::nullopt, screen},
         QRect(288, 180, 864, 540)},
        {"no frame on a second screen: centred there",
         frameState(-1, -1, -1, -1),
         {std::nullopt, secondScreen},
         QRect(1728, 180, 864, 540)},
        {"no frame and no screen", frameState(-1, -1, -1, -1), {}, QRect(0, 0, 600, 400)},
        {"a saved size is raised to the minimum",
         frameState(10, 20, 100, 150),
         {std::nullopt, screen},
         QRect(10, 20, 200, 200)},
        {"larger than the screen: the screen",
         frameState(-50, 10, 3000, 2000),
         {std::nullopt, screen},
         QRect(0, 0, 1440, 900)},
        {"past the right edge: pulled in",
         frameState(1000, 100, 800, 600),
         {std::nullopt, screen},
         QRect(640, 100, 800, 600)},
        {"past the bottom of a second screen: pulled up",
         frameState(1500, 700, 800, 600),
         {std::nullopt, secondScreen},
         QRect(1500, 300, 800, 600)},
        {"left of a second screen: moved onto it",
         frameState(1000, 100, 800, 600),
         {std::nullopt, secondScreen},
         QRect(1440, 100, 800, 600)},
        {"a saved frame without a screen stays",
         frameState(-500, 10, 800, 600),
         {},
         QRect(-500, 10, 800, 600)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainWindowFrame::initialFrame(c.state, c.placement), c.expected) << c.what;
}

TEST(MainWindowFrameTest, TheScreenHoldingTheSavedPositionElseTheFirst) {
    // The second screen starts at x = 1440, so 1500 lies on it. Positions on neither screen fall
    // back to the first, and an empty list yields no screen at all.
    const std::vector<QRect> screens{QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
    EXPECT_EQ(MainWindowFrame::screenFor(frameState(1500, 10, 800, 600), screens), screens[1]);
    EXPECT_EQ(MainWindowFrame::screenFor(frameState(-1, -1, 800, 600), screens), screens[0]);
    EXPECT_EQ(MainWindowFrame::screenFor(frameState(-4000, 10, 800, 600), screens), screens[0]);
    EXPECT_EQ(MainWindowFrame::screenFor(frameState(10, 10, 800, 600), {}), std::nullopt);
}

TEST(DividerSnapperTest, SnapsDividerZeroAndSaysWhenItArrives) {
    // One snapper runs through all the steps, so their order matters: snapped is true only when a
    // step goes from unpinned to pinned. With a width of 1000, 480 arrives at 500 after the free
    // 560, while 490 directly after it is still pinned and reports nothing new.
    DividerSnapper snapper;
    struct Step {
        int proposed;
        int expected;
        bool snapped;
        bool pinned;
    };
    // Starts pinned: the first snap is no arrival.
    const Step steps[] = {
        {510, 500, false, true},  {560, 560, false, false}, {480, 500, true, true},   {490, 500, false, true},
        {400, 400, false, false}, {340, 333, true, true},   {200, 200, false, false}, {20, 0, true, true},
        {970, 970, false, false}, {985, 1000, true, true},
    };
    // The steps cover the stops at 0, 333, 500 and 1000. Being 20 off still snaps (480 to 500, 20
    // to 0), being 30 off does not (970 stays).
    for (const auto& step : steps) {
        const auto result = snapper.constrain(step.proposed, 1000);
        EXPECT_EQ(result.position, step.expected) << step.proposed;
        EXPECT_EQ(result.snapped, step.snapped) << step.proposed;
        EXPECT_EQ(snapper.isPinned(), step.pinned) << step.proposed;
    }
    // With 1 as the third argument 480 stays put, although the same position snapped to 500 in the
    // steps above.
    EXPECT_EQ(snapper.constrain(480, 1000, 1).position, 480);
}

class SplitViewForFileListViewTest : public ::testing::Test {
protected:
    // The two sizes add up to 900 of the 901 pixels, which leaves one for the handle between the
    // panes.
    SplitViewForFileListViewTest() {
        view.addWidget(new QWidget);
        view.addWidget(new QWidget);
        view.resize(901, 300);
        view.setSizes({450, 450});
        view.show();
        QApplication::processEvents();
    }

    // Must stay ahead of the view: members are constructed in declaration order, and Qt needs its
    // application object before the first widget and until the last one is gone.
    test::WidgetApplication app;
    SplitViewForFileListView view{std::make_shared<test::ChromeConfiguration>()};
};

TEST_F(SplitViewForFileListViewTest, TheDividerMenuSetsTheChosenShare) {
    auto menu = view.makeDividerMenu();
    QStringList titles;
    for (auto* item : menu->actions())
        titles << item->text();
    EXPECT_EQ(titles, (QStringList{"25%", "33%", "50%", "66%", "75%"}));

    // At a width of 900 the 33% entry is exactly 297 pixels, so reading it back gives 33 with
    // nothing lost in the integer division.
    view.resize(900, 300);
    QApplication::processEvents();
    menu->actions()[1]->trigger();
    EXPECT_EQ(view.dividerPosition(), 297);
    EXPECT_EQ(view.dividerPosition() * 100 / view.width(), 33);
}

TEST_F(SplitViewForFileListViewTest, AShareReadsBackAsTheSamePercentage) {
    for (const int width : {864, 1000, 1237, 333}) {
        for (int percent = 1; percent < 100; ++percent) {
            // Reading back truncates, so the position must not be rounded down. At width 333, 1%
            // is 3.33 pixels: 3 would read back as 300 / 333 = 0, while 4 gives 400 / 333 = 1.
            const int position = SplitViewForFileListView::positionForPercent(width, percent);
            ASSERT_EQ(position * 100 / width, percent) << width << " " << percent;
        }
    }
}

TEST_F(SplitViewForFileListViewTest, TheMenuOpensOnlyNearTheDivider) {
    const int divider = view.dividerPosition();
    EXPECT_TRUE(view.opensMenuAt(divider - 2));
    EXPECT_TRUE(view.opensMenuAt(divider + 3));
    EXPECT_FALSE(view.opensMenuAt(divider - 4));
    EXPECT_FALSE(view.opensMenuAt(divider + 5));
}

TEST_F(SplitViewForFileListViewTest, DraggingTheHandleSnaps) {
    // A width of 1000 gives round numbers: the middle stop is 500, so 480 is pulled to it and 560
    // is left alone.
    view.resize(1000, 300);
    QApplication::processEvents();
    // In a QSplitter handle(0) is always hidden; handle(1) is the one between the two panes.
    auto* handle = dynamic_cast<SnappingSplitterHandle*>(view.handle(1));
    ASSERT_NE(handle, nullptr);
    handle->dragTo(480);
    EXPECT_EQ(view.dividerPosition(), 500);
    handle->dragTo(560);
    EXPECT_EQ(view.dividerPosition(), 560);
    EXPECT_FALSE(view.snapper().isPinned());

    // A real drag: grabbed in its middle, moved by 100 pixels.
    const QPoint grab = handle->rect().center();
    const QPoint start = handle->mapToGlobal(grab);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(grab), QPointF(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    const QPoint end = start + QPoint(-100, 0);
    // Local positions are taken from the global one just before each event, because the handle
    // itself moves during the drag and an earlier local position would be out of date by the
    // release.
    QMouseEvent move(QEvent::MouseMove, QPointF(handle->mapFromGlobal(end)), QPointF(end), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(handle->mapFromGlobal(end)), QPointF(end),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    // 560 - 100 = 460 is 40 away from the middle stop, so no snapping hides an error in the
    // distance dragged.
    EXPECT_EQ(view.dividerPosition(), 460);
}

} // namespace
} // namespace tovra
