/*
 * Checks a file system view that lays analysed folder sizes over a disk and keeps them in step
 * with changes. Deletes and renames through the view adjust the sums by the sizes in its tree,
 * while recounts, flushes and watches measure what is on the disk. Most tests build a small disk
 * and a DiskUsageNode tree, make a change and compare the sums of the folders along the path. The
 * others cover listing, file info, the status text and the context menu.
 */
#include "Tovra/FileSystems/DiskUsageFileSystem.h"

#include "PaneFakes.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/FileSystems/DiskUsageContextMenuItemProvider.h"
#include "Tovra/FileSystems/DiskUsageStatusListModelHandler.h"
#include "Tovra/Operations/FlushTask.h"
#include "Tovra/Panes/PaneViewImpl.h"
#include "Tovra/tests/TaskRunner.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovra {
namespace {

// Decimal, and PlainMetrics divides by the same value, so 40 * MB is shown as "40 MB".
constexpr std::int64_t MB = 1000 * 1000;

// /home/u/data analysed: a (20 MB) holding b (10 MB, with "big", 10 MB) and c (10 MB); x (10 MB) holding y
// (10 MB). Every folder above data has data's 40 MB.
struct DiskUsageFixture {
    std::shared_ptr<test::TestFileSystem> disk = test::TestFileSystem::make({.isLocal = true});
    std::shared_ptr<DiskUsageFileSystem> view;

    // The files hold a few bytes while their nodes claim megabytes. A test can thus tell where a
    // size came from: "big" is 10 MB by its node but 10 bytes by the disk.
    DiskUsageFixture() {
        disk->addFile("/home/u/data/a/b/big", "0123456789");
        disk->addFile("/home/u/data/a/c", "c");
        disk->addFile("/home/u/data/x/y", "y");
        disk->addFile("/home/u/data/small", "12345"); // not in the tree
        disk->addFolder("/home/u/other");
        disk->addFolder("/home/u/data/unknown");

        // Node paths start at the analysed folder, so "/a" is /home/u/data/a; DiskUsageNode::tree
        // then places them under the real path. The children add up to 30 MB of the 40, so a sum
        // worked out again from the nodes would not match the stored one.
        DiskUsageNode data(40 * MB);
        data.insert(Path::get("/a"), DiskUsageNode(20 * MB));
        data.insert(Path::get("/a/b"), DiskUsageNode(10 * MB));
        data.insert(Path::get("/a/b/big"), DiskUsageNode(10 * MB));
        data.insert(Path::get("/a/c"), DiskUsageNode(10 * MB));
        data.insert(Path::get("/x"), DiskUsageNode(10 * MB));
        data.insert(Path::get("/x/y"), DiskUsageNode(10 * MB));
        view = std::make_shared<DiskUsageFileSystem>(disk->file("/home/u/data"),
                                                     DiskUsageNode::tree(Path::get("/home/u/data"), data));
    }

