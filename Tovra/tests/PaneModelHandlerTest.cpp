/*
 * Drives a PaneModelHandlerImpl with load, folder and state reports and checks what reaches the
 * pane behind it. RecordingPane plays that pane: display calls become strings in one log, so a
 * test can compare their order as well as their content, while the status bar, terminal, history
 * and list handler it hands out keep records of their own. Delays come from a fake clock and
 * deferred work from the main queue. A test moves both by hand, with advance() or a drain, so
 * nothing waits for real time.
 */
#include "PaneFakes.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/Panes/PaneHistory.h"
#include "Tovra/Panes/PaneModelHandlerImpl.h"
#include "TovraApi/UI/ListModelHandler.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tovra::test {
namespace {

// Only changeFolder leaves a trace, as the raw path text, so that a test can compare it with plain
// strings. The other overrides are inert answers that PaneTerminal requires.
class FolderTerminal final : public PaneTerminal {
public:
    std::vector<std::string> folders;

    std::weak_ptr<PaneTerminalDelegate> delegate() const override { return {}; }
    void setDelegate(std::weak_ptr<PaneTerminalDelegate>) override {}
    QWidget* view() const override { return nullptr; }
    bool hasRunningProcess() const override { return false; }
    void clearBuffer() override {}
    void clearScrollBuffer() override {}
    void reloadConfiguration() override {}
    void changeFolder(const File& folder) override { folders.push_back(folder.path().rawValue()); }
};

class RecordingListHandler final : public ListModelHandler {
public:
    std::vector<std::string> calls;
    void locationChanged(const ActionContext& context) override { record("location", context); }
    void modelRefreshed(const ActionContext& context) override { record("refreshed", context); }
    void stateUpdated(const ActionContext& context) override { record("state", context); }

private:
    // The context from RecordingPane::handlerContext has an active pane and no inactive one. Any
    // other shape adds a suffix to the entry, so each exact comparison of calls also checks the
    // context, with no assertion of its own.
    void record(const std::string& call, const ActionContext& context) {
        calls.push_back(call + (context.activePane && !context.inactivePane ? "" : " (wrong panes)"));
    }
};

// The members are public because the tests read and clear them directly. Calls made on the status
// bar, terminal or history do not appear in log, so an order across those records cannot be read
// from it.
class RecordingPane final : public ModelHandlerPane {
public:
    panes::RecordingStatusBar bar;
    std::vector<std::string> log;
    std::shared_ptr<FolderTerminal> folderTerminal = std::make_shared<FolderTerminal>();
    // Starts from an empty list, so the item counts in the tests are exactly what the handler has
    // added.
    PaneHistoryImpl paneHistory{std::vector<File>{}};
    std::shared_ptr<RecordingListHandler> handler = std::make_shared<RecordingListHandler>();
    std::shared_ptr<panes::FakeWindow> window = std::make_shared<panes::FakeWindow>();
    std::shared_ptr<panes::FakePane> pane = std::make_shared<panes::FakePane>(nullptr, nullptr);

