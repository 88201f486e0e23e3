// The test file system is what later tests of copying and of the list model stand on; these tests pin
// down the behaviour they rely on.
#include "TovraApi/tests/support/TestFileSystem.h"

#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace tovra {
namespace {

using test::TestFileNode;
using test::TestFileSystem;
using test::TestOperation;

std::vector<std::string> paths(const std::vector<File>& files) {
    std::vector<std::string> result;
    for (const auto& file : files)
        result.push_back(file.path().rawValue());
    return result;
}

// Runs the block and hands back the TovraError it threw, or nullopt if it returned normally. An
// exception of another type is not caught here and goes on to the test framework.
std::optional<TovraError> failureOf(const std::function<void()>& block) {
    try {
        block();
    } catch (const TovraError& error) {
        return error;
    }
    return std::nullopt;
}

// SetUp runs before each test on a new fixture object, so a test may change the tree freely. The
// counts and positions expected below follow from the four children of /a.
class TestFileSystemTest : public testing::Test {
protected:
    void SetUp() override {
        fs->addFile("/a/one.txt", "1");
        fs->addFile("/a/two.txt", "22");
        fs->addFolder("/a/sub");
        // The target is relative to the link's own folder, so the link leads to /a/sub, which is
        // empty.
        fs->addSymbolicLink("/a/link", "sub");
    }

    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
};

// A folder gives one entry before its contents and a post entry after them. The walk reports the
// link as a file and does not go into it, while getChildren on the link does follow it.
TEST_F(TestFileSystemTest, ListsAndWalksInNameOrderWithPostOrderEntries) {
    EXPECT_EQ(paths(fs->file("/a").getChildren()->toArray(0)),
              (std::vector<std::string>{"/a/link", "/a/one.txt", "/a/sub", "/a/two.txt"}));
    EXPECT_TRUE(fs->file("/a/link").getChildren()->toArray(0).empty()) << "listing follows the link";

    std::vector<std::string> walked;
    for (const auto& entry : fs->file("/a").walk()->toArray()) {
        // Indexed by the numeric value of the entry's kind, so the names must stay in the order of
        // the enum's values; a new kind needs a name here, or the read runs past the array.
        const char* kinds[] = {"file", "folder", "post", "folderError", "error"};
        walked.push_back(std::string(kinds[static_cast<int>(entry.kind())]) + " " +
                         entry.file()->path().rawValue());
    }
    EXPECT_EQ(walked,
              (std::vector<std::string>{"folder /a", "file /a/link", "file /a/one.txt", "folder /a/sub",
                                        "post /a/sub", "file /a/two.txt", "post /a"}));
    EXPECT_EQ(fs->liveIteratorCount(), 0);
}

TEST_F(TestFileSystemTest, ListingAndWalkFailuresComeThroughTheIterators) {
    const auto missing = failureOf([&] { fs->file("/none").getChildren()->toArray(0); });
    EXPECT_EQ(missing, POSIXErrors::of<ENOENT>());
    EXPECT_EQ(failureOf([&] { fs->file("/a/one.txt").getChildren()->next(); }), POSIXErrors::of<ENOTDIR>());

    // With after 2 and times 1, two calls of next pass, the third throws EIO and the fourth passes
    // again. Of the four children one is left for that call, even if the failed one used up an
    // entry.
    fs->failOn(TestOperation::iteratorNext, Path::get("/a"), POSIXErrors::of<EIO>(),
               {.after = 2, .times = 1});
    auto listing = fs->file("/a").getChildren();
    EXPECT_TRUE(listing->next());
    EXPECT_TRUE(listing->next());
    EXPECT_EQ(failureOf([&] { listing->next(); }), POSIXErrors::of<EIO>());
    EXPECT_TRUE(listing->next()) << "the plan failed one call only";

    fs->failOn(TestOperation::walk, "/a/sub", POSIXErrors::of<EACCES>());
    // As on a local disk: the folder, then its failure in place of its contents.
    const auto entries = fs->file("/a").walk()->toArray();
    // Guards the indexing below. Seven is also the count of the undisturbed walk: the folderError
    // entry at 4 stands where the post entry of /a/sub stood, and the walk goes on after it.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[3].kind(), RecursiveFileIteratorEntry::Kind::folder);
    EXPECT_EQ(entries[3].file(), fs->file("/a/sub"));
    EXPECT_EQ(entries[4],
              RecursiveFileIteratorEntry::folderError(fs->file("/a/sub"), POSIXErrors::of<EACCES>()));
    // A walk from a missing path does not throw as the listing did: it gives one entry, built from
    // the error alone.
    const auto none = fs->file("/none").walk()->toArray();
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0], RecursiveFileIteratorEntry::error(POSIXErrors::of<ENOENT>()));
}

