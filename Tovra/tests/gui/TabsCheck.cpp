// A window's two sides with their tab bars over panes that show their names: xdotool selects a tab, drags
// the third tab to the front, closes a tab with the middle button and selects one of the other side.
#include "GuiCheck.h"
#include "Tovra/Panes/PaneTab.h"
#include "Tovra/tests/ActionsByIdRepository.h"
#include "Tovra/tests/TabFixtures.h"

#include <QFile>
#include <QLineEdit>
#include <QPoint>

namespace tovra::gui {
namespace {

using L = std::vector<std::string>;

class TabsCheck : public test::tabs::TabTest {
protected:
    void SetUp() override {
        TabTest::SetUp();
        QFile theme(TOVRA_RESOURCE_FOLDER "/Themes/Default.theme");
        if (theme.open(QIODevice::ReadOnly))
            window->configuration->setTheme(theme.readAll().toStdString());
    }
    // Appends a tab whose list shows its name.
    void add(TabPosition side, const std::string& id) {
        const auto pane = append(side, id);
        static_cast<QLineEdit*>(pane->list())->setText(QString::fromStdString("Pane " + id));
    }
    // The middle of the tab at index on a bar of count tabs.
    static QPoint tabCentre(const TabBarView& bar, int index, int count) {
        const int width = bar.width() / count;
        return QPoint(width * index + width / 2, bar.height() / 2);
    }
};

TEST_F(TabsCheck, SelectDragAndCloseTabsWithTheMouse) {
    for (const std::string id : {"alpha", "beta", "gamma"})
        add(TabPosition::left, id);
    add(TabPosition::right, "right");
    // No actions: the tab bars' menus stay empty.
    tabs().attachTabBars(test::ActionsByIdRepository());
    tabs().setActivePane(pane("alpha"));
    window->top.setWindowTitle("Tabs");
    window->top.setGeometry(60, 60, 900, 360);
    ASSERT_TRUE(showAndActivate(window->top));
    TabBarView& bar = *window->left.tabBar;
    EXPECT_TRUE(window->right.tabBar->isHidden()) << "one tab: no bar";
    ASSERT_FALSE(bar.isHidden());

    ASSERT_TRUE(clickAt(bar, tabCentre(bar, 1, 3)));
    EXPECT_TRUE(waitFor([&] { return shown(TabPosition::left) == "beta"; }));
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == pane("beta")->list(); }));

    ASSERT_TRUE(moveTo(bar, tabCentre(bar, 2, 3)));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    for (const int x : {200, 120, 40, 10})
        ASSERT_TRUE(moveTo(bar, QPoint(x, bar.height() / 2)));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(waitFor([&] { return ids(TabPosition::left) == L{"gamma", "alpha", "beta"}; }));
    EXPECT_EQ(switcher(TabPosition::left).current(), 0);
    EXPECT_EQ(shown(TabPosition::left), "gamma");
    EXPECT_EQ(QApplication::focusWidget(), pane("gamma")->list())
        << "the focus stays on the dragged tab's list";
    saveScreenshot("tabs-dragged.png");

    ASSERT_TRUE(clickAt(bar, tabCentre(bar, 1, 3), 2));
    EXPECT_TRUE(waitFor([&] { return ids(TabPosition::left) == L{"gamma", "beta"}; }));
    EXPECT_EQ(shown(TabPosition::left), "beta") << "the tab in the closed one's place";
    EXPECT_EQ(panes()["alpha"], nullptr);
    saveScreenshot("tabs-closed.png");
}

} // namespace
} // namespace tovra::gui
