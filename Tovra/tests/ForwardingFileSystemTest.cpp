/*
 * Checks that file systems laid over another one hand operations down to it, with a counting test
 * disk as the bottom layer. A table of view factories is crossed with a table of file operations:
 * each pair gets a fresh disk, so counts start at zero, and one call through a file of the view
 * must show up once on the disk. The second test looks at what a plain view says about itself and
 * at which file system its files belong to.
 */
#include "Tovra/FileSystems/ForwardingFileSystem.h"

#include "Tovra/FileSystems/DiskUsageFileSystem.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <functional>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::TestFileSystem;
using test::TestOperation;

// A view that does nothing of its own.
class PlainView final : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::string name() override { return "Plain"; }
};

// /data/f (a file) and /data/d (a folder) on a local test disk.
std::shared_ptr<TestFileSystem> makeDisk() {
    auto disk = TestFileSystem::make({.isLocal = true});
    // Seven bytes: the readInfo operation expects size 7 and openInputStream reads the same text
    // back.
    disk->addFile("/data/f", "content");
    disk->addFolder("/data/d");
    return disk;
}

// Each view of a disk's /data, shown a file of the view at a path it lists.
struct View {
    const char* name;
    // Takes the disk as an argument, so that one entry can build a view over a new disk for each
    // operation.
    std::function<std::shared_ptr<FileSystem>(const std::shared_ptr<TestFileSystem>&)> make;
};

const std::vector<View>& views() {
    static const std::vector<View> all = {
        {"plain", [](const auto& disk) { return std::make_shared<PlainView>(disk->file("/data")); }},
        {"disk usage",
         [](const auto& disk) {
             // The file goes in as /f, not /data/f, because tree() is what puts this node at
             // /data. It must be inserted before the node is handed over.
             DiskUsageNode data(7);
             data.insert(Path::get("/f"), DiskUsageNode(7));
             return std::make_shared<DiskUsageFileSystem>(disk->file("/data"),
                                                          DiskUsageNode::tree(Path::get("/data"), data));
         }},
        {"flatten",
         [](const auto& disk) {
             // The list names the four paths that the operations use. /data/new and /data/link are
             // not on the disk yet; makeFolder and makeSymbolicLink create them.
             return std::make_shared<FlattenFileSystem>(
                 disk->file("/data"), std::vector{disk->file("/data/f"), disk->file("/data/d"),
                                                  disk->file("/data/new"), disk->file("/data/link")});
         }},
    };
    return all;
}