    // The sizes of the folders along the tree, in MB (-1: no node).
    std::map<std::string, double> sizes() const {
        // Divides as double and not as integer, so a sum that is off by a few bytes does not round
        // to the expected number. A folder without a node gives -1, which keeps it apart from an
        // empty one with 0.
        std::map<std::string, double> result;
        for (const char* path : {"/", "/home", "/home/u", "/home/u/data", "/home/u/data/a",
                                 "/home/u/data/a/b", "/home/u/data/x"}) {
            const auto size = view->treeSize(Path::get(path));
            result[path] = size ? double(*size) / MB : -1;
        }
        return result;
    }
    // "/", "/home" and "/home/u" share one value, since the tree knows nothing in them but the
    // analysed folder.
    static std::map<std::string, double> expect(double root, double data, double a, double b, double x) {
        return {{"/", root},           {"/home", root},         {"/home/u", root},    {"/home/u/data", data},
                {"/home/u/data/a", a}, {"/home/u/data/a/b", b}, {"/home/u/data/x", x}};
    }
    // The file belongs to the view and not to the disk, so what is called on it also updates the
    // sizes.
    File file(const std::string& path) { return view->get(Path::get(path)); }
};

TEST(DiskUsageFileSystemTest, DeletingLowersEveryFolderAboveDownToZero) {
    {
        DiskUsageFixture fixture;
        // The 10 MB of the node come off every folder on the way up: b 10 to 0, a 20 to 10, data
        // and the folders above it 40 to 30. x lies on another branch and keeps its 10.
        fixture.file("/home/u/data/a/b/big").delete_();
        EXPECT_EQ(fixture.sizes(), DiskUsageFixture::expect(30, 30, 10, 0, 10));
        EXPECT_FALSE(fixture.disk->has("/home/u/data/a/b/big"));
    }
    {
        DiskUsageFixture fixture;
        // Trashing counts like deleting: a drops from 20 to 10, while its other child b keeps its
        // size.
        fixture.file("/home/u/data/a/c").moveToTrash();
        EXPECT_EQ(fixture.sizes(), DiskUsageFixture::expect(30, 30, 10, 10, 10));
    }
    {
        // A file the analysis did not see: its own size (5 bytes) comes off.
        DiskUsageFixture fixture;
        fixture.file("/home/u/data/small").delete_();
        // Compared in bytes, as 5 bytes would be lost in a sum rounded to megabytes.
        EXPECT_EQ(*fixture.view->treeSize(Path::get("/home/u/data")), 40 * MB - 5);
    }
    {
        // No node and no size: nothing changes.
        DiskUsageFixture fixture;
        // The folder has no node, and with readInfo failing its size cannot be read from the disk
        // either. The delete itself must still go through.
        fixture.disk->failOn(test::TestOperation::readInfo, "/home/u/data/unknown",
                             TovraError::posixRaw(EIO));
        fixture.file("/home/u/data/unknown").delete_();
        EXPECT_FALSE(fixture.disk->has("/home/u/data/unknown"));
        EXPECT_EQ(fixture.sizes(), DiskUsageFixture::expect(40, 40, 20, 10, 10));
    }
    {
        // A node larger than the folders above it takes them down to zero, not below.
        DiskUsageFixture fixture;
        // y claims 10 MB inside an x of 2 MB and a data of 4 MB. Plain subtraction would give -8
        // and -6; the sums have to stop at 0, as -1 stands for a folder without a known size.
        DiskUsageNode data(4 * MB);
        data.insert(Path::get("/x"), DiskUsageNode(2 * MB));
        data.insert(Path::get("/x/y"), DiskUsageNode(10 * MB));
        auto view = std::make_shared<DiskUsageFileSystem>(
            fixture.disk->file("/home/u/data"), DiskUsageNode::tree(Path::get("/home/u/data"), data));
        view->get(Path::get("/home/u/data/x/y")).delete_();
        for (const char* path : {"/home/u/data/x", "/home/u/data", "/home", "/"})
            EXPECT_EQ(view->treeSize(Path::get(path)), 0) << path;
    }
}

// An unreadable folder trashed, or moved within the tree or out of it, is no longer left out of the sums
// above its old place; the ones above its new place leave it out.
TEST(DiskUsageFileSystemTest, UnreadableFoldersThatGoOrMoveAreCountedWhereTheyAre) {
    // The numbers stand for "/", data, a and x, in this order, as in the table below.
    const auto counts = [](const DiskUsageFileSystem& view) {
        std::vector<std::int64_t> result;
        for (const char* path : {"/", "/home/u/data", "/home/u/data/a", "/home/u/data/x"})
            result.push_back(view.unreadableFolders(Path::get(path)));
        return result;
    };
    const struct {
        const char* what;
        std::function<void(DiskUsageFileSystem&)> change;
        std::vector<std::int64_t> counts;
    } cases[] = {
        {"as analysed", [](DiskUsageFileSystem&) {}, {1, 1, 1, 0}},
        {"trashed",
         [](DiskUsageFileSystem& view) { view.get(Path::get("/home/u/data/a/b")).moveToTrash(); },
         {0, 0, 0, 0}},
        {"moved within the tree",
         [](DiskUsageFileSystem& view) {
             // b leaves a and joins x, so a goes from 1 to 0 and x from 0 to 1. data and "/" hold
             // both places and stay at 1.
             view.get(Path::get("/home/u/data/a/b")).rename(Path::get("/home/u/data/x/b"));
         },
         {1, 1, 0, 1}},
        {"moved out of the tree",
         [](DiskUsageFileSystem& view) {
             // /home/u/other is below "/" as well, yet the count of "/" drops to 0, because the
             // tree covers the analysed folder alone.
             view.get(Path::get("/home/u/data/a/b")).rename(Path::get("/home/u/other/b"));
         },
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        DiskUsageFixture fixture;
        // The count is set on b and on both folders above it, since a node's number covers itself
        // and what lies below. The size of -1 says that b could not be summed up.
        DiskUsageNode data(40 * MB);
        data.unreadableFolders = 1;
        DiskUsageNode a(20 * MB);
        a.unreadableFolders = 1;
        data.insert(Path::get("/a"), a);
        DiskUsageNode b(-1);
        b.unreadableFolders = 1;
        data.insert(Path::get("/a/b"), b);
        data.insert(Path::get("/x"), DiskUsageNode(10 * MB));
        const auto view = std::make_shared<DiskUsageFileSystem>(
            fixture.disk->file("/home/u/data"), DiskUsageNode::tree(Path::get("/home/u/data"), data));
        c.change(*view);
        EXPECT_EQ(counts(*view), c.counts) << c.what;
    }
}

TEST(DiskUsageFileSystemTest, AFailedDeleteChangesNoSize) {
    DiskUsageFixture fixture;
    // The disk refuses the delete and the error reaches the caller. Sizes may change after the
    // disk call has succeeded, not before, or a would be 10 MB short of a file that is still
    // there.
    fixture.disk->failOn(test::TestOperation::delete_, "/home/u/data/a/c", TovraError::posixRaw(EACCES));
    EXPECT_THROW(fixture.file("/home/u/data/a/c").delete_(), TovraError);
    EXPECT_EQ(fixture.sizes(), DiskUsageFixture::expect(40, 40, 20, 10, 10));
}

TEST(DiskUsageFileSystemTest, RenamesMoveNodesAndTheirSizes) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        std::map<std::string, double> sizes;
        const char* node; // where the moved node is afterwards, if anywhere
    };
    // Only the branches that differ change. From b to x, b goes 10 to 0, a 20 to 10 and x 10 to
    // 20, while data holds both and keeps 40. Moved to /home/u/other, the file is still below
    // /home/u, but the folders above data drop to 30 too, as their sums stand for the analysed
    // folder.
    const std::vector<Case> cases = {
        {"within its folder", "/home/u/data/a/b/big", "/home/u/data/a/b/huge",
         DiskUsageFixture::expect(40, 40, 20, 10, 10), "/home/u/data/a/b/huge"},
        {"between sibling folders: the common folder keeps its size", "/home/u/data/a/b/big",
         "/home/u/data/x/big", DiskUsageFixture::expect(40, 40, 10, 0, 20), "/home/u/data/x/big"},
        {"up into the analysed folder", "/home/u/data/a/b/big", "/home/u/data/big",
         DiskUsageFixture::expect(40, 40, 10, 0, 10), "/home/u/data/big"},
        {"out of the analysed folder", "/home/u/data/a/b/big", "/home/u/other/big",
         DiskUsageFixture::expect(30, 30, 10, 0, 10), nullptr},
    };
    for (const auto& c : cases) {
        DiskUsageFixture fixture;
        fixture.view->rename(Path::get(c.from), nullptr, Path::get(c.to));
        EXPECT_TRUE(fixture.disk->has(c.to)) << c.what;
        EXPECT_EQ(fixture.sizes(), c.sizes) << c.what;
        // The old path must lose its node, or the file would be counted in two places.
        EXPECT_FALSE(fixture.view->treeSize(Path::get(c.from))) << c.what;
        if (c.node) {
            // 10 MB can come from the moved node alone; measuring the file on the disk would give
            // 10 bytes.
            EXPECT_EQ(fixture.view->treeSize(Path::get(c.node)), 10 * MB) << c.what;
        }
    }
    // A rename that fails on the disk must leave both the sums and the node at the old path as
    // they were.
    DiskUsageFixture fixture;
    fixture.disk->failOn(test::TestOperation::rename, "/home/u/data/a/c", TovraError::posixRaw(EXDEV));
    EXPECT_THROW(fixture.view->rename(Path::get("/home/u/data/a/c"), nullptr, Path::get("/home/u/data/x/c")),
                 TovraError);
    EXPECT_EQ(fixture.sizes(), DiskUsageFixture::expect(40, 40, 20, 10, 10)) << "a failed rename";
    EXPECT_TRUE(fixture.view->treeSize(Path::get("/home/u/data/a/c")));
}

