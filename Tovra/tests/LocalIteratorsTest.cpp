/*
 * Checks listing, walking, reading and writing of local files against a real temporary folder. The
 * file system under test makes its system calls through a table of replaceable functions that the
 * fixture shares with it, so a test can count calls, cut a write short or inject an error at a
 * chosen point. Most tests compare results with what the system itself reports, or with a fixed
 * list sorted first, because a folder's entries come in no set order.
 */
#include "Platform/tests/OrdinaryUser.h"
#include "TempFolder.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/FileSystems/LocalStatMetadata.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileInputStream.h"
#include "TovraApi/FileModel/FileOutputStream.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {
namespace {

using Kind = RecursiveFileIteratorEntry::Kind;
using test::readFile;
using test::TempFolder;

// A view, not a copy: the text must outlive the span, as the string literals passed here do.
std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct LocalIteratorsTest : testing::Test {
    TempFolder tmp;
    // Shared with fs, so a function replaced here after SetUp takes effect on its next calls, even
    // for listings and streams already open.
    std::shared_ptr<LocalSystemCalls> calls = std::make_shared<LocalSystemCalls>();
    std::shared_ptr<LocalFileSystemImpl> fs;

    void SetUp() override {
        LocalFileSystemImpl::Options options;
        options.calls = calls;
        fs = std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), options);
    }
    File file(const std::string& name) const { return fs->get(Path::get(tmp / name)); }
    std::string relative(const File& file) const { return file.path().relativeString(Path::get(tmp.path())); }

    // The walk (or the walk of kinds only) as "kind relative-path" lines.
    std::vector<std::string> walk(const std::string& name, bool kindsOnly = false) const {
        std::vector<std::string> lines;
        // Indexed by the numeric value of Kind, so the order must match the enumerators. File and
        // error are added only when present: a missing root gives "folderError missing 2", 2 being
        // ENOENT.
        const char* names[] = {"file", "folder", "post", "folderError", "error"};
        const auto walk = kindsOnly ? file(name).walkKinds() : file(name).walk();
        for (const auto& entry : walk->toArray()) {
            std::string line = names[static_cast<int>(entry.kind())];
            if (entry.file())
                line += " " + relative(*entry.file());
            if (entry.error())
                line += " " + std::to_string(entry.error()->code());
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(LocalIteratorsTest, ListingGivesEveryEntryButDotAndDotDot) {
    ASSERT_EQ(::mkdir((tmp / "empty").c_str(), 0755), 0);
    EXPECT_EQ(file("empty").getChildren()->next(), std::nullopt);

    tmp.write("dir/.hidden", "");
    tmp.write("dir/a", "");
    // Starts with two dots but is an ordinary name: only exact "." and ".." may be left out.
    tmp.write("dir/..name", "");
    ASSERT_EQ(::mkdir((tmp / "dir/sub").c_str(), 0755), 0);
    std::vector<std::string> names;
    for (const auto& child : file("dir").getChildren()->toArray(0)) {
        EXPECT_EQ(child.data(), nullptr); // the listing reads no status
        names.push_back(child.path().name());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"..name", ".hidden", "a", "sub"}));
}

TEST_F(LocalIteratorsTest, AListingThatFailsMidwayThrowsAndEnds) {
    for (int i = 0; i < 5; ++i)
        tmp.write("dir/f" + std::to_string(i), "");
    int entries = 0;
    int readdirCalls = 0;
    calls->readdir = [&](DIR* stream) -> dirent* {
        ++readdirCalls;
        dirent* entry = ::readdir(stream);
        // Names starting with a dot are not counted, so the fourth of the five files fails
        // wherever "." and ".." come in the order. A null result means the end unless errno is
        // set, which is why errno is set first.
        if (entry && entry->d_name[0] != '.' && ++entries > 3) {
            errno = EIO;
            return nullptr;
        }
        return entry;
    };
    auto listing = file("dir").getChildren();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(listing->next()) << i;
    try {
        listing->next();
        ADD_FAILURE() << "a failed read ended the listing as if it were complete";
    } catch (const TovraError& error) {
        EXPECT_EQ(error, TovraError::posixRaw(EIO));
    }
    const int callsAtFailure = readdirCalls;
    EXPECT_EQ(listing->next(), std::nullopt);
    listing->dispose();
    EXPECT_EQ(readdirCalls, callsAtFailure); // ended: no further system call
    // The whole listing through toArray fails rather than giving a part.
    entries = 0;
    // With the counter back at zero, three entries are read before the failure, so toArray has a
    // part it could wrongly return.
    EXPECT_THROW(file("dir").getChildren()->toArray(0), TovraError);
}

