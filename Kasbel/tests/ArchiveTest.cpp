/*
 * Tests the reader of an archive directly, below the file system: the tree built from its headers,
 * moving to an entry by index and path, and streaming the bytes of that entry. A seek has to find
 * an entry before its data is read, and reading goes forward, so an entry that was passed or used
 * up is reported as behind. Other tests cover closing, the limits on entries and expanded bytes,
 * and the cleaning of entry names.
 */
#include "Kasbel/Archive.h"

#include "Kasbel/tests/ArchiveFixture.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/TovraError.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kasbel {
namespace {

using test::FixtureEntry;
using tovra::Path;

// The tree is filled by the reader but owned here, so it stays usable after the archive is gone.
ArchiveNode readTree(const std::string& path) {
    Archive archive(path);
    ArchiveNode tree;
    archive.readHeaders(true, tree);
    return tree;
}

// Reads whatever entry the last seek found, up to the read that returns 0. After that the entry is
// spent and cannot be found again by this reader.
std::string readEntry(Archive& archive) {
    std::string bytes;
    std::uint8_t buffer[7];
    while (const auto count = archive.read(buffer))
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
    return bytes;
}

class ArchiveTest : public testing::Test {
protected:
    tovra::test::TempFolder tmp;
    // Needs tmp to be initialised first, which the order of declaration ensures.
    std::string path = tmp / "fixture.tar";
};

TEST_F(ArchiveTest, TreeOfImpliedFoldersLateFolderHeadersAndNormalisedNames) {
    // Entries are numbered from 1 in the order written, so the header "d/" is number 3 and arrives
    // after "d/inner", which has already made the folder.
    test::writeArchive(path, {FixtureEntry::file("a/b/deep.txt", "deep"), FixtureEntry::file("d/inner", "x"),
                              FixtureEntry::folder("d/"), FixtureEntry::file("./dot", "1"),
                              FixtureEntry::file("/abs", "2"), FixtureEntry::folder("./"),
                              FixtureEntry::link("l", "d")});
    const auto tree = readTree(path);
    const ArchiveNode* implied = tree.find(Path::get("/a/b"));
    ASSERT_NE(implied, nullptr);
    // Index 0 marks a node that has no entry of its own.
    EXPECT_EQ(implied->entryIndex, 0u);
    // A folder all the same, so that panes enter it and copies make it.
    EXPECT_EQ(implied->entryMode, S_IFDIR | 0755);
    ASSERT_NE(tree.find(Path::get("/a/b/deep.txt")), nullptr);
    EXPECT_EQ(tree.find(Path::get("/a/b/deep.txt"))->entrySize, 4);

    // The folder's header after its file keeps the file and brings its own mode.
    const ArchiveNode* late = tree.find(Path::get("/d"));
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->isFolder());
    EXPECT_EQ(late->entryIndex, 3u);
    EXPECT_NE(late->children().find("inner"), nullptr);

    // "./" and "/" prefixes land where the plain names do; an entry that is the root wipes nothing.
    EXPECT_NE(tree.find(Path::get("/dot")), nullptr);
    EXPECT_NE(tree.find(Path::get("/abs")), nullptr);
    // The five are "a", "d", "dot", "abs" and "l"; "./" adds none.
    EXPECT_EQ(tree.children().size(), 5u);

    // The target is kept as it was written, and nodes that are not links have none.
    EXPECT_EQ(tree.find(Path::get("/l"))->resolvedPath, "d");
    EXPECT_EQ(tree.find(Path::get("/dot"))->resolvedPath, std::nullopt);
}

TEST_F(ArchiveTest, EmptyArchiveGivesTheRootAlone) {
    test::writeArchive(path, {});
    EXPECT_TRUE(readTree(path).children().empty());
}

TEST_F(ArchiveTest, OpeningWhatIsNoArchiveThrows) {
    const auto text = tmp.write("text.tar", "this is not an archive at all\n");
    // Both failures come from the constructor, so no reader exists for a file that is missing or
    // holds no archive.
    EXPECT_THROW(Archive{text}, tovra::TovraError);
    EXPECT_THROW(Archive{tmp / "missing.tar"}, tovra::TovraError);
}

