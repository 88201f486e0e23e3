/*
 * Checks the list's columns: their order and ids, the ordering each one offers, and the text of
 * each cell. Cell texts come from a table of file entries run through the columns in manager order
 * with a fake Metrics, so the expected strings depend on no locale or time zone. What an entry's
 * fields mask declares as read decides between a value, a fallback and a blank. The last test uses
 * real files on the local disk to tie the "added" column to the modification date, both as text
 * and as an ordering.
 */
#include "Tovra/ListView/TableColumn.h"

#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/tests/ListModelFixtures.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/FileComparator.h"
#include "TovraApi/FileModel/ListOrdering.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/UI/ListModelItem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tovra {
namespace {

class FakeMetrics final : public Metrics {
public:
    // Keeps the raw number in the text, so that a cell reveals which of the three dates it was
    // made from.
    std::string formatDate(std::int64_t seconds) const override { return "date " + std::to_string(seconds); }
    std::string formatSize(std::int64_t bytes) const override { return std::to_string(bytes) + " B"; }
};

TEST(TableColumnTest, ColumnsInOrderFoundByExactId) {
    const TableColumnManager manager;
    std::vector<std::string> ids;
    for (const auto& column : manager.columns()) {
        ids.emplace_back(column->id());
        // Some columns cannot be sorted by and have a null comparator. Where there is one its id
        // equals the column's, so one id serves for both.
        if (column->comparator()) {
            EXPECT_EQ(column->comparator()->id(), column->id());
        }
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"name", "size", "extension", "added", "created", "modified",
                                             "permissions", "permissionsCompact"}));
    ASSERT_NE(manager.column("size"), nullptr);
    EXPECT_EQ(manager.column("size")->title(), "Size");
    EXPECT_EQ(manager.column("size")->defaultWidth(), 80);
    EXPECT_EQ(manager.column("permissions")->comparator(), nullptr);
    // Ids are matched exactly, including case; a miss gives null, so callers must check.
    for (const char* missing : {"Size", "fileName", ""})
        EXPECT_EQ(manager.column(missing), nullptr) << missing;
}

TEST(TableColumnTest, OrderingColumnsFallBackToTheNameOrder) {
    const TableColumnManager manager;
    for (const char* id : {"size", "modified", "extension", "added", "created", "name"})
        EXPECT_EQ(manager.ordering(id)->id(), id);
    // The permission columns exist but have no comparator, and the others are no column ids. Both
    // kinds end at the name ordering, so the result can be used without a null check.
    for (const char* id : {"fileName", "permissions", "permissionsCompact", "Size", ""})
        EXPECT_EQ(manager.ordering(id)->id(), "name") << id;
}

