// The chrome around a pane on a real X server: three tabs, the breadcrumbs of a deep folder, the table header
// of ">size:80,modified:135", a status line with two texts and a running indeterminate progress bar. The
// pointer drags the first tab to the last slot, clicks the "Size" cell twice and Ctrl-clicks a breadcrumb.
#include "CheckFramework.h"
#include "GuiCheck.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/ListView/TableColumnText.h"
#include "Tovra/Panes/BreadcrumbsView.h"
#include "Tovra/Panes/StatusBar.h"
#include "Tovra/Panes/TabBarView.h"
#include "Tovra/Panes/TableHeaderView.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "Tovra/tests/ChromeConfiguration.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/FileComparator.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPoint>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <gtest/gtest.h>

namespace tovra::gui {
namespace {

class Tab final : public TabBarItem {
public:
    Tab(std::string title, int original) : original(original), m_title(std::move(title)) {}
    std::string title() const override { return m_title; }
    bool isVirtual() const override { return original == 2; }
    const int original;

private:
    std::string m_title;
};

// The tabs and what was asked of them; selecting and reordering change the tabs as a tab manager would.
class Tabs final : public TabBarViewDataSource, public TabBarViewDelegate {
public:
    int count() const override { return static_cast<int>(items.size()); }
    std::shared_ptr<TabBarItem> item(int index) const override { return items.at(index); }
    int activeIndex() const override { return active; }
    void selectTab(int index) override { active = index; }
    void reorderTabs(const std::vector<std::shared_ptr<TabBarItem>>& order, int newActive) override {
        std::string line = "reorder";
        for (const auto& tab : order)
            line += " " + std::to_string(std::static_pointer_cast<Tab>(tab)->original);
        reorders.push_back(line + "; " + std::to_string(newActive));
        items = order;
        active = newActive;
    }
    void showTabMenu(int, const QPoint&) override {}
    void closeTab(int) override {}

    std::vector<std::shared_ptr<TabBarItem>> items;
    int active = 0;
    std::vector<std::string> reorders;
};

class Opens final : public BreadcrumbsViewDelegate {
public:
    void open(const File& folder, const std::optional<std::string>&, bool inNewTab) override {
        opened.push_back(folder.path().name() + (inNewTab ? " new tab" : " here"));
    }
    std::shared_ptr<PaneContext> paneForEject() override { return nullptr; }
    std::vector<std::string> opened;
};

// The header's owner as the pane is: a click orders the list, and the header follows the ordering, as the
// pane's model handler makes it.
class Columns final : public TableHeaderViewDelegate {
public:
    std::vector<std::shared_ptr<TableColumnState>>* columns() override { return &states; }
    void columnWidthChanged() override {}
    void columnClicked(const std::shared_ptr<const TableColumn>& column) override {
        if (auto ordering = orderingAfterClick(current, *column)) {
            current = *ordering;
            header->setOrdering(current);
        }
    }

