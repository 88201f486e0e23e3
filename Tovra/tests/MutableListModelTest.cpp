/*
 * Drives the list model over a test file system and compares what the pane is told, as an ordered
 * list of short strings, along with the rows, cursor and selection. Reading, filtering and sorting
 * run off the main thread, so a test starts an action, lets the main queue run until the model has
 * settled, and only then looks. Taking the recorded calls also empties the record, which is how a
 * test separates the calls of its setup from those of the action. The tests on stale results block
 * a worker at a chosen point, change the model meanwhile, and check which result reaches the pane.
 * The last ones cover large folders, state kept without a capture by the pane, and quick select
 * across keyboard layouts.
 */
#include "ListModelTestSupport.h"
#include "Platform/Log/Log.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Panes/QuickSelectStateImpl.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FileComparator.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/Util/SimpleCounter.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace tovra {
namespace {

using test::ModelFixture;
using test::TestOperation;
using Calls = std::vector<std::string>;

// The same visible name in two Unicode spellings: é as one character, and e followed by a
// combining accent. They differ as bytes, so a plain string comparison would not match them.
const std::string composed = "caf\xc3\xa9";
const std::string decomposed = "cafe\xcc\x81";

// Releases threads waiting on it once opened.
class Gate {
public:
    // There is no way to close it again: once open, later calls of wait() pass straight through. A
    // test that needs to block twice needs a second gate.
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        // Counted before the main queue is woken, so the predicate that runs next finds the
        // waiter. The count never goes down, so hasWaiter() stays true after the gate has opened.
        ++m_waiting;
        // Wakes a main thread that waits in runUntil(, platform::test::waitLimit) for this.
        platform::mainQueue().async([] {});
        // The condition covers spurious wake-ups and a gate opened before this thread arrived.
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool hasWaiter() {
        std::lock_guard lock(m_mutex);
        return m_waiting > 0;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

// Gives each test two folders: /p/d with five visible entries and a hidden one, and /p/e with
// none. Nothing is loaded yet, so a test can set ordering, filter or configuration first.
struct ListModelSequences : testing::Test {
    ModelFixture f;

    void SetUp() override {
        for (const auto* name : {"b2", "a", "c", "b1"})
            f.fs->addFile(std::string("/p/d/") + name);
        f.fs->addFile("/p/d/" + composed);
        f.fs->addFile("/p/d/.hidden");
        f.fs->addFolder("/p/e");
    }
};

// Rows: .., a, b1, b2, c, café (the cursor starts on a).
TEST_F(ListModelSequences, EachOperationTellsThePaneInOrder) {
    using M = MutableListModelImpl;
    // before prepares the state and its calls are thrown away; calls lists only what action
    // causes. cursor and selected are row numbers in the list as it stands after the action, which
    // may have other rows than before it.
    struct Case {
        const char* what;
        std::function<void(M&)> before;
        std::function<void(M&)> action;
        Calls calls;
        std::int64_t cursor;
        std::vector<std::int64_t> selected = {};
        bool noGoUpRow = false;
    } const cases[] = {
        {"select by a decomposed name finds the composed entry",
         {},
         [](M& m) { EXPECT_TRUE(m.moveCursor(decomposed)); },
         {"showCursor", "stateUpdated", "showCursor"},
         5},
        {"select by a name no row has", {}, [](M& m) { EXPECT_FALSE(m.moveCursor("zz")); }, {}, 1},
        {"select by the name of the go-up target", {}, [](M& m) { EXPECT_FALSE(m.moveCursor("p")); }, {}, 1},
        {"a range over every row leaves out the go-up row",
         {},
         [](M& m) {
             // Ranges leave out their end: 0 to 6 covers rows 0 to 5, and dropping the go-up row 0
             // leaves 1 to 5.
             m.select(ostrel::IntRange{0, 6});
         },
         {"selectionChanged", "stateUpdated"},
         1,
         {1, 2, 3, 4, 5}},
        {"a range without a go-up row",
         [](M& m) {
             auto config = m.configuration();
             config.showGoUpFolder = false;
             m.setConfiguration(config);
             // Setting the same value still recalculates, which puts the new configuration into
             // the rows before the action runs. Without "..", a moves from row 1 to row 0 and the
             // cursor goes with it.
             m.setShowHiddenFiles(false);
         },
         [](M& m) {
             m.select(ostrel::IntRange{0, 2});
         },
         {"selectionChanged", "stateUpdated"},
         0,
         {0, 1},
         true},
        {"a range past the end is cut at the last row",
         {},
         [](M& m) {
             m.select(ostrel::IntRange{4, 100});
         },
         {"selectionChanged", "stateUpdated"},
         1,
         {4, 5}},
        {"an empty range changes nothing but still notifies",
         {},
         [](M& m) {
             m.select(ostrel::IntRange{2, 2});
         },
         {"selectionChanged", "stateUpdated"},
         1},
        {"an inverted range changes nothing",
         {},
         [](M& m) {
             m.select(ostrel::IntRange{4, 2});
         },
         {"selectionChanged", "stateUpdated"},
         1},
        {"inverting a range",
         [](M& m) {
             m.select(ostrel::IntRange{1, 3});
         },
         [](M& m) {
             // Rows 1 and 2 were selected, so inverting 0 to 5 clears them and selects 3, 4 and 5;
             // row 0 is the go-up row and stays out.
             m.invertSelection(ostrel::IntRange{0, 6});
         },
         {"selectionChanged", "stateUpdated"},
         1,
         {3, 4, 5}},
        {"selected indices leave out the go-up row and rows outside the list",
         {},
         [](M& m) {
             m.setSelectedIndices({0, 2, 99, -3});
         },
         {"selectionChanged", "stateUpdated"},
         1,
         {2}},
        {"a cursor outside the list is ignored",
         {},
         [](M& m) {
             // 6 equals the row count and is therefore one past the last row. Of the negative
             // numbers, -1 is the one with a meaning, no cursor, as the next case shows.
             m.setCurrentIndex(6);
             m.setCurrentIndex(-2);
         },
         {},
         1},
        {"the cursor can be taken away",
         {},
         [](M& m) { m.setCurrentIndex(-1); },
         {"showCursor", "stateUpdated"},
         -1},
        {"quick select wraps to a match before the cursor",
         [](M& m) { m.setCurrentIndex(4); },
         [](M& m) { m.mutableQuickSelect().setQuery("a"); },
         {"showCursor", "stateUpdated", "showCursor"},
         1},
        {"quick select matching the cursor row leaves the cursor",
         [](M& m) { m.setCurrentIndex(2); },
         [](M& m) { m.mutableQuickSelect().setQuery("b"); },
         {"showCursor"},
         2},
        {"quick select without a match flashes past row 0",
         [](M& m) { m.setCurrentIndex(3); },
         [](M& m) { m.mutableQuickSelect().setQuery("z"); },
         {"showCursor", "stateUpdated", "flash", "showCursor"},
         3},
        {"quick select without a match on row 0 does not flash",
         [](M& m) { m.setCurrentIndex(0); },
         [](M& m) { m.mutableQuickSelect().setQuery("z"); },
         {"showCursor", "stateUpdated", "showCursor"},
         0},
        {"clearing the quick select without a cursor recalculates",
         [](M& m) {
             // With no cursor, clearing the query takes the recalculating path, and the cursor
             // ends on row 1, the first entry after the go-up row. The next case has a cursor and
             // gets by with showing it.
             m.setCurrentIndex(-1);
             m.mutableQuickSelect().setQuery("b");
         },
         [](M& m) { m.mutableQuickSelect().setQuery(""); },
         {"capture light", "changed 110"},
         1},
        {"clearing the quick select with a cursor only shows it",
         [](M& m) { m.mutableQuickSelect().setQuery("b"); },
         [](M& m) { m.mutableQuickSelect().setQuery(""); },
         {"showCursor"},
         2},
        {"quick select filtering recalculates",
         [](M& m) {
             // The cursor first moves to b1 at row 2 of the full list. Filtering then leaves "..",
             // b1 and b2, so the same entry is expected at row 1.
             auto config = m.configuration();
             config.filterQuickSelectMatchedItems = true;
             m.setConfiguration(config);
         },
         [](M& m) { m.mutableQuickSelect().setQuery("b"); },
         {"showCursor", "stateUpdated", "capture light", "changed 110"},
         1},
        {"hidden files set to the same value still recalculate",
         [](M& m) { m.setCurrentIndex(3); },
         [](M& m) { m.setShowHiddenFiles(false); },
         {"capture light", "changed 110"},
         3},
        {"showing hidden files keeps the cursor on its entry",
         [](M& m) { m.setCurrentIndex(3); },
         [](M& m) { m.setShowHiddenFiles(true); },
         {"capture light", "changed 110"},
         4},
        {"a new ordering keeps the cursor on its entry",
         [](M& m) { m.setCurrentIndex(1); },
         [](M& m) { m.setOrdering(ListOrdering(NameFileComparator::instance(), false, true)); },
         {"ordering name down", "capture light", "changed 000"},
         5},
    };
    // Each case gets a fresh model over the shared test file system. The hook is set anew each
    // time because it captures this pass's fixture by reference.
    for (const auto& c : cases) {
        ModelFixture fixture;
        fixture.fs = f.fs;
        fixture.fs->setCallHook([&](TestOperation operation, const Path&) {
            // Anything but get counts as file access, and none of it may happen on the main
            // thread, where it would block the interface.
            if (operation != TestOperation::get && platform::MainQueue::isMainThread())
                ++fixture.mainThreadCalls;
        });
        fixture.loadAndSettle("/p/d");
        auto& model = *fixture.model;
        if (c.before) {
            c.before(model);
            ASSERT_TRUE(fixture.settle()) << c.what;
        }
        // Drops the calls from loading and from before, so the comparison below sees the action
        // alone.
        fixture.takeCalls();
        c.action(model);
        ASSERT_TRUE(fixture.settle()) << c.what;
        EXPECT_EQ(fixture.takeCalls(), c.calls) << c.what;
        EXPECT_EQ(model.currentIndex(), c.cursor) << c.what;
        EXPECT_EQ(model.selectedIndices(), c.selected) << c.what;
        // The count is tested first because item() throws for a row that does not exist.
        EXPECT_EQ(model.count() > 0 && model.item(0).isUp(), !c.noGoUpRow) << c.what;
        EXPECT_EQ(fixture.mainThreadCalls, 0) << c.what;
    }
}

TEST_F(ListModelSequences, LoadingAndRefreshingTellThePaneInOrder) {
    f.loadAndSettle("/p/d");
    // The number after "new" counts the folder's entries, not the rows: /p/d has five visible
    // entries and .hidden, which makes 6, and an empty folder gives 0 although it shows "..".
    EXPECT_EQ(f.takeCalls(), (Calls{"loading d", "loading d done", "changed 111", "applied /p/d new 6"}));
    EXPECT_EQ(f.rows(), (Calls{"..", "a", "b1", "b2", "c", composed}));
    EXPECT_EQ(f.model->currentIndex(), 1);

    f.model->setCurrentIndex(3);
    f.model->select(ostrel::IntRange{4, 6});
    // b0 sorts in at row 2 and pushes the later rows down by one. The cursor on b2 moves from 3 to
    // 4, and the selected c and café move from 4 and 5 to 5 and 6.
    f.fs->addFile("/p/d/b0");
    f.takeCalls();
    f.model->refresh(false);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.takeCalls(),
              (Calls{"loading d", "loading d done", "capture full", "changed 110", "applied /p/d same 7"}));
    EXPECT_EQ(f.model->currentFileInfo()->path().name(), "b2");
    EXPECT_EQ(f.model->selectedIndices(), (std::vector<std::int64_t>{5, 6}));

    f.loadAndSettle("/p/e");
    EXPECT_EQ(f.takeCalls(),
              (Calls{"loading e", "loading e done", "showCursor", "changed 111", "applied /p/e new 0"}));
    EXPECT_EQ(f.rows(), (Calls{".."}));
    EXPECT_EQ(f.model->currentIndex(), 0);
    EXPECT_EQ(f.mainThreadCalls, 0);
}

TEST_F(ListModelSequences, NewLocationClearsTheQuickSelect) {
    f.loadAndSettle("/p/d");
    f.model->mutableQuickSelect().setQuery("c");
    f.loadAndSettle("/p/e");
    EXPECT_EQ(f.model->quickSelect().query(), "");
}

// Reading a row outside the list throws, while moving the cursor or selecting there is ignored
// without a call to the pane. The go-up row lies inside the list, so asking about it is allowed:
// its raw index is -1 and it is never selected.
TEST_F(ListModelSequences, ReadsOutsideTheListThrow) {
    EXPECT_EQ(f.model->count(), 0);
    EXPECT_THROW(f.model->item(0), TovraError);
    f.model->setCurrentIndex(0);
    f.model->select(ostrel::IntRange{0, 1});
    EXPECT_TRUE(f.takeCalls().empty()) << "nothing to change before a folder is loaded";
    f.loadAndSettle("/p/d");
    EXPECT_THROW(f.model->item(6), TovraError);
    EXPECT_THROW(f.model->isSelected(-1), TovraError);
    EXPECT_THROW(f.model->rawIndex(100), TovraError);
    EXPECT_EQ(f.model->rawIndex(0), -1);
    EXPECT_FALSE(f.model->isSelected(0));
}

TEST_F(ListModelSequences, AnEmptyFolderWithoutGoUpRow) {
    f.fs->addFolder("/empty");
    auto config = f.model->configuration();
    config.showGoUpFolder = false;
    // Set before loading, so the first list is already built without the go-up row. With no rows
    // at all the cursor is -1, and neither selecting all nor moving to the top tells the pane
    // anything.
    f.model->setConfiguration(config);
    f.loadAndSettle("/empty");
    f.takeCalls();
    f.model->selectAll();
    f.model->moveCursorToTop();
    EXPECT_EQ(f.model->count(), 0);
    EXPECT_EQ(f.model->currentIndex(), -1);
    EXPECT_TRUE(f.takeCalls().empty());
}

TEST_F(ListModelSequences, SelectingAHiddenEntryThenHidingIt) {
    f.model->setShowHiddenFiles(true);
    f.loadAndSettle("/p/d");
    EXPECT_EQ(f.model->item(1).info().path().name(), ".hidden");
    // With hidden files shown, row 1 is .hidden and row 2 is a, so both are selected. Hiding
    // removes the first and moves a to row 1; showing again moves it back to row 2.
    f.model->select(ostrel::IntRange{1, 3});
    f.model->setShowHiddenFiles(false);
    ASSERT_TRUE(f.settle());
    // The hidden entry leaves the selection: what is counted is what the keys act on.
    EXPECT_EQ(f.model->selectedCount(), 1);
    EXPECT_EQ(f.model->selectedIndices(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(f.model->activeFiles().size(), 1u);
    // Shown again, it stays unselected.
    f.model->setShowHiddenFiles(true);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.model->selectedCount(), 1);
    EXPECT_EQ(f.model->selectedIndices(), (std::vector<std::int64_t>{2}));
}

TEST_F(ListModelSequences, AfterRefreshRunsOnceTheLoadIsApplied) {
    int runs = 0;
    f.model->afterRefresh([&](MutableListModel&) { ++runs; });
    EXPECT_EQ(runs, 1) << "nothing pending: at once";
    f.model->load(f.fs->file("/p/d"));
    // A load is pending now, so the block is kept back. When it runs it must already see the new
    // list: five entries and the go-up row.
    f.model->afterRefresh([&](MutableListModel& m) {
        ++runs;
        EXPECT_EQ(m.count(), 6);
    });
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(runs, 2);
}

TEST_F(ListModelSequences, PreviewFollowsTheCursor) {
    std::vector<std::int64_t> previewed;
    f.model->setPreviewHook([&](std::int64_t index) { previewed.push_back(index); });
    // The cursor that loading puts on row 1 is not previewed, and neither is taking the cursor
    // away; only the move to row 2 reaches the hook.
    f.loadAndSettle("/p/d");
    f.model->setCurrentIndex(2);
    f.model->setCurrentIndex(-1);
    EXPECT_EQ(previewed, (std::vector<std::int64_t>{2}));
}

// --- Stale results ---

TEST_F(ListModelSequences, OnlyTheLastOfTwoLoadsIsApplied) {
    Gate gate;
    f.fs->setCallHook([&](TestOperation operation, const Path& path) {
        if (operation != TestOperation::get && platform::MainQueue::isMainThread())
            ++f.mainThreadCalls;
        // Holds the worker that lists /p/d, so the second load overtakes the first.
        if (operation == TestOperation::getChildren && path == Path::get("/p/d"))
            gate.wait();
    });
    f.model->load(f.fs->file("/p/d"));
    ASSERT_TRUE(
        platform::MainQueue::shared().runUntil([&] { return gate.hasWaiter(); }, platform::test::waitLimit));
    f.model->load(f.fs->file("/p/e"));
    // Settling has to work while the first listing is still held: the model waits for the load
    // last asked for, not for the one it replaced.
    ASSERT_TRUE(f.settle());
    gate.open();
    // The iterator is disposed of at the end of the late listing, which shows that the worker got
    // past the gate.
    ASSERT_TRUE(platform::MainQueue::shared().runUntil(
        [&] { return f.fs->callCount(TestOperation::iteratorDispose, "/p/d") == 1; },
        platform::test::waitLimit));
    // The condition is never true, so this simply runs the main queue for 300 ms, giving a late
    // result the time to show up in the calls. The expected list has no "loading d done" and no
    // second "changed".
    platform::MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(f.takeCalls(),
              (Calls{"loading d", "loading e", "loading e done", "changed 111", "applied /p/e new 0"}));
    EXPECT_EQ(f.model->folder()->path(), Path::get("/p/e"));
    EXPECT_EQ(f.mainThreadCalls, 0);
}

// A comparator that holds the sort until the test lets it go.
class HeldComparator final : public FileComparator {
public:
    explicit HeldComparator(Gate& gate) : m_gate(gate) {}
    std::string_view id() const override { return "held"; }
    // Blocks on whatever thread sorts, and a list with nothing to compare passes without waiting.
    // After the gate opens it orders by name, so the expected rows stay predictable.
    ComparisonResult compare(const FileInfo& lhs, const FileInfo& rhs) const override {
        m_gate.wait();
        return NameFileComparator::instance()->compare(lhs, rhs);
    }

private:
    Gate& m_gate;
};

// A refresh of the folder shown (a watcher event, the refresh action) while a load is on its way must
// not replace that load: the folder last asked for is the one shown, and the refresh follows it.
TEST_F(ListModelSequences, ARefreshDuringALoadKeepsTheLoad) {
    struct Case {
        const char* what;
        bool holdSort;
    };
    const Case cases[] = {
        {"while the folder is listed", false},
        {"while the listed folder is sorted", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        for (const auto* name : {"a", "b"})
            fixture.fs->addFile(std::string("/p/d/") + name);
        fixture.fs->addFolder("/p/e");
        fixture.loadAndSettle("/p/e");
        Gate gate;
        if (c.holdSort) {
            // Settles although the gate is closed, because the folder shown is empty and sorting
            // it compares nothing. The sort first blocks when /p/d is loaded.
            fixture.model->setOrdering(ListOrdering(std::make_shared<HeldComparator>(gate), true, false));
            ASSERT_TRUE(fixture.settle());
        } else {
            fixture.fs->setCallHook([&](TestOperation operation, const Path& path) {
                if (operation == TestOperation::getChildren && path == Path::get("/p/d"))
                    gate.wait();
            });
        }
        fixture.model->load(fixture.fs->file("/p/d"), "b");
        ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return gate.hasWaiter(); },
                                                           platform::test::waitLimit));
        // Added while the load is held. In the sorting case the listing is already done without c,
        // so only a refresh that reads /p/d again can show it.
        fixture.fs->addFile("/p/d/c");
        fixture.model->refresh(true);
        Calls seenAfterRefresh;
        fixture.model->afterRefresh([&](MutableListModel&) { seenAfterRefresh = fixture.rows(); });
        gate.open();
        ASSERT_TRUE(fixture.settle());
        EXPECT_EQ(fixture.model->folder()->path(), Path::get("/p/d"));
        EXPECT_EQ(fixture.rows(), (Calls{"..", "a", "b", "c"})) << "the refresh lists the loaded folder";
        EXPECT_EQ(seenAfterRefresh, fixture.rows()) << "the after-refresh block waits for that refresh";
        const auto current = fixture.model->currentFileInfo();
        // The name to select was given to load(), not to refresh(), and must survive the refresh
        // that follows.
        EXPECT_EQ(current ? current->path().name() : "", "b");
    }
}

TEST_F(ListModelSequences, ANewOrderingDuringASortCalculatesThePendingFolderAgain) {
    f.loadAndSettle("/p/e");
    Gate gate;
    f.model->setOrdering(ListOrdering(std::make_shared<HeldComparator>(gate), true, false));
    f.model->load(f.fs->file("/p/d"));
    ASSERT_TRUE(
        platform::MainQueue::shared().runUntil([&] { return gate.hasWaiter(); }, platform::test::waitLimit));
    f.takeCalls();
    // The replacement calculation has to finish while the first sort still sits at the gate. It
    // must work on the pending /p/d; ordering the /p/e on display would leave the load without a
    // result.
    f.model->setOrdering(ListOrdering(NameFileComparator::instance(), false, false));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.rows(), (Calls{"..", composed, "c", "b2", "b1", "a"}));
    gate.open();
    // Lets the outdated sort finish and hand in its result. A single "changed" in the calls and
    // unchanged rows show that it was discarded.
    platform::MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(f.takeCalls(), (Calls{"ordering name down", "changed 111", "applied /p/d new 6"}));
    EXPECT_EQ(f.rows(), (Calls{"..", composed, "c", "b2", "b1", "a"}));
}