// The listing a pane loads reads each entry relative to the open folder: every record must be the one
// readInfo gives by full path. Enough entries for the helper threads to share the work.
TEST_F(LocalIteratorsTest, ChildInfosMatchReadInfoOfEachEntry) {
    // Sizes cycle from 0 to 6 bytes (f8 has 1), so a record matched to the wrong name is likely to
    // show in its size.
    for (int i = 0; i < 1500; ++i)
        tmp.write("dir/f" + std::to_string(i), std::string(static_cast<std::size_t>(i % 7), 'x'));
    tmp.write("dir/.hidden", "h");
    tmp.write("dir/tool", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((tmp / "dir/tool").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tmp / "dir/sub").c_str(), 0700), 0);
    // The link's own status must be read; following it would find nothing.
    ASSERT_EQ(::symlink("nowhere", (tmp / "dir/dangling").c_str()), 0);
    const auto fields =
        FileInfoFields::stat | FileInfoFields::hiddenAttribute | FileInfoFields::darwinAttributes;

    const auto infos = fs->readChildInfos(Path::get(tmp / "dir"));
    // 1500 numbered files plus .hidden, tool, sub and dangling. With the check for duplicate names
    // below, this shows that no entry was lost or given twice.
    ASSERT_EQ(infos.size(), 1504u);
    std::vector<std::string> names;
    for (const auto& info : infos) {
        const auto expected = fs->readInfo(info.path(), nullptr, fields);
        const auto name = info.path().name();
        names.push_back(name);
        EXPECT_EQ(info.path().rawValue(), tmp / ("dir/" + name));
        EXPECT_EQ(info.fields, expected.fields) << name;
        EXPECT_EQ(info.flags, expected.flags) << name;
        EXPECT_EQ(info.mode, expected.mode) << name;
        EXPECT_EQ(info.size, expected.size) << name;
        EXPECT_EQ(info.inodeId, expected.inodeId) << name;
        EXPECT_EQ(info.dateModified, expected.dateModified) << name;
        EXPECT_EQ(info.dateCreated, expected.dateCreated) << name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());

    // A read that fails midway fails the whole listing; so does a folder that is not one.
    int entries = 0;
    calls->readdir = [&](DIR* stream) -> dirent* {
        dirent* entry = ::readdir(stream);
        if (entry && ++entries > 3) {
            errno = EIO;
            return nullptr;
        }
        return entry;
    };
    EXPECT_THROW(fs->readChildInfos(Path::get(tmp / "dir")), TovraError);
    try {
        // The failing readdir is still in place, so ENOTDIR rather than EIO shows that the error
        // comes from opening, before a read.
        fs->readChildInfos(Path::get(tmp / "dir/tool"));
        ADD_FAILURE();
    } catch (const TovraError& error) {
        EXPECT_EQ(error.code(), ENOTDIR);
    }
}

