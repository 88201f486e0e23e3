/*
 * Sends mouse events to a tab bar and paints it, then checks the requests it makes, its height,
 * hover state, shortened titles and pixels. Tabs supplies the items and the active index; Requests
 * writes each call down as a line and, on a select, changes the active index in Tabs, so the bar's
 * own request takes effect. The fixture joins them to a bar 300 px wide, and the positions in the
 * tests are worked out from that width.
 */
#include "Tovra/Panes/TabBarView.h"

#include "Tovra/tests/ChromeConfiguration.h"
#include "Tovra/tests/ChromeTestSupport.h"
#include "TovraApi/Theme/ColorLevels.h"

#include <QFontMetricsF>

namespace tovra {
namespace {

class Tab final : public TabBarItem {
public:
    Tab(std::string title, bool isVirtual = false) : m_title(std::move(title)), m_virtual(isVirtual) {}
    std::string title() const override { return m_title; }
    bool isVirtual() const override { return m_virtual; }

private:
    std::string m_title;
    bool m_virtual;
};

class Tabs final : public TabBarViewDataSource {
public:
    int count() const override { return static_cast<int>(items.size()); }
    std::shared_ptr<TabBarItem> item(int index) const override { return items.at(index); }
    int activeIndex() const override { return active; }
    std::vector<std::shared_ptr<TabBarItem>> items;
    int active = 0;
};

// Every request as a line: "select 1", "reorder 1 2 0; 2", "menu 0", "close 2".
class Requests final : public TabBarViewDelegate {
public:
    explicit Requests(Tabs& tabs) : m_tabs(tabs) {}
    void selectTab(int index) override {
        lines.push_back("select " + std::to_string(index));
        m_tabs.active = index;
    }
    // Only written down: the items in Tabs keep their order. The titles in the line are the tabs'
    // numbers before the move, then comes the new index of the active tab.
    void reorderTabs(const std::vector<std::shared_ptr<TabBarItem>>& items, int active) override {
        std::string line = "reorder";
        for (const auto& item : items)
            line += " " + item->title();
        lines.push_back(line + "; " + std::to_string(active));
    }
    void showTabMenu(int index, const QPoint&) override { lines.push_back("menu " + std::to_string(index)); }
    void closeTab(int index) override { lines.push_back("close " + std::to_string(index)); }
    std::vector<std::string> lines;

private:
    Tabs& m_tabs;
};

class TabBarTest : public test::ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        bar = std::make_unique<TabBarView>(configuration);
        TabBarView::Style style;
        style.normal.metrics = {14, 10};
        style.virtualTab.metrics = {16.5, 11};
        bar->setStyleOverride(style);
        setTabs(3);
        bar->setDelegate(requests);
        // preferredHeight depends on the styles, so the override has to be set before. It gives 25
        // px, which the gestures and the pixel test count on.
        bar->resize(300, bar->preferredHeight());
    }
    void TearDown() override {
        bar.reset();
        ChromeTest::TearDown();
    }
    void setTabs(int count) {
        tabs->items.clear();
        for (int i = 0; i < count; ++i)
            tabs->items.push_back(std::make_shared<Tab>(std::to_string(i)));
        bar->setDataSource(tabs);
    }
    void drag(double from, double to) {
        bar->mouseDown(QPointF(from, 10));
        bar->mouseDragged(QPointF((from + to) / 2, 10));
        bar->mouseDragged(QPointF(to, 10));
        bar->mouseUp(QPointF(to, 10));
    }

    std::shared_ptr<test::ChromeConfiguration> configuration = std::make_shared<test::ChromeConfiguration>();
    // Declared before requests, which takes a reference to it: members are built in this order and
    // destroyed in the reverse one, so the reference stays good.
    std::shared_ptr<Tabs> tabs = std::make_shared<Tabs>();
    std::shared_ptr<Requests> requests = std::make_shared<Requests>(*tabs);
    std::unique_ptr<TabBarView> bar;
};

TEST_F(TabBarTest, HeightFromTheLargerFont) {
    EXPECT_EQ(bar->preferredHeight(), 25); // trunc(16.5 × 1.3) + 4
    bar->setVisible(false);
    EXPECT_EQ(bar->preferredHeight(), 0);
}