TEST(DiskUsageFileSystemTest, ListsOnlyTheAnalysedFolderAndBelowAsItsOwnFiles) {
    DiskUsageFixture fixture;
    for (const char* outside : {"/", "/home", "/home/u/other"}) {
        // Asking for the listing does not fail yet; the error comes with the first next(), so this
        // call stands outside the try.
        const auto listing = fixture.view->getChildren(Path::get(outside), nullptr);
        try {
            listing->next();
            ADD_FAILURE() << outside << " listed";
        } catch (const TovraError& error) {
            EXPECT_EQ(error, GenericErrors::unsupported()) << outside;
        }
    }
    std::vector<std::string> names;
    const auto listing = fixture.file("/home/u/data/a").getChildren();
    while (const auto file = listing->next()) {
        // Children have to belong to the view. As files of the disk, a delete or rename on them
        // would go past the sums.
        EXPECT_EQ(file->fileSystem(), fixture.view);
        names.push_back(file->path().name());
    }
    // Sorted so that the test does not depend on the order in which the disk lists its entries.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c"}));
    // The view starts at the analysed folder and not at "/", although the tree has nodes up to
    // "/".
    EXPECT_EQ(fixture.view->root().path(), Path::get("/home/u/data"));

    const auto walk = fixture.view->walk(Path::get("/home/u/data/x"), nullptr)->toArray();
    // An empty walk would let the loop below pass without checking anything.
    ASSERT_FALSE(walk.empty());
    for (const auto& entry : walk)
        EXPECT_EQ(entry.file()->fileSystem(), fixture.view);
}