// A comparator whose every comparison throws.
class ThrowingComparator final : public FileComparator {
public:
    std::string_view id() const override { return "broken"; }
    ComparisonResult compare(const FileInfo&, const FileInfo&) const override {
        throw std::runtime_error("comparator broke");
    }
};

TEST_F(ListModelSequences, ACalculationThatThrowsGivesUpThePendingFolderAndSaysSo) {
    platform::ScopedLogCapture log;
    f.loadAndSettle("/p/e");
    // Causes no error yet, since the empty folder needs no comparison. The next load, with six
    // entries, is the first to throw.
    f.model->setOrdering(ListOrdering(std::make_shared<ThrowingComparator>(), true, false));
    ASSERT_TRUE(f.settle());
    f.takeCalls();

    f.model->load(f.fs->file("/p/d"));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.takeCalls(), (Calls{"loading d", "loading d done", "showCursor", "error comparator broke"}));
    EXPECT_TRUE(log.sink().contains("List calculation failed: comparator broke"));
    // The model goes on showing the folder it had: a failed calculation must not leave the new
    // location with the old rows.
    EXPECT_EQ(f.model->folder()->path(), Path::get("/p/e"));

    // Nothing of the failed folder is left pending: a new ordering orders the folder shown.
    f.model->setOrdering(ListOrdering(NameFileComparator::instance(), true, false));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.model->folder()->path(), Path::get("/p/e"));
    f.loadAndSettle("/p/d");
    EXPECT_EQ(f.rows(), (Calls{"..", "a", "b1", "b2", "c", composed}));

    // A large folder, whose loading would have ended with its full list, ends loading too.
    ModelFixture large(/*provisionalThreshold=*/20);
    for (int i = 0; i < 300; ++i)
        large.fs->addFile("/big/f" + std::to_string(i));
    large.model->setOrdering(ListOrdering(std::make_shared<ThrowingComparator>(), true, false));
    ASSERT_TRUE(large.settle());
    large.takeCalls();
    large.model->load(large.fs->file("/big"));
    ASSERT_TRUE(large.settle());
    EXPECT_EQ(large.takeCalls(), (Calls{"loading big", "loading big done", "error comparator broke"}));
}

