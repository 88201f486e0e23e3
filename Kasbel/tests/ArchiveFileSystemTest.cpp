/*
 * Drives an archive through the file system interface and compares listings, attributes, links and
 * streamed bytes with the entries that went in. The fixture writes an archive into a temporary
 * folder and opens it from the same path, so the expected values come straight from the entry
 * list. Failures are compared as numeric codes taken from the thrown error. The number of readers
 * opened shows whether reading moved forward through the archive or had to start over.
 */
#include "Kasbel/ArchiveFileSystem.h"

#include "Kasbel/tests/ArchiveFixture.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/Util/Threads.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace kasbel {
namespace {

using test::FixtureEntry;
using tovra::FileInfoFields;
using tovra::Path;

// The five-byte buffer splits longer contents over several reads: the ten bytes of "inner data"
// need at least two. A read that returns 0 ends the loop.
std::string readAll(tovra::FileInputStream& stream) {
    std::string bytes;
    std::uint8_t buffer[5];
    while (const auto count = stream.read(buffer))
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
    return bytes;
}

// Passes no file data, so the entry has to be found from its path. Errors from opening or reading
// go through to the caller, which lets errorOf see them.
std::string readFile(tovra::FileSystem& fs, const std::string& path) {
    auto stream = fs.openInputStream(Path::get(path), nullptr);
    auto bytes = readAll(*stream);
    stream->close();
    return bytes;
}

// Collects into a set, so the order of a listing is not checked here; the walk tests do that with
// vectors.
std::set<std::string> names(tovra::FileSystem& fs, const std::string& path) {
    std::set<std::string> result;
    auto listing = fs.getChildren(Path::get(path), nullptr);
    while (const auto file = listing->next())
        result.insert(file->path().rawValue());
    return result;
}

// Gives 0 when the call throws nothing, so comparing with 0 asserts success. Exceptions other than
// TovraError are not caught and fail the test.
std::int64_t errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const tovra::TovraError& error) {
        return error.code();
    }
    return 0;
}

class ArchiveFileSystemTest : public testing::Test {
protected:
    // The archive must be complete on disk before it is opened. A second call in one test would
    // overwrite the file behind the first file system, since both use the same path.
    std::shared_ptr<ArchiveFileSystem> make(const std::vector<FixtureEntry>& entries) {
        test::writeArchive(path, entries);
        return ArchiveFileSystem::make(std::nullopt, path);
    }

    // Declared first, so it is made before the temporary folder and released after it. It is made
    // on the thread that runs the test; other threads make their own.
    tovra::Internal::FileAccessScope access;
    tovra::test::TempFolder tmp;
    // Built from tmp, which therefore has to stay declared above it.
    std::string path = tmp / "fixture.tar";
};

TEST_F(ArchiveFileSystemTest, ListsFoldersAndFollowsALinkToAFolder) {
    auto fs = make({FixtureEntry::file("top.txt", "top"), FixtureEntry::folder("dir"),
                    FixtureEntry::file("dir/inner.txt", "inner data"), FixtureEntry::link("link", "dir")});
    // The parent lists the link under its own name, and "inner.txt" does not appear at this level.
    EXPECT_EQ(names(*fs, "/"), (std::set<std::string>{"/top.txt", "/dir", "/link"}));
    EXPECT_EQ(names(*fs, "/dir"), (std::set<std::string>{"/dir/inner.txt"}));
    // Through the link, under the link's path.
    EXPECT_EQ(names(*fs, "/link"), (std::set<std::string>{"/link/inner.txt"}));
    EXPECT_EQ(fs->readSymbolicLink(Path::get("/link"), nullptr), "dir");
    // Asked about the link itself, the icon is that of the folder it leads to.
    const auto info = fs->readInfo(Path::get("/link"), nullptr, FileInfoFields::icon);
    ASSERT_TRUE(info.fields.contains(FileInfoFields::icon));
    EXPECT_EQ(info.icon->value, "inode-directory");
    EXPECT_EQ(readFile(*fs, "/link/inner.txt"), "inner data");
    // Listing a missing folder gives nothing and throws nothing, while reading its information or
    // its link text fails with ENOENT.
    EXPECT_TRUE(names(*fs, "/missing").empty());
    EXPECT_FALSE(fs->exists(Path::get("/missing"), nullptr));
    EXPECT_EQ(errorOf([&] { fs->readInfo(Path::get("/missing"), nullptr, FileInfoFields::mode); }), ENOENT);
    EXPECT_EQ(errorOf([&] { fs->readSymbolicLink(Path::get("/missing"), nullptr); }), ENOENT);
    // A file that exists but is no link gives no text, which differs from the error for a missing
    // path.
    EXPECT_EQ(fs->readSymbolicLink(Path::get("/top.txt"), nullptr), std::nullopt);
}