TEST(DiskUsageFileSystemTest, FoldersReadTheirAnalysedSize) {
    DiskUsageFixture fixture;
    // stat includes the size, and for a folder with a node the view puts in the analysed 20 MB.
    const auto withSize = fixture.file("/home/u/data/a").readInfo(FileInfoFields::stat);
    EXPECT_TRUE(withSize.contains(FileInfoFields::size));
    EXPECT_EQ(withSize.size, 20 * MB);
    EXPECT_EQ(withSize.file.fileSystem(), fixture.view);

    // Without size among the wanted fields none is added: the fields are the same as the disk
    // gives.
    const auto without = fixture.file("/home/u/data/a").readInfo(FileInfoFields::mode);
    EXPECT_EQ(without.fields, fixture.disk->file("/home/u/data/a").readInfo(FileInfoFields::mode).fields);
    EXPECT_EQ(without.file.fileSystem(), fixture.view);

    // No node exists for "small", so the 5 bytes come from the disk.
    EXPECT_EQ(fixture.file("/home/u/data/small").readInfo(FileInfoFields::stat).size, 5)
        << "files: their own";
}

class PlainMetrics final : public Metrics {
public:
    std::string formatDate(std::int64_t seconds) const override { return std::to_string(seconds); }
    // Whole division drops the remainder, so a size of -1 would read "0 MB". The "-" expected for
    // unreadable folders must therefore come from the handler and not from here.
    std::string formatSize(std::int64_t bytes) const override { return std::to_string(bytes / MB) + " MB"; }
};

TEST(DiskUsageFileSystemTest, TheStatusTextFollowsThePanesFolder) {
    DiskUsageFixture fixture;
    auto model = std::make_shared<test::panes::FolderModel>();
    auto viewController = std::make_shared<test::panes::FakeViewController>();
    auto pane =
        std::make_shared<test::panes::FakePane>(model, std::make_shared<PaneViewImpl>(viewController, model));
    DiskUsageStatusListModelHandler handler(std::make_shared<PlainMetrics>());
    const ActionContext context(nullptr, pane, nullptr);

    // Read through the view, so the info carries a file of the view, from which the handler can
    // get at the sizes.
    model->shown = fixture.file("/home/u/data").readInfo(FileInfoFields::stat);
    handler.locationChanged(context);
    EXPECT_EQ(viewController->bar.text("core.disk.usage.size"), "40 MB");
    EXPECT_EQ(viewController->bar.texts.at("core.disk.usage.size")->position(), StatusText::Position::middle);

    // The same path, but read from the disk itself: no analysis stands behind that file, so a dash
    // replaces the old text.
    model->shown = fixture.disk->file("/home/u/data").readInfo(FileInfoFields::stat);
    handler.locationChanged(context);
    EXPECT_EQ(viewController->bar.text("core.disk.usage.size"), "-");

    // A sum that leaves unreadable folders out says so; an unreadable folder itself has no sum to show.
    DiskUsageNode data(40 * MB);
    // Set to 2 although one unreadable node is inserted below, so the text has to take the count
    // of the shown folder and not count nodes.
    data.unreadableFolders = 2;
    DiskUsageNode locked(-1);
    locked.unreadableFolders = 1;
    data.insert(Path::get("/a"), locked);
    const auto partial = std::make_shared<DiskUsageFileSystem>(
        fixture.disk->file("/home/u/data"), DiskUsageNode::tree(Path::get("/home/u/data"), data));
    model->shown = partial->get(Path::get("/home/u/data")).readInfo(FileInfoFields::stat);
    handler.locationChanged(context);
    EXPECT_EQ(viewController->bar.text("core.disk.usage.size"), "\u2265 40 MB, 2 folders unreadable");
    // The unreadable folder passes its -1 on as its size; the handler must show a dash for it and
    // not format it.
    model->shown = partial->get(Path::get("/home/u/data/a")).readInfo(FileInfoFields::stat);
    EXPECT_EQ(model->shown->size, -1);
    handler.locationChanged(context);
    EXPECT_EQ(viewController->bar.text("core.disk.usage.size"), "-");
}

