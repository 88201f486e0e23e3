/*
 * Checks the title bar's height rule, its colour in active and inactive windows, and zooming by
 * double click. The view is shown as a window of its own, so its activation and maximized state
 * can be read directly from it.
 */
#include "Tovra/Shell/TitleView.h"

#include "Tovra/tests/ChromeConfiguration.h"
#include "Tovra/tests/ChromeTestSupport.h"
#include "TovraApi/Theme/ColorLevels.h"

#include <QMouseEvent>

namespace tovra {
namespace {

using test::ChromeTest;

// The height is the frame's minus the content's, but at least 24: 600 - 570 gives 30, while 600 -
// 590 = 10 is raised to 24.
TEST(TitleViewHeightTest, OnlyAClientDrawnTitleBarHasHeight) {
    const struct {
        bool clientDrawn;
        int frame, content, expected;
    } cases[] = {{false, 600, 570, 0}, {true, 600, 570, 30}, {true, 600, 590, 24}, {true, 600, 600, 24}};
    for (const auto& c : cases)
        EXPECT_EQ(TitleView::titleBarHeight(c.clientDrawn, c.frame, c.content), c.expected)
            << c.clientDrawn << " " << c.frame << " " << c.content;
}

TEST_F(ChromeTest, TitleStripIsDarkerInAnInactiveWindowAndZoomsOnADoubleClick) {
    const auto configuration = std::make_shared<test::ChromeConfiguration>(
        "{}", "titleBar { background: #808080, separator: #000000, text: #000000 }");
    TitleView view(configuration);
    EXPECT_EQ(view.height(), 0);
    view.setFixedSize(200, 24);
    const QColor background(0x80, 0x80, 0x80);
    EXPECT_FALSE(view.isActiveWindow());
    // Compared through rgba(), since QColor's equality also looks at the colour model and 16-bit
    // channels, which a pixel read from an image need not share.
    EXPECT_EQ(paint(view).pixelColor(2, 2).rgba(), shadowWithLevel(background, 0.075).rgba());

    view.show();
    view.activateWindow();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(view.isActiveWindow());
    EXPECT_EQ(paint(view).pixelColor(2, 2).rgba(), background.rgba());

    const auto send = [&](QEvent::Type type) {
        const QPointF at(10, 10);
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    EXPECT_FALSE(view.isMaximized());
    // Takes the place of the second press, as Qt delivers it; the single click before it must
    // leave the window as it was.
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    EXPECT_TRUE(view.isMaximized());
}

} // namespace
} // namespace tovra
