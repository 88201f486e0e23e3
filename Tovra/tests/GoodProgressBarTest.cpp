/*
 * Checks a progress bar from its stripe geometry, as plain numbers, through the limits of its
 * setters and the pixels it paints to its animation and clicks. Geometry and widget meet in the
 * shift: animation ticks raise it, the layout wraps it at one period, and a painted indeterminate
 * bar holds the wrapped value. The widget tests share a fixture whose advance() lets a given time
 * pass for the timers.
 */
#include "Tovra/UI/GoodProgressBar.h"

#include "Tovra/tests/ChromeTestSupport.h"

#include <QMouseEvent>
#include <cmath>
#include <limits>

namespace tovra {
namespace {

using test::ChromeTest;
using namespace std::chrono_literals;

// NaN compares false with any number, so a plain clamp can let it through; the setter table uses
// it to show that it is caught.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class ClickCounter final : public GoodProgressBarDelegate {
public:
    void progressBarClicked(GoodProgressBar&) override { ++clicks; }
    int clicks = 0;
};

TEST(ProgressStripesTest, BandsPeriodAndWrappedShift) {
    // The shift of 12.3 is one period of 12.2536 plus 0.0464, and only that rest is kept. The run
    // is how far a band leans sideways over its height.
    const auto stripes = ProgressStripes::layout(QRectF(0, 0, 100, 6), 6, 12.3);
    EXPECT_NEAR(stripes.run, 3.4641, 1e-4);
    EXPECT_NEAR(stripes.period, 12.2536, 1e-4);
    EXPECT_NEAR(stripes.shift, 0.0464, 1e-4);
    ASSERT_EQ(stripes.bands.size(), 11u);
    // The second band: along the bottom from x to x + 6, leaning right to the top edge.
    const QPolygonF& band = stripes.bands[1];
    // The shift moves the bands to the left: the first starts at -0.0464 and the second one period
    // further on, at 12.2072.
    const double x = -0.0464 + 12.2536;
    EXPECT_NEAR(band[0].x(), x, 1e-3);
    EXPECT_EQ(band[0].y(), 6);
    EXPECT_NEAR(band[1].x(), x + 3.4641, 1e-3);
    EXPECT_EQ(band[1].y(), 0);
    EXPECT_NEAR(band[2].x(), x + 9.4641, 1e-3);
    EXPECT_NEAR(band[3].x(), x + 6, 1e-3);

    // Below one period the shift is kept as it is.
    EXPECT_DOUBLE_EQ(ProgressStripes::layout(QRectF(0, 0, 100, 6), 6, 5.0).shift, 5.0);
}

TEST(ProgressStripesTest, NothingToDrawWithoutHeightOrWidth) {
    for (const QRectF rect : {QRectF(0, 0, 100, 0), QRectF(0, 0, 100, -2), QRectF(0, 0, 0, 6)}) {
        const auto stripes = ProgressStripes::layout(rect, rect.height(), 3.0);
        EXPECT_TRUE(stripes.bands.empty()) << rect.width() << "x" << rect.height();
        // With no bands there is nothing to wrap, so the shift comes back as given.
        EXPECT_EQ(stripes.shift, 3.0);
    }
}

TEST_F(ChromeTest, ProgressBarSettersKeepValuesInRange) {
    GoodProgressBar bar;
    // Progress is held between 0 and 1. Item progress has only the upper limit: -0.3 stays as it
    // is, and NaN becomes -1, the value a new bar starts with. Padding, radius, width and inset do
    // not go below 0.
    struct Case {
        const char* what;
        void (GoodProgressBar::*set)(double);
        double (GoodProgressBar::*get)() const;
        double value, stored;
    } cases[] = {
        {"progress above 1", &GoodProgressBar::setProgress, &GoodProgressBar::progress, 1.5, 1.0},
        {"progress below 0", &GoodProgressBar::setProgress, &GoodProgressBar::progress, -0.2, 0.0},
        {"progress NaN", &GoodProgressBar::setProgress, &GoodProgressBar::progress, nan, 0.0},
        {"item above 1", &GoodProgressBar::setItemProgress, &GoodProgressBar::itemProgress, 1.5, 1.0},
        {"item negative kept", &GoodProgressBar::setItemProgress, &GoodProgressBar::itemProgress, -0.3, -0.3},
        {"item NaN hides", &GoodProgressBar::setItemProgress, &GoodProgressBar::itemProgress, nan, -1.0},
        {"padding", &GoodProgressBar::setPadding, &GoodProgressBar::padding, -2.0, 0.0},
        {"radius", &GoodProgressBar::setBorderRadius, &GoodProgressBar::borderRadius, -1.0, 0.0},
        {"width", &GoodProgressBar::setBorderWidth, &GoodProgressBar::borderWidth, -1.0, 0.0},
        {"inset", &GoodProgressBar::setProgressInset, &GoodProgressBar::progressInset, nan, 0.0},
        {"inset kept", &GoodProgressBar::setProgressInset, &GoodProgressBar::progressInset, 2.5, 2.5},
    };
    for (const auto& c : cases) {
        (bar.*c.set)(c.value);
        EXPECT_EQ((bar.*c.get)(), c.stored) << c.what;
    }
}

TEST_F(ChromeTest, ProgressBarPaintsProgressItemProgressAndNoOutlineAtWidthZero) {
    GoodProgressBar bar;
    bar.resize(100, 20);
    bar.setBorderWidth(0);
    bar.setProgressColor(QColor(0, 0, 255));
    bar.setItemProgressColor(QColor(255, 0, 0));
    EXPECT_EQ(bar.itemProgress(), -1.0);
    // Nothing at all: no progress, no item progress, no outline.
    const QImage empty = paint(bar);
    // Samples every third pixel; the assertion stops at the first painted one instead of reporting
    // each.
    for (int x = 0; x < 100; x += 3)
        for (int y = 0; y < 20; y += 3)
            ASSERT_EQ(empty.pixelColor(x, y).alpha(), 0) << x << "," << y;

    // On a bar 100 wide, a value of 0.5 fills up to about x = 50, so the samples at x = 25 lie
    // inside the fill and those at x = 75 outside. At a height of 20, y = 5 and y = 15 tell the
    // upper half from the lower.
    bar.setProgress(0.5);
    bar.setItemProgress(0.5);
    const QImage image = paint(bar);
    EXPECT_EQ(image.pixelColor(25, 5), QColor(0, 0, 255));  // progress, upper half
    EXPECT_EQ(image.pixelColor(25, 15), QColor(255, 0, 0)); // item progress, lower half
    EXPECT_EQ(image.pixelColor(75, 5).alpha(), 0);
    EXPECT_EQ(image.pixelColor(75, 15).alpha(), 0);
}

TEST_F(ChromeTest, IndeterminateBarStoresTheWrappedShiftAndAnEmptyBarDrawsNothing) {
    GoodProgressBar bar;
    bar.resize(100, 6);
    bar.setIndeterminate(true);
    bar.setShift(12.3);
    paint(bar);
    EXPECT_NEAR(bar.shift(), 0.0464, 1e-4);

    // Padding leaves no inner height: no stripes, no outline, the shift stays a number.
    GoodProgressBar flat;
    flat.resize(100, 6);
    // Padding of 3 above and 3 below uses up the whole height of 6, so the layout gives no bands
    // and leaves the shift at 4.
    flat.setPadding(3);
    flat.setIndeterminate(true);
    flat.setShift(4.0);
    const QImage image = paint(flat);
    EXPECT_EQ(flat.shift(), 4.0);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 6; ++y)
            ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x << "," << y;
}