// A refresh of the pane's list (after a change through the view, or Ctrl+R) shows the sum as it is then,
// not the one the folder was entered with.
TEST(DiskUsageFileSystemTest, TheStatusTextFollowsARefreshOfTheList) {
    DiskUsageFixture fixture;
    auto model = std::make_shared<test::panes::FolderModel>();
    auto viewController = std::make_shared<test::panes::FakeViewController>();
    auto pane =
        std::make_shared<test::panes::FakePane>(model, std::make_shared<PaneViewImpl>(viewController, model));
    DiskUsageStatusListModelHandler handler(std::make_shared<PlainMetrics>());
    const ActionContext context(nullptr, pane, nullptr);
    // `shown` stays as it is from here on and keeps the 40 MB read now. The later texts can be
    // right only if the handler asks the view again on each refresh.
    model->shown = fixture.file("/home/u/data").readInfo(FileInfoFields::stat);
    handler.locationChanged(context);
    ASSERT_EQ(viewController->bar.text("core.disk.usage.size"), "40 MB");

    // Takes the 10 MB of c off, from 40 to 30.
    fixture.file("/home/u/data/a/c").moveToTrash();
    handler.modelRefreshed(context);
    EXPECT_EQ(viewController->bar.text("core.disk.usage.size"), "30 MB");
    // x leaves the analysed folder with its 10 MB, from 30 to 20.
    fixture.file("/home/u/data/x").rename(Path::get("/home/u/other/x"));
    handler.modelRefreshed(context);
    EXPECT_EQ(viewController->bar.text("core.disk.usage.size"), "20 MB");
}