TEST_F(ListModelSequences, HiddenFilesShownDuringACalculationApplyToThePendingFolder) {
    f.loadAndSettle("/p/e");
    Gate gate;
    auto config = f.model->configuration();
    // Blocks the calculation midway, when the filter comes to a. Setting it while the empty /p/e
    // is shown holds nothing.
    config.filter = [&gate](const FileInfo& info) {
        if (info.path().name() == "a")
            gate.wait();
        return true;
    };
    f.model->setConfiguration(config);
    f.model->load(f.fs->file("/p/d"));
    ASSERT_TRUE(
        platform::MainQueue::shared().runUntil([&] { return gate.hasWaiter(); }, platform::test::waitLimit));
    f.takeCalls();
    config.filter = {};
    f.model->setConfiguration(config);
    // Starts a calculation with the open filter, which must take the pending /p/d and include
    // .hidden. When the held one finishes later, its result without .hidden must not replace this
    // one.
    f.model->setShowHiddenFiles(true);
    ASSERT_TRUE(f.settle());
    gate.open();
    platform::MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(f.takeCalls(), (Calls{"changed 111", "applied /p/d new 6"}));
    EXPECT_EQ(f.rows(), (Calls{"..", ".hidden", "a", "b1", "b2", "c", composed}));
}

// Cursor and selection moved while a refresh reads the folder or calculates the list, or while hidden files
// are being shown, stay where they were moved: neither the state from before nor a name the refresh was
// asked to select takes them back.
TEST_F(ListModelSequences, CursorAndSelectionMovedDuringARefreshStay) {
    // Set on the main thread and read by workers, hence atomic. Each switch holds one stage:
    // listing the folder, or filtering when it comes to b1.
    std::atomic<bool> holdReading = false;
    std::atomic<bool> holdCalculating = false;
    auto gate = std::make_unique<Gate>();
    f.fs->setCallHook([&](TestOperation operation, const Path& path) {
        if (holdReading && operation == TestOperation::getChildren && path == Path::get("/p/d"))
            gate->wait();
    });
    auto config = f.model->configuration();
    config.filter = [&](const FileInfo& info) {
        if (holdCalculating && info.path().name() == "b1")
            gate->wait();
        return true;
    };
    f.model->setConfiguration(config);
    f.loadAndSettle("/p/d");

    struct Case {
        const char* held;
        std::atomic<bool>& hold;
        std::function<void()> start;
    };
    // Showing hidden files has to come last. It adds a row at 1 that stays, after which the fixed
    // rows used below would mean other entries: row 4 would be b2 instead of c.
    const Case cases[] = {
        {"reading the folder", holdReading, [&] { f.model->refresh(true); }},
        {"reading the folder to select a name", holdReading, [&] { f.model->refresh(true, "b1"); }},
        {"calculating the list", holdCalculating, [&] { f.model->refresh(true); }},
        {"showing hidden files", holdCalculating, [&] { f.model->setShowHiddenFiles(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        f.model->setCurrentIndex(1);
        f.model->deselect(ostrel::IntRange{0, f.model->count()});
        // An opened gate stays open, so each case needs a new one. Replacing it is possible here
        // because the previous case has settled and no worker waits on the old one.
        gate = std::make_unique<Gate>();
        c.hold = true;
        c.start();
        ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return gate->hasWaiter(); },
                                                           platform::test::waitLimit));
        // Only the worker already at the gate stays held; work started from now on passes.
        c.hold = false;
        f.model->setCurrentIndex(4);             // c
        f.model->select(ostrel::IntRange{3, 4}); // b2
        gate->open();
        ASSERT_TRUE(f.settle());
        // Checked by name and not by row, because the last case shifts the rows.
        EXPECT_EQ(f.model->currentFileInfo()->path().name(), "c");
        ASSERT_EQ(f.model->selectedCount(), 1);
        EXPECT_EQ(f.model->selectedFileInfos().at(0).path().name(), "b2");
    }
    EXPECT_EQ(f.rows(), (Calls{"..", ".hidden", "a", "b1", "b2", "c", composed}));
}

