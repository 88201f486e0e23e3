/*
 * Tests what MutableListModel builds on top of a list's basic operations, such as active files,
 * inverting, cursor moves, quick select and the check for write access, and then its Lua members.
 * MemoryList supplies the basic operations over a plain vector of rows. Its state is public, so a
 * test can set the cursor, selection or folder directly, run one operation and look at the result.
 * The Lua fixture publishes such a list as a global and runs scripts against it.
 */
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/StorageDeviceInfo.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <gtest/gtest.h>
#include <set>

namespace tovra {
namespace {

using ostrel::IntRange;
using test::TestFileSystem;

// A list of rows in memory; row 0 is the go-up row when withUp.
class MemoryList final : public MutableListModel {
public:
    // With the go-up row in front, the files move down by one: row 1 is /f0 and row 2 is /f1.
    MemoryList(const std::shared_ptr<TestFileSystem>& fs, int files, bool withUp) {
        if (withUp)
            rows.push_back(ListModelItem::up(FileInfo(fs->file("/"))));
        for (int i = 0; i < files; ++i)
            rows.push_back(ListModelItem::file(FileInfo(fs->file("/f" + std::to_string(i)))));
    }

    std::optional<FileInfo> folderInfo() const override { return shown; }
    std::int64_t count() const override { return static_cast<std::int64_t>(rows.size()); }
    // at throws for an index out of range; a negative one becomes a huge unsigned number in the
    // cast and so throws too.
    ListModelItem item(std::int64_t index) const override { return rows.at(static_cast<std::size_t>(index)); }
    std::int64_t currentIndex() const override { return cursor; }
    // Takes the index unchecked, so a test that sees a bad index ignored is seeing the work of the
    // caller.
    void setCurrentIndex(std::int64_t index) override { cursor = index; }
    std::int64_t selectedCount() const override { return static_cast<std::int64_t>(selected.size()); }
    std::vector<std::int64_t> selectedIndices() const override { return {selected.begin(), selected.end()}; }
    bool isSelected(std::int64_t index) const override { return selected.contains(index); }
    // The upper end of the range is not included. The go-up row is passed over without an error,
    // so a range over the whole list selects just the files.
    void select(IntRange range) override {
        for (auto i = range.lower; i < range.upper; ++i)
            if (!rows.at(static_cast<std::size_t>(i)).isUp())
                selected.insert(i);
    }
    // Erasing an index that isn't selected does nothing, so the range may cover unselected rows.
    void deselect(IntRange range) override {
        for (auto i = range.lower; i < range.upper; ++i)
            selected.erase(i);
    }
    // Goes through select, so the go-up row is dropped here as well, and duplicates collapse in
    // the set.
    void setSelectedIndices(const std::vector<std::int64_t>& indices) override {
        selected.clear();
        for (auto i : indices)
            select(i);
    }
    // Notes each call as force, 1 or 0, and the name, or "-" without one: refresh(true, "a")
    // leaves "1:a". Overriding one overload hides the others of the base class, and the using
    // lines below bring them back.
    void refresh(bool force, const std::optional<std::string>& name) override {
        refreshes.push_back(std::to_string(force) + ":" + name.value_or("-"));
    }
    using MutableListModel::deselect;
    using MutableListModel::invertSelection;
    using MutableListModel::refresh;
    using MutableListModel::select;