TEST_F(ChromeTest, AnimationTicksUntilHiddenOrDeterminate) {
    GoodProgressBar bar;
    bar.resize(100, 6);
    bar.show();
    bar.setIndeterminate(true);
    EXPECT_FALSE(bar.isAnimating()); // entering the mode does not start it
    bar.startAnimation();
    bar.startAnimation(); // a second start adds no timer
    for (int i = 0; i < 3; ++i)
        advance(1.0s / 15);
    // Three ticks of a fifteenth of a second add 0.75 each, which makes 2.25. A second timer would
    // have doubled that to 4.5.
    EXPECT_DOUBLE_EQ(bar.shift(), 3 * 0.75);

    bar.hide();
    EXPECT_FALSE(bar.isAnimating());
    // Hiding also sets the shift back to 0, so the next start begins afresh.
    EXPECT_EQ(bar.shift(), 0.0);
    // Time enough for about fifteen ticks, none of which may move the shift of the hidden bar.
    advance(1s);
    EXPECT_EQ(bar.shift(), 0.0);

    bar.show();
    bar.startAnimation();
    advance(1.0s / 15);
    EXPECT_DOUBLE_EQ(bar.shift(), 0.75);
    bar.setIndeterminate(false);
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_EQ(bar.shift(), 0.0);
}

TEST_F(ChromeTest, ProgressBarDestroyedWhileAnimatingLeavesNoTick) {
    // The timers are shared, so the test compares with the count at the start instead of expecting
    // zero.
    const std::size_t timers = platform::MainTimers::shared().pendingCount();
    {
        GoodProgressBar bar;
        bar.setIndeterminate(true);
        bar.startAnimation();
        EXPECT_EQ(platform::MainTimers::shared().pendingCount(), timers + 1);
    }
    // A tick that ran would touch the destroyed bar and ask for the next one.
    advance(1s);
    EXPECT_EQ(platform::MainTimers::shared().pendingCount(), timers);
}

TEST_F(ChromeTest, OnlyASingleClickReachesTheDelegate) {
    GoodProgressBar bar;
    bar.resize(100, 6);
    // The test holds the delegate to the end, so it stays alive whether or not the bar keeps a
    // reference of its own.
    const auto counter = std::make_shared<ClickCounter>();
    bar.setDelegate(counter);
    const QPointF at(10, 3);
    const auto send = [&](QEvent::Type type) {
        // Qt passes the button that changed and, after it, the buttons still held. On a release
        // nothing is held any more, hence NoButton.
        QMouseEvent event(type, at, bar.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    };
    // A double click: press, release, double-click press, release.
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    // The first press and release make the one click; the release after the double-click press
    // adds none.
    EXPECT_EQ(counter->clicks, 1);

    bar.setClickEnabled(false);
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    EXPECT_EQ(counter->clicks, 1);
}

} // namespace
} // namespace tovra