TEST_F(ArchiveFileSystemTest, WalkGivesEntriesInArchiveOrder) {
    // Both "b" before "a" and "c/z" before "c/y" go against name order, so a sorted walk would
    // fail the comparison.
    auto fs = make({FixtureEntry::file("b", "1"), FixtureEntry::file("a", "2"), FixtureEntry::folder("c"),
                    FixtureEntry::file("c/z", "3"), FixtureEntry::file("c/y", "4")});
    std::vector<std::string> order;
    auto walk = fs->walk(Path::root(), nullptr);
    // The folder "c" is passed over by the test for the file kind, which is why it is absent from
    // the expected order.
    while (const auto entry = walk->next())
        if (entry->file() && entry->kind() == tovra::RecursiveFileIteratorEntry::Kind::file)
            order.push_back(entry->file()->path().rawValue());
    EXPECT_EQ(order, (std::vector<std::string>{"/b", "/a", "/c/z", "/c/y"}));
}

// Folders only implied by their members, and one whose own entry follows its members, come where their
// first member is, not in name order: reading every file of the walk takes one pass through the archive.
TEST_F(ArchiveFileSystemTest, AWalkFollowsTheArchiveAcrossFoldersAndReadsItInOnePass) {
    // Sorting by name would put "/a/1" first, and sorting by number would put "d2" before "d10".
    // The header of "m" is the fourth entry, after "m/x", and must not move that file.
    auto fs =
        make({FixtureEntry::file("z/1", "z1"), FixtureEntry::file("a/1", "a1"),
              FixtureEntry::file("m/x", "mx"), FixtureEntry::folder("m"), FixtureEntry::file("d10/f", "10"),
              FixtureEntry::file("d2/f", "2"), FixtureEntry::file("top", "top")});
    std::vector<std::string> order;
    std::vector<std::string> contents;
    auto walk = fs->walk(Path::root(), nullptr);
    // Each file is read as soon as the walk reports it, so a single step backwards in the archive
    // would cost another reader and raise the count checked at the end.
    while (const auto entry = walk->next())
        if (entry->file() && entry->kind() == tovra::RecursiveFileIteratorEntry::Kind::file) {
            order.push_back(entry->file()->path().rawValue());
            contents.push_back(readFile(*fs, order.back()));
        }
    EXPECT_EQ(order, (std::vector<std::string>{"/z/1", "/a/1", "/m/x", "/d10/f", "/d2/f", "/top"}));
    EXPECT_EQ(contents, (std::vector<std::string>{"z1", "a1", "mx", "10", "2", "top"}));
    EXPECT_EQ(fs->readerOpenCount(), 1);
}

TEST_F(ArchiveFileSystemTest, ReadsInOrderThroughOneReaderAndReopensForEarlierOrRepeatedEntries) {
    auto fs = make({FixtureEntry::file("one", "first"), FixtureEntry::file("two", "second"),
                    FixtureEntry::file("three", "third")});
    EXPECT_EQ(readFile(*fs, "/one"), "first");
    // Going from the first entry to the third skips "two" without a new reader, because the reader
    // can move forward past data nobody asked for.
    EXPECT_EQ(readFile(*fs, "/three"), "third");
    EXPECT_EQ(fs->readerOpenCount(), 1);
    // The second entry now lies behind the third, so the archive has to be opened again and the
    // count goes from 1 to 2.
    EXPECT_EQ(readFile(*fs, "/two"), "second");
    EXPECT_EQ(fs->readerOpenCount(), 2);
    // The entry just read, again: whole, from a new reader.
    EXPECT_EQ(readFile(*fs, "/two"), "second");
    EXPECT_EQ(fs->readerOpenCount(), 3);
}