// What a copy writes into the view (past its calls, as the copy engine writes to the disk itself) is
// counted when the task has the view measure the item again; so is what went from the disk meanwhile.
TEST(DiskUsageFileSystemTest, RecountingAnItemFollowsWhatIsOnTheDisk) {
    // /d analysed: a (x: 65 bytes) and many (b: f, 60 bytes; c, 35 bytes): 160 bytes.
    struct Fixture {
        std::shared_ptr<test::TestFileSystem> disk = test::TestFileSystem::make({.isLocal = true});
        std::shared_ptr<DiskUsageFileSystem> view;
        // Unlike in DiskUsageFixture, the nodes match the bytes on the disk, so measuring an
        // unchanged item again gives the same sums. x and c have no nodes of their own: many's 95
        // are the 60 of b and the 35 of c.
        Fixture() {
            disk->addFile("/d/a/x", std::string(65, 'x'));
            disk->addFile("/d/many/b/f", std::string(60, 'f'));
            disk->addFile("/d/many/c", std::string(35, 'c'));
            DiskUsageNode d(160);
            d.insert(Path::get("/a"), DiskUsageNode(65));
            d.insert(Path::get("/many"), DiskUsageNode(95));
            d.insert(Path::get("/many/b"), DiskUsageNode(60));
            view = std::make_shared<DiskUsageFileSystem>(disk->file("/d"),
                                                         DiskUsageNode::tree(Path::get("/d"), d));
        }
        // -1 stands for a path without a node, to tell it from an empty folder.
        std::int64_t size(const char* path) const { return view->treeSize(Path::get(path)).value_or(-1); }
    };
    struct Case {
        const char* what;
        std::function<void(test::TestFileSystem&)> change;
        const char* recounted;
        // The sums of "/", "/d", "/d/a", "/d/many", "/d/many/b" and of the path of the last entry.
        std::vector<std::int64_t> sums;
        const char* also;
    };
    // The sums follow from the bytes. Replacing c by 100 bytes makes many 60 + 100 = 160 and "/d"
    // 65 + 160 = 225. Merging g into b makes b 60 + 40 = 100, many 100 + 35 = 135 and "/d" 200.
    // When x is gone, a stays as an empty folder with 0 and "/d" keeps many's 95.
    const Case cases[] = {
        {"a file copied into a",
         [](auto& disk) { disk.addFile("/d/a/big", std::string(5000, 'B')); },
         "/d/a/big",
         {5160, 5160, 5065, 95, 60, 5065},
         "/d/a"},
        {"a duplicated folder",
         [](auto& disk) { disk.addFile("/d/a (Copy)/x", std::string(65, 'x')); },
         "/d/a (Copy)",
         {225, 225, 65, 95, 60, 65},
         "/d/a (Copy)"},
        {"a file replaced by a larger one",
         [](auto& disk) { disk.addFile("/d/many/c", std::string(100, 'c')); },
         "/d/many/c",
         {225, 225, 65, 160, 60, 160},
         "/d/many"},
        {"a file merged into a folder",
         [](auto& disk) { disk.addFile("/d/many/b/g", std::string(40, 'g')); },
         "/d/many/b",
         {200, 200, 65, 135, 100, 100},
         "/d/many/b"},
        {"a file that went",
         [](auto& disk) { disk.file("/d/a/x").delete_(); },
         "/d/a/x",
         {95, 95, 0, 95, 60, 0},
         "/d/a"},
        {"nothing changed", [](auto&) {}, "/d/many/c", {160, 160, 65, 95, 60, 95}, "/d/many"},
        {"outside the analysed folder",
         [](auto& disk) { disk.addFile("/e/big", std::string(500, 'B')); },
         "/e/big",
         {160, 160, 65, 95, 60, 160},
         "/d"},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        // Written to the disk directly, so the view does not learn of it before recount.
        c.change(*fixture.disk);
        fixture.view->recount(Path::get(c.recounted));
        const std::vector<std::int64_t> sums{fixture.size("/"),         fixture.size("/d"),
                                             fixture.size("/d/a"),      fixture.size("/d/many"),
                                             fixture.size("/d/many/b"), fixture.size(c.also)};
        EXPECT_EQ(sums, c.sums) << c.what;
    }

    // A folder made through the view is an empty analysed one: its row reads "Empty", not "--".
    Fixture fixture;
    // The new folder gets a node with 0 at once, without a recount, and adds nothing to the
    // folders above it.
    fixture.view->get(Path::get("/d/a/new")).makeFolder(0755);
    EXPECT_EQ(fixture.size("/d/a/new"), 0);
    EXPECT_EQ(fixture.size("/d"), 160);
}