TEST_F(LocalIteratorsTest, AFolderThatCannotBeOpenedThrowsAtEachTry) {
    // Asking for the children of a missing folder does not throw; the failure appears at next.
    auto listing = file("later").getChildren();
    EXPECT_THROW(listing->next(), TovraError);
    // A failed open leaves the listing able to throw again, unlike a failed read midway, after
    // which next gives nullopt.
    EXPECT_THROW(listing->next(), TovraError);
    // Once the folder is there, the listing still reports the failure it met, once, and ends.
    tmp.write("later/file", "");
    try {
        listing->next();
        ADD_FAILURE() << "the earlier failure was forgotten";
    } catch (const TovraError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    EXPECT_EQ(listing->next(), std::nullopt);

    tmp.write("plain", "");
    try {
        file("plain").getChildren()->next();
        ADD_FAILURE();
    } catch (const TovraError& error) {
        EXPECT_EQ(error.code(), ENOTDIR);
    }
}

TEST_F(LocalIteratorsTest, NextAfterTheEndOrDisposeMakesNoCall) {
    tmp.write("dir/a", "");
    int readdirCalls = 0;
    calls->readdir = [&](DIR* stream) {
        ++readdirCalls;
        return ::readdir(stream);
    };
    auto listing = file("dir").getChildren();
    listing->toArray(0);
    // Includes the final read that found the end, so the later checks catch even one more call.
    const int atEnd = readdirCalls;
    EXPECT_EQ(listing->next(), std::nullopt);
    EXPECT_EQ(readdirCalls, atEnd);

    auto disposed = file("dir").getChildren();
    disposed->dispose();
    disposed->dispose();
    EXPECT_EQ(disposed->next(), std::nullopt);
    // The second listing was disposed before its first next, so it must not have read at all.
    EXPECT_EQ(readdirCalls, atEnd);

    auto walk = file("dir").walk();
    walk->dispose();
    EXPECT_EQ(walk->next(), std::nullopt);
}

// The walk of kinds only, without status calls for files, tells the same entries apart.
TEST_F(LocalIteratorsTest, WalkReportsFoldersAroundTheirContentsAndLinksAsFiles) {
    ASSERT_EQ(::mkdir((tmp / "empty").c_str(), 0755), 0);
    tmp.write("tree/sub/inner", "12345");
    // A link to a folder counts as a file and is not entered; otherwise inner would turn up a
    // second time below it.
    ASSERT_EQ(::symlink("sub", (tmp / "tree/linkToSub").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (tmp / "tree/dangling").c_str()), 0);
    // Neither a regular file nor a folder, yet reported as a file. Opening it to read would block,
    // as it has no writer.
    ASSERT_EQ(::mkfifo((tmp / "tree/sub/fifo").c_str(), 0600), 0);
    for (const bool kindsOnly : {false, true}) {
        SCOPED_TRACE(kindsOnly ? "kinds only" : "full");
        EXPECT_EQ(walk("empty", kindsOnly), (std::vector<std::string>{"folder empty", "post empty"}));

        auto lines = walk("tree", kindsOnly);
        // Two folders give two lines each, and the two links, the fifo and inner give one each: 4
        // + 4 = 8.
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines.front(), "folder tree");
        EXPECT_EQ(lines.back(), "post tree");
        // The first and last lines stay in place because their position is part of the check;
        // those between depend on the order the system lists entries.
        std::sort(lines.begin() + 1, lines.end() - 1);
        EXPECT_EQ(lines, (std::vector<std::string>{"folder tree", "file tree/dangling", "file tree/linkToSub",
                                                   "file tree/sub/fifo", "file tree/sub/inner",
                                                   "folder tree/sub", "post tree/sub", "post tree"}));

        EXPECT_EQ(walk("tree/sub/inner", kindsOnly), (std::vector<std::string>{"file tree/sub/inner"}));
        EXPECT_EQ(walk("missing", kindsOnly),
                  (std::vector<std::string>{"folderError missing " + std::to_string(ENOENT)}));
    }
    for (const auto& entry : file("tree").walkKinds()->toArray())
        EXPECT_EQ(entry.file()->data(), nullptr) << relative(*entry.file());
}

// One folder is open at a time: a tree deeper than the descriptors a process may hold walks to its end.
TEST_F(LocalIteratorsTest, ADeepTreeWalksWithFewDescriptors) {
    std::string deep = "deep";
    for (int level = 0; level < 200; ++level)
        deep += "/d";
    tmp.write(deep + "/leaf", "1");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // Far below the 201 nested folders. Only the soft limit is lowered, so an ordinary process may
    // raise it again, and that is done before any assertion can leave the test.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const auto lines = walk("deep");
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // "deep" and its 200 levels make 201 folders, each with a folder and a post line, plus the
    // leaf: 403.
    ASSERT_EQ(lines.size(), 2u * 201u + 1u);
    // Each folder holds one entry, so the order is fixed without sorting: folders at 0 to 200, the
    // leaf at 201, then the posts from the deepest up.
    EXPECT_EQ(lines[200], "folder " + deep);
    EXPECT_EQ(lines[201], "file " + deep + "/leaf");
    EXPECT_EQ(lines.back(), "post deep");
}

TEST_F(LocalIteratorsTest, WalkedFilesCarryTheirCompleteStatusRecord) {
    tmp.write("tree/file", "12345");
    ASSERT_EQ(::symlink("file", (tmp / "tree/link").c_str()), 0);
    for (const auto& entry : file("tree").walk()->toArray()) {
        // The cast gives null both for no data and for data of another type. Folder and post
        // entries must carry the record too.
        const auto* metadata = dynamic_cast<const LocalStatMetadata*>(entry.file()->data().get());
        ASSERT_NE(metadata, nullptr) << relative(*entry.file());
        struct stat record {};
        // lstat, because a link must carry its own record: its size is the 4 characters of "file",
        // not the 5 bytes of its target.
        ASSERT_EQ(::lstat(entry.file()->path().rawValue().c_str(), &record), 0);
        EXPECT_EQ(metadata->mode(), record.st_mode) << relative(*entry.file());
        EXPECT_EQ(metadata->size(), record.st_size) << relative(*entry.file());
        // readInfo trusts it: the same answer as a read of the disk.
        const FileInfo fromRecord = entry.file()->readInfo(FileInfoFields::stat);
        const FileInfo fromDisk = file(relative(*entry.file())).readInfo(FileInfoFields::stat);
        EXPECT_EQ(fromRecord.inodeId, fromDisk.inodeId);
        EXPECT_EQ(fromRecord.dateModified, fromDisk.dateModified);
        EXPECT_EQ(fromRecord.deviceId, fromDisk.deviceId);
    }
}