TEST_F(TestFileSystemTest, IteratorsFreeTheirResourceOnceByDisposeOrDestruction) {
    {
        auto listing = fs->file("/a").getChildren();
        auto walk = fs->file("/a").walk();
        EXPECT_EQ(fs->liveIteratorCount(), 2);
        listing->dispose();
        listing->dispose();
        EXPECT_EQ(fs->liveIteratorCount(), 1);
    }
    EXPECT_EQ(fs->liveIteratorCount(), 0);
    // One for listing, whose second dispose is not counted and does not lower the live count
    // again, and one for walk, which is freed by its destructor at the end of the block.
    EXPECT_EQ(fs->callCount(TestOperation::iteratorDispose, "/a"), 2);
}

TEST_F(TestFileSystemTest, ChangesFailAsPosixCallsDo) {
    // Makes a block for the table. The path is captured by value since the parameter is gone when
    // the inner lambda runs.
    const auto folder = [&](const char* path) { return [&, path] { fs->file(path).makeFolder(0755); }; };
    // The blocks run in order on one tree. Those expected to succeed just read and the others
    // fail, so no case changes what a later one meets. Renaming /a below itself is EINVAL, a file
    // over a folder EISDIR, a folder over a file ENOTDIR.
    const std::pair<std::function<void()>, std::optional<TovraError>> cases[] = {
        {folder("/a/sub"), POSIXErrors::of<EEXIST>()},
        {folder("/none/x"), POSIXErrors::of<ENOENT>()},
        {folder("/a/one.txt/x"), POSIXErrors::of<ENOTDIR>()},
        {[&] { fs->file("/a").delete_(); }, POSIXErrors::of<ENOTEMPTY>()},
        {[&] { fs->file("/none").delete_(); }, POSIXErrors::of<ENOENT>()},
        {[&] { fs->file("/a").rename(Path::get("/a/sub/a")); }, POSIXErrors::of<EINVAL>()},
        {[&] { fs->file("/a/one.txt").rename(Path::get("/a/sub")); }, POSIXErrors::of<EISDIR>()},
        {[&] { fs->file("/a/sub").rename(Path::get("/a/two.txt")); }, POSIXErrors::of<ENOTDIR>()},
        {[&] { fs->file("/a/one.txt").openInputStream(); }, std::nullopt},
        {[&] { fs->file("/a/sub").openInputStream(); }, POSIXErrors::of<EISDIR>()},
        {[&] { fs->file("/a/link").readSymbolicLink(); }, std::nullopt},
        {[&] { fs->file("/none").readSymbolicLink(); }, POSIXErrors::of<ENOENT>()},
        {[&] { fs->file("/none").readInfo(FileInfoFields::stat); }, POSIXErrors::of<ENOENT>()},
    };
    int index = 0;
    for (const auto& [block, expected] : cases)
        EXPECT_EQ(failureOf(block), expected) << "case " << index++;

    // Renaming over an existing file replaces it: two.txt held "22" and now holds the "1" of
    // one.txt.
    fs->file("/a/one.txt").rename(Path::get("/a/two.txt"));
    EXPECT_EQ(fs->content("/a/two.txt"), "1");
    EXPECT_FALSE(fs->has("/a/one.txt"));
    fs->file("/a/two.txt").moveToTrash();
    EXPECT_EQ(fs->trashed(), std::vector{Path::get("/a/two.txt")});
}

