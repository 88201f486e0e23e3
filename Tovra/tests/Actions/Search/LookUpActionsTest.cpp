/*
 * Tests the look-up actions, the delegate that acts on a chosen row, and how rows are drawn and
 * sized. Choosing a path makes the pane's model load the parent folder with that name selected;
 * the test model only logs the load, so the chosen paths need not exist. The delegate reaches the
 * pane through a weak context and shares a query slot with the fixture, which is how closing the
 * bar stops a search. The last tests feed items to a bar through a held collector and check the
 * line geometry as arithmetic.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/Actions/Search/LookupAction.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/LookUp/LookUpFilters.h"
#include "Tovra/LookUp/LookUpSearchBarDelegate.h"
#include "Tovra/LookUp/LookUpSearchBarPathItem.h"
#include "Tovra/LookUp/LookUpSearchBarPresentation.h"
#include "Tovra/Popups/SearchBarWindowController.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/PaneFakes.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/UI/SearchBarChosenResult.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace tovra {
namespace {

// Shows a folder; loads are logged as "path|name to select".
class LookUpTestModel final : public MutableListModel {
public:
    std::optional<FileInfo> shown;
    std::vector<std::string> loads;

    std::optional<FileInfo> folderInfo() const override { return shown; }
    // A load without a name to select ends in a bare "|", so it stays distinct from one that
    // selects a file.
    void load(const std::shared_ptr<FilePointer>& ptr, const std::optional<std::string>& name) override {
        loads.push_back(ptr->path().rawValue() + "|" + name.value_or(""));
    }
    using MutableListModel::load;
};

class CountingQuery final : public MetadataQuery {
public:
    // Neither callback is ever called, so the query counts as running until someone stops it.
    void start(Progress, Finished) override {}
    void stop() override { ++stops; }
    int stops = 0;
};

struct LookUpActionsTest : ::testing::Test {
    test::TempFolder tmp;
    std::shared_ptr<LocalFileSystemImpl> local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    std::shared_ptr<LookUpTestModel> model = std::make_shared<LookUpTestModel>();
    // Built from model, which therefore has to be declared above it.
    std::shared_ptr<PaneContext> pane = std::make_shared<test::panes::FakePane>(model, nullptr);
    std::shared_ptr<LookUpQuerySlot> slot = std::make_shared<LookUpQuerySlot>();

    ActionContext context() const { return ActionContext(nullptr, pane, nullptr); }
    // The context is handed over weakly, so resetting pane in a test is enough to leave the
    // delegate without a target.
    LookUpSearchBarDelegate delegate() const { return LookUpSearchBarDelegate(slot, context().toWeak()); }
    static std::shared_ptr<SearchBarItem> pathItem(const std::string& path, bool isFolder = false) {
        const auto parsed = Path::get(path);
        return std::make_shared<LookUpSearchBarPathItem>(parsed, parsed.name(), isFolder);
    }
};

TEST_F(LookUpActionsTest, BothActionsNeedALocalFolder) {
    const LookupAction lookUp{{}};
    const LookupHereAction here{{}};
    EXPECT_EQ(lookUp.menuName(), "Look Up\u2026");
    EXPECT_EQ(here.menuName(), "Look Up Here\u2026");
    EXPECT_EQ(here.id(), "core.lookup.here");

    // The model shows no folder yet, and without one neither action applies.
    EXPECT_FALSE(lookUp.isApplicable(context()));
    EXPECT_FALSE(here.isApplicable(context()));

    model->shown = local->get(Path::get(tmp.path())).readInfo(FileInfoFields::stat);
    EXPECT_TRUE(lookUp.isApplicable(context()));
    EXPECT_TRUE(here.isApplicable(context()));

    // A folder that exists but lies on a file system not marked as local: having a folder is not
    // enough.
    auto archive = test::TestFileSystem::make({.name = "archive"});
    archive->addFolder("/inside");
    model->shown = archive->get(Path::get("/inside")).readInfo(FileInfoFields::stat);
    EXPECT_FALSE(lookUp.isApplicable(context()));
    EXPECT_FALSE(here.isApplicable(context()));
    here.apply(context()); // does nothing on a folder that is not local
}

TEST_F(LookUpActionsTest, ChoosingShowsTheFileSelectedInItsFolder) {
    test::installLocalFileSystem(); // the local file system the chosen paths are on
    auto chooser = delegate();
    const SearchBarQuery query{"rep", {}};
    EXPECT_EQ(chooser.choose(pathItem("/data/work/report.txt"), query), SearchBarChosenResult::close);
    // A folder is treated like a file: it is selected in its parent, not opened, hence
    // "/data/work|sub".
    EXPECT_EQ(chooser.choose(pathItem("/data/work/sub", true), query), SearchBarChosenResult::close);
    EXPECT_EQ(model->loads, (std::vector<std::string>{"/data/work|report.txt", "/data/work|sub"}));

    // The root has no parent folder to be shown in, so nothing is loaded and the bar stays open.
    EXPECT_EQ(chooser.choose(pathItem("/"), query), SearchBarChosenResult::doNothing);
    const auto filter = lookUpFilters("fi").at(0);
    // A filter completes the query instead of ending the search. The load count stays at two,
    // which covers the root as well.
    EXPECT_EQ(chooser.choose(filter, query), SearchBarChosenResult::complete);
    EXPECT_EQ(model->loads.size(), 2u);

    // The delegate made earlier must notice that its pane is gone and leave the bar alone.
    pane.reset();
    EXPECT_EQ(chooser.choose(pathItem("/data/work/report.txt"), query), SearchBarChosenResult::doNothing);
}

TEST_F(LookUpActionsTest, ClosingStopsTheRunningQueryOnce) {
    auto query = std::make_shared<CountingQuery>();
    slot->query = query;
    auto closer = delegate();
    closer.searchBarClosed();
    // The first call empties the slot, so the second finds nothing to stop. The local query
    // pointer keeps the object alive for reading its count.
    closer.searchBarClosed();
    EXPECT_EQ(query->stops, 1);
    EXPECT_EQ(slot->query, nullptr);
}

TEST_F(LookUpActionsTest, FiltersTakeOneLineRowsAndFilesTwo) {
    test::WidgetApplication app;
    LookUpSearchBarPresentation presentation(
        TwoLineSearchBarPresentation(makeTwoLineSearchBarTextAttributes()),
        SimpleSearchBarPresentation(makeSearchBarTextAttributes(false)));
    const auto filter = lookUpFilters("fi").at(0);
    const auto file = pathItem("/data/work/report.txt");
    EXPECT_EQ(presentation.rowHeight(*filter), 24);
    EXPECT_EQ(presentation.rowHeight(*file), 42);
    EXPECT_EQ(presentation.viewIdentifier(*filter), "simpleView");
    EXPECT_EQ(presentation.viewIdentifier(*file), "twoLineView");

    auto fileView = presentation.makeRowView(*file);
    presentation.configure(*fileView, *file, {"port", {}});
    const auto& row = dynamic_cast<const TwoLineSearchBarRowView&>(*fileView);
    EXPECT_EQ(row.title(), "report.txt");
    EXPECT_EQ(row.subtitle(), "/data/work/report.txt");
    // A range is a start and a length: "port" begins at index 2 of "report.txt" and is 4
    // characters long.
    EXPECT_EQ(row.highlights(), (std::vector<HighlightRange>{{2, 4}}));

    // A one-line item in a two-line view fills nothing.
    auto filterView = presentation.makeRowView(*file);
    presentation.configure(*filterView, *filter, {"fi", {}});
    EXPECT_TRUE(dynamic_cast<const TwoLineSearchBarRowView&>(*filterView).title().isEmpty());
}

// Keeps the collector of each search for the test to deliver through.
class HoldingProvider final : public SearchBarItemProvider {
public:
    void provide(const SearchBarQuery&, const std::shared_ptr<SearchBarItemCollector>& collector) override {
        collectors.push_back(collector);
    }
    // Offers no completion, so the bar's rows change only when the test delivers items.
    std::optional<SearchBarQuery> completedQuery(const SearchBarItem&, const SearchBarQuery&) override {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<SearchBarItemCollector>> collectors;
};

TEST_F(LookUpActionsTest, ARowOfAnotherKindGetsItsOwnHeightAtTheSameCount) {
    test::WidgetApplication app;
    auto provider = std::make_shared<HoldingProvider>();
    SearchBarWindowController::Options options;
    options.provider = provider;
    options.presentation = std::make_shared<LookUpSearchBarPresentation>(
        TwoLineSearchBarPresentation(makeTwoLineSearchBarTextAttributes()),
        SimpleSearchBarPresentation(makeSearchBarTextAttributes(false)));
    const auto bar = SearchBarWindowController::open(std::move(options), nullptr);
    // Opening the bar starts a search at once, even with nothing typed, and its collector is the
    // one used below.
    ASSERT_EQ(provider->collectors.size(), 1u);
    provider->collectors[0]->collect(lookUpFilters("fi"), true);
    EXPECT_EQ(bar->tableView()->height(), 24);
    // The filter became a token and the one row is now a file.
    provider->collectors[0]->collect({pathItem("/data/report.txt")}, true);
    // The row count is one in all three deliveries, so a height recomputed only when the count
    // changes would stay at 24 here.
    EXPECT_EQ(bar->tableView()->height(), 42);
    provider->collectors[0]->collect({pathItem("/data/other.txt")}, true);
    EXPECT_EQ(bar->tableView()->height(), 42);
    // This fixture has no teardown for windows, so the bar is closed and its posted release is run
    // while the application object still exists.
    bar->close();
    platform::MainQueue::shared().drain();
    QCoreApplication::sendPostedEvents();
}

TEST(TwoLineSearchBarTest, LinesShareTheRowByTheCapHeights) {
    // The margins are 3 at each side and 4 at top and bottom: 300 - 6 = 294 wide, and (42 - 8) / 2
    // = 17 for each line. A cap height of 10 leaves 7 in a line, so 3.5 goes to each side of the
    // capitals, giving baselines of 17.5 and 34.5.
    const auto same = twoLineRowGeometry(300, 42, 10, 10);
    EXPECT_EQ(same.x, 3);
    EXPECT_EQ(same.width, 294);
    EXPECT_EQ(same.lineHeight, 17);
    EXPECT_DOUBLE_EQ(same.titleBaseline, 4 + 10 + 3.5);
    EXPECT_DOUBLE_EQ(same.subtitleBaseline, 4 + 17 + 10 + 3.5);
    // A larger title pushes the subtitle down: k = 1.25.
    const auto scaled = twoLineRowGeometry(300, 42, 10, 8);
    // k is the ratio of the cap heights, 10 / 8. The title's line becomes 17 / 1.25 = 13.6, which
    // leaves 1.8 on each side of its capitals and puts the baseline at 15.8.
    EXPECT_DOUBLE_EQ(scaled.titleBaseline, 4 + 10 + (17 / 1.25 - 10) / 2);
    // The subtitle starts below the 13.6 of the title, and its own line is 17 * 1.25 = 21.25: 4 +
    // 13.6 + 8 + 6.625 = 32.225.
    EXPECT_DOUBLE_EQ(scaled.subtitleBaseline, 4 + 17 / 1.25 + 8 + (17 * 1.25 - 8) / 2);
}

} // namespace
} // namespace tovra