TEST(TableColumnTest, CellTexts) {
    const TableColumnManager manager;
    const FakeMetrics metrics;
    const test::EntryMaker entries;

    // Just the mode counts as read: the size shows as "--", and the dates stay blank because there
    // is no modification date to fall back to.
    FileInfo sizeUnknown = entries.folder("unread");
    sizeUnknown.fields = FileInfoFields::mode;
    FileInfo datesUnread = entries.file("a.txt", 12);
    datesUnread.fields = FileInfoFields::mode | FileInfoFields::size | FileInfoFields::dateModified;
    datesUnread.dateModified = 500;
    // These two values are set without their bits in fields. They must be ignored: the cells show
    // 500, not 7 or 8.
    datesUnread.dateAdded = 7;
    datesUnread.dateCreated = 8;
    FileInfo allDates = entries.file("b.tar.gz", 0);
    allDates.fields = allDates.fields | FileInfoFields::dateAdded;
    allDates.dateAdded = 1;
    allDates.dateCreated = 2;
    allDates.dateModified = 3;
    FileInfo noDates = entries.file("c");
    // Without the mode bit the permission cells are blank, unlike a mode that was read as 0, which
    // shows "--- --- ---" and "000".
    noDates.fields = FileInfoFields::size;
    FileInfo group = entries.file("g");
    // Octal: 0100000 marks a regular file, and 640 gives rw- for the owner, r-- for the group and
    // --- for others.
    group.mode = 0100640;
    FileInfo none = entries.file("z");
    none.mode = 0;
    FileInfo special = entries.file("s");
    special.mode = 0104755; // set-user-id is not shown

    struct Case {
        const char* what;
        ListModelItem item;
        std::vector<std::string>
            cells; // name, size, extension, added, created, modified, permissions, compact
    };
    // The extension is what follows the first dot, so "b.tar.gz" gives "tar.gz". A plain folder
    // has none even with a dot in its name, while a package does. A size of zero reads "Empty" for
    // folders and packages but "0 B" for files.
    const Case cases[] = {
        {"go-up row", ListModelItem::up(entries.folder("d")), {"..", "", "", "", "", "", "", ""}},
        {"empty folder",
         ListModelItem::file(entries.folder("photos.2020")),
         {"photos.2020", "Empty", "", "date 0", "date 0", "date 0", "rwx r-x r-x", "755"}},
        {"folder size not read",
         ListModelItem::file(sizeUnknown),
         {"unread", "--", "", "", "", "", "rwx r-x r-x", "755"}},
        {"package",
         ListModelItem::file(entries.package("Tool.app")),
         {"Tool.app", "Empty", "app", "date 0", "date 0", "date 0", "rwx r-x r-x", "755"}},
        {"dates fall back to modified",
         ListModelItem::file(datesUnread),
         {"a.txt", "12 B", "txt", "date 500", "date 500", "date 500", "rw- r-- r--", "644"}},
        {"every date read",
         ListModelItem::file(allDates),
         {"b.tar.gz", "0 B", "tar.gz", "date 1", "date 2", "date 3", "rw- r-- r--", "644"}},
        {"nothing but the size", ListModelItem::file(noDates), {"c", "0 B", "", "", "", "", "", ""}},
        {"0o100640",
         ListModelItem::file(group),
         {"g", "0 B", "", "date 0", "date 0", "date 0", "rw- r-- ---", "640"}},
        {"mode 0",
         ListModelItem::file(none),
         {"z", "0 B", "", "date 0", "date 0", "date 0", "--- --- ---", "000"}},
        {"special bits",
         ListModelItem::file(special),
         {"s", "0 B", "", "date 0", "date 0", "date 0", "rwx r-x r-x", "755"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> cells;
        // Cells are gathered in the manager's column order, so a new or moved column changes each
        // expected row above.
        for (const auto& column : manager.columns())
            cells.push_back(column->cellText(c.item, metrics));
        EXPECT_EQ(cells, c.cells) << c.what;
    }
}

// Linux keeps no date added and some file systems no creation date: on the local disk the "added" column
// shows each file's modification date, not the start of 1970, and ordering by it orders by that date.
TEST(TableColumnTest, TheAddedColumnOfALocalFileShowsAndOrdersByItsModificationDate) {
    const test::TempFolder tmp;
    const auto fileSystem =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    const TableColumnManager manager;
    const FakeMetrics metrics;
    struct Made {
        const char* name;
        // The dates run against the names: by name the order would be a, b, c, by date it is b, c,
        // a. A silent fallback to the name order would fail the test.
        std::int64_t modified;
    } const made[] = {{"a-newest", 3000000}, {"b-oldest", 1000000}, {"c-middle", 2000000}};
    std::vector<FileInfo> infos;
    for (const Made& m : made) {
        const std::string path = tmp.write(m.name, m.name);
        // The first entry is the access time, the second the modification time. This has to follow
        // the write, which sets the modification time to now.
        const timespec times[2] = {{m.modified, 0}, {m.modified, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        // What a pane's listing reads, and the date added on its own.
        infos.push_back(fileSystem->get(Path::get(path))
                            .readInfo(FileInfoFields::stat | FileInfoFields::hiddenAttribute |
                                      FileInfoFields::darwinAttributes | FileInfoFields::dateAdded));
        const auto added = manager.column("added")->cellText(ListModelItem::file(infos.back()), metrics);
        EXPECT_EQ(added, "date " + std::to_string(m.modified)) << m.name;
        EXPECT_EQ(added, manager.column("modified")->cellText(ListModelItem::file(infos.back()), metrics));
    }
    // Sorted with the oldest first: 1000000, 2000000, 3000000.
    ListOrdering(manager.ordering("added"), true, false).sort(infos);
    std::vector<std::string> names;
    for (const auto& info : infos)
        names.push_back(info.name());
    EXPECT_EQ(names, (std::vector<std::string>{"b-oldest", "c-middle", "a-newest"}));
}

} // namespace
} // namespace tovra
