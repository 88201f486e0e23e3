/*
 * Drives an ActionBarView of 400 by 28 and checks which configured entries become buttons, where
 * they lie, how they are coloured and which action a click runs. The fixture gives the view a
 * configuration read from a temporary folder, a repository with three recording actions and a
 * two-pane window. Mouse events go straight to the view, and the records of the actions then tell
 * which of them ran. The width test needs no fixture, since it calls only a static function.
 */
#include "Tovra/ListView/ActionBarView.h"

#include "Tovra/Actions/ActionRepositoryImpl.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointingDevice>
#include <gtest/gtest.h>

namespace tovra {
namespace {

// The fixture fills the list before it makes the repository, so the first read finds all three
// actions.
class ListProvider final : public ActionProvider {
public:
    std::vector<std::shared_ptr<Action>> actions() const override { return list; }
    std::vector<std::shared_ptr<Action>> list;
};

// A bar over the shipped defaults and a user configuration of the test's.
class ActionBarViewTest : public testing::Test {
protected:
    ActionBarViewTest() {
        // Of the six entries three become buttons: the number 12, the unknown x.none and the
        // object without an id are left out. x.a has two keys, so the test can see which one its
        // button takes.
        user.write("conf.nodra", R"(
setup { actionBar: ["x.a", 12, { id: "x.b", backgroundColor: #FF0000, textColor: "#00FF00" }, "x.none",
                    { backgroundColor: #00FF00 }, "x.c"] }
keyBindings { "F2": "x.a", "Ctrl+F2": "x.a" }
)");
        configuration = std::make_shared<ConfigurationManager>(
            ConfigurationManager::Locations{Path::get(user.path()), Path::get(TOVRA_RESOURCE_FOLDER)},
            [](auto&&...) {});
        configuration->reload();
        configuration->reloadTheme();
        provider->list = {a, b, c};
        auto extensions = std::make_shared<ExtensionList>();
        extensions->add(provider);
        repository = std::make_shared<ActionRepositoryImpl>(
            ActionRepositoryImpl::standardSources(extensions, configuration));
        view = std::make_unique<ActionBarView>(
            ActionBarView::Sources{configuration, repository, [this] { return window.window; }});
        // centre() assumes this size and three buttons; they must change together.
        view->resize(400, 28);
        view->reloadConfiguration();
    }

    void mouse(QEvent::Type type, QPointF at) {
        // Qt's held buttons are the state after the event, so releasing the only pressed button
        // reports none.
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    QPointF centre(int index) const { return ActionBarView::buttonRect(index, 3, QSizeF(400, 28)).center(); }

    test::TempFolder user;
    std::shared_ptr<ConfigurationManager> configuration;
    std::shared_ptr<test::TestAction> a = std::make_shared<test::TestAction>("x.a", "Rename");
    std::shared_ptr<test::TestAction> b = std::make_shared<test::TestAction>("x.b", "Copy");
    std::shared_ptr<test::TestAction> c = std::make_shared<test::TestAction>("x.c", "Move");
    std::shared_ptr<ListProvider> provider = std::make_shared<ListProvider>();
    std::shared_ptr<ActionRepositoryImpl> repository;
    test::TwoPaneWindow window;
    // Declared last so that it is destroyed first, while the configuration, repository and window
    // it was given still live.
    std::unique_ptr<ActionBarView> view;
};

TEST_F(ActionBarViewTest, ItemsGeometryAndHeight) {
    const auto& items = view->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].action->id(), "x.a");
    ASSERT_TRUE(items[0].hotkey);
    EXPECT_EQ(items[0].hotkey->description(), "Ctrl+F2");
    EXPECT_FALSE(items[0].backgroundColor);
    EXPECT_EQ(items[1].backgroundColor, QColor(255, 0, 0));
    EXPECT_EQ(items[1].textColor, QColor(0, 255, 0));
    EXPECT_FALSE(items[1].hotkey);
    EXPECT_EQ(items[2].action->id(), "x.c");

    // The 12 and the 2 together are two side margins of 4 and two gaps of 3, which leaves 386 for
    // three buttons.
    const double width = (400.0 - 12.0 - 2.0) / 3;
    // One step is a button and a gap, 128 2/3 + 3 = 131 2/3, which puts the left edges at 4, 135
    // 2/3 and 267 1/3.
    for (const auto& [index, x] :
         std::vector<std::pair<int, double>>{{0, 4.0}, {1, 135.0 + 2.0 / 3}, {2, 267.0 + 1.0 / 3}}) {
        const auto rect = ActionBarView::buttonRect(index, 3, QSizeF(400, 28));
        EXPECT_NEAR(rect.x(), x, 1e-9) << index;
        EXPECT_NEAR(rect.width(), width, 1e-9);
        EXPECT_EQ(rect.y(), 3.0);
        EXPECT_EQ(rect.height(), 21.0);
    }
    EXPECT_NEAR(ActionBarView::buttonRect(2, 3, QSizeF(400, 28)).right(), 396.0, 1e-9);
    EXPECT_EQ(ActionBarView::barHeight(15.2), 28);
    EXPECT_EQ(view->itemIndex(QPointF(2, 10)), -1);
    // 134 falls in the gap between the first button's right edge at 132 2/3 and the second's left
    // edge at 135 2/3.
    EXPECT_EQ(view->itemIndex(QPointF(134, 10)), -1);

    // The second button is drawn in its own colour.
    view->resize(400, 28);
    const QImage image = view->grab().toImage();
    // Row 6 is inside the button, whose top is at 3.
    EXPECT_EQ(image.pixelColor(QPoint(int(centre(1).x()), 6)).rgb(), QColor(255, 0, 0).rgb());

    configuration->write(ConfigurationKind::configuration,
                         ConfigurationPath({"behavior", "layout", "showActionBar"}), nodra::toNodra(false));
    view->reloadConfiguration();
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(view->height(), 0);
}

// A click counts only when press and release hit the same button; one that ends on another button
// or stays in the margin runs nothing.
TEST_F(ActionBarViewTest, AReleaseOnThePressedButtonRunsItsAction) {
    mouse(QEvent::MouseButtonPress, centre(0));
    EXPECT_EQ(view->activeItemIndex(), 0);
    mouse(QEvent::MouseButtonRelease, centre(1));
    EXPECT_EQ(view->activeItemIndex(), -1);
    EXPECT_EQ(a->record->applied + b->record->applied, 0);

    mouse(QEvent::MouseButtonPress, QPointF(1, 1));
    EXPECT_EQ(view->activeItemIndex(), -1);
    mouse(QEvent::MouseButtonRelease, QPointF(1, 1));

    mouse(QEvent::MouseButtonPress, centre(2));
    mouse(QEvent::MouseButtonRelease, centre(2));
    EXPECT_EQ(c->record->applied, 1);
    // One run in the whole test also shows that neither earlier click went through the window.
    EXPECT_EQ(window.window->runs, 1);
    EXPECT_EQ(c->record->contexts.front().activePane, window.left);
}

// Widths of the buttons for what their titles need, in a bar 400 wide (386 to share among three).
TEST(ActionBarButtonsTest, ATitleThatWouldBeCutTakesRoomFromTheOthers) {
    struct Case {
        const char* what;
        std::vector<double> needed, widths;
    };
    const double equal = 386.0 / 3;
    // In the first case each need is below the equal 128 2/3. The second needs 60 + 186 + 80 =
    // 326, and the spare 60 is shared as 20 each, giving 80, 206 and 100. The third needs 400,
    // more than the 386 there are, so the widths stay equal.
    const Case cases[] = {
        {"all fit alike", {60, 128, 90}, {equal, equal, equal}},
        {"one needs more", {60, 186, 80}, {80, 206, 100}},
        {"together too wide", {60, 250, 90}, {equal, equal, equal}},
    };
    for (const auto& c : cases) {
        const auto rects = ActionBarView::buttonRects(c.needed, QSizeF(400, 28));
        ASSERT_EQ(rects.size(), c.widths.size()) << c.what;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            EXPECT_NEAR(rects[i].width(), c.widths[i], 1e-9) << c.what << " " << i;
            EXPECT_EQ(rects[i].y(), 3.0);
            EXPECT_EQ(rects[i].height(), 21.0);
            if (i > 0) {
                // The gap stays 3 whatever the widths, so the row still fills the bar from 4 to
                // 396.
                EXPECT_NEAR(rects[i].left() - rects[i - 1].right(), 3.0, 1e-9) << c.what << " " << i;
            }
        }
        EXPECT_NEAR(rects.front().left(), 4.0, 1e-9) << c.what;
        EXPECT_NEAR(rects.back().right(), 396.0, 1e-9) << c.what;
    }
    EXPECT_TRUE(ActionBarView::buttonRects({}, QSizeF(400, 28)).empty());
}

} // namespace
} // namespace tovra