    std::vector<std::shared_ptr<TableColumnState>> states;
    ListOrdering current{TableColumnManager().column("name")->comparator(), true, true};
    TableHeaderView* header = nullptr;
};

TEST(ChromeCheck, TabsHeaderBreadcrumbsStatusAndProgress) {
    // The progress bar's animation ticks on main-queue timers: run the main queue while the check waits.
    QTimer mainQueue;
    QObject::connect(&mainQueue, &QTimer::timeout, [] { platform::MainQueue::shared().drain(); });
    mainQueue.start(10);
    const auto configuration = std::make_shared<test::ChromeConfiguration>("{}", readDefaultTheme());
    const test::TempFolder temp;
    const std::string deep = temp.path() + "/projects/tovra/chrome/deep/folder";
    std::filesystem::create_directories(deep);
    const auto disk =
        std::make_shared<LocalFileSystemImpl>(Path::get(temp.path()), LocalFileSystemImpl::Options{});

    QWidget window;
    window.setWindowTitle("Chrome");
    window.setGeometry(40, 40, 900, 260);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* tabBar = new TabBarView(configuration);
    const auto tabs = std::make_shared<Tabs>();
    for (const auto* title : {"projects", "downloads", "archive.zip"})
        tabs->items.push_back(std::make_shared<Tab>(title, static_cast<int>(tabs->items.size())));
    tabBar->setDataSource(tabs);
    tabBar->setDelegate(tabs);
    layout->addWidget(tabBar);

    auto* breadcrumbs = new BreadcrumbsView(configuration, nullptr);
    const auto opens = std::make_shared<Opens>();
    breadcrumbs->setDelegate(opens);
    breadcrumbs->setFile(disk->get(Path::get(deep)));
    layout->addWidget(breadcrumbs);

    auto* header = new TableHeaderView(configuration);
    const auto columns = std::make_shared<Columns>();
    columns->states = parseTableColumns(">size:80,modified:135", TableColumnManager());
    ASSERT_EQ(columns->states.size(), 2u);
    columns->header = header;
    header->setDelegate(columns);
    header->setOrdering(columns->current);
    layout->addWidget(header);

    auto* rows = new QLabel("(rows)");
    rows->setAlignment(Qt::AlignCenter);
    layout->addWidget(rows, 1);

    auto* progress = new GoodProgressBar;
    progress->applyTheme(configuration->theme());
    progress->setFixedHeight(10);
    progress->setIndeterminate(true);
    layout->addWidget(progress);

    auto* status = new QLabel;
    StatusBar statusBar(status);
    statusBar.setStatusText(
        std::make_shared<StatusText>("files", "3 of 12 files selected", StatusText::Position::beginning));
    statusBar.setStatusText(
        std::make_shared<StatusText>("free", "4.2 GB free", StatusText::Position::ending));
    layout->addWidget(status);

    ASSERT_TRUE(showAndActivate(window));
    progress->startAnimation();
    EXPECT_TRUE(waitFor([&] { return progress->shift() > 1.0; })) << "the stripes never moved";

    // Tab 0 to the last slot, in small steps.
    const int tabY = tabBar->height() / 2;
    const int tabWidth = tabBar->width() / 3;
    ASSERT_TRUE(moveTo(*tabBar, QPoint(tabWidth / 2, tabY)));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE(moveTo(*tabBar, QPoint(tabWidth / 2 + step * tabWidth * 2 / 10, tabY)));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(waitFor([&] { return !tabs->reorders.empty(); }));
    EXPECT_EQ(tabs->reorders, std::vector<std::string>{"reorder 1 2 0; 2"});

    // "Size" twice: ascending, then descending.
    const int sizeX = header->width() - 135 - 40;
    ASSERT_TRUE(clickAt(*header, QPoint(sizeX, header->height() / 2)));
    // Two clicks closer than this would be a double click.
    settle(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    ASSERT_TRUE(clickAt(*header, QPoint(sizeX, header->height() / 2)));
    EXPECT_TRUE(waitFor([&] {
        return columns->current.comparator->id() == "size" && !columns->current.isAscending;
    })) << columns->current.comparator->id()
        << " ascending " << columns->current.isAscending;

    // Ctrl-click the piece "chrome".
    std::optional<double> chromeX;
    double x = 0;
    for (const auto& chunk : breadcrumbs->chunks()) {
        const double titleWidth = breadcrumbs->style().measure(QString::fromStdString(chunk->name));
        if (chunk->name == "chrome")
            chromeX = x + 10 + titleWidth / 2;
        x += titleWidth + 20;
    }
    ASSERT_TRUE(chromeX);
    ASSERT_TRUE(moveTo(*breadcrumbs, QPoint(static_cast<int>(*chromeX), breadcrumbs->height() / 2)));
    ASSERT_TRUE(xdotool({"keydown", "ctrl"}));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(xdotool({"keyup", "ctrl"}));
    EXPECT_TRUE(waitFor([&] { return !opens->opened.empty(); }));
    EXPECT_EQ(opens->opened, std::vector<std::string>{"chrome new tab"});

    moveTo(*tabBar, QPoint(tabWidth / 2, tabY)); // a hovered tab shows its close box
    EXPECT_TRUE(QFileInfo(saveScreenshot("chrome.png")).size() > 0);
    progress->stopAnimation();
}

} // namespace
} // namespace tovra::gui