TEST_F(TestFileSystemTest, FeaturesLimitWhatCanBeDone) {
    TestFileSystem::Options options;
    options.features = {};
    options.extendedAttributes = false;
    auto readOnly = TestFileSystem::make(options);
    readOnly->addFile("/f", "x");
    EXPECT_EQ(failureOf([&] { readOnly->file("/f").delete_(); }), GenericErrors::unsupported());
    EXPECT_EQ(failureOf([&] { readOnly->file("/f").moveToTrash(); }), GenericErrors::unsupported());
    EXPECT_FALSE(readOnly->xattrs());
    // A field that is not available raises no error. It is missing from the fields of the result,
    // so a caller has to check these before using the value.
    EXPECT_FALSE(
        readOnly->file("/f").readInfo(FileInfoFields::dateAdded).contains(FileInfoFields::dateAdded));

    const auto xattrs = fs->xattrs();
    ASSERT_TRUE(xattrs);
    const std::vector<std::uint8_t> value{1, 2};
    xattrs->writeAttribute(Path::get("/a/one.txt"), nullptr, "user.tag", value);
    EXPECT_EQ(xattrs->listAttributes(Path::get("/a/one.txt"), nullptr), std::vector<std::string>{"user.tag"});
    EXPECT_EQ(xattrs->readAttribute(Path::get("/a/one.txt"), nullptr, "user.tag"), value);
    EXPECT_EQ(failureOf([&] { xattrs->readAttribute(Path::get("/a/one.txt"), nullptr, "user.x"); }),
              POSIXErrors::attributeNotFound());
}

// Fields outside the request are not named in the result and are not filled: size stays 0 although
// the file holds one byte.
TEST_F(TestFileSystemTest, ReadInfoFillsWhatWasAskedFor) {
    fs->modifyNode("/a/one.txt", [](TestFileNode& node) {
        node.dateModified = 42;
        node.permissions = 0755;
    });
    const auto info =
        fs->file("/a/one.txt")
            .readInfo(FileInfoFields::mode | FileInfoFields::dateModified | FileInfoFields::darwinAttributes);
    EXPECT_EQ(info.fields,
              FileInfoFields::mode | FileInfoFields::dateModified | FileInfoFields::darwinAttributes);
    EXPECT_TRUE(info.isFile());
    EXPECT_TRUE(info.isExecutable());
    EXPECT_EQ(info.dateModified, 42);
    EXPECT_EQ(info.size, 0) << "size was not asked for";
    // readInfo describes the link itself and not the folder it leads to, unlike getChildren.
    EXPECT_TRUE(fs->file("/a/link").readInfo(FileInfoFields::mode).isSymbolicLink());

    fs->addFile("/a/.dot");
    EXPECT_TRUE(fs->file("/a/.dot").readInfo(FileInfoFields::hiddenAttribute).isHidden());
    const auto device = fs->file("/a").readInfo(FileInfoFields::deviceInfo | FileInfoFields::node);
    ASSERT_TRUE(device.deviceInfo);
    EXPECT_EQ(device.deviceInfo->id()[0], device.deviceId);
}

TEST_F(TestFileSystemTest, OutputStreamsHonourTheirFlagsAndFollowLinks) {
    fs->addSymbolicLink("/a/to-one", "one.txt");
    const auto exclusive = FileOutputStreamFlags::create | FileOutputStreamFlags::exclusive;
    EXPECT_EQ(failureOf([&] { fs->file("/a/to-one").openOutputStream(exclusive, 0644); }),
              POSIXErrors::of<EEXIST>());
    fs->file("/a/to-one").writeText("through the link", FileOutputStreamFlags{}, 0644);
    EXPECT_EQ(fs->content("/a/one.txt"), "through the link");
    EXPECT_EQ(fs->file("/a/to-one").readText(), "through the link");

    // The name is new, so the exclusive open succeeds. A count of 1 also shows that no stream from
    // the steps above is still counted as open.
    auto stream = fs->file("/a/new").openOutputStream(exclusive, 0600);
    EXPECT_EQ(fs->unclosedStreamCount(), 1);
    stream.reset();
    EXPECT_EQ(fs->unclosedStreamCount(), 1) << "destroying a stream is no close";
}