    StatusTextManager& statusBar() override { return bar; }
    void showLoadingProgress(bool shown) override { log.push_back(shown ? "progress" : "no progress"); }
    void updateQuickSelectIndicator() override { log.push_back("indicator"); }
    void refreshList(bool items, bool cursor, bool resetScroll) override {
        // The three digits are items, cursor and resetScroll in that order: refreshList(true,
        // true, false) logs "list 110".
        log.push_back(std::string("list ") + (items ? "1" : "0") + (cursor ? "1" : "0") +
                      (resetScroll ? "1" : "0"));
    }
    void showCursor() override { log.push_back("cursor"); }
    void redrawSelection() override { log.push_back("selection"); }
    void flashQuickSelectField() override { log.push_back("flash"); }
    void setHeaderOrdering(const ListOrdering&) override { log.push_back("ordering"); }
    void resetLazyState(std::int64_t count) override { log.push_back("lazy " + std::to_string(count)); }
    void refreshMainMenu() override { log.push_back("menu"); }
    void setTab(const std::string& title, bool isVirtual) override {
        // The suffix appears only for a virtual tab, so an entry without it also proves that the
        // flag was false.
        log.push_back("tab " + title + (isVirtual ? " virtual" : ""));
    }
    std::shared_ptr<PaneTerminal> paneTerminal() const override { return folderTerminal; }
    void reloadPreviewPanel() override { log.push_back("preview"); }
    PaneHistory& history() override { return paneHistory; }
    std::vector<std::shared_ptr<ListModelHandler>> listModelHandlers() const override { return {handler}; }
    std::optional<ActionContext> handlerContext() const override {
        // The inactive pane is left null on purpose: record() marks a context that has one as
        // wrong.
        return ActionContext(window, pane, nullptr);
    }
};

class PaneModelHandlerTest : public ::testing::Test {
protected:
    // The queue and the timers are shared by the whole process, so work left by an earlier test is
    // run off before this test's clock goes in. The fixture's members, the handler among them, are
    // already built at this point.
    void SetUp() override {
        platform::MainQueue::shared().drain();
        platform::MainTimers::shared().installClock(clock);
    }
    void TearDown() override {
        // A whole day passes so that checks still pending come due under the fake clock, and the
        // drain runs what they queued while the fixture's members still exist. Taking the clock
        // out first would leave such work to the next test.
        clock->advance(std::chrono::hours(24));
        platform::MainQueue::shared().drain();
        platform::MainTimers::shared().installClock(nullptr);
    }
    // Takes seconds as a fraction and cuts them to whole clock ticks. The drain belongs to the
    // step: work that a timer hands to the main queue has run by the time this returns, so a test
    // can check right after it.
    void advance(double seconds) {
        clock->advance(
            std::chrono::duration_cast<platform::Clock::duration>(std::chrono::duration<double>(seconds)));
        platform::MainQueue::shared().drain();
    }
    // The tests read "-" as no loading text being present.
    std::string loadingText() const { return pane->bar.text(PaneModelHandlerImpl::loadingStatusId); }
    // Compares whole entries, so "no progress" is not counted as a show.
    std::int64_t progressShows() const { return std::count(pane->log.begin(), pane->log.end(), "progress"); }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<RecordingPane> pane = std::make_shared<RecordingPane>();
    std::shared_ptr<PaneModelHandlerImpl> handler = std::make_shared<PaneModelHandlerImpl>(pane);
};

// The load ends after 0.2 s, short of the 0.35 s at which the next test sees the indicator. The
// further second carries the clock past that moment, which shows that the check left over from the
// start finds the load ended and stays quiet.
TEST_F(PaneModelHandlerTest, AShortLoadShowsNoIndicator) {
    handler->folderLoading("docs", false);
    advance(0.2);
    handler->folderLoading("docs", true);
    advance(1);
    EXPECT_EQ(loadingText(), "-");
    EXPECT_EQ(progressShows(), 0);
}

TEST_F(PaneModelHandlerTest, ALongLoadShowsTheIndicatorUntilItEnds) {
    handler->folderLoading("docs", false);
    // The two steps close in on the delay from both sides: nothing at 0.34 s, the text at 0.35 s.
    advance(0.34);
    EXPECT_EQ(loadingText(), "-");
    advance(0.01);
    EXPECT_EQ(loadingText(), "Loading \"docs\"\u2026");
    EXPECT_EQ(pane->bar.texts.at(PaneModelHandlerImpl::loadingStatusId)->position(),
              StatusText::Position::exclusive);
    EXPECT_EQ(progressShows(), 1);
    advance(0.65);
    handler->folderLoading("docs", true);
    // No clock step comes between the end of the load and this check, so the text has to go at
    // once and not through another timer.
    EXPECT_EQ(loadingText(), "-");
    EXPECT_EQ(pane->log.back(), "indicator");
    EXPECT_EQ(std::count(pane->log.begin(), pane->log.end(), "no progress"), 1);
}

// The delay counts from the latest start. "second" starts at 0.2 s, so at 0.4 s the first start is
// past its 0.35 s but shows nothing, and at 0.55 s the second has waited 0.35 s and shows its own
// name.
TEST_F(PaneModelHandlerTest, OnlyTheLatestStartShowsTheIndicator) {
    handler->folderLoading("first", false);
    advance(0.2);
    handler->folderLoading("second", false);
    advance(0.2);
    EXPECT_EQ(loadingText(), "-");
    advance(0.15);
    EXPECT_EQ(loadingText(), "Loading \"second\"\u2026");
    advance(0.65);
    handler->folderLoading("second", true);
    EXPECT_EQ(loadingText(), "-");
    EXPECT_EQ(progressShows(), 1);
    // The final text alone would not reveal an indicator that was added and then replaced, so the
    // additions themselves are counted.
    const auto adds = std::count_if(pane->bar.log.begin(), pane->bar.log.end(),
                                    [](const std::string& line) { return line.starts_with("add "); });
    EXPECT_EQ(adds, 1);
}

TEST_F(PaneModelHandlerTest, ReportsOnAPaneThatIsGoneChangeNothing) {
    // The handler's pane goes away; the recording pane behind it stays to show whatever still reaches it.
    auto owner = std::shared_ptr<ModelHandlerPane>(pane.get(), [](ModelHandlerPane*) {});
    // The empty deleter lets owner.reset() end the handler's pane without freeing the object,
    // which the fixture still owns and reads below. This works only as long as the handler does
    // not keep its pane alive.
    auto orphan = std::make_shared<PaneModelHandlerImpl>(owner);
    TestFileSystem::Options local;
    local.isLocal = true;
    const LoadedFolder docs{FileInfo(TestFileSystem::make(local)->file("/home/docs")), std::nullopt, {}};
    // Started while the pane is still there, so that a delayed check is pending when the pane
    // goes.
    orphan->folderLoading("docs", false);
    owner.reset();
    advance(1);
    orphan->folderLoading("docs", true);
    orphan->folderApplied(docs, false, 3);
    orphan->modelChanged(true, true, true);
    orphan->showCursor();
    orphan->selectionChanged();
    orphan->stateUpdated();
    orphan->flashQuickSelectField();
    orphan->showFolderLoadingError("x");
    // Leaves one more load open, so that the handler itself is destroyed in the middle of it.
    orphan->folderLoading("other", false);
    orphan.reset();
    advance(1); // the pending check finds neither pane nor handler

    EXPECT_EQ(pane->log, std::vector<std::string>{});
    EXPECT_EQ(pane->bar.log, std::vector<std::string>{});
    EXPECT_TRUE(pane->bar.notifications.empty());
    EXPECT_EQ(pane->handler->calls, std::vector<std::string>{});
    EXPECT_EQ(pane->folderTerminal->folders, std::vector<std::string>{});
    EXPECT_TRUE(pane->paneHistory.items().empty());
}

// Both kinds of failure share one notification id and differ in the text: the folder is named only
// when the caller passes it.
TEST_F(PaneModelHandlerTest, ALoadFailureIsAShortNotification) {
    handler->showFolderLoadingError("No such folder");
    ASSERT_EQ(pane->bar.notifications.size(), 1u);
    EXPECT_EQ(pane->bar.notifications[0].id, "core.cant.load.folder.notification");
    EXPECT_EQ(pane->bar.notifications[0].text, "Can't load folder: No such folder");
    EXPECT_EQ(pane->bar.notifications[0].duration, NotificationMessage::Duration::short_);

    // A folder the pane did not move to is named.
    handler->showFolderNotLoaded("locked", "Permission denied");
    ASSERT_EQ(pane->bar.notifications.size(), 2u);
    EXPECT_EQ(pane->bar.notifications[1].id, "core.cant.load.folder.notification");
    EXPECT_EQ(pane->bar.notifications[1].text, "Can't load folder \"locked\": Permission denied");
}

// A folder shown though it could not be listed says so in place of every other text, until one is listed.
TEST_F(PaneModelHandlerTest, AnUnreadableFolderSaysSoForAsLongAsItIsShown) {
    handler->showUnreadableFolder("Permission denied");
    ASSERT_TRUE(pane->bar.texts.contains(PaneModelHandlerImpl::unreadableFolderId));
    EXPECT_EQ(pane->bar.text(PaneModelHandlerImpl::unreadableFolderId),
              "Can't read this folder: Permission denied");
    EXPECT_EQ(pane->bar.texts.at(PaneModelHandlerImpl::unreadableFolderId)->position(),
              StatusText::Position::exclusive);
    // No reason means that the folder could be read: the entry is removed, not replaced with an
    // empty text.
    handler->showUnreadableFolder(std::nullopt);
    EXPECT_FALSE(pane->bar.texts.contains(PaneModelHandlerImpl::unreadableFolderId));
}

// The second argument of folderApplied tells a refresh from a move. A move sends "location" and
// updates tab, preview, terminal and history; a refresh sends "refreshed" and resets only the lazy
// state, with the new count.
TEST_F(PaneModelHandlerTest, ANewFolderMovesTabTerminalAndHistoryARefreshDoesNot) {
    TestFileSystem::Options local;
    local.isLocal = true;
    const auto fs = TestFileSystem::make(local);
    const LoadedFolder docs{FileInfo(fs->file("/home/docs")), std::nullopt, {}};

    handler->modelChanged(true, true, true);
    handler->folderApplied(docs, false, 3);
    EXPECT_EQ(pane->handler->calls, (std::vector<std::string>{"refreshed", "location"}));
    EXPECT_EQ(pane->log, (std::vector<std::string>{"list 111", "lazy 3", "tab docs", "preview"}));
    EXPECT_EQ(pane->folderTerminal->folders, (std::vector<std::string>{"/home/docs"}));
    ASSERT_EQ(pane->paneHistory.items().size(), 1u);

    // Only these two records are cleared. The terminal and the history keep their entry from the
    // move, so a size that is still 1 below proves the refresh added none.
    pane->handler->calls.clear();
    pane->log.clear();
    handler->modelChanged(true, true, false);
    handler->folderApplied(docs, true, 4);
    EXPECT_EQ(pane->handler->calls, (std::vector<std::string>{"refreshed", "refreshed"}));
    EXPECT_EQ(pane->log, (std::vector<std::string>{"list 110", "lazy 4"}));
    EXPECT_EQ(pane->folderTerminal->folders.size(), 1u);
    EXPECT_EQ(pane->paneHistory.items().size(), 1u);
}

TEST_F(PaneModelHandlerTest, AnArchiveRootIsTitledWithTheArchive) {
    TestFileSystem::Options local;
    local.isLocal = true;
    const auto outer = TestFileSystem::make(local);
    const auto archive = TestFileSystem::make();
    // The root "/" has no name to show, so its tab takes the name of the parent file, photos.zip.
    // One level down the folder's own name, 2020, is used. Both tabs are virtual.
    archive->setParent(File(outer, Path::get("/home/u/photos.zip"), nullptr));
    archive->setUnderlyingFileSystem(outer);

    handler->folderApplied(LoadedFolder{FileInfo(archive->file("/")), std::nullopt, {}}, false, 0);
    handler->folderApplied(LoadedFolder{FileInfo(archive->file("/2020")), std::nullopt, {}}, false, 0);

    EXPECT_EQ(pane->log, (std::vector<std::string>{"lazy 0", "tab photos.zip virtual", "preview", "lazy 0",
                                                   "tab 2020 virtual", "preview"}));
    // Not local: the terminal stays where it is.
    EXPECT_TRUE(pane->folderTerminal->folders.empty());
    // The history keeps local folders only.
    EXPECT_TRUE(pane->paneHistory.items().empty());
}

// List handlers hear of each state change, but the menu refresh waits for the main queue and
// several requests fold into one: three updates give three "state" calls and one "menu".
TEST_F(PaneModelHandlerTest, TheMenuIsRefreshedOncePerTurn) {
    handler->stateUpdated();
    handler->stateUpdated();
    handler->stateUpdated();
    EXPECT_EQ(std::count(pane->log.begin(), pane->log.end(), "menu"), 0);
    platform::MainQueue::shared().drain();
    EXPECT_EQ(std::count(pane->log.begin(), pane->log.end(), "menu"), 1);
    EXPECT_EQ(pane->handler->calls, (std::vector<std::string>{"state", "state", "state"}));

    // A request after the drain has to queue a refresh again. If the mark of a pending refresh
    // outlived its turn, the count would stay at 1.
    handler->stateUpdated();
    platform::MainQueue::shared().drain();
    EXPECT_EQ(std::count(pane->log.begin(), pane->log.end(), "menu"), 2);
}

} // namespace
} // namespace tovra::test