TEST_F(ArchiveTest, SeekFindsBehindAndPastTheEnd) {
    test::writeArchive(path, {FixtureEntry::file("one", "first"), FixtureEntry::file("two", "second"),
                              FixtureEntry::file("three", "third")});
    Archive archive(path);
    // Jumps over the first entry without reading it.
    EXPECT_EQ(archive.seek(2, Path::get("/two")), SeekResult::found);
    // The same entry again, before its data was read: no header is read.
    EXPECT_EQ(archive.seek(2, Path::get("/two")), SeekResult::found);
    EXPECT_EQ(readEntry(archive), "second");
    // Its data is spent: a second stream of it needs a new reader.
    EXPECT_EQ(archive.seek(2, Path::get("/two")), SeekResult::behind);
    EXPECT_EQ(archive.seek(1, Path::get("/one")), SeekResult::behind);
    // No entry has index 0, so this is not found, not behind, even though the reader has moved on.
    EXPECT_EQ(archive.seek(0, Path::get("/one")), SeekResult::notFound);
    // Looking for a ninth entry runs to the end, which leaves the current index at 3, the last
    // entry there is.
    EXPECT_EQ(archive.seek(9, Path::get("/nine")), SeekResult::notFound);
    EXPECT_EQ(archive.currentIndex(), 3u);
}

TEST_F(ArchiveTest, SeekComparesTheEntryPath) {
    test::writeArchive(path, {FixtureEntry::file("one", "first"), FixtureEntry::file("two", "second")});
    Archive archive(path);
    // The index alone is not enough: entry 2 is "two", so asking for it as "/one" fails although
    // that name exists elsewhere. This catches a file that changed after its tree was read.
    EXPECT_EQ(archive.seek(2, Path::get("/one")), SeekResult::notFound);
}

TEST_F(ArchiveTest, ReadAfterCloseFailsWithEbadf) {
    test::writeArchive(path, {FixtureEntry::file("one", "first")});
    Archive archive(path);
    ASSERT_EQ(archive.seek(1, Path::get("/one")), SeekResult::found);
    // Closing twice in a row must do no harm, and a read afterwards must throw instead of
    // returning 0, which would look like an empty entry.
    archive.close();
    archive.close();
    std::uint8_t buffer[4];
    try {
        archive.read(buffer);
        FAIL() << "read after close";
    } catch (const tovra::TovraError& error) {
        EXPECT_EQ(error.code(), EBADF);
    }
}

// Bytes that differ from entry to entry and along each one, so that a piece of another entry shows.
std::string entryBytes(int entry, std::size_t size) {
    // Seeded with the entry number, so the same call gives the same bytes again and the expected
    // contents need not be stored.
    std::mt19937 random(static_cast<std::uint32_t>(entry));
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(random() % 26 + 'a');
    return bytes;
}

std::string readEntryWith(Archive& archive, std::size_t bufferSize) {
    std::string bytes;
    std::vector<std::uint8_t> buffer(bufferSize);
    while (const auto count = archive.read(buffer))
        bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(count));
    return bytes;
}

// Entries of one or many read-ahead pieces and one larger than its queue, read partly, wholly or not at
// all, in plain and compressed streams (where skipped data is decompressed piece by piece).
TEST_F(ArchiveTest, StreamsGetTheirEntrysOwnBytesWhateverWasReadAhead) {
    // From 10 bytes to 5 MiB. Entries count from 1 and this array from 0, hence the index minus
    // one in the lambda below.
    const std::size_t sizes[] = {100, 200 << 10, 5 << 20, 10, 70 << 10, 3000};
    std::vector<FixtureEntry> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back(FixtureEntry::file("e" + std::to_string(i + 1), entryBytes(i + 1, sizes[i])));
    const auto expected = [&](int index) { return entryBytes(index, sizes[index - 1]); };
    const auto at = [](int index) { return Path::get("/e" + std::to_string(index)); };
    for (const auto format : {test::FixtureFormat::tar, test::FixtureFormat::tarGz}) {
        SCOPED_TRACE(test::extensionOf(format));
        test::writeArchive(path, entries, format);
        {
            Archive archive(path);
            ASSERT_EQ(archive.seek(1, at(1)), SeekResult::found);
            std::uint8_t some[10];
            // Takes 10 of the 100 bytes and moves on. The 90 left over must not turn up at the
            // start of the second entry.
            ASSERT_EQ(archive.read(some), 10);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(some), 10), expected(1).substr(0, 10));
            ASSERT_EQ(archive.seek(2, at(2)), SeekResult::found);
            // Seven bytes at a time over 200 KiB, so pieces read ahead are handed out in many
            // small parts that do not line up with their ends.
            EXPECT_EQ(readEntryWith(archive, 7), expected(2));
            ASSERT_EQ(archive.seek(3, at(3)), SeekResult::found);
            EXPECT_EQ(readEntryWith(archive, 100 << 10), expected(3));
            // Entry 4 is skipped without a single read, so its 10 bytes must be dropped.
            ASSERT_EQ(archive.seek(5, at(5)), SeekResult::found);
            EXPECT_EQ(readEntryWith(archive, 4096), expected(5));
            ASSERT_EQ(archive.seek(6, at(6)), SeekResult::found);
            EXPECT_EQ(readEntryWith(archive, 4096), expected(6));
            EXPECT_EQ(archive.seek(7, Path::get("/e7")), SeekResult::notFound);
        }
        {
            // Past the entry larger than the queue while the reader is ahead in it.
            Archive archive(path);
            ASSERT_EQ(archive.seek(2, at(2)), SeekResult::found);
            std::uint8_t some[10];
            ASSERT_EQ(archive.read(some), 10);
            // Skips the rest of entry 2 and all of entries 3 to 5, including the one of 5 MiB, in
            // a single seek.
            ASSERT_EQ(archive.seek(6, at(6)), SeekResult::found);
            EXPECT_EQ(readEntryWith(archive, 4096), expected(6));
        }
    }
}