TEST_F(LocalIteratorsTest, UnreadableFoldersAsOrdinaryUser) {
    // Permission bits do not stop root, so the locked folder would open.
    TOVRA_SKIP_AS_ROOT();
    tmp.write("tree/locked/secret", "");
    tmp.write("tree/open/file", "");
    // Its status can still be read through the parent, so it gets a folder line first and then
    // folderError with EACCES, and the walk goes on to tree/open.
    ASSERT_EQ(::chmod((tmp / "tree/locked").c_str(), 0), 0);
    auto lines = walk("tree");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "folder tree/locked"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "folderError tree/locked " + std::to_string(EACCES)),
              lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "file tree/locked/secret"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "file tree/open/file"), lines.end());
    EXPECT_THROW(file("tree/locked").getChildren()->next(), TovraError);
    // Without this the folder's contents could not be listed and removed afterwards.
    ASSERT_EQ(::chmod((tmp / "tree/locked").c_str(), 0755), 0);
}

TEST_F(LocalIteratorsTest, InputStreamReads) {
    tmp.write("file", "abcdef");
    auto stream = file("file").openInputStream();
    std::uint8_t buffer[4];
    // Zero here does not mean the end: the position stays put and the next read still gets "abcd".
    EXPECT_EQ(stream->read(std::span<std::uint8_t>(buffer, 0)), 0);
    EXPECT_EQ(stream->read(buffer), 4);
    // Two of the six bytes remain; the rest of the buffer keeps "cd" from the first read, so only
    // the returned count is valid.
    EXPECT_EQ(stream->read(buffer), 2);
    EXPECT_EQ(std::string(buffer, buffer + 2), "ef");
    EXPECT_EQ(stream->read(buffer), 0);
    stream->close();

    // Reading a folder fails with the system's error.
    auto folder = fs->get(Path::get(tmp.path())).openInputStream();
    try {
        // The system lets a folder be opened for reading, so the error appears only here.
        folder->read(buffer);
        ADD_FAILURE();
    } catch (const TovraError& error) {
        EXPECT_EQ(error.code(), EISDIR);
    }
    // A failing close of an input stream loses nothing and is not reported.
    calls->close = [](int fd) {
        ::close(fd);
        // Set after the real close, which could change errno itself.
        errno = EIO;
        return -1;
    };
    folder->close();
}

TEST_F(LocalIteratorsTest, OutputStreamWritesEverythingAndReportsFailures) {
    // The system takes half of what is offered each time.
    std::vector<std::size_t> offered;
    calls->write = [&](int fd, const void* data, size_t size) {
        offered.push_back(size);
        // At least one byte is taken, or the last would never go. Of 10 offered 5 are taken, then
        // 2 of 5, 1 of 3, 1 of 2 and the last 1, which gives the offers 10, 5, 3, 2, 1.
        return ::write(fd, data, std::max<size_t>(size / 2, 1));
    };
    auto stream = file("out").openOutputStream(FileOutputStreamFlags::create, 0644);
    stream->write(bytes(""));
    EXPECT_TRUE(offered.empty());
    stream->write(bytes("0123456789"));
    stream->close();
    EXPECT_EQ(readFile(tmp / "out"), "0123456789");
    EXPECT_EQ(offered, (std::vector<std::size_t>{10, 5, 3, 2, 1}));

    calls->write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    stream = file("out").openOutputStream(FileOutputStreamFlags(), 0644);
    try {
        stream->write(bytes("x"));
        ADD_FAILURE();
    } catch (const TovraError& error) {
        EXPECT_EQ(error, TovraError::posixRaw(ENOSPC));
    }

    // A close that fails (as NFS reports a failed write-back) is thrown; the descriptor is gone anyway.
    int closed = -1;
    calls->close = [&](int fd) {
        closed = fd;
        ::close(fd);
        errno = EIO;
        return -1;
    };
    try {
        stream->close();
        ADD_FAILURE() << "the close failure was dropped";
    } catch (const TovraError& error) {
        EXPECT_EQ(error, TovraError::posixRaw(EIO));
    }
    EXPECT_GE(closed, 0);
    // F_GETFD fails on a descriptor that is not open, which shows that it was not leaked.
    EXPECT_EQ(::fcntl(closed, F_GETFD), -1);
    // The failing close is still in place, so returning without a throw shows that it was not
    // called again.
    stream->close(); // nothing left to close
}

} // namespace
} // namespace tovra