TEST(ForwardingFileSystemTest, EveryViewPassesEachOperationOnItsFilesToTheDiskOnce) {
    // The counted operation can differ from the name: renameWithoutReplacing is counted as a
    // rename.
    struct Operation {
        const char* name;
        TestOperation counted;
        const char* path;
        std::function<void(const File&)> call;
    };
    // The getChildren and walk entries also call next(), so that work put off until the first
    // entry is asked for is counted too.
    const std::vector<Operation> operations = {
        {"exists", TestOperation::exists, "/data/f", [](const File& f) { EXPECT_TRUE(f.exists()); }},
        {"getChildren", TestOperation::getChildren, "/data/d",
         [](const File& f) { f.getChildren()->next(); }},
        {"walk", TestOperation::walk, "/data/d", [](const File& f) { f.walk()->next(); }},
        {"readSymbolicLink", TestOperation::readSymbolicLink, "/data/f",
         [](const File& f) { EXPECT_EQ(f.readSymbolicLink(), std::nullopt); }},
        {"makeFolder", TestOperation::makeFolder, "/data/new", [](const File& f) { f.makeFolder(0755); }},
        {"makeSymbolicLink", TestOperation::makeSymbolicLink, "/data/link",
         [](const File& f) { f.makeSymbolicLink("f", 0777); }},
        {"moveToTrash", TestOperation::moveToTrash, "/data/f", [](const File& f) { f.moveToTrash(); }},
        {"delete", TestOperation::delete_, "/data/f", [](const File& f) { f.delete_(); }},
        {"rename", TestOperation::rename, "/data/f", [](const File& f) { f.rename(Path::get("/data/g")); }},
        {"renameWithoutReplacing", TestOperation::rename, "/data/f",
         [](const File& f) { f.renameWithoutReplacing(Path::get("/data/g")); }},
        {"openInputStream", TestOperation::openInputStream, "/data/f",
         [](const File& f) { EXPECT_EQ(f.readText(), "content"); }},
        {"openOutputStream", TestOperation::openOutputStream, "/data/f",
         [](const File& f) { f.writeText("new", FileOutputStreamFlags::create, 0644); }},
        {"readInfo", TestOperation::readInfo, "/data/f",
         [](const File& f) { EXPECT_EQ(f.readInfo(FileInfoFields::stat).size, 7); }},
        {"writeAttributes", TestOperation::writeAttributes, "/data/f",
         [](const File& f) { f.writeAttributes({FileAttribute::dateModified(1)}); }},
        {"watch", TestOperation::watch, "/data/d",
         [](const File& f) { f.watch(FileWatchMode::folder, [](FileWatcher&, const FileWatcherEvent&) {}); }},
    };
    for (const View& view : views()) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(view.name) + ": " + operation.name);
            const auto disk = makeDisk();
            const auto fileSystem = view.make(disk);
            // The file belongs to the view, not to the disk, so the call has to pass through the
            // view to reach the counter.
            const File file(fileSystem, Path::get(operation.path), nullptr);
            EXPECT_EQ(attempt([&] { operation.call(file); }), std::nullopt);
            // Zero would mean that the view answered by itself, two that it passed the call on
            // twice.
            EXPECT_EQ(disk->callCount(operation.counted, operation.path), 1);
        }
        // flush() acts on the file system and not on a file, so it is counted without a path and
        // stands outside the table.
        const auto disk = makeDisk();
        view.make(disk)->flush(true);
        EXPECT_EQ(disk->callCount(TestOperation::flush), 1) << view.name;
    }
}

TEST(ForwardingFileSystemTest, AViewAnswersAsTheDiskDoesButKeepsItsOwnFiles) {
    const auto disk = makeDisk();
    const auto view = std::make_shared<PlainView>(disk->file("/data"));
    EXPECT_EQ(view->underlyingFileSystem(), disk);
    EXPECT_TRUE(view->isVirtual());
    EXPECT_TRUE(view->isLocal());
    EXPECT_EQ(view->xattrs(), disk->xattrs());
    // Compared by address: the view must hand out the disk's own object, not an equal one.
    EXPECT_EQ(&view->disposable(), &disk->disposable());
    // Compared with the disk's answers rather than with fixed values, so the check holds whatever
    // the test disk supports.
    for (const auto feature :
         {FileSystemFeature::writeAccess, FileSystemFeature::dateAdded, FileSystemFeature::moveToTrash})
        EXPECT_EQ(view->supports(feature), disk->supports(feature));
    // A view cannot be stored and was not opened from a file.
    EXPECT_EQ(view->provider(), nullptr);
    EXPECT_EQ(view->parent(), std::nullopt);

    // Its root and the files it gives are its own, at the disk's paths.
    const File root = view->root();
    EXPECT_EQ(root.fileSystem(), view);
    EXPECT_EQ(root.path(), Path::get("/data"));
    const File f = view->get(Path::get("/data/f"));
    EXPECT_EQ(f.fileSystem(), view);
    // The info names the view's file, though its data comes from the disk.
    EXPECT_EQ(f.readInfo(FileInfoFields::stat).file, f);
    // The listing is the disk's as it is.
    EXPECT_EQ(root.getChildren()->toArray(0), disk->file("/data").getChildren()->toArray(0));

    // walkKinds goes through the view's walk, so a view that walks otherwise is walked its way.
    const auto flatten =
        std::make_shared<FlattenFileSystem>(disk->file("/data"), std::vector{disk->file("/data/f")});
    // The view lists f alone while the disk's /data also holds the folder d, so a walkKinds() that
    // went straight to the disk could give other entries than walk().
    EXPECT_EQ(flatten->root().walkKinds()->toArray(), flatten->root().walk()->toArray());
}

} // namespace
} // namespace tovra