// --- Provisional first rows ---

TEST(ListModelProvisional, ALargeFolderShowsItsFirstRowsBeforeTheWholeList) {
    ModelFixture f(/*provisionalThreshold=*/20);
    // The names run from f1000 down to f701, so they are added in the reverse of their sorted
    // order, and showing the first ones found would not pass for showing the first in order.
    for (int i = 0; i < 300; ++i)
        f.fs->addFile("/big/f" + std::to_string(1000 - i));
    std::vector<std::int64_t> countsSeen;
    f.handler->onModelChanged = [&] { countsSeen.push_back(f.model->count()); };
    f.model->load(f.fs->file("/big"));
    ASSERT_TRUE(f.settle());
    // The first list has 200 entries and the go-up row, the second all 300 and the go-up row.
    EXPECT_EQ(countsSeen, (std::vector<std::int64_t>{201, 301}));
    const auto calls = f.takeCalls();
    // The loading indication ends with the full state; the pane hears of the first rows before.
    EXPECT_EQ(calls, (Calls{"loading big", "changed 111", "loading big done", "changed 111",
                            "applied /big new 300"}));
    // f701 comes before f1000 only if digits are compared as numbers; character by character,
    // f1000 would be first.
    EXPECT_EQ(f.model->item(1).info().path().name(), "f701");
}

} // namespace
} // namespace tovra