    std::optional<FileInfo> shown;
    std::vector<ListModelItem> rows;
    // The value -1 means that there is no current row.
    std::int64_t cursor = -1;
    // An ordered set, so selectedIndices gives ascending indices whatever order the rows were
    // selected in.
    std::set<std::int64_t> selected;
    std::vector<std::string> refreshes;
};

std::vector<std::string> names(const std::vector<File>& files) {
    std::vector<std::string> result;
    for (const auto& file : files)
        result.push_back(file.path().rawValue());
    return result;
}

class ListModelTest : public testing::Test {
protected:
    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
};

TEST_F(ListModelTest, ActiveFilesFollowSelectionThenCursorAndNeverTheUpRow) {
    MemoryList upOnly(fs, 0, true);
    upOnly.cursor = 0;
    // The go-up row can be the current item, but it is not a current file, so nothing is active
    // although the cursor stands on a row.
    EXPECT_TRUE(upOnly.hasCurrent());
    ASSERT_TRUE(upOnly.currentItem());
    EXPECT_TRUE(upOnly.currentItem()->isUp());
    EXPECT_FALSE(upOnly.currentFile());
    EXPECT_FALSE(upOnly.hasActiveFiles());
    EXPECT_TRUE(upOnly.activeFiles().empty());

    MemoryList list(fs, 4, true);
    list.cursor = 2;
    EXPECT_EQ(names(list.activeFiles()), std::vector<std::string>{"/f1"});
    // Once something is selected the cursor no longer counts. Rows 4 and 1 are /f3 and /f0, and
    // they come back in row order, not in the order of selection.
    list.select(4);
    list.select(1);
    EXPECT_EQ(names(list.activeFiles()), (std::vector<std::string>{"/f0", "/f3"}));

    // Neither a selection nor a cursor is set here, so there is nothing to act on.
    MemoryList none(fs, 3, false);
    EXPECT_FALSE(none.hasActiveFiles());
    EXPECT_TRUE(none.activeFileInfos().empty());
}

TEST_F(ListModelTest, InvertSelectionAndCursorMoves) {
    MemoryList list(fs, 5, false);
    list.invertSelection();
    EXPECT_EQ(list.selectedCount(), 5);

    list.selected = {1, 3};
    list.invertSelection();
    EXPECT_EQ(list.selectedIndices(), (std::vector<std::int64_t>{0, 2, 4}));

    MemoryList withUp(fs, 4, true);
    withUp.selected = {1, 3};
    // Row 0 was not selected before, yet inverting doesn't select it, because it is the go-up row.
    withUp.invertSelection();
    EXPECT_EQ(withUp.selectedIndices(), (std::vector<std::int64_t>{2, 4}));

    MemoryList empty(fs, 0, false);
    // An empty list has no bottom row, so the cursor has to stay at -1.
    empty.moveCursorToBottom();
    EXPECT_EQ(empty.cursor, -1);
    MemoryList seven(fs, 7, false);
    seven.moveCursorToBottom();
    EXPECT_EQ(seven.cursor, 6);
}

TEST_F(ListModelTest, QuickSelectMatchStopsAtTheStart) {
    MemoryList list(fs, 4, false);
    const auto wrap = [&](std::int64_t i) { return (i + 1) % list.count(); };
    // Without a matcher every row matches: the next one.
    EXPECT_EQ(list.findQuickSelectMatch(1, wrap), 2);
    // The step from -1 would lead to row 0, but without a row to start from the answer stays -1.
    EXPECT_EQ(list.findQuickSelectMatch(-1, wrap), -1);
    // A step that returns to its start, or one that leads to -1, ends the search with the starting
    // row, so the search doesn't run on without end.
    EXPECT_EQ(list.findQuickSelectMatch(2, [](std::int64_t i) { return i; }), 2);
    EXPECT_EQ(list.findQuickSelectMatch(0, [](std::int64_t) { return -1; }), 0);
}

// Writable only with every piece there: the folder, its file system's write access, a device, and that
// device not read-only.
TEST_F(ListModelTest, MutableFileSystemNeedsAWritableFileSystemOnAWritableDevice) {
    const auto device = [](StorageDeviceFlags flags) {
        return StorageDeviceInfo({1, 2}, 0, 512, 512, 1, 1, 1, 1, 1, "ext4", "/", "/dev/x", flags);
    };
    // The feature set given here names only dateAdded, and the lack of write access in it is what
    // makes this file system read-only.
    TestFileSystem::Options readOnlyOptions;
    readOnlyOptions.features = {FileSystemFeature::dateAdded};
    const auto readOnly = TestFileSystem::make(readOnlyOptions);
    struct Case {
        const char* what;
        std::shared_ptr<TestFileSystem> fileSystem;
        bool hasFolder;
        // Empty means that nothing is known about the device, which counts as not writable; a
        // known device with no flags set counts as writable.
        std::optional<StorageDeviceFlags> deviceFlags;
        bool mutable_;
    };
    const Case cases[] = {
        {"no folder", fs, false, StorageDeviceFlags::local, false},
        {"a writable device", fs, true, StorageDeviceFlags::local, true},
        {"a device without flags", fs, true, StorageDeviceFlags{}, true},
        {"a read-only device", fs, true, StorageDeviceFlags::local | StorageDeviceFlags::readOnly, false},
        {"no device information", fs, true, std::nullopt, false},
        {"a file system without write access", readOnly, true, StorageDeviceFlags::local, false},
    };
    for (const auto& c : cases) {
        MemoryList list(c.fileSystem, 1, false);
        if (c.hasFolder) {
            FileInfo info(c.fileSystem->file("/"));
            if (c.deviceFlags)
                info.deviceInfo = device(*c.deviceFlags);
            list.shown = info;
        }
        EXPECT_EQ(list.isMutableFileSystem(), c.mutable_) << c.what;
    }
}

class ListModelLuaTest : public ListModelTest {
protected:
    void SetUp() override {
        list->cursor = 1;
        vm->push(std::shared_ptr<MutableListModel>(list));
        vm->setGlobal("list");
    }