TEST_F(TabBarTest, Gestures) {
    // Three tabs 100 px wide, 25 high; close boxes 16 px square at x + 4.5, y 4.5.
    const struct Case {
        const char* what;
        int tabs;
        std::function<void(TabBarView&)> gesture;
        std::vector<std::string> expected;
    } cases[] = {
        {"first to the last slot",
         3,
         [](TabBarView& b) {
             // The press selects tab 0, and the release at 260, in the third slot, puts it last: 1
             // 2 0, with active index 2.
             b.mouseDown({50, 10});
             b.mouseDragged({150, 10});
             b.mouseDragged({260, 10});
             b.mouseUp({260, 10});
         },
         {"select 0", "reorder 1 2 0; 2"}},
        {"last to slot 0",
         3,
         [](TabBarView& b) {
             b.mouseDown({250, 10});
             b.mouseDragged({40, 10});
             b.mouseUp({40, 10});
         },
         {"select 2", "reorder 2 0 1; 0"}},
        {"released in the start slot",
         3,
         [](TabBarView& b) {
             b.mouseDown({150, 10});
             b.mouseDragged({190, 10});
             b.mouseUp({190, 10});
         },
         {"select 1"}},
        {"close box pressed, released on another tab's box",
         3,
         [](TabBarView& b) {
             // 10 lies in the first tab's box (4.5 to 20.5) and 110 in the second's (104.5 to
             // 120.5). The tab under the release is the one closed, and the press selects nothing.
             b.mouseDown({10, 10});
             b.mouseUp({110, 10});
         },
         {"close 1"}},
        {"close box pressed, released beside the box",
         3,
         [](TabBarView& b) {
             b.mouseDown({10, 10});
             b.mouseUp({150, 10});
         },
         {}},
        {"one tab has no close box",
         1,
         [](TabBarView& b) {
             // The same point would be in a close box if there were more tabs; with one tab it
             // counts as a press on the tab.
             b.mouseDown({10, 10});
             b.mouseUp({10, 10});
         },
         {"select 0"}},
        {"right click",
         3,
         [](TabBarView& b) {
             b.rightMouseUp({150, 10}, 1, {});
         },
         {"menu 1"}},
        {"right click counted 2",
         3,
         [](TabBarView& b) {
             b.rightMouseUp({150, 10}, 2, {});
         },
         {}},
        {"middle click",
         3,
         [](TabBarView& b) {
             b.otherMouseUp({250, 10}, 1, MouseButton::middle);
         },
         {"close 2"}},
        {"button 3",
         3,
         [](TabBarView& b) {
             b.otherMouseUp({250, 10}, 1, MouseButton::backward);
         },
         {}},
        {"right of the tabs",
         3,
         [](TabBarView& b) {
             // The tabs cover x 0 to 299, so 300 is the first position that belongs to none.
             b.rightMouseUp({300, 10}, 1, {});
         },
         {}},
    };
    for (const auto& c : cases) {
        setTabs(c.tabs);
        tabs->active = 0;
        requests->lines.clear();
        c.gesture(*bar);
        EXPECT_EQ(requests->lines, c.expected) << c.what;
        EXPECT_EQ(bar->movingSourceTabId(), -1) << c.what;
        EXPECT_FALSE(bar->isDragging()) << c.what;
    }
}

TEST_F(TabBarTest, HoverFollowsTheMouseAndTheCloseBox) {
    bar->updateHover({150, 10});
    EXPECT_EQ(bar->overCurrentTabId(), 1);
    EXPECT_FALSE(bar->overCloseButton());
    bar->updateHover({110, 10});
    EXPECT_TRUE(bar->overCloseButton());
    bar->updateHover({320, 10});
    EXPECT_EQ(bar->overCurrentTabId(), -1);
    EXPECT_FALSE(bar->overCloseButton());
    bar->resize(0, 25);
    EXPECT_FALSE(bar->tabIndexAt(0)) << "no width: no tab";
}

TEST_F(TabBarTest, LongTitlesAreElidedWithinTheCellLessThePadding) {
    const QFont font;
    const QString title = TabBarView::elidedTitle("a rather long folder name for a narrow tab", font, 60);
    EXPECT_TRUE(title.endsWith(QChar(0x2026))) << title.toStdString();
    // The cell of 60 px less 8 px of padding leaves 52 for the text.
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(title), 52);
    EXPECT_EQ(TabBarView::elidedTitle("ab", font, 60), "ab");
}

TEST_F(TabBarTest, VirtualTabKeepsATwoPixelBorderAroundItsStripes) {
    configuration->setTheme(
        "tabs { background: #000000, inactive { background: #c08040 }, active { background: "
        "#ffffff } }");
    // An empty title, so that no text is painted among the pixels compared. The active tab is 0,
    // which gives this one the inactive background.
    tabs->items[1] = std::make_shared<Tab>("", true);
    const QColor background(0xc0, 0x80, 0x40);
    const QColor stripe = shadowWithLevel(background, 0.08);
    const QImage image = paint(*bar);
    ASSERT_EQ(bar->width(), 300);
    ASSERT_EQ(bar->height(), 25);
    // Tab 1 spans 100 … 200 (its separator along the left edge), the bottom line is row 24.
    int stripes = 0;
    for (int x = 102; x < 200; ++x) {
        for (int y = 0; y < 24; ++y) {
            // Columns 198 and 199 and rows 0, 1 and 23 must be plain. The left side needs no test:
            // the loop starts at 102, past the tab's first two columns.
            const bool border = x >= 198 || y < 2 || y >= 23;
            // The stripe is compared by its 8-bit rgba because a computed QColor can hold finer
            // components than a pixel, and == would then tell them apart.
            const QColor pixel = image.pixelColor(x, y);
            if (border)
                ASSERT_EQ(pixel, background) << x << "," << y;
            else if (pixel.rgba() == stripe.rgba())
                ++stripes;
            else
                ASSERT_EQ(pixel, background) << x << "," << y;
        }
    }
    // Without this a tab with no stripes at all would pass. The inner area is 96 by 21 px, 2016
    // pixels, so 100 is a low bar.
    EXPECT_GT(stripes, 100);
}

} // namespace
} // namespace tovra
