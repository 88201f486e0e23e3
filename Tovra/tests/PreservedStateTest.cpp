/*
 * Checks how a list's cursor and selection are carried from an old state to a new one. The light
 * variant goes by raw index and suits entries that stay the same while rows are re-ordered or
 * filtered; the full variant goes by file and still works when files have got other indices. Tests
 * capture from one TestListState and restore into another that already holds what the model
 * computed. Two kinds of index are in play: the cursor is a display position, the selection holds
 * raw indices. A last test drives the real list model through a re-ordering and a reload.
 */
#include "Tovra/Panes/PreservedState.h"

#include "ListModelTestSupport.h"
#include "Tovra/Panes/QuickSelectStateImpl.h"
#include "Tovra/Panes/StandardPreservedStateCapture.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/UI/ListModel.h"
#include "TovraApi/Util/SimpleCounter.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace tovra {
namespace {

// A list state over named files of one file system, and the list model that shows it.
class TestListState final : public PreservableListState {
public:
    // The position in this vector is the raw index.
    std::vector<File> entries;
    std::vector<std::int64_t> rows; // raw index per display position, -1 the go-up row
    // A display position, so an index into rows and not into entries; -1 means no cursor.
    std::int64_t cursor = -1;
    // Raw indices, so the selection stays on its files when rows changes order.
    RawIndexSet selected;
    // When false, a light capture keeps nothing and a full restore changes nothing.
    bool loaded = true;

    bool hasLoadedFolder() const override { return loaded; }
    std::span<const std::int64_t> displayRawIndices() const override { return rows; }
    // Throws for the -1 of the go-up row, because the cast turns it into a huge index that at()
    // refuses.
    const File& entryFile(std::int64_t rawIndex) const override {
        return entries.at(static_cast<std::size_t>(rawIndex));
    }
    std::int64_t cursorIndex() const override { return cursor; }
    void setCursorIndex(std::int64_t index) override { cursor = index; }
    const RawIndexSet& selectedEntries() const override { return selected; }
    void setSelectedEntries(RawIndexSet rawIndices) override { selected = std::move(rawIndices); }
};

// Reads the state live through a reference, so the state must outlive the model. It translates
// display positions into raw indices and shows the go-up row as the parent folder.
class TestListModel final : public ListModel {
public:
    TestListModel(const TestListState& state, File parent) : m_state(state), m_parent(std::move(parent)) {}

    std::optional<FileInfo> folderInfo() const override { return std::nullopt; }
    std::int64_t count() const override { return static_cast<std::int64_t>(m_state.rows.size()); }
    bool isSelected(std::int64_t index) const override { return m_state.selected.contains(raw(index)); }
    ListModelItem item(std::int64_t index) const override {
        const std::int64_t r = raw(index);
        return r < 0 ? ListModelItem::up(FileInfo(m_parent))
                     : ListModelItem::file(FileInfo(m_state.entryFile(r)));
    }

private:
    // Throws std::out_of_range for a position outside the rows, -1 included, so callers must pass
    // a displayed row.
    std::int64_t raw(std::int64_t index) const { return m_state.rows.at(static_cast<std::size_t>(index)); }
    const TestListState& m_state;
    File m_parent;
};

// Compact form of a list: entries "abc" with rows {-1, 2, 0} shows the go-up row, then c, then a;
// b exists but is filtered out.
struct Snapshot {
    std::string entries; // one letter per file, by raw index
    std::vector<std::int64_t> rows;
    std::int64_t cursor;
    std::set<std::int64_t> selected;
};

class PreservedStateTest : public ::testing::Test {
protected:
    std::shared_ptr<test::TestFileSystem> fs = test::TestFileSystem::make({.isLocal = true});