    // For scripts that must fail. If one succeeds, the check here fails, and the empty text
    // returned makes a search for the message fail too.
    std::string error(const std::string& code) {
        const auto outcome = test::runLua(*vm, code);
        EXPECT_TRUE(outcome.error) << code;
        return outcome.error.value_or("");
    }

    // The base fixture's members are built first, so fs is ready when the rows are made from it.
    std::shared_ptr<MemoryList> list = std::make_shared<MemoryList>(fs, 3, true);
    std::shared_ptr<ostrel::LuaVirtualMachine> vm = vimbra::makeLuaVirtualMachine(true);
};

TEST_F(ListModelLuaTest, MembersReadAndChangeTheModel) {
    // The range from 3 to 4 covers row 3 alone, so with row 2 two rows are selected. The
    // assignment of 99 lies outside the four rows and leaves the cursor at 1 without raising an
    // error.
    const auto outcome = test::runLua(*vm, R"(
        list:select(2)
        list:select({from = 3, to = 4})
        list:refresh()
        list:refresh(false)
        list:refresh(true, "a")
        list.currentIndex = 99
        local item = list:getItem(0)
        return #list, list.selectedCount, item.kind, list.currentIndex, list.hasActiveFiles)");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    ASSERT_EQ(outcome.values.size(), 5u);
    EXPECT_EQ(outcome.values[0].as<std::int64_t>(), 4);
    EXPECT_EQ(outcome.values[1].as<std::int64_t>(), 2);
    EXPECT_EQ(outcome.values[2].as<std::string>(), "up");
    EXPECT_EQ(outcome.values[3].as<std::int64_t>(), 1);
    // A refresh without arguments is a forced one.
    EXPECT_EQ(list->refreshes, (std::vector<std::string>{"1:-", "0:-", "1:a"}));
    // Whether the folder can be written to is the native API's alone.
    const auto hidden = test::runLua(*vm, "return list.isMutableFileSystem == nil");
    ASSERT_FALSE(hidden.error) << *hidden.error;
    ASSERT_EQ(hidden.values.size(), 1u);
    EXPECT_TRUE(hidden.values[0].as<bool>());
}

TEST_F(ListModelLuaTest, BadArgumentsAndOutOfRangeRowsRaiseErrors) {
    EXPECT_NE(error("list:select('x')")
                  .find("Unexpected value for parameter #1 'index'. Allowed types: integer, range."),
              std::string::npos);
    EXPECT_NE(error("list:invertSelection(1, 2)").find("Unexpected argument count"), std::string::npos);
    EXPECT_NE(error("list:refresh(5)").find("bad argument #1 to 'refresh' (boolean expected, got number)"),
              std::string::npos);
    // Valid rows are 0 to 3. A range that starts inside but ends beyond them is refused, and so is
    // one whose end lies before its start.
    for (const auto* code : {"list:getItem(4)", "list:isSelected(-1)", "list:select(7)",
                             "list:deselect({from = 2, to = 9})", "list:invertSelection({from = 3, to = 1})"})
        EXPECT_NE(error(code).find("out of range"), std::string::npos) << code;
    list->cursor = -1;
    EXPECT_NE(error("list:selectCurrent()").find("no current row"), std::string::npos);
    // No failed call may leave part of its work behind, so the selection is still empty after all
    // of them.
    EXPECT_TRUE(list->selected.empty());
}

TEST_F(ListModelLuaTest, ItemTableReadsOnlyKnownKinds) {
    const FileInfo info(fs->file("/f0"));
    vm->push(ListModelItem::file(info));
    auto item = ostrel::get<ListModelItem>(*vm, -1);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isFile());
    // The new string lies on top of the table, which is therefore at -2 for setFieldRaw; storing
    // it takes the string off, so -1 is the table again and a single pop clears the stack.
    vm->pushString("dir");
    vm->setFieldRaw(-2, "kind", true);
    EXPECT_FALSE(ostrel::get<ListModelItem>(*vm, -1));
    vm->pop();
}

} // namespace
} // namespace tovra
