/*
 * Tests whole panes, with controller, model and widgets put together by the production code over
 * temporary folders and a fake window. The fixtures share one global context: creating one
 * installs its configuration there, and destroying one resets it, so a pane takes its settings
 * from whichever configuration was installed last. Loading is asynchronous, which is why a pane is
 * settled on the main queue before its rows are examined. Tests of geometry and painting also show
 * the pane and process Qt events first.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/ListView/DisplayModeFactoryService.h"
#include "Tovra/ListView/ListScrollView.h"
#include "Tovra/ListView/PreviewPanel.h"
#include "Tovra/Panes/BreadcrumbsView.h"
#include "Tovra/Panes/MutableListModelImpl.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/PaneViewControllerImpl.h"
#include "Tovra/Panes/QuickSelectSeparatorView.h"
#include "Tovra/Panes/QuickSelectTextField.h"
#include "Tovra/Panes/TableHeaderView.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/UI/FontsReady.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "Tovra/tests/PaneFakes.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/PaneView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace tovra {
namespace {

using namespace std::chrono_literals;

// A temporary folder of files whose sizes are their number of bytes.
struct Folder {
    // Deletes the folder with its contents on destruction, so this object has to outlive the panes
    // that list it.
    QTemporaryDir dir;

    explicit Folder(const std::vector<std::pair<std::string, int>>& files) {
        for (const auto& [name, size] : files) {
            QFile file(dir.filePath(QString::fromStdString(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // Writes the given number of bytes, so {"large", 300} can be ordered by size. The file
            // is closed at the end of each round, before any pane reads the folder.
            file.write(QByteArray(size, 'x'));
        }
    }
    File file() const { return localFileSystem()->get(Path::get(dir.path().toStdString())); }
    File file(const std::string& name) const {
        return localFileSystem()->get(Path::get(dir.filePath(QString::fromStdString(name)).toStdString()));
    }
    std::shared_ptr<FilePointer> pointer() const { return std::make_shared<ResolvedFilePointer>(file()); }
};

// Panes made the way the window makes them, over the test program's global context, in a fake window.
struct PaneFixture {
    std::shared_ptr<test::panes::FakeWindow> window = std::make_shared<test::panes::FakeWindow>();
    std::shared_ptr<ExtensionList> extensions = std::make_shared<ExtensionList>();
    std::shared_ptr<Configuration> configuration;

    // Replaces the configuration of the shared context. With two fixtures alive, the later one
    // decides what newly made panes get.
    explicit PaneFixture(const std::string& userConfiguration = "") {
        configuration = std::make_shared<test::TextConfiguration>(userConfiguration);
        test::ListViewGlobalContext::installed()->config = configuration;
    }
    ~PaneFixture() { test::ListViewGlobalContext::installed()->reset(); }

    // Built anew on each call, so a configuration the test installs after construction is picked
    // up by the next pane.
    PaneControllerImpl::Environment environment() const {
        return PaneControllerImpl::Environment::fromGlobalContext(*test::ListViewGlobalContext::installed(),
                                                                  extensions);
    }
    std::shared_ptr<PaneControllerImpl> make(TovraState::PaneState state, const Folder& folder,
                                             std::optional<std::string> nameToSelect = std::nullopt) {
        auto pane =
            PaneControllerImpl::make(std::move(state), window, folder.pointer(), nameToSelect, environment());
        // Loading goes on after the pane is made; waiting here means callers find the rows in
        // place.
        settle(*pane);
        return pane;
    }
    // Runs main queue work until the model is idle. Answers false if the wait limit passes first.
    static bool settle(PaneControllerImpl& pane) {
        auto& model = dynamic_cast<MutableListModelImpl&>(pane.state().model());
        return platform::MainQueue::shared().runUntil([&] { return !model.isBusy(); },
                                                      platform::test::waitLimit);
    }
};

// Reaches the concrete view for tests that need its widgets. The cast is to a reference, so
// another type throws instead of giving null.
PaneViewControllerImpl& viewOf(const PaneControllerImpl& pane) {
    return dynamic_cast<PaneViewControllerImpl&>(*pane.viewController());
}

TovraState::PaneState record(std::string displayMode, std::string orderingColumn, std::string columns) {
    TovraState::PaneState state;
    state.id = "pane-7";
    state.displayMode = std::move(displayMode);
    state.orderingColumn = std::move(orderingColumn);
    // Descending, so files "a" and "b" ordered by name are listed as b, a. The expected rows
    // further down rely on this.
    state.orderingIsAscending = false;
    state.columns = std::move(columns);
    return state;
}

TEST(PaneAssemblyTest, ASavedRecordBuildsThePaneAndIsSavedBack) {
    PaneFixture fixture;
    const Folder folder({{"small", 1}, {"large", 300}, {"middle", 20}});
    struct Case {
        std::string displayMode, orderingColumn;
        std::string savedMode, savedOrdering;
        bool header;
    };
    // An older spelling and unknown values: "3columns" is saved back as "3column", the mode "nope"
    // becomes "table", and the column "colour" becomes "name". The header is expected in the two
    // cases that end as a table.
    for (const auto& c : std::vector<Case>{{"3columns", "size", "3column", "size", false},
                                           {"nope", "size", "table", "size", true},
                                           {"table", "colour", "table", "name", true}}) {
        // "middle" lies between the other two files both by size and by name, so a cursor that
        // merely stayed at one end would be noticed.
        const auto pane = fixture.make(record(c.displayMode, c.orderingColumn, "size:90"), folder, "middle");
        PaneViewControllerImpl& view = viewOf(*pane);
        // The pane is not shown in this test, so isVisible() would be false in every case;
        // isHidden() tells whether the header itself was hidden.
        EXPECT_EQ(view.widgets().tableHeaderView->isHidden(), !c.header) << c.displayMode;
        const auto& model = pane->state().model();
        ASSERT_EQ(model.currentFileInfo()->path().name(), "middle") << c.displayMode;

        const auto saved = pane->saveState();
        EXPECT_EQ(saved.id, "pane-7");
        EXPECT_EQ(saved.displayMode, c.savedMode);
        EXPECT_EQ(saved.orderingColumn, c.savedOrdering);
        EXPECT_FALSE(saved.orderingIsAscending);
        EXPECT_EQ(saved.columns, "size:90");
        // Checked with an assertion because the next line dereferences it.
        ASSERT_TRUE(saved.ptr);
        EXPECT_EQ(saved.ptr->path(), folder.file().path());
        EXPECT_EQ(saved.nameToSelect, "middle");
    }
}

TEST(PaneAssemblyTest, WithoutAFolderThePaneStaysEmptyAndSavesNoPointer) {
    PaneFixture fixture;
    auto saved = record("table", "name", "");
    // Set to true so that the false expected below shows the effect of the absent folder and not
    // just a default.
    saved.isTerminalVisible = true;
    // Calls the production factory directly, as the fixture's own make() needs a folder.
    const auto pane = PaneControllerImpl::make(saved, fixture.window, nullptr, "x", fixture.environment());
    EXPECT_FALSE(pane->state().model().folder());
    const auto back = pane->saveState();
    EXPECT_FALSE(back.ptr);
    EXPECT_FALSE(back.nameToSelect);
    EXPECT_FALSE(back.isTerminalVisible);
}

TEST(PaneAssemblyTest, TheStatusRowFitsTheStatusFont) {
    const Folder folder({{"a", 1}});
    PaneFixture small;
    const auto plain = small.make(record("table", "name", ""), folder);
    // Taken as a number now, before the second fixture replaces the shared configuration.
    const int usual = viewOf(*plain).widgets().statusBarContainerView->height();
    PaneFixture large("fonts: {statusBar: [\"Monospace\", 40]}");
    const auto pane = large.make(record("table", "name", ""), folder);
    const auto& widgets = viewOf(*pane).widgets();
    // Drawn 40 pixels high, as the list draws its configured size.
    EXPECT_EQ(widgets.statusBarStatusTextView->font().pixelSize(), 40);
    // The row must hold a full line of the font, which is taller than its pixel size when ascent
    // and descent need more.
    EXPECT_GE(widgets.statusBarContainerView->height(),
              QFontMetrics(widgets.statusBarStatusTextView->font()).height());
    EXPECT_GT(widgets.statusBarContainerView->height(), usual);
}

// The program makes its first window while fonts load: what the pane measures waits for the release.
TEST(PaneAssemblyTest, APaneMadeBeforeFontsMayBeMeasuredLaysOutAsOneMadeAfter) {
    const Folder folder({{"a", 1}, {"b", 2}});
    const std::string fonts = "fonts: {statusBar: [\"Monospace\", 30], breadcrumbs: [\"Monospace\", 24], "
                              "tableHeader: [\"Monospace\", 20], files: [\"Monospace\", 22]}";
    // Heights and where the status row sits, which needs the pane's layout.
    const auto layoutOf = [](const PaneControllerImpl& pane) {
        PaneViewControllerImpl& view = viewOf(pane);
        view.containerView()->resize(400, 300);
        view.containerView()->show();
        // Qt lays out a shown widget while handling events; before that, the heights and the
        // position of the status row would not be final.
        QCoreApplication::processEvents();
        const auto& widgets = view.widgets();
        const auto& list = dynamic_cast<ListScrollView&>(*widgets.listView->parentWidget());
        // Returned as a named map, so one comparison covers all values and a failure names the one
        // that differs.
        return std::map<std::string, double>{
            {"breadcrumbs", widgets.breadcrumbsScrollView->height()},
            {"header", widgets.tableHeaderView->height()},
            {"status", widgets.statusBarContainerView->height()},
            {"status top", widgets.statusBarContainerView->y()},
            {"scroll step", list.verticalScrollBar()->singleStep()},
            {"row", widgets.listView->displayMode()->itemHeight().value_or(0)}};
    };
    PaneFixture ready(fonts);
    const auto expected = layoutOf(*ready.make(record("table", "name", ""), folder));
    // Guards the comparison at the end: if the fonts had no effect, both layouts would be equal
    // for the wrong reason.
    ASSERT_GT(expected.at("breadcrumbs"), 24) << "the configured fonts apply";

    PaneFixture held(fonts);
    bool waited = false;
    // From here until release() font measuring is held back. The callback marks the moment when
    // that wait becomes necessary.
    FontsReady::hold([&] { waited = true; });
    const auto pane = PaneControllerImpl::make(record("table", "name", ""), held.window, folder.pointer(),
                                               std::nullopt, held.environment());
    PaneFixture::settle(*pane);
    // A reload is another path on which the view could measure its fonts, so it is tried during
    // the hold as well.
    viewOf(*pane).reloadConfiguration();
    // Loading rows and reloading the configuration must get by without measuring. The flag is up
    // once release() has returned.
    EXPECT_FALSE(waited);
    FontsReady::release();
    EXPECT_TRUE(waited);
    // Shown and laid out after the release, the pane has to reach the same numbers as the one made
    // with fonts at hand.
    EXPECT_EQ(layoutOf(*pane), expected);
}

TEST(PaneAssemblyTest, ARestoredPaneFollowsTheQuickSelectSettingsWithoutAReload) {
    PaneFixture fixture;
    const Folder folder({{"a", 1}});
    const auto pane = fixture.make(record("table", "name", ""), folder);
    EXPECT_TRUE(viewOf(*pane).activateQuickSelectOnAnyCharacter()) << "the configured default";

    // Installed over the first fixture's configuration. The pane made from it has to know both
    // settings although the test does not reload it.
    PaneFixture off(
        "behavior: {quickSelect: {activateOnAnyCharacter: false, deactivateWhenUnfocused: false}}");
    const auto other = off.make(record("table", "name", ""), folder);
    EXPECT_FALSE(viewOf(*other).activateQuickSelectOnAnyCharacter());
    EXPECT_FALSE(viewOf(*other).deactivateQuickSelectWhenUnfocused());
}

// A configuration whose theme the test switches.
class SwitchedTheme final : public Configuration {
public:
    // Starts with a theme from empty text, so theme() has an object to refer to before the test
    // sets one.
    SwitchedTheme() { setTheme(""); }
    void setTheme(const std::string& text) {
        // The old theme is destroyed here, so a reference obtained from theme() ends with the next
        // switch and has to be fetched again.
        m_theme = std::make_unique<Theme>(Theme::fromNodra(*nodra::parse(text, nodra::Options::config)));
    }
    // Stays the same across switches, so a change of theme cannot be noticed through the counter;
    // the test reloads explicitly.
    std::int64_t counter() const override { return 0; }
    // Visits no value, which leaves readers with their own defaults.
    void readValues(ConfigurationKind, const ConfigurationPath&,
                    const std::function<bool(const nodra::NodraValue&)>&) const override {}
    void write(ConfigurationKind, const ConfigurationPath&, nodra::ValuePtr) override {}
    void remove(ConfigurationKind, const ConfigurationPath&) override {}
    const Theme& theme() const override { return *m_theme; }

private:
    std::unique_ptr<Theme> m_theme;
};

TEST(PaneViewControllerTest, AReloadRecoloursTheSeparatorsAndTheStatusLine) {
    PaneFixture fixture;
    auto theme = std::make_shared<SwitchedTheme>();
    // Each part has a colour of its own, so a part painted with its neighbour's colour fails the
    // test.
    theme->setTheme("base: {separator: #100000}, statusBar: {separator: #200000, background: #300000, "
                    "text: #400000}");
    // Has to happen before the pane is made, because the environment is taken from the global
    // context at that moment.
    test::ListViewGlobalContext::installed()->config = theme;
    const Folder folder({{"a", 1}});
    const auto pane = fixture.make(record("table", "name", ""), folder);
    // Read once and used after the reload too: the same widgets must change colour, not be
    // replaced by new ones.
    const auto& widgets = viewOf(*pane).widgets();
    EXPECT_EQ(widgets.breadcrumbsSeparatorView->separatorColor(), QColor("#100000"));
    EXPECT_EQ(widgets.statusBarTopSeparatorView->separatorColor(), QColor("#200000"));

    theme->setTheme("base: {separator: #010000}, statusBar: {separator: #020000, background: #030000, "
                    "text: #040000}");
    pane->reloadConfiguration();
    EXPECT_EQ(widgets.breadcrumbsSeparatorView->separatorColor(), QColor("#010000"));
    EXPECT_EQ(widgets.statusBarTopSeparatorView->separatorColor(), QColor("#020000"));
    EXPECT_EQ(widgets.statusBarContainerView->palette().color(QPalette::Window), QColor("#030000"));
    EXPECT_EQ(widgets.statusBarStatusTextView->palette().color(QPalette::WindowText), QColor("#040000"));
}

// Records the list's paints and its scroll positions.
class ListWatch final : public QObject {
public:
    // Expects a list that already sits in its scroll view. The watcher is the context of the
    // connection, so recording stops when it is destroyed.
    explicit ListWatch(ListView& list) {
        list.installEventFilter(this);
        auto* bar = dynamic_cast<ListScrollView&>(*list.parentWidget()).verticalScrollBar();
        QObject::connect(bar, &QScrollBar::valueChanged, this,
                         [this](int value) { scrolls.push_back(value); });
    }
    std::vector<QRect> paints;
    std::vector<int> scrolls;

    // Paints what is pending and answers the painted rectangles since the last call.
    std::vector<QRect> takePaints() {
        QCoreApplication::processEvents();
        // Hands over the record and leaves an empty one, so the next call reports just what was
        // painted after this one.
        return std::exchange(paints, {});
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            paints.push_back(static_cast<QPaintEvent*>(event)->rect());
        // False lets the event go on to the list; true would swallow it, and the list would no
        // longer paint.
        return false;
    }
};

// Numbers start at 1000 so that the names are equally long and sort like their numbers: a count of
// 3 gives file1000, file1001 and file1002.
std::vector<std::pair<std::string, int>> numberedFiles(int count) {
    std::vector<std::pair<std::string, int>> files;
    for (int i = 0; i < count; ++i)
        files.emplace_back("file" + std::to_string(1000 + i), 1);
    return files;
}

// A shown pane of 100 rows, 300 pixels high.
struct ShownPane {
    // The order of the members matters: the pane needs the fixture and the folder before it, and
    // the references below need the pane. Destruction runs the other way, so the pane goes before
    // its folder.
    PaneFixture fixture;
    Folder folder{numberedFiles(100)};
    std::shared_ptr<PaneControllerImpl> pane = fixture.make(record("table", "name", ""), folder);
    PaneViewControllerImpl& view = viewOf(*pane);
    ListView& list = *view.widgets().listView;
    MutableListModel& model = pane->state().model();

    ShownPane() {
        // Sized before it is shown, so that the first layout already uses the final size.
        view.containerView()->resize(400, 300);
        view.containerView()->show();
        QCoreApplication::processEvents();
    }
    // Measured from the top of one row to the top of the next, so a gap between rows would count.
    // Needs at least two rows.
    double rowHeight() const {
        return list.displayMode()->itemRect(1).top() - list.displayMode()->itemRect(0).top();
    }
};

TEST(PaneViewControllerTest, RedrawsOnlyRowsOfTheList) {
    ShownPane shown;
    ListWatch watch(shown.list);
    // Throws away what was painted while the pane was being shown.
    watch.takePaints();

    // One index before the first row, one just past the last and one farther out: none may cause a
    // paint.
    shown.view.redrawItems({-1, shown.model.count(), shown.model.count() + 5});
    EXPECT_TRUE(watch.takePaints().empty());

    shown.view.redrawItems({-1, 2, 3});
    const auto painted = watch.takePaints();
    // Two neighbouring rows are expected as a single rectangle; the invalid index in the same call
    // adds nothing.
    ASSERT_EQ(painted.size(), 1u);
    const QRectF rows = shown.view.itemRect(2)->united(*shown.view.itemRect(3));
    EXPECT_TRUE(painted[0].contains(shown.list.toViewport(rows).toAlignedRect()));
    // Two rows plus rounding stay below three row heights, while a repaint of the whole list would
    // far exceed them.
    EXPECT_LT(painted[0].height(), 3 * shown.rowHeight());
    EXPECT_FALSE(shown.view.itemRect(-1));
    EXPECT_FALSE(shown.view.itemRect(shown.model.count()));
}

TEST(PaneViewControllerTest, ScrollsTheLeastDistanceThatShowsTheRow) {
    ShownPane shown;
    const double visible = shown.list.height();
    ListWatch watch(shown.list);

    shown.view.scrollToItem(2);
    EXPECT_TRUE(watch.scrolls.empty()) << "a visible row";

    shown.view.scrollToItem(60);
    const QRectF below = *shown.view.itemRect(60);
    // The scroll offset is in whole pixels, so a fractional bottom edge is rounded up; rounded
    // down, part of the row would be cut off.
    EXPECT_DOUBLE_EQ(shown.list.scrollOffset() + visible, std::ceil(below.bottom()))
        << "bottom at the bottom";

    // The list now stands near row 60, so row 10 lies above the view and the shortest way ends
    // with its top at the upper edge.
    shown.view.scrollToItem(10);
    EXPECT_DOUBLE_EQ(shown.list.scrollOffset(), shown.view.itemRect(10)->top()) << "top at the top";
    // Indexes outside the list leave the position as it was.
    shown.view.scrollToItem(-1);
    shown.view.scrollToItem(shown.model.count());
    EXPECT_DOUBLE_EQ(shown.list.scrollOffset(), shown.view.itemRect(10)->top());
}

TEST(PaneViewControllerTest, AModelChangeScrollsToTheTopToTheCursorOrBoth) {
    ShownPane shown;
    shown.model.setCurrentIndex(50);
    const int atCursor = shown.list.scrollOffset();
    // Setting the cursor scrolled the list by itself. At offset 0 a trip to the top could not be
    // told from no movement.
    ASSERT_GT(atCursor, 0);
    // Created after the cursor was set, so that first scroll is not in the record.
    ListWatch watch(shown.list);

    shown.view.modelChanged(true, true, false);
    EXPECT_TRUE(watch.scrolls.empty()) << "the cursor row stays where it is, without a trip to the top";

    shown.view.modelChanged(false, true, true);
    // The scroll bar reports real changes alone, so these are two moves: up to the top, then back
    // to the cursor row.
    EXPECT_EQ(watch.scrolls, (std::vector<int>{0, atCursor}));

    watch.scrolls.clear();
    // The list stands at the cursor again, so going to the top is one recorded change.
    shown.view.modelChanged(true, false, false);
    EXPECT_EQ(watch.scrolls, (std::vector<int>{0}));
}

TEST(PaneViewControllerTest, AShownProgressHidesTheQuickSelectQuery) {
    ShownPane shown;
    const auto& widgets = shown.view.widgets();
    shown.model.mutableQuickSelect().setQuery("file10");
    shown.view.showProgress(true);
    // The indicator is brought up to date explicitly after each change of query or progress; the
    // checks look at the state after this call.
    shown.view.updateQuickSelectIndicator();
    EXPECT_TRUE(widgets.statusBarQuickSelectTextView->isHidden());
    EXPECT_TRUE(widgets.statusBarQuickSelectSeparatorView->isHidden());
    // The label is emptied and not just hidden, while the query itself stays in the model and
    // comes back once the progress ends.
    EXPECT_EQ(widgets.statusBarQuickSelectTextView->text(), "");
    EXPECT_TRUE(widgets.progressBar->isVisible());

    shown.view.showProgress(false);
    shown.view.updateQuickSelectIndicator();
    EXPECT_TRUE(widgets.statusBarQuickSelectTextView->isVisible());
    EXPECT_TRUE(widgets.statusBarQuickSelectSeparatorView->isVisible());
    EXPECT_EQ(widgets.statusBarQuickSelectTextView->text(), "file10");
    EXPECT_FALSE(widgets.progressBar->isVisible());

    // An empty query hides the label even though no progress is in the way.
    shown.model.mutableQuickSelect().setQuery("");
    shown.view.updateQuickSelectIndicator();
    EXPECT_TRUE(widgets.statusBarQuickSelectTextView->isHidden());
    EXPECT_EQ(widgets.statusBarQuickSelectTextView->text(), "");
}

TEST(PaneViewControllerTest, TheHeaderShowsOnlyWithTheTable) {
    ShownPane shown;
    TableHeaderView& header = *shown.view.widgets().tableHeaderView;
    ASSERT_TRUE(header.isVisible());
    const DisplayModeFactoryService modes;
    shown.view.setDisplayModeFactory(modes.factory("2column"));
    EXPECT_TRUE(header.isHidden());
    // Checks that the list really changed its layout, not just that the header went away.
    EXPECT_TRUE(shown.list.displayMode()->hasMultipleColumns());
    shown.view.setDisplayModeFactory(modes.factory("table"));
    EXPECT_TRUE(header.isVisible());
    // The mode chosen while the pane is running, not the one from its record, is what gets saved.
    EXPECT_EQ(shown.pane->saveState().displayMode, "table");
}

TEST(PaneViewControllerTest, TheEndOfALongPathStaysInView) {
    PaneFixture fixture;
    Folder root({});
    QString deep = root.dir.path();
    // Twelve nested folders, numbered 0 to 11, make the path wider than the pane; the last one is
    // the name looked for below.
    for (int i = 0; i < 12; ++i)
        deep += "/a-rather-long-folder-name-" + QString::number(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    // Made directly because the fixture's make() would open the root folder and not the deepest
    // one.
    const auto pane = PaneControllerImpl::make(
        record("table", "name", ""), fixture.window,
        std::make_shared<ResolvedFilePointer>(localFileSystem()->get(Path::get(deep.toStdString()))),
        std::nullopt, fixture.environment());
    PaneFixture::settle(*pane);
    PaneViewControllerImpl& view = viewOf(*pane);
    view.containerView()->resize(300, 200);
    view.containerView()->show();
    QCoreApplication::processEvents();
    view.updateBreadcrumbs();

    const auto& widgets = view.widgets();
    const int scrolled = widgets.breadcrumbsScrollView->horizontalScrollBar()->value();
    // The right end of the path in the coordinates of the whole, unscrolled line.
    const double end = widgets.breadcrumbsView->layoutChunks();
    ASSERT_GT(end, 300) << "the path is wider than the pane";
    EXPECT_GT(scrolled, 0);
    // The end less the scrolled distance is where the path ends inside the viewport. With an end
    // at 1500 and a scroll of 1210 that is 290, which fits a width of 300.
    EXPECT_LE(end - scrolled, widgets.breadcrumbsScrollView->viewport()->width());
    EXPECT_EQ(widgets.breadcrumbsView->chunks().back()->name, "a-rather-long-folder-name-11");

    // Only the size changes now; the test does not call updateBreadcrumbs() again, so the resize
    // itself must move the scroll position.
    view.containerView()->resize(180, 200);
    QCoreApplication::processEvents();
    const int narrower = widgets.breadcrumbsScrollView->horizontalScrollBar()->value();
    EXPECT_GT(narrower, scrolled) << "a narrower pane keeps the end in view";
    EXPECT_LE(end - narrower, widgets.breadcrumbsScrollView->viewport()->width());
}

TEST(PaneViewControllerTest, MenusOpenTenPixelsIntoTheListsScrollView) {
    ShownPane shown;
    QMenu menu;
    menu.addAction("one");
    shown.pane->view()->popUpMenu(&menu);
    const auto& scroll = dynamic_cast<const ListScrollView&>(*shown.list.parentWidget());
    // The offset is counted from the scroll view, not from the list inside it, whose parent it is.
    EXPECT_EQ(menu.pos(), scroll.mapToGlobal(QPoint(10, 10)));
    menu.close();
}

TEST(PaneViewControllerDeathTest, AMissingWidgetStopsTheProcess) {
    // This style starts the test program anew for the dying part instead of merely forking, which
    // suits a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PaneViewWidgets widgets = buildPaneView(std::make_shared<test::TextConfiguration>(), nullptr);
    // The full set has to pass first, so that the death below is due to the one deleted widget.
    widgets.check();
    delete widgets.progressBar.data();
    EXPECT_DEATH(widgets.check(), "missing");
    // No controller was made for these widgets, so the test deletes the container itself.
    delete widgets.containerView.data();
}

TEST(PaneViewControllerTest, ANotificationFromAnotherThreadReachesTheStatusLineOnTheMainQueue) {
    ShownPane shown;
    // Joined before the label is read: the call has fully returned, so an unchanged text shows
    // that the update waits for the main queue.
    std::thread([&] {
        shown.pane->view()->showNotification(
            NotificationMessage("test.id", "from a thread", NotificationMessage::Duration::long_));
    }).join();
    QLabel& line = *shown.view.widgets().statusBarStatusTextView;
    EXPECT_FALSE(line.text().contains("from a thread")) << "not before the main queue runs";
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return line.text().contains("from a thread"); },
                                                       platform::test::waitLimit));
}

// The panes of the fake window, in the order given.
class ListedPanes final : public PaneManager {
public:
    std::vector<std::shared_ptr<PaneContext>> panes;

    // Needs at least one pane, since front() on an empty list is undefined.
    std::shared_ptr<PaneContext> activePane() const override { return panes.front(); }
    std::shared_ptr<PaneContext> inactivePane() const override { return nullptr; }
    std::shared_ptr<PaneContext> operator[](const std::string&) const override { return nullptr; }
    void forEachPane(const PaneVisitor& visit) const override {
        for (const auto& pane : panes) {
            // A visitor that answers false ends the walk, so later panes are not visited.
            if (!visit(pane))
                return;
        }
    }
    void swapPanes() override {}
};

// File names in the order the pane lists them, without the row that leads to the parent folder; an
// empty folder thus gives an empty result.
std::vector<std::string> rows(const PaneControllerImpl& pane) {
    std::vector<std::string> names;
    const auto& model = pane.state().model();
    for (std::int64_t i = 0; i < model.count(); ++i) {
        const auto item = model.item(i);
        if (!item.isUp())
            names.push_back(item.info().path().name());
    }
    return names;
}

// Two panes of one window: one over the source folder, one over the target.
struct DropFixture {
    PaneFixture fixture;
    Folder source{{{"a", 1}, {"b", 1}}};
    // An empty list of files: the folder exists but holds nothing.
    Folder target{{}};
    std::shared_ptr<PaneControllerImpl> sourcePane = fixture.make(record("table", "name", ""), source);
    std::shared_ptr<PaneControllerImpl> targetPane = fixture.make(record("table", "name", ""), target);
    // Belongs to the global context, which the fixture resets at its end; tests decide through it
    // when a task runs.
    test::RecordingTaskQueue& queue = *test::ListViewGlobalContext::installed()->queue;

    DropFixture() {
        auto panes = std::make_shared<ListedPanes>();
        // The manager can be filled only now that both panes exist. Through it, panes other than
        // the one dropped on can be found.
        panes->panes = {sourcePane, targetPane};
        fixture.window->paneManager = panes;
    }
    void settle() {
        PaneFixture::settle(*sourcePane);
        PaneFixture::settle(*targetPane);
    }
};

TEST(PaneDropTest, AMoveRefreshesThePanesOfTheSourcesAndOfTheTarget) {
    DropFixture drop;
    drop.targetPane->dropFiles({drop.source.file("a")}, drop.target.file(), CopyMode::move);
    // The drop merely submits a task; no file has moved yet.
    ASSERT_EQ(drop.queue.submitted.size(), 1u);
    EXPECT_EQ(drop.queue.submitted[0]->options,
              (std::vector<AsyncTaskRunOption>{AsyncTaskRunOption::notification("system.copy")}));
    EXPECT_EQ(rows(*drop.sourcePane), (std::vector<std::string>{"b", "a"})) << "nothing before the task ends";

    drop.queue.runAll();
    // The task leaves the panes loading, so both must be idle before their rows are compared.
    drop.settle();
    EXPECT_EQ(rows(*drop.sourcePane), (std::vector<std::string>{"b"}));
    EXPECT_EQ(rows(*drop.targetPane), (std::vector<std::string>{"a"}));
}

TEST(PaneDropTest, AnAbortedTaskRefreshesNothing) {
    DropFixture drop;
    drop.targetPane->dropFiles({drop.source.file("a")}, drop.target.file(), CopyMode::move);
    // Changes the target folder behind the pane's back. A refresh would list this file, so its
    // absence below shows that none took place.
    QFile(drop.target.dir.filePath("made-meanwhile")).open(QIODevice::WriteOnly);
    ASSERT_EQ(drop.queue.submitted.size(), 1u);
    // Taken out of the queue so that the test can end the task itself.
    auto entry = std::move(drop.queue.submitted[0]);
    drop.queue.submitted.clear();
    // The task is finished and completed without having been run, which is how an aborted one
    // ends; "a" therefore stays in the source folder.
    entry->task->finish();
    entry->task->complete();
    drop.settle();
    EXPECT_EQ(rows(*drop.sourcePane), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(rows(*drop.targetPane).empty());
}

TEST(PaneViewControllerTest, AShownPreviewPanelFollowsTheCursorOfItsList) {
    ShownPane shown;
    // One panel serves the whole process, so what this test sets on it would carry over to later
    // tests.
    PreviewPanel& panel = PreviewPanel::shared();
    panel.setController(&shown.list);
    panel.show();
    shown.model.setCurrentIndex(5);
    EXPECT_EQ(panel.currentIndex(), 5);

    // Another list's cursor does not move it.
    ShownPane other;
    // Set again after the second pane was made, so that the panel surely belongs to the first list
    // when the other cursor moves.
    panel.setController(&shown.list);
    other.model.setCurrentIndex(7);
    EXPECT_EQ(panel.currentIndex(), 5);

    panel.hide();
    // A hidden panel does not follow: the cursor goes to 6 while the panel stays at 5.
    shown.model.setCurrentIndex(6);
    EXPECT_EQ(panel.currentIndex(), 5);
    // The list dies with this test, and the shared panel must not keep a pointer to it.
    panel.setController(nullptr);
}

} // namespace
} // namespace tovra