namespace tovra {
namespace {

// Without a capture of its own the model keeps cursor and selection through the preserved states.
TEST(ListModelPreservedStates, CursorAndSelectionSurviveRecalculatingAndReloading) {
    test::ModelFixture f;
    for (const auto* name : {"a", "b", "c", ".h"})
        f.fs->addFile(std::string("/d/") + name);
    MutableListModelImpl model(f.handler);
    // The fixture's settle() is not used here, as the model under test is a local one and not the
    // fixture's.
    const auto settle = [&] {
        return platform::MainQueue::shared().runUntil([&] { return !model.isBusy(); },
                                                      platform::test::waitLimit);
    };
    model.load(f.fs->file("/d"));
    ASSERT_TRUE(settle());
    model.setCurrentIndex(2);             // b
    model.select(ostrel::IntRange{3, 4}); // c
    model.setShowHiddenFiles(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.currentFileInfo()->path().name(), "b");
    EXPECT_EQ(model.selectedFileInfos().at(0).path().name(), "c");
    f.fs->addFile("/d/0");
    // The new file 0 makes six rows: "..", .h, 0, a, b and c. b has moved from row 2 to 4 and c
    // from 3 to 5, so both are checked by name.
    model.refresh(false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.count(), 6);
    EXPECT_EQ(model.currentFileInfo()->path().name(), "b");
    ASSERT_EQ(model.selectedCount(), 1);
    EXPECT_EQ(model.selectedFileInfos().at(0).path().name(), "c");
}

// A query typed with the Russian layout is read as its Latin keys only when no listed name matches it as
// typed: a Cyrillic name that matches keeps the cursor, the filtered rows and the rows the next-match keys
// visit off the Latin names.
TEST(ListModelQuickSelect, TheLayoutTranslationIsDecidedOverTheWholeList) {
    struct Case {
        const char* query;
        bool filter;
        const char* cursor;
        Calls matched;
    };
    // д shares its key with the Latin l, so translating it although Документ.txt and дом.txt match
    // would bring in list.txt. The lower-case query also finds the upper-case name.
    const Case cases[] = {
        {"д", false, "Документ.txt", {"Документ.txt", "дом.txt"}},
        {"ю", false, "юла.txt", {"юла.txt"}},
        {"дом", false, "дом.txt", {"дом.txt"}},
        // No listed name begins with ф (the hidden one is not listed): its key's letter a.
        {"ф", false, "a.txt", {"a.txt"}},
        {"д", true, "Документ.txt", {"Документ.txt", "дом.txt"}},
        {"ю", true, "юла.txt", {"юла.txt"}},
        {"ф", true, "a.txt", {"a.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.filter ? " filtering" : ""));
        ModelFixture f;
        for (const char* name :
             {"a.txt", "list.txt", "Документ.txt", "дом.txt", "ёлка.txt", "юла.txt", ".фото"})
            f.fs->addFile(std::string("/q/") + name);
        MutableListModelImpl::Options options;
        // Fixes the mode to word for this model, so the matches do not depend on a mode chosen
        // elsewhere.
        options.quickSelect = std::make_unique<QuickSelectStateImpl>(CachedValue<QuickSelectMode>(
            {std::make_shared<SimpleCounter>()}, [] { return QuickSelectMode::word; }));
        f.model = std::make_shared<MutableListModelImpl>(f.handler, std::move(options));
        auto configuration = f.model->configuration();
        configuration.filterQuickSelectMatchedItems = c.filter;
        f.model->setConfiguration(configuration);
        f.loadAndSettle("/q");
        ASSERT_EQ(f.model->currentFileInfo()->path().name(), "a.txt");

        f.model->mutableQuickSelect().setQuery(c.query);
        ASSERT_TRUE(f.settle());
        const auto cursor = f.model->currentFileInfo();
        EXPECT_EQ(cursor ? cursor->path().name() : "-", c.cursor);
        Calls matched;
        // Asks the quick select about each row in turn, which shows the whole set of matches and
        // not just the one the cursor went to.
        for (std::int64_t row = 0; row < f.model->count(); ++row) {
            if (f.model->quickSelect().matches(f.model->item(row)))
                matched.push_back(f.model->item(row).info().path().name());
        }
        EXPECT_EQ(matched, c.matched);
        if (c.filter) {
            // The go-up row does not match the query but stays in the filtered list, so it is
            // added to the matches before comparing.
            matched.insert(matched.begin(), "..");
            EXPECT_EQ(f.rows(), matched) << "filtered rows";
        }
    }
}

} // namespace
} // namespace tovra