TEST_F(TestFileSystemTest, WatchersSeeMatchingChangesUntilStopped) {
    std::vector<std::string> seen;
    auto record = [&](const char* tag) {
        return [&seen, tag](FileWatcher&, const FileWatcherEvent& event) {
            const char* kinds[] = {"create", "modify", "delete", "rename"};
            seen.push_back(std::string(tag) + " " + kinds[static_cast<int>(event.kind())] + " " +
                           *event.path());
        };
    };
    auto file = fs->file("/a/one.txt").watch(FileWatchMode::file, record("file"));
    // A folder watcher sees direct children, a tree watcher deeper levels too, a file watcher its
    // own path. The new folder /a/sub/new is therefore seen by tree alone.
    auto folder = fs->file("/a").watch(FileWatchMode::folder, record("folder"));
    auto tree = fs->file("/").watch(FileWatchMode::tree, record("tree"));

    // One writeText reaches each watcher as two modify events, which makes the first six entries
    // of the expected list. For one event the watchers are told in the order they were registered.
    fs->file("/a/one.txt").writeText("x", FileOutputStreamFlags{}, 0644);
    fs->file("/a/sub/new").makeFolder(0755);
    folder->stop();
    // Stopping twice is allowed. The deletion of two.txt would match folder, so its absence from
    // that watcher's events shows that the stop took hold.
    folder->stop();
    fs->file("/a/two.txt").delete_();
    tree->dispose();
    file->stop();
    fs->file("/a/one.txt").rename(Path::get("/b"));

    EXPECT_EQ(seen, (std::vector<std::string>{"file modify /a/one.txt", "folder modify /a/one.txt",
                                              "tree modify /a/one.txt", "file modify /a/one.txt",
                                              "folder modify /a/one.txt", "tree modify /a/one.txt",
                                              "tree create /a/sub/new", "tree delete /a/two.txt"}));
}

TEST_F(TestFileSystemTest, CountsCallsAndRunsTheHookOnTheCallingThread) {
    // Filled without a lock: the other thread is joined before the main thread makes its own call,
    // so the two do not write at once.
    std::vector<std::thread::id> threads;
    fs->setCallHook([&](TestOperation operation, const Path&) {
        if (operation == TestOperation::readInfo)
            threads.push_back(std::this_thread::get_id());
    });
    std::thread([&] { fs->file("/a").readInfo(FileInfoFields::mode); }).join();
    fs->file("/a").readInfo(FileInfoFields::mode);
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_EQ(fs->callCount(TestOperation::readInfo, "/a"), 2);
    EXPECT_EQ(fs->callCount(TestOperation::readInfo), 2);

    // flush has no path, so the plan names none. The first flush passes, the second fails and the
    // third passes; calls with false and with true count towards the same plan.
    fs->failOn(TestOperation::flush, std::nullopt, POSIXErrors::of<EIO>(), {.after = 1, .times = 1});
    EXPECT_FALSE(failureOf([&] { fs->flush(false); }));
    EXPECT_TRUE(failureOf([&] { fs->flush(true); }));
    EXPECT_FALSE(failureOf([&] { fs->flush(true); }));

    fs->reset();
    EXPECT_EQ(fs->callCount(TestOperation::readInfo), 0);
    EXPECT_TRUE(fs->childNames("/").empty());
    EXPECT_FALSE(failureOf([&] { fs->flush(true); }));
}

} // namespace
} // namespace tovra