    // Each letter becomes a file in /folder on the fixture's file system, so the same letter in
    // two snapshots means the same file even at another raw index.
    TestListState make(const Snapshot& snapshot) const {
        TestListState state;
        for (const char name : snapshot.entries)
            state.entries.push_back(fs->file("/folder/" + std::string(1, name)));
        state.rows = snapshot.rows;
        state.cursor = snapshot.cursor;
        state.selected = {snapshot.selected.begin(), snapshot.selected.end()};
        return state;
    }
    // Copies into an ordered set, which compares directly with the expected sets.
    static std::set<std::int64_t> sorted(const PreservableListState::RawIndexSet& set) {
        return {set.begin(), set.end()};
    }
};

// Each case: the old state, the new state as the model computed it, then the cursor and selection the
// restore leaves.
struct StateCase {
    const char* what;
    Snapshot before;
    Snapshot after;
    // A display position in the new list, while selected below holds raw indices of the new list.
    std::int64_t cursor;
    std::set<std::int64_t> selected;
};

// The old entry is looked up among the new rows first and beats a cursor the model has placed. In
// "the entry moved" row 2 held raw index 2, which now stands in row 0. If the entry is not shown,
// a placed cursor stays; without one the old position is used, cut to the last row: position 3 in
// a list of 3 rows gives 2. The kept selection replaces the new one, even when it is empty.
TEST_F(PreservedStateTest, Light) {
    const StateCase cases[] = {
        {"go-up row, ordering changed", {"abc", {-1, 0, 1, 2}, 0, {}}, {"abc", {-1, 2, 1, 0}, -1, {}}, 0, {}},
        {"the go-up row wins over a placed cursor",
         {"abc", {-1, 0, 1, 2}, 0, {}},
         {"abc", {-1, 2, 1, 0}, 2, {}},
         0,
         {}},
        {"the entry moved", {"abc", {0, 1, 2}, 2, {1}}, {"abc", {2, 1, 0}, -1, {}}, 0, {1}},
        {"the entry wins over a placed cursor", {"abc", {0, 1, 2}, 2, {}}, {"abc", {2, 1, 0}, 1, {}}, 0, {}},
        {"filtered out: old position",
         {"abcdef", {0, 1, 2, 3, 4, 5}, 3, {}},
         {"abcdef", {0, 1, 2, 4, 5}, -1, {}},
         3,
         {}},
        {"filtered out, shorter list: last row",
         {"abcde", {0, 1, 2, 3, 4}, 3, {}},
         {"abcde", {0, 1, 4}, -1, {}},
         2,
         {}},
        {"filtered out, a placed cursor stays",
         {"abcde", {0, 1, 2, 3, 4}, 3, {}},
         {"abcde", {0, 4}, 0, {}},
         0,
         {}},
        {"empty selection empties the new one",
         {"abc", {0, 1, 2}, 0, {}},
         {"abc", {0, 1, 2}, -1, {1, 2}},
         0,
         {}},
        {"selection by raw index", {"abcd", {0, 1, 2, 3}, -1, {1, 3}}, {"abcd", {3, 1}, -1, {0}}, -1, {1, 3}},
        {"empty list: no cursor", {"abc", {0, 1, 2}, 2, {}}, {"abc", {}, -1, {}}, -1, {}},
    };
    for (const StateCase& item : cases) {
        SCOPED_TRACE(item.what);
        const TestListState before = make(item.before);
        TestListState after = make(item.after);
        // after goes in with the model's own cursor and selection, so the result shows which side
        // wins.
        LightPreservedState::capture(before, true, true).restore(after);
        EXPECT_EQ(after.cursor, item.cursor);
        EXPECT_EQ(sorted(after.selected), item.selected);
    }
}

// The cursor is kept in two forms: position 1 of {-1, 2, 1, 0} holds raw index 2, and the position
// itself serves when that entry is no longer shown.
TEST_F(PreservedStateTest, LightCapture) {
    TestListState state = make({"abc", {-1, 2, 1, 0}, 1, {0}});
    const auto kept = LightPreservedState::capture(state, true, true);
    EXPECT_EQ(kept.currentRawIndex, 2);
    EXPECT_EQ(kept.currentIndex, 1);
    EXPECT_EQ(kept.selection, PreservableListState::RawIndexSet({0}));

    // What the flags leave out stays without a value, which restore can tell from an empty
    // selection.
    const auto nothing = LightPreservedState::capture(state, false, false);
    EXPECT_FALSE(nothing.currentRawIndex || nothing.currentIndex || nothing.selection);

    // A state without a loaded folder gives nothing to keep, and restoring that must leave a
    // loaded target as it is.
    state.loaded = false;
    const auto unloaded = LightPreservedState::capture(state, true, true);
    EXPECT_FALSE(unloaded.currentRawIndex || unloaded.currentIndex || unloaded.selection);
    TestListState target = make({"abc", {0, 1, 2}, 1, {2}});
    unloaded.restore(target);
    EXPECT_EQ(target.cursor, 1);
    EXPECT_EQ(sorted(target.selected), std::set<std::int64_t>{2});
}

// Unlike the light variant, a cursor placed by the model wins here. Otherwise the old file is
// tried, then the kept next file, then the old position cut to the list. In "cursor file deleted"
// c is gone and d is selected, so e is next, now in row 3. Selected files that are still shown
// stay selected under their new raw indices: of a, c and e, "excb" still has e at 0 and c at 2.
TEST_F(PreservedStateTest, Full) {
    // In the last case b and c still exist but have no row. The cursor goes to d, the next
    // unselected file, now in row 1. As c was the one selected file and is not found, the model's
    // {3} stays.
    const StateCase cases[] = {
        {"the cursor file moved", {"abcd", {0, 1, 2, 3}, 1, {}}, {"xdcba", {0, 1, 2, 3, 4}, -1, {}}, 3, {}},
        {"cursor file deleted: the next unselected row",
         {"abcde", {0, 1, 2, 3, 4}, 2, {3}},
         {"abde", {0, 1, 2, 3}, -1, {}},
         3,
         {2}},
        {"cursor and next file deleted: old position clamped",
         {"abcde", {0, 1, 2, 3, 4}, 3, {}},
         {"abc", {0, 1, 2}, -1, {}},
         2,
         {}},
        {"one of three selected files deleted",
         {"abcde", {0, 1, 2, 3, 4}, -1, {0, 2, 4}},
         {"excb", {0, 1, 2, 3}, -1, {}},
         -1,
         {0, 2}},
        {"all selected files deleted: the model's selection",
         {"abcde", {0, 1, 2, 3, 4}, -1, {0, 2}},
         {"bde", {0, 1, 2}, -1, {1}},
         -1,
         {1}},
        {"go-up row: the row of next", {"abc", {-1, 0, 1, 2}, 0, {0}}, {"bc", {-1, 0, 1}, -1, {}}, 1, {}},
        {"a placed cursor stays", {"abcd", {0, 1, 2, 3}, 1, {}}, {"abcd", {0, 1, 2, 3}, 3, {}}, 3, {}},
        {"empty list: no cursor", {"abc", {0, 1, 2}, 2, {}}, {"", {}, -1, {}}, -1, {}},
        {"filtered rows are not found", {"abcd", {0, 1, 2, 3}, 1, {2}}, {"abcd", {0, 3}, -1, {3}}, 1, {3}},
    };
    for (const StateCase& item : cases) {
        SCOPED_TRACE(item.what);
        const TestListState before = make(item.before);
        // The capture takes a model over the old state as well as the state itself, so both must
        // show the same rows.
        const TestListModel model(before, fs->file("/"));
        TestListState after = make(item.after);
        FullPreservedState::capture(model, before, true, true).restore(after);
        EXPECT_EQ(after.cursor, item.cursor);
        EXPECT_EQ(sorted(after.selected), item.selected);
    }
}

TEST_F(PreservedStateTest, FullCapture) {
    // Cursor on b; c and d are selected, so the next unselected row is e.
    const TestListState state = make({"abcde", {0, 1, 2, 3, 4}, 1, {2, 3}});
    const TestListModel model(state, fs->file("/"));
    const auto kept = FullPreservedState::capture(model, state, true, true);
    EXPECT_EQ(kept.current, fs->file("/folder/b"));
    EXPECT_EQ(kept.next, fs->file("/folder/e"));
    EXPECT_EQ(kept.currentIndex, 1);
    // Has to stop the test when there is no selection, since the next line reads it.
    ASSERT_TRUE(kept.selection);
    EXPECT_EQ(kept.selection->size(), 2u);

    // The last row has no next; the go-up row has no file.
    const TestListState last = make({"ab", {-1, 0, 1}, 2, {}});
    // The model is a temporary and gone after this statement, so what atEnd holds must not depend
    // on it.
    const auto atEnd = FullPreservedState::capture(TestListModel(last, fs->file("/")), last, true, true);
    EXPECT_EQ(atEnd.current, fs->file("/folder/b"));
    EXPECT_FALSE(atEnd.next);
    ASSERT_TRUE(atEnd.selection);
    EXPECT_TRUE(atEnd.selection->empty()) << "an empty selection is present";
    // With the cursor on the go-up row there is no current file to keep.
    const TestListState up = make({"ab", {-1, 0, 1}, 0, {}});
    EXPECT_FALSE(FullPreservedState::capture(TestListModel(up, fs->file("/")), up, true, true).current);

    // Files are equal only on the same file system.
    const auto other = test::TestFileSystem::make({.isLocal = true});
    // The same paths on another file system. A match by path alone would put the cursor on b in
    // row 0; instead it falls back to position 1.
    TestListState elsewhere;
    elsewhere.entries = {other->file("/folder/b"), other->file("/folder/c")};
    elsewhere.rows = {0, 1};
    elsewhere.selected = {1};
    kept.restore(elsewhere);
    EXPECT_EQ(elsewhere.cursor, 1) << "nothing found: the old position";
    EXPECT_EQ(sorted(elsewhere.selected), std::set<std::int64_t>{1}) << "the model's selection";

    // Nothing kept, or no folder: nothing changes.
    TestListState untouched = make({"ab", {0, 1}, -1, {0}});
    // The first restore has a loaded folder but nothing kept, the one after it has something kept
    // but no loaded folder.
    FullPreservedState::capture(model, state, false, false).restore(untouched);
    untouched.loaded = false;
    kept.restore(untouched);
    EXPECT_EQ(untouched.cursor, -1);
    EXPECT_EQ(sorted(untouched.selected), std::set<std::int64_t>{0});
    EmptyPreservedState().restore(untouched);
    EXPECT_EQ(untouched.cursor, -1);
}

// The list model with the standard captures: re-ordering keeps raw indices, a reload finds the files.
TEST(PreservedStateInModelTest, CursorAndSelectionSurviveReorderingAndReloading) {
    test::ModelFixture f;
    for (const char* name : {"a", "b", "c", "d", "e"})
        f.fs->addFile(std::string("/d/") + name);
    // The options are moved into the model, so the captures have to be set before it is built.
    MutableListModelImpl::Options options;
    options.preservedStates = std::make_shared<StandardPreservedStateCapture>();
    options.quickSelect = std::make_unique<QuickSelectStateImpl>(CachedValue<QuickSelectMode>(
        {std::make_shared<SimpleCounter>()}, [] { return QuickSelectMode::word; }));
    f.model = std::make_shared<MutableListModelImpl>(f.handler, std::move(options));
    f.loadAndSettle("/d");

    // Gives a display position, with ".." counted as a row; a name that is not listed gives the
    // number of rows.
    const auto indexOf = [&](const std::string& name) {
        const auto rows = f.rows();
        return std::find(rows.begin(), rows.end(), name) - rows.begin();
    };
    const auto cursor = [&] {
        const auto info = f.model->currentFileInfo();
        return info ? info->path().name() : std::string("-");
    };
    // Joins the names in the order the model gives them; the expected "db" follows the descending
    // rows.
    const auto selected = [&] {
        std::string names;
        for (const auto& info : f.model->selectedFileInfos())
            names += info.path().name();
        return names;
    };
    ASSERT_TRUE(f.model->moveCursor("c"));
    f.model->select(indexOf("b"));
    f.model->select(indexOf("d"));

    f.model->setOrdering(ListOrdering(NameFileComparator::instance(), false, true));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"..", "e", "d", "c", "b", "a"}));
    EXPECT_EQ(cursor(), "c");
    EXPECT_EQ(selected(), "db");

    // c is deleted behind the pane's back; b after it is selected, so the cursor goes on to a.
    f.fs->file("/d/c").delete_();
    // Without c the old raw indices no longer fit the list, so b and d have to be found again as
    // files.
    f.model->refresh(true);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"..", "e", "d", "b", "a"}));
    EXPECT_EQ(cursor(), "a");
    EXPECT_EQ(selected(), "db");
}

} // namespace
} // namespace tovra