TEST_F(ArchiveFileSystemTest, FilesFromAListingAndFilesByPathReadAlike) {
    auto fs = make({FixtureEntry::file("a/one", "first")});
    // No entry is called "a"; the folder exists because "a/one" implies it, and it still has to
    // report itself as a folder.
    EXPECT_TRUE(fs->readInfo(Path::get("/a"), nullptr, FileInfoFields::mode).isFolder());
    auto listing = fs->getChildren(Path::get("/a"), nullptr);
    const auto listed = listing->next();
    ASSERT_TRUE(listed);
    // Hands over the data that came with the listing, where readFile passes null. Both ways must
    // reach the same bytes.
    auto stream = fs->openInputStream(listed->path(), listed->data());
    EXPECT_EQ(readAll(*stream), "first");
    stream->close();
    EXPECT_EQ(readFile(*fs, "/a/one"), "first");
    // A folder that exists gives EISDIR and a name that does not gives ENOENT, both already on
    // opening and not on the first read.
    EXPECT_EQ(errorOf([&] { fs->openInputStream(Path::get("/a"), nullptr); }), EISDIR);
    EXPECT_EQ(errorOf([&] { fs->openInputStream(Path::get("/none"), nullptr); }), ENOENT);
}

TEST_F(ArchiveFileSystemTest, TwoStreamsOnOneThreadEachGetTheirBytes) {
    auto fs = make({FixtureEntry::file("one", "first"), FixtureEntry::file("two", "second")});
    auto first = fs->openInputStream(Path::get("/one"), nullptr);
    // Opened while the first stream is still unread, and then read before it. The first stream
    // must still give its own bytes although a later entry has been read in between.
    auto second = fs->openInputStream(Path::get("/two"), nullptr);
    EXPECT_EQ(readAll(*second), "second");
    EXPECT_EQ(readAll(*first), "first");
    first->close();
    second->close();
}

TEST_F(ArchiveFileSystemTest, EightThreadsStreamDifferentEntriesAtOnce) {
    std::vector<FixtureEntry> entries;
    // Sizes run from 20000 to 20007 bytes and every file has its own letter, so both a lost tail
    // and bytes from another entry would show.
    for (int i = 0; i < 8; ++i)
        entries.push_back(FixtureEntry::file("f" + std::to_string(i), std::string(20000 + i, char('a' + i))));
    auto fs = make(entries);
    // Sized before the threads start, so the elements never move and each thread writes to its own
    // one without a lock.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            // The scope held by the fixture belongs to the main thread, so each thread takes one
            // before it touches the file system.
            tovra::Internal::FileAccessScope threadAccess;
            // Repeated rounds ask for entries that were already read while other threads are at
            // different places in the archive.
            for (int round = 0; round < 3; ++round)
                results[i] = readFile(*fs, "/f" + std::to_string(i));
        });
    // The threads use the results and the file system by reference, so all of them must end before
    // the results are compared.
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(results[i], entries[i].data) << i;
}