// A task's flush measures again what it wrote in every view that lists the place, also where the task wrote
// past the view (a pane's plain folder, a typed target): the view's sums follow the disk.
TEST(DiskUsageFileSystemTest, AFlushMeasuresAgainInEveryViewThatListsThePlace) {
    const auto disk = test::TestFileSystem::make({.isLocal = true});
    disk->addFile("/d/a/x", std::string(60, 'x'));
    disk->addFolder("/e");
    DiskUsageNode d(60);
    d.insert(Path::get("/a"), DiskUsageNode(60));
    const auto view =
        std::make_shared<DiskUsageFileSystem>(disk->file("/d"), DiskUsageNode::tree(Path::get("/d"), d));
    const auto other = test::TestFileSystem::make({.isLocal = true});
    struct Case {
        const char* what;
        File written;
        // The size of /d/a afterwards.
        std::int64_t a;
    };
    // The cases build on each other, as disk and view are shared. Each file has 3 bytes: a goes
    // from 60 to 63 and then to 66. The last two leave it at 66.
    const Case cases[] = {
        {"through the view", view->get(Path::get("/d/a/y")), 63},
        {"past the view, into a folder it lists", disk->file("/d/a/z"), 66},
        {"outside the analysed folder", disk->file("/e/w"), 66},
        {"on another file system", other->file("/d/a/v"), 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes to `disk` in every case, also when the file handed to the flush belongs to
        // `other`. In the last case /d/a then holds 69 bytes, but the view must stay at 66: an
        // equal path on another file system is no reason to measure.
        disk->addFile(c.written.path().rawValue(), "new");
        auto state = FlushTask::initialState({c.written});
        test::TaskRunner runner;
        ASSERT_TRUE(runner.run(FlushTask{}, state));
        EXPECT_EQ(view->treeSize(Path::get("/d/a")), c.a);
    }
}

TEST(DiskUsageFileSystemTest, FoldersOfferTheAnalysisInTheirContextMenu) {
    // The repository starts without bindings, and the provider must then offer nothing instead of
    // an entry that cannot run.
    auto actions = std::make_shared<test::panes::FakeActionRepository>();
    const ActionContext context(nullptr, nullptr, nullptr);
    DiskUsageContextMenuItemProvider provider(actions);
    EXPECT_TRUE(provider.itemsForFolder(context).empty()) << "without the action";

    std::vector<std::string> log;
    actions->bindings = {
        {*Hotkey::parse("f9"), std::make_shared<test::panes::LoggingAction<Action>>("core.disk.usage", log)}};
    const auto items = provider.itemsForFolder(context);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "core.disk.usage");
    EXPECT_EQ(items[0].category, ContextMenuItem::Category::util);
    // Files get no entry even with the action in place, as the analysis is offered for folders.
    EXPECT_TRUE(provider.itemsForFiles(context).empty());
}

// Whoever writes into a folder the view lists (another program, a task through the folder of the disk),
// the view's watch measures it again before its handler hears of it.
TEST(DiskUsageFileSystemTest, AWatchMeasuresEveryChangeAgainBeforeItsHandlerHears) {
    struct Case {
        const char* what;
        FileWatchMode mode;
        const char* watched;
        const char* written;
        const char* folder;
        std::int64_t folderSize;
        std::int64_t dataSize;
    };
    // Measuring replaces the analysed 10 MB by the bytes on the disk. x holds y with 1 byte and
    // gets 3 more, so 4; b holds "big" with 10 bytes and gets 2 more, so 12. data loses the 10 MB
    // and gains the new number: 30 MB + 4 or 30 MB + 12.
    const Case cases[] = {
        {"a file into a listed folder", FileWatchMode::folder, "/home/u/data/x", "/home/u/data/x/new",
         "/home/u/data/x", 4, 30 * MB + 4},
        {"a file deeper in a watched tree", FileWatchMode::tree, "/home/u/data", "/home/u/data/a/b/more",
         "/home/u/data/a/b", 12, 30 * MB + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskUsageFixture f;
        // The handler may run on another thread, so it hands its result over under this lock.
        std::mutex mutex;
        std::condition_variable heard;
        std::optional<std::int64_t> sizeWhenHeard;
        const auto watcher =
            f.view->watch(Path::get(c.watched), c.mode, [&](FileWatcher&, const FileWatcherEvent&) {
                const std::lock_guard lock(mutex);
                // Read inside the handler, because the order is what is tested. Read after the
                // wait, a size measured too late would pass as well.
                sizeWhenHeard = f.view->treeSize(Path::get(c.folder));
                heard.notify_all();
            });
        // The new file gets what is missing to folderSize after the 1 byte of y or the 10 bytes of
        // "big".
        f.disk->addFile(
            c.written,
            std::string(std::size_t(c.folderSize - (c.mode == FileWatchMode::folder ? 1 : 10)), 'n'));
        {
            std::unique_lock lock(mutex);
            // The condition is checked before waiting, so an event that came earlier is not
            // missed. The limit turns a lost event into a failure instead of a hang.
            ASSERT_TRUE(
                heard.wait_for(lock, platform::test::waitLimit, [&] { return sizeWhenHeard.has_value(); }));
        }
        // The handler refers to this round's locals, so the watch is ended before they go.
        watcher->dispose();
        EXPECT_EQ(sizeWhenHeard, c.folderSize);
        EXPECT_EQ(f.view->treeSize(Path::get("/home/u/data")), c.dataSize);
    }
}

} // namespace
} // namespace tovra