TEST_F(ArchiveTest, ALimitPastAnEntryFailsTheSeekOnNotTheEntryBefore) {
    test::writeArchive(path, {FixtureEntry::file("one", "first"), FixtureEntry::file("two", "second")});
    // One entry is allowed and the archive has two. Construction still succeeds, because the limit
    // is met while reading on.
    Archive archive(path, {1, 1 << 20, 1});
    ASSERT_EQ(archive.seek(1, Path::get("/one")), SeekResult::found);
    // The reader may already have run into the limit ahead of this point, but the error must wait
    // until the seek that needs the second entry.
    EXPECT_EQ(readEntry(archive), "first");
    try {
        archive.seek(2, Path::get("/two"));
        FAIL() << "seek past the entry limit";
    } catch (const tovra::TovraError& error) {
        EXPECT_EQ(error.code(), E2BIG);
    }
}

// Closing stops the reader wherever it is ahead (here likely waiting on a full queue), and reading then
// fails; a reader dropped without closing stops as well.
TEST_F(ArchiveTest, ClosingAReaderThatIsAheadEndsItsReads) {
    test::writeArchive(path,
                       {FixtureEntry::file("big", entryBytes(1, 12 << 20)), FixtureEntry::file("b", "x")},
                       test::FixtureFormat::tarGz);
    {
        // Read a little and then left to the destructor, which has to end the reader without a
        // call to close.
        Archive archive(path);
        ASSERT_EQ(archive.seek(1, Path::get("/big")), SeekResult::found);
        std::uint8_t some[10];
        ASSERT_EQ(archive.read(some), 10);
    }
    Archive archive(path);
    ASSERT_EQ(archive.seek(1, Path::get("/big")), SeekResult::found);
    std::uint8_t some[10];
    ASSERT_EQ(archive.read(some), 10);
    // Ten of 12 MiB have been read as bytes, so most of the entry is still to come when the
    // archive is closed.
    archive.close();
    try {
        archive.read(some);
        FAIL() << "read after close";
    } catch (const tovra::TovraError& error) {
        EXPECT_EQ(error.code(), EBADF);
    }
    // A seek on a closed archive reports that nothing was found, while a read throws.
    EXPECT_EQ(archive.seek(2, Path::get("/b")), SeekResult::notFound);
}

TEST(ArchiveEntryPath, NamesAreNormalisedInsideTheRootAndBoundedOrSkipped) {
    // 1025 components of two characters make 2050 bytes, well below the limit of 4096, so it is
    // the number of components that gets this name refused.
    std::string deep;
    for (int i = 0; i < 1025; ++i)
        deep += "d/";
    // Steps above the root are dropped: "a/../../y" enters "a", leaves it, loses the second step
    // up and gives "/y". Names that come down to the root itself give no path. A name of exactly
    // 4096 bytes is kept, and one byte more skips it.
    const struct {
        const char* what;
        std::string utf8;
        std::string raw;
        std::optional<std::string> expected;
    } cases[] = {
        {"plain", "a/b", "a/b", "/a/b"},
        {"climbing", "../../x", "../../x", "/x"},
        {"climbing inside", "a/../../y", "a/../../y", "/y"},
        {"absolute", "/etc/z", "/etc/z", "/etc/z"},
        {"the root", "./", "./", std::nullopt},
        {"only dots", "..", "..", std::nullopt},
        {"not UTF-8: the bytes", "", "caf\xe9", "/caf\xe9"},
        {"at the byte limit", std::string(Archive::kMaxNameBytes, 'n'), "", "/" + std::string(4096, 'n')},
        {"over the byte limit", std::string(Archive::kMaxNameBytes + 1, 'n'), "", std::nullopt},
        {"over the component limit", deep, deep, std::nullopt},
    };
    for (const auto& c : cases) {
        // An empty first name is passed as null, which makes the raw bytes the source of the path.
        const auto path = Archive::entryPath(c.utf8.empty() ? nullptr : c.utf8.c_str(), c.raw.c_str());
        EXPECT_EQ(path ? std::optional(path->rawValue()) : std::nullopt, c.expected) << c.what;
    }
}