TEST_F(ArchiveFileSystemTest, InformationOfFoldersFilesAndTheArchive) {
    auto fs = make({FixtureEntry::folder("dir"), FixtureEntry::file(".hidden", "12345"),
                    FixtureEntry::file("implied/deeper/f", "x")});
    const auto all = FileInfoFields::stat | FileInfoFields::hiddenAttribute | FileInfoFields::deviceInfo;
    const auto folder = fs->readInfo(Path::get("/dir"), nullptr, all);
    // Fields that do not apply stay out of the set instead of being reported as zero: a folder has
    // no size here, and no owner is given.
    EXPECT_FALSE(folder.fields.contains(FileInfoFields::size));
    EXPECT_TRUE(folder.isFolder());
    EXPECT_FALSE(folder.isHidden());
    EXPECT_FALSE(folder.fields.contains(FileInfoFields::owner));
    const auto hidden = fs->readInfo(Path::get("/.hidden"), nullptr, all);
    EXPECT_EQ(hidden.size, 5);
    EXPECT_TRUE(hidden.isHidden());
    // This is the fixed time that writeArchive puts on its entries.
    EXPECT_EQ(hidden.dateModified, 1700000000);
    ASSERT_TRUE(hidden.deviceInfo);
    EXPECT_EQ(hidden.deviceInfo->typeName(), "kasbel");
    EXPECT_EQ(hidden.deviceInfo->fileSystemFilePath(), path);
    EXPECT_TRUE(hidden.deviceInfo->flags().contains(tovra::StorageDeviceFlags::readOnly));
    EXPECT_EQ(fs->name(), "Archive");
    EXPECT_FALSE(fs->isLocal());
    EXPECT_EQ(fs->root().path(), Path::root());
    // The root and the folders only implied by paths are dated as the archive file.
    struct stat status {};
    // Taken from the file after it was written. Nothing writes to it again in this test, so the
    // time stays comparable.
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    for (const auto* folderPath : {"/", "/implied", "/implied/deeper"})
        EXPECT_EQ(fs->readInfo(Path::get(folderPath), nullptr, FileInfoFields::dateModified).dateModified,
                  status.st_mtime)
            << folderPath;
}

TEST_F(ArchiveFileSystemTest, EveryChangeIsUnsupported) {
    auto fs = make({FixtureEntry::file("one", "first")});
    const auto unsupported = tovra::GenericErrors::unsupported().code();
    // An entry that exists, so a refusal cannot be mistaken for a missing file.
    const auto at = Path::get("/one");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"makeFolder", [&] { fs->makeFolder(Path::get("/new"), nullptr, 0755); }},
        {"makeSymbolicLink", [&] { fs->makeSymbolicLink(Path::get("/new"), nullptr, "one", 0777); }},
        {"moveToTrash", [&] { fs->moveToTrash(at, nullptr); }},
        {"delete", [&] { fs->delete_(at, nullptr); }},
        {"rename", [&] { fs->rename(at, nullptr, Path::get("/two")); }},
        {"writeAttributes", [&] { fs->writeAttributes(at, nullptr, {}); }},
        {"openOutputStream", [&] { fs->openOutputStream(at, nullptr, {}, 0644); }},
        {"watch", [&] { fs->watch(at, tovra::FileWatchMode{}, nullptr); }},
    };
    // The calls run one after another on the same file system, and the label tells which one
    // failed.
    for (const auto& [what, change] : changes)
        EXPECT_EQ(errorOf(change), unsupported) << what;
    EXPECT_EQ(readFile(*fs, "/one"), "first");
}

TEST_F(ArchiveFileSystemTest, LinkCyclesNameNothing) {
    auto fs = make({FixtureEntry::link("a", "b"), FixtureEntry::link("b", "a")});
    // Following "a" leads to "b" and back to "a". Resolving must end and give nothing instead of
    // going round forever.
    EXPECT_EQ(fs->resolveLinks(Path::get("/a/x"), true), std::nullopt);
    EXPECT_TRUE(names(*fs, "/a").empty());
    // A cycle is reported like a missing file, with ENOENT.
    EXPECT_EQ(errorOf([&] { fs->openInputStream(Path::get("/a"), nullptr); }), ENOENT);
    // The links themselves are there.
    EXPECT_TRUE(fs->exists(Path::get("/a"), nullptr));
    EXPECT_EQ(fs->readSymbolicLink(Path::get("/b"), nullptr), "a");
}

TEST_F(ArchiveFileSystemTest, HardLinksStreamTheEntryTheyName) {
    auto fs = make({FixtureEntry::file("data", "shared bytes"), FixtureEntry::hardLink("copy", "data"),
                    FixtureEntry::hardLink("dangling", "nowhere")});
    EXPECT_EQ(readFile(*fs, "/copy"), "shared bytes");
    // The fixture writes a hard link without data or size of its own, so the 12 bytes of "shared
    // bytes" must come from the entry it names.
    EXPECT_EQ(fs->readInfo(Path::get("/copy"), nullptr, FileInfoFields::size).size, 12);
    EXPECT_EQ(readFile(*fs, "/data"), "shared bytes");
    EXPECT_EQ(errorOf([&] { fs->openInputStream(Path::get("/dangling"), nullptr); }), ENOENT);
}

TEST_F(ArchiveFileSystemTest, LinksResolveInsideAndReadAsTextThatStaysInside) {
    auto fs = make({FixtureEntry::folder("a"), FixtureEntry::link("a/l", "/etc/passwd"),
                    FixtureEntry::link("l2", "../../../home"), FixtureEntry::link("a/up", "../b/c"),
                    FixtureEntry::link("a/over", "../../b"), FixtureEntry::file("etc/passwd", "in archive")});
    // An absolute target starts at the root of the archive, and steps above that root are dropped.
    // For "/a/over" the target "../../b" goes from "/a" to the root, loses the second step and
    // ends at "/b", which reads as "../b" from inside "/a". The texts are relative, so they never
    // name a place on the host.
    const struct {
        const char* link;
        std::optional<std::string> text;
        const char* resolved;
    } cases[] = {
        {"/a/l", "../etc/passwd", "/etc/passwd"},
        {"/l2", "home", "/home"},
        {"/a/up", "../b/c", "/b/c"},
        {"/a/over", "../b", "/b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs->readSymbolicLink(Path::get(c.link), nullptr), c.text) << c.link;
        // "/home", "/b/c" and "/b" are not in the archive, so resolving gives the target path even
        // when nothing is there.
        EXPECT_EQ(fs->resolveLinks(Path::get(c.link), true), Path::get(c.resolved)) << c.link;
    }
    // The bytes are those of the entry "etc/passwd" and not of a file on the host.
    EXPECT_EQ(readFile(*fs, "/a/l"), "in archive");
}

TEST_F(ArchiveFileSystemTest, ConstructionFailsForWhatIsNoArchive) {
    const auto text = tmp.write("notes.tar", "plain text, no archive\n");
    EXPECT_THROW(ArchiveFileSystem::make(std::nullopt, text), tovra::TovraError);
}

TEST_F(ArchiveFileSystemTest, ConstructionFailsPastItsLimits) {
    test::writeArchive(
        path, {FixtureEntry::file("a", "1"), FixtureEntry::file("b", "2"), FixtureEntry::file("c", "3")});
    // The first limit counts entries. Three entries are too many for a limit of 2 but fit a limit
    // of 3, so the bound itself is still allowed.
    EXPECT_EQ(errorOf([&] { ArchiveFileSystem::make(std::nullopt, path, {2, 1 << 20, 1}); }), E2BIG);
    EXPECT_EQ(errorOf([&] { ArchiveFileSystem::make(std::nullopt, path, {3, 1 << 20, 1}); }), 0);
}

TEST_F(ArchiveFileSystemTest, AStreamPastTheLimitsOfAChangedFileFailsAndLaterStreamsStillRead) {
    const std::vector<FixtureEntry> entries = {FixtureEntry::file("a", "1"), FixtureEntry::file("b", "2")};
    test::writeArchive(path, entries);
    const auto fs = ArchiveFileSystem::make(std::nullopt, path, {100, 1 << 20, 1});
    // The same names, the first now expanding past the bound.
    test::writeArchive(path, {FixtureEntry::file("a", std::string(4 << 20, '\0')), entries[1]},
                       test::FixtureFormat::tarGz);
    // The file system still knows "b" as the second entry. Reaching it means passing 4 MiB of
    // zeros, which is over the 1 MiB bound, and the zeros compress too well for the file size to
    // raise that bound.
    EXPECT_EQ(errorOf([&] { readFile(*fs, "/b"); }), EFBIG);
    test::writeArchive(path, entries);
    // With the old contents back, the reader that failed must not be used again. The second read
    // checks that repeated streams work after it too.
    EXPECT_EQ(readFile(*fs, "/b"), "2");
    EXPECT_EQ(readFile(*fs, "/b"), "2");
}

} // namespace
} // namespace kasbel