TEST_F(ArchiveTest, NonUtf8NamesAreKeptAsBytes) {
    // The byte e9 followed by a dot is not valid UTF-8, so this name can survive only if it is
    // kept as bytes.
    test::writeArchive(path, {FixtureEntry::file("caf\xe9.txt", "latin-1")});
    const auto tree = readTree(path);
    EXPECT_NE(tree.children().find("caf\xe9.txt"), nullptr);
}

TEST_F(ArchiveTest, NothingIsKeptBelowALinkAndALinkTakesNoChildren) {
    // Tests both orders. With "l" the link comes first and the file below it is dropped; with "m"
    // the file comes first and implies a folder, which the later link replaces along with its
    // child.
    test::writeArchive(path, {FixtureEntry::link("l", "/sentinel"), FixtureEntry::file("l/owned", "x"),
                              FixtureEntry::file("m/kept", "y"), FixtureEntry::link("m", "elsewhere")});
    const auto tree = readTree(path);
    EXPECT_TRUE(tree.find(Path::get("/l"))->children().empty());
    EXPECT_TRUE(tree.find(Path::get("/m"))->children().empty());
    EXPECT_EQ(tree.find(Path::get("/l/owned")), nullptr);
}

TEST_F(ArchiveTest, SetIdBitsAreDropped) {
    // The leading 4 in 04755 is the set-user-ID bit. The mode keeps its file type and the plain
    // 0755.
    test::writeArchive(path, {FixtureEntry::file("tool", "x", 04755)});
    EXPECT_EQ(readTree(path).find(Path::get("/tool"))->entryMode, S_IFREG | 0755);
}

TEST_F(ArchiveTest, TheWalkStopsAtItsLimitsWithAnErrorSayingWhich) {
    // Small limits stand for the real ones: 50 entries, 256 KiB or 100 times the file.
    const ArchiveLimits limits{50, 256 << 10, 100};
    const std::string zeros(128 << 10, '\0');
    std::vector<FixtureEntry> fifty, fiftyOne;
    // Entries 0 to 49 go into the first list and entry 50 into the second, which then gets the
    // first fifty put in front of it.
    for (int i = 0; i < 51; ++i)
        (i < 50 ? fifty : fiftyOne).push_back(FixtureEntry::file(std::to_string(i), ""));
    fiftyOne.insert(fiftyOne.begin(), fifty.begin(), fifty.end());
    struct Case {
        const char* what;
        std::vector<FixtureEntry> entries;
        test::FixtureFormat format;
        int error; // 0: the walk ends and lists the last entry
        const char* says;
    };
    // The byte bound is the larger of 256 KiB and 100 times the file size. Three entries of 128
    // KiB make 384 KiB and fail when compressed to almost nothing, while 640 KiB stored plainly
    // pass because the file is itself that large.
    const std::vector<Case> cases = {
        {"a compressed bomb",
         {FixtureEntry::file("bomb", std::string(2 << 20, '\0'))},
         test::FixtureFormat::tarGz,
         EFBIG,
         "expands to more than 262144 bytes"},
        {"small entries adding up",
         {FixtureEntry::file("a", zeros), FixtureEntry::file("b", zeros), FixtureEntry::file("c", zeros)},
         test::FixtureFormat::tarBz2,
         EFBIG,
         "bytes"},
        {"under the bound", {FixtureEntry::file("a", zeros)}, test::FixtureFormat::tarGz, 0, ""},
        // Stored data is as large as the file, which scales the bound: large plain archives open.
        {"stored beyond the floor",
         {FixtureEntry::file("a", zeros + zeros + zeros + zeros + zeros)},
         test::FixtureFormat::tar,
         0,
         ""},
        {"endless entries", fiftyOne, test::FixtureFormat::tar, E2BIG, "more than 50 entries"},
        {"entries at the limit", fifty, test::FixtureFormat::tarGz, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto archivePath = tmp / (std::string("limits.") + test::extensionOf(c.format));
        test::writeArchive(archivePath, c.entries, c.format);
        ArchiveNode tree;
        try {
            Archive(archivePath, limits).readHeaders(true, tree);
            // Reached when nothing was thrown, so it fails the cases that expect an error.
            EXPECT_EQ(c.error, 0);
            // Finding the last entry shows that the walk went to the end and did not stop early
            // without an error.
            EXPECT_NE(tree.children().find(c.entries.back().name), nullptr);
        } catch (const tovra::TovraError& error) {
            EXPECT_EQ(error.code(), c.error);
            // The text is checked as well as the code, so that the message names the limit that
            // was met.
            EXPECT_NE(error.description().find(c.says), std::string::npos) << error.description();
        }
    }
}

} // namespace
} // namespace kasbel
