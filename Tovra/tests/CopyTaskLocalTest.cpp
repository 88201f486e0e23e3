#include "Platform/tests/OrdinaryUser.h"
#include "Platform/tests/ScopedLocale.h"
#include "Tovra/FileSystems/DiskUsageFileSystem.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/FileSystems/ForwardingFileSystem.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/FileSystems/ReadOnlyFileSystem.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/Operations/DeleteTask.h"
#include "Tovra/Operations/FileCopier.h"
#include "Tovra/Operations/TargetFolderProblem.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TaskRunner.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/SimpleFileIterator.h"
#include "TovraApi/Util/LockedDisposableContainer.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <utility>

// Only makedev() is used: <sys/sysmacros.h>'s major() and minor() would rename the fields of those names in
// the sources after this one in a unity batch.
#undef major
#undef minor

namespace tovra {
namespace {

std::string localBytes(std::size_t size, char seed) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(seed + i % 29);
    return text;
}

void append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

class CopyTaskLocalTest : public testing::Test {
protected:
    CopyTaskLocalTest() { test::installLocalFileSystem(); }
    ~CopyTaskLocalTest() override { test::ScriptedAnswers::uninstall(); }

    test::TempFolder tmp;
    std::shared_ptr<LocalFileSystemImpl> fs =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    std::shared_ptr<test::ScriptedAnswers> answers = test::ScriptedAnswers::install();
    Internal::FileAccessScope access;

    File file(const std::string& path) { return fs->get(Path::get(path)); }

    bool run(std::vector<CopyEntry> entries, CopyMode mode, unsigned flags = 0) {
        auto [task, state] = CopyTask::make(std::move(entries), mode, flags);
        test::TaskRunner runner;
        return runner.run(task, state).has_value();
    }

    // src/d/f holding content beside an empty dst, as moveExpectingChangedSource expects; its path.
    std::string freshMoveSource(const std::string& content) const {
        std::filesystem::remove_all(tmp / "src");
        std::filesystem::remove_all(tmp / "dst");
        std::filesystem::create_directories(tmp / "dst");
        return tmp.write("src/d/f", content);
    }

    // Moves src/d to dst/d on another volume through those system calls, answering Skip, and expects the
    // one question to be that f changed while it was being moved.
    void moveExpectingChangedSource(const std::shared_ptr<LocalFileSystemImpl>& local,
                                    std::shared_ptr<const FileCopierSystemCalls> calls) {
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts = {test::ScriptedAnswers::skip()};
        auto [task, state] = CopyTask::make(
            {{local->get(Path::get(tmp / "src/d")), local->get(Path::get(tmp / "dst/d"))}}, CopyMode::move);
        task.calls = std::move(calls);
        test::TaskRunner runner;
        ASSERT_TRUE(runner.run(task, state).has_value());
        ASSERT_EQ(answers->asked, std::vector<std::string>{"Can't move \"f\""});
        const auto& text = answers->shown.front().informativeText;
        EXPECT_TRUE(text.starts_with("\"f\" changed while it was being moved. Both versions now exist: the "
                                     "changed file at \"" +
                                     tmp / "src/d/f" + "\" and the copy made before the change at \"" +
                                     tmp / "dst/d/f" + "\""))
            << text;
    }
};

// Renamed into a folder that does not exist, the error names that folder, not the source that is there.
TEST_F(CopyTaskLocalTest, AMoveIntoAMissingFolderNamesTheFolder) {
    const std::string source = tmp.write("home/x.txt", "x");
    answers->alerts = {test::ScriptedAnswers::abort()};
    auto [task, state] =
        CopyTask::make({{file(source), file(tmp / "home/sub/dir/x.txt")}}, CopyMode::move, 0, "Rename");
    test::TaskRunner runner;
    runner.run(task, state);
    ASSERT_EQ(answers->asked, std::vector<std::string>{"Can't move \"x.txt\""});
    const auto& text = answers->shown.front().informativeText;
    EXPECT_NE(text.find(tmp / "home/sub/dir"), std::string::npos) << text;
    EXPECT_EQ(text.find(source), std::string::npos) << text;
    EXPECT_EQ(test::readFile(source), "x");
}

// An archive opened as a folder: it is only read, and names the archive file it was opened from.
class OpenArchiveFileSystem final : public ReadOnlyFileSystem {
public:
    explicit OpenArchiveFileSystem(File archive) : m_archive(std::move(archive)) {}
    std::string name() override { return "Archive"; }
    std::optional<File> parent() override { return m_archive; }
    DisposableContainer& disposable() override { return m_disposable; }
    std::shared_ptr<FileIterator> getChildren(const Path&, const FileData&) override {
        return SimpleFileIterator::empty();
    }
    std::shared_ptr<RecursiveFileIterator> walk(const Path&, const FileData&) override { return nullptr; }
    bool exists(const Path&, const FileData&) override { return true; }
    std::unique_ptr<FileInputStream> openInputStream(const Path&, const FileData&) override {
        throw POSIXErrors::of<EACCES>();
    }
    FileInfo readInfo(const Path& path, const FileData&, FileInfoFields) override {
        FileInfo info(get(path));
        info.fields.insert(FileInfoFields::mode);
        info.mode = S_IFDIR | 0755;
        return info;
    }

private:
    File m_archive;
    LockedDisposableContainer m_disposable;
};

// A target folder that cannot take the entries: the question names that folder and why, not the sources
// that are there; Retry only where the folder may still appear, and Skip passes over every entry going
// there.
TEST_F(CopyTaskLocalTest, ATargetFolderThatCannotTakeTheEntriesIsNamed) {
    const std::string one = tmp.write("left/file1.txt", "1");
    const std::string two = tmp.write("left/file2.txt", "2");
    tmp.write("right/plain.txt", "p");
    tmp.write("left/arc1.tar.gz", "not read");
    std::filesystem::create_directories(tmp / "right/real");
    std::filesystem::create_symlink("nowhere", tmp / "right/dangling.lnk");
    std::filesystem::create_symlink("plain.txt", tmp / "right/flink");
    std::filesystem::create_symlink("real", tmp / "right/dlink");
    const auto archive = std::make_shared<OpenArchiveFileSystem>(file(tmp / "left/arc1.tar.gz"));
    struct Case {
        const char* name;
        File folder;
        CopyMode mode;
        std::string says;
        bool retry;
        // The folder's text in the alert; the folder's path where empty.
        std::string shown = {};
    };
    const Case cases[] = {
        {"missing", file(tmp / "right/nodir"), CopyMode::copy, "The target folder \"nodir\" does not exist.",
         true},
        {"missing, moved", file(tmp / "right/nodir"), CopyMode::move,
         "The target folder \"nodir\" does not exist.", true},
        {"a file", file(tmp / "right/plain.txt"), CopyMode::copy, "The target \"plain.txt\" is not a folder.",
         false},
        {"a link to nothing", file(tmp / "right/dangling.lnk"), CopyMode::copy,
         "The target folder \"dangling.lnk\" is a symbolic link to \"nowhere\", which does not exist.", true},
        {"a link to a file", file(tmp / "right/flink"), CopyMode::move,
         "The target \"flink\" is a symbolic link to \"plain.txt\", which is not a folder.", false},
        {"below a file", file(tmp / "right/plain.txt/sub"), CopyMode::copy,
         "The target folder \"sub\" does not exist: \"plain.txt\" on its path is not a folder.", false},
        // The location text of a folder inside an archive, taken as a path of the disk: the alert writes it
        // as the program does.
        {"inside an archive", file(tmp / "left/arc1.tar.gz!/top"), CopyMode::copy,
         "The target folder \"top\" is inside the archive \"arc1.tar.gz\", which can be read but not written "
         "to.",
         false, tmp / "left/arc1.tar.gz!//top"},
        // A folder of the archive open in the other pane.
        {"inside an open archive", archive->get(Path::get("/top")), CopyMode::copy,
         "The target folder \"top\" is inside the archive \"arc1.tar.gz\", which can be read but not written "
         "to.",
         false, tmp / "left/arc1.tar.gz!//top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts = {test::ScriptedAnswers::skip()};
        const File& folder = c.folder;
        ASSERT_TRUE(run({CopyEntry::intoFolder(file(one), folder), CopyEntry::intoFolder(file(two), folder)},
                        c.mode));
        const std::string verb = c.mode == CopyMode::copy ? "copy" : "move";
        ASSERT_EQ(answers->asked, std::vector<std::string>{"Can't " + verb + " \"file1.txt\""});
        const auto& alert = answers->shown.front();
        EXPECT_EQ(alert.informativeText,
                  c.says + "\n\nFull path: " + (c.shown.empty() ? folder.path().rawValue() : c.shown));
        const bool retry = std::ranges::any_of(alert.buttons, [](const TaskErrorButton& button) {
            return button.choice == TaskErrorChoice::retry;
        });
        EXPECT_EQ(retry, c.retry);
        EXPECT_EQ(test::readFile(one), "1");
        EXPECT_EQ(test::readFile(two), "2");
    }
    EXPECT_EQ(test::readFile(tmp / "right/plain.txt"), "p");
    // A link to a folder is a folder.
    ASSERT_TRUE(run({CopyEntry::intoFolder(file(one), file(tmp / "right/dlink"))}, CopyMode::copy));
    EXPECT_EQ(test::readFile(tmp / "right/real/file1.txt"), "1");

    // Once the folder is there, Retry copies.
    answers->asked.clear();
    answers->alerts = {test::ScriptedAnswers::retry()};
    answers->beforeAnswer = [&] { std::filesystem::create_directories(tmp / "right/nodir"); };
    ASSERT_TRUE(run({CopyEntry::intoFolder(file(one), file(tmp / "right/nodir"))}, CopyMode::copy));
    answers->beforeAnswer = nullptr;
    EXPECT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(test::readFile(tmp / "right/nodir/file1.txt"), "1");
}

TEST_F(CopyTaskLocalTest, MovesAndCopiesRealTrees) {
    tmp.write("src/tree/a", "a");
    tmp.write("src/tree/sub/b", localBytes(70000, 'b'));
    ASSERT_EQ(::symlink("a", (tmp / "src/tree/link").c_str()), 0);
    ASSERT_EQ(::chmod((tmp / "src/tree/sub").c_str(), 0750), 0);
    const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (tmp / "src/tree/sub/b").c_str(), times, 0), 0);
    std::filesystem::create_directories(tmp / "dst");
    const auto previous = ::umask(077);
    const bool copied = run({{file(tmp / "src/tree"), file(tmp / "dst/copy")}}, CopyMode::copy);
    ::umask(previous);
    ASSERT_TRUE(copied);
    EXPECT_EQ(test::readFile(tmp / "dst/copy/sub/b"), localBytes(70000, 'b'));
    EXPECT_EQ(std::filesystem::read_symlink(tmp / "dst/copy/link"), "a");
    struct stat folder {};
    ASSERT_EQ(::stat((tmp / "dst/copy/sub").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0750u);
    // A walked file's time is kept to the nanosecond.
    struct stat walked {};
    ASSERT_EQ(::stat((tmp / "dst/copy/sub/b").c_str(), &walked), 0);
    EXPECT_EQ(walked.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(walked.st_mtim.tv_nsec, 123456789);

    ASSERT_TRUE(run({{file(tmp / "src/tree"), file(tmp / "dst/moved")}}, CopyMode::move));
    EXPECT_FALSE(std::filesystem::exists(tmp / "src/tree"));
    EXPECT_EQ(test::readFile(tmp / "dst/moved/sub/b"), localBytes(70000, 'b'));
}

// A local file system whose renames of anything under root fail with EXDEV, as between two volumes: a
// move there copies, then deletes.
std::shared_ptr<LocalFileSystemImpl> acrossVolumes(const std::string& caches, const std::string& root) {
    auto calls = std::make_shared<LocalSystemCalls>();
    calls->rename = [root](const char* from, const char* to, unsigned flags) {
        if (std::string_view(from).starts_with(root)) {
            errno = EXDEV;
            return -1;
        }
        return LocalSystemCalls::standard()->rename(from, to, flags);
    };
    return std::make_shared<LocalFileSystemImpl>(Path::get(caches), LocalFileSystemImpl::Options{calls});
}

bool isFolder(int fd) {
    struct stat record {};
    return ::fstat(fd, &record) == 0 && S_ISDIR(record.st_mode);
}

// A source written to after its copy was read and synced, before its deletion: the move keeps it whole
// and says it changed; the walk's record of it is no guide to what it holds now.
TEST_F(CopyTaskLocalTest, ASourceChangedBeforeItsDeletionStays) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> change;
        std::string content;
    };
    const auto original = localBytes(70000, 'f');
    const std::vector<Case> cases = {
        {"grown", [](const std::string& path) { append(path, "more"); }, original + "more"},
        {"rewritten, same size",
         [&](const std::string& path) {
             tmp.write(path.substr(tmp.path().size() + 1), localBytes(70000, 'g'));
             const timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         localBytes(70000, 'g')},
        {"replaced",
         [&](const std::string& path) {
             tmp.write("other", original);
             std::filesystem::rename(tmp / "other", path);
         },
         original},
    };
    const auto local = acrossVolumes(tmp / "caches", tmp / "src");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto source = freshMoveSource(original);
        bool changed = false;
        auto calls = std::make_shared<FileCopierSystemCalls>(*FileCopierSystemCalls::standard());
        calls->fsync = [&](int fd) {
            const int result = ::fsync(fd);
            // The target folder's sync is the copy's last step.
            if (!changed && isFolder(fd)) {
                changed = true;
                c.change(source);
            }
            return result;
        };
        moveExpectingChangedSource(local, calls);
        EXPECT_TRUE(changed);
        EXPECT_EQ(test::readFile(source), c.content);
        EXPECT_EQ(test::readFile(tmp / "dst/d/f"), original);
    }
}

// Grown or shrunk between two pieces of its kernel copy: the move keeps the source as it is now and says
// that it changed.
TEST_F(CopyTaskLocalTest, ASourceGrownOrShrunkDuringItsCopyStays) {
    const auto original = localBytes(3 << 20, 's');
    const std::size_t shrunk = (1 << 20) + 1000;
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> change;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"grown", [](const std::string& path) { append(path, "more"); }, original + "more"},
        {"shrunk", [&](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), shrunk), 0); },
         original.substr(0, shrunk)},
    };
    const auto local = acrossVolumes(tmp / "caches", tmp / "src");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto source = freshMoveSource(original);
        bool changed = false;
        auto calls = std::make_shared<FileCopierSystemCalls>(*FileCopierSystemCalls::standard());
        calls->clone = [](int, int) {
            errno = EOPNOTSUPP;
            return -1;
        };
        calls->copyFileRange = [&](int in, int out, std::size_t size) {
            const auto count = ::copy_file_range(in, nullptr, out, nullptr, size, 0);
            if (!changed && count > 0) {
                changed = true;
                c.change(source);
            }
            return count;
        };
        moveExpectingChangedSource(local, calls);
        EXPECT_TRUE(changed);
        EXPECT_EQ(test::readFile(source), c.content);
    }
}

// A source changed after the walk read its folder but before its own copy: the copy takes its bytes and
// time as they are when it opens it, so a move of it goes through, with the new time.
TEST_F(CopyTaskLocalTest, ASourceChangedBeforeItsCopyIsCopiedAsItIsThen) {
    const auto local = acrossVolumes(tmp / "caches", tmp / "src");
    tmp.write("src/d/a", localBytes(5000, 'a'));
    tmp.write("src/d/b", localBytes(5000, 'b'));
    std::filesystem::create_directories(tmp / "dst");
    const timespec newTime = {1234567890, 123456789};
    std::string changedName;
    auto calls = std::make_shared<FileCopierSystemCalls>(*FileCopierSystemCalls::standard());
    calls->clone = [](int, int) {
        errno = EOPNOTSUPP;
        return -1;
    };
    calls->copyFileRange = [&](int source, int target, std::size_t size) {
        if (changedName.empty()) {
            // The one of the two not being copied now grows and gets another time.
            const auto copying = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(source));
            changedName = copying.filename() == "a" ? "b" : "a";
            append(tmp / ("src/d/" + changedName), "more");
            const timespec times[2] = {{0, UTIME_OMIT}, newTime};
            ::utimensat(AT_FDCWD, (tmp / ("src/d/" + changedName)).c_str(), times, 0);
        }
        return ::copy_file_range(source, nullptr, target, nullptr, size, 0);
    };
    auto [task, state] = CopyTask::make(
        {{local->get(Path::get(tmp / "src/d")), local->get(Path::get(tmp / "dst/d"))}}, CopyMode::move);
    task.calls = calls;
    test::TaskRunner runner;
    ASSERT_TRUE(runner.run(task, state).has_value());
    EXPECT_EQ(answers->asked, std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(tmp / "src/d"));
    ASSERT_FALSE(changedName.empty());
    const auto moved = tmp / ("dst/d/" + changedName);
    EXPECT_EQ(test::readFile(moved), localBytes(5000, changedName[0]) + "more");
    struct stat record {};
    ASSERT_EQ(::stat(moved.c_str(), &record), 0);
    EXPECT_EQ(record.st_mtim.tv_sec, newTime.tv_sec);
    EXPECT_EQ(record.st_mtim.tv_nsec, newTime.tv_nsec);
}

// Every item below folder: its relative path, and "dir", "-> text" or the content.
std::map<std::string, std::string> localTree(const std::string& folder) {
    std::map<std::string, std::string> items;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        const auto name = item.path().lexically_relative(folder).string();
        if (item.is_symlink())
            items[name] = "-> " + std::filesystem::read_symlink(item.path()).string();
        else if (item.is_directory())
            items[name] = "dir";
        else
            items[name] = test::readFile(item.path());
    }
    return items;
}

// Names that a shell or a text layer could take for something else keep their bytes through the walk of a
// copy and of a move between volumes (copy, then delete) and within one (a rename); "~" stays a name.
TEST_F(CopyTaskLocalTest, OddNamesInATreeKeepTheirBytes) {
    const std::vector<std::string> names = {"~", "~user", "new\nline", "bad\xff\xfe", std::string(255, 'n')};
    const auto across = acrossVolumes(tmp / "caches", tmp / "src");
    for (const auto& [what, local, mode] :
         {std::tuple{"copy", fs, CopyMode::copy}, std::tuple{"move across volumes", across, CopyMode::move},
          std::tuple{"move", fs, CopyMode::move}}) {
        SCOPED_TRACE(what);
        std::filesystem::remove_all(tmp / "src");
        std::filesystem::remove_all(tmp / "dst");
        // "~" is a folder, with a file of its own.
        for (const auto& name : names)
            tmp.write("src/odd/" + (name == "~" ? "~/inner" : name), name);
        ASSERT_EQ(::symlink("~/inner", (tmp / "src/odd/~link").c_str()), 0);
        std::filesystem::create_directories(tmp / "dst");
        const auto before = localTree(tmp / "src/odd");
        ASSERT_EQ(before.size(), names.size() + 2);
        auto [task, state] = CopyTask::make(
            {{local->get(Path::get(tmp / "src/odd")), local->get(Path::get(tmp / "dst/odd"))}}, mode);
        test::TaskRunner runner;
        ASSERT_TRUE(runner.run(task, state).has_value());
        EXPECT_EQ(answers->asked, std::vector<std::string>{});
        EXPECT_EQ(localTree(tmp / "dst/odd"), before);
        EXPECT_EQ(std::filesystem::exists(tmp / "src/odd"), mode == CopyMode::copy);
    }
}

// A child copies and moves while the test kills it at random moments: a replaced file is always old or
// new and whole, and a moved file is always whole at its target or still at its source.
TEST_F(CopyTaskLocalTest, KilledAtRandomMomentsLosesNothing) {
    const std::string shm = "/dev/shm";
    struct stat tmpRecord {
    }, shmRecord{};
    const bool otherDevice = ::stat(tmp.path().c_str(), &tmpRecord) == 0 &&
                             ::stat(shm.c_str(), &shmRecord) == 0 && tmpRecord.st_dev != shmRecord.st_dev &&
                             ::access(shm.c_str(), W_OK) == 0;
    test::TempFolder elsewhere;
    std::string moveTarget = elsewhere.path();
    std::string shmFolder;
    if (otherDevice) {
        shmFolder = shm + "/tovra-test-XXXXXX";
        if (::mkdtemp(shmFolder.data()))
            moveTarget = shmFolder;
    }

    const auto oldContent = localBytes(8 << 20, 'o');
    const auto newContent = localBytes(64 << 20, 'n');
    struct Moved {
        std::string name, bytes;
    };
    std::vector<Moved> moved;
    for (const char* name : {"m1", "m2", "m3"})
        moved.push_back({name, localBytes(3 << 20, name[1])});
    std::mt19937 random(12345);
    tmp.write("new/big", newContent);
    for (int round = 0; round < 30; ++round) {
        std::filesystem::remove_all(tmp / "r");
        std::filesystem::remove_all(moveTarget + "/r");
        tmp.write("r/dst/big", oldContent);
        for (const auto& [name, bytes] : moved)
            tmp.write("r/move/" + name, bytes);
        std::filesystem::create_directories(moveTarget + "/r");

        // The child says when its copy begins; the kill comes after that, so no round ends before it started.
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(started[0]);
            std::vector<CopyEntry> entries;
            for (const auto& [name, bytes] : moved)
                entries.push_back({file(tmp / "r/move/" + name), file(moveTarget + "/r/" + name)});
            const char go = 's';
            bool ok = ::write(started[1], &go, 1) == 1;
            ::close(started[1]);
            ok = ok &&
                 run({{file(tmp / "new/big"), file(tmp / "r/dst/big")}}, CopyMode::copy,
                     CopyTask::replaceExisting) &&
                 run(entries, CopyMode::move);
            ::_exit(ok ? 0 : 1);
        }
        ::close(started[1]);
        char go = 0;
        ssize_t heard;
        do
            heard = ::read(started[0], &go, 1);
        while (heard < 0 && errno == EINTR);
        ::close(started[0]);
        ::usleep(static_cast<useconds_t>(random() % 400000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(heard, 1) << "round " << round << ": the copy never began";
        const bool finished = WIFEXITED(status);
        if (finished) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round << ": the copy failed";
        }

        const auto big = test::readFile(tmp / "r/dst/big");
        EXPECT_TRUE(big == oldContent || big == newContent)
            << "round " << round << ": " << big.size() << " bytes";
        if (finished) {
            EXPECT_TRUE(big == newContent) << "round " << round << ": finished without replacing";
        }
        for (const auto& [name, bytes] : moved) {
            const bool atSource = std::filesystem::exists(tmp / "r/move/" + name);
            const auto target = test::readFile(moveTarget + "/r/" + name);
            if (!atSource)
                EXPECT_EQ(target, bytes) << "round " << round << ": " << name << " was lost";
            else
                EXPECT_EQ(test::readFile(tmp / "r/move/" + name), bytes);
            if (finished) {
                EXPECT_FALSE(atSource) << "round " << round << ": finished without moving " << name;
            }
        }
    }
    std::filesystem::remove_all(moveTarget + "/r");
    if (!shmFolder.empty())
        std::filesystem::remove_all(shmFolder);
}

// A tmpfs mounted for a test where permitted (root), and unmounted after it: a second file system.
class MountedTmpfs {
public:
    explicit MountedTmpfs(std::string path) : m_path(std::move(path)) {
        std::filesystem::create_directories(m_path);
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, "size=256m") == 0;
    }
    ~MountedTmpfs() {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    MountedTmpfs(const MountedTmpfs&) = delete;
    MountedTmpfs& operator=(const MountedTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    bool m_mounted = false;
};

// A folder everybody may write to, for a child that runs as nobody, in a test folder everybody may enter.
std::string sharedFolder(const test::TempFolder& tmp, const std::string& name) {
    ::chmod(tmp.path().c_str(), 0711);
    const auto path = tmp / name;
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), 0777);
    return path;
}

struct NodeRecord {
    mode_t mode = 0;
    dev_t device = 0;
    timespec modified{};
};

std::optional<NodeRecord> node(const std::string& path) {
    struct stat record {};
    if (::lstat(path.c_str(), &record) != 0)
        return std::nullopt;
    return NodeRecord{record.st_mode, record.st_rdev, record.st_mtim};
}

// Devices (made only with the right to), a FIFO and a socket in a tree copy and move between volumes as
// what they are, with their bits and time; none is ever opened (a FIFO would hold the task, and a
// device like /dev/zero would fill the target).
TEST_F(CopyTaskLocalTest, SpecialFilesAreMadeAgainNeverRead) {
    struct Node {
        const char* name;
        mode_t type;
        dev_t device;
    };
    const std::vector<Node> nodes = {{"null", S_IFCHR, makedev(1, 3)},
                                     {"zero", S_IFCHR, makedev(1, 5)},
                                     {"block", S_IFBLK, makedev(7, 200)},
                                     {"fifo", S_IFIFO, 0},
                                     {"socket", S_IFSOCK, 0}};
    MountedTmpfs volume(tmp / "volume");
    const auto target = volume.mounted() ? volume.path() : tmp / "dst";
    const auto local = volume.mounted() ? fs : acrossVolumes(tmp / "caches", tmp / "src");
    for (const auto mode : {CopyMode::copy, CopyMode::move}) {
        SCOPED_TRACE(mode == CopyMode::copy ? "copy" : "move");
        std::filesystem::remove_all(tmp / "src");
        std::filesystem::remove_all(target + "/tree");
        std::filesystem::create_directories(target);
        tmp.write("src/tree/f", "plain");
        std::vector<Node> made;
        for (const auto& n : nodes) {
            const auto path = tmp / ("src/tree/" + std::string(n.name));
            if (::mknod(path.c_str(), n.type | 0640, n.device) != 0)
                continue; // a device without the right to make one
            ::chmod(path.c_str(), 0640);
            const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 987654321}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
            made.push_back(n);
        }
        auto [task, state] = CopyTask::make(
            {{local->get(Path::get(tmp / "src/tree")), local->get(Path::get(target + "/tree"))}}, mode);
        test::TaskRunner runner;
        ASSERT_TRUE(runner.run(task, state).has_value());
        EXPECT_EQ(answers->asked, std::vector<std::string>{});
        EXPECT_EQ(test::readFile(target + "/tree/f"), "plain");
        for (const auto& n : made) {
            SCOPED_TRACE(n.name);
            const auto copied = node(target + "/tree/" + n.name);
            ASSERT_TRUE(copied);
            EXPECT_EQ(copied->mode, n.type | 0640);
            EXPECT_EQ(copied->device, n.device);
            EXPECT_EQ(copied->modified.tv_sec, 1234567890);
            EXPECT_EQ(copied->modified.tv_nsec, 987654321);
        }
        EXPECT_EQ(std::filesystem::exists(tmp / "src/tree"), mode == CopyMode::copy);
    }
}

// Without the right to make a device node, its copy asks (Skip or Abort) and Skip leaves it out: the
// rest of the tree is copied, and a move keeps the node where it is.
TEST_F(CopyTaskLocalTest, ADeviceThatCannotBeMadeIsAskedAboutAndSkipped) {
    const auto shared = sharedFolder(tmp, "shared");
    // A move between volumes, which copies.
    const auto local = acrossVolumes(tmp / "caches", shared + "/src");
    for (const auto mode : {CopyMode::copy, CopyMode::move}) {
        SCOPED_TRACE(mode == CopyMode::copy ? "copy" : "move");
        std::filesystem::remove_all(shared + "/src");
        std::filesystem::remove_all(shared + "/dst");
        tmp.write("shared/src/d/f", "plain");
        sharedFolder(tmp, "shared/src");
        sharedFolder(tmp, "shared/src/d");
        sharedFolder(tmp, "shared/dst");
        if (::mknod((shared + "/src/d/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "no right to make a device here";
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts = {test::ScriptedAnswers::skip()};
        const auto ran = platform::test::asOrdinaryUser([&](std::string&) {
            auto [task, state] = CopyTask::make(
                {{local->get(Path::get(shared + "/src/d")), local->get(Path::get(shared + "/dst/d"))}}, mode);
            test::TaskRunner runner;
            if (!runner.run(task, state))
                return 1;
            if (answers->asked != std::vector<std::string>{"Can't copy \"null\": it is a device file"})
                return 2;
            const auto& buttons = answers->shown.front().buttons;
            if (buttons.size() != 2 || buttons[0].choice != TaskErrorChoice::abort ||
                buttons[1].choice != TaskErrorChoice::skip)
                return 3;
            return 0;
        });
        if (!ran)
            GTEST_SKIP() << "cannot run as nobody";
        EXPECT_EQ(ran->status, 0);
        EXPECT_EQ(test::readFile(shared + "/dst/d/f"), "plain");
        EXPECT_FALSE(node(shared + "/dst/d/null"));
        const auto kept = node(shared + "/src/d/null");
        ASSERT_TRUE(kept);
        EXPECT_TRUE(S_ISCHR(kept->mode));
    }
}

// A target folder that is there but cannot be reached, a folder on its way being closed to the user: the
// reason is the system's, not "does not exist"; Retry stays, as the user may open the way.
TEST_F(CopyTaskLocalTest, AnUnreachableTargetFolderSaysWhyAsOrdinaryUser) {
    const auto shared = sharedFolder(tmp, "shared");
    std::filesystem::create_directories(shared + "/locked/sub");
    ASSERT_EQ(::chmod((shared + "/locked").c_str(), 0), 0);
    const auto ran = platform::test::asOrdinaryUser([&](std::string& output) {
        const auto problem = TargetFolderProblem::of(file(shared + "/locked/sub"));
        if (!problem)
            return 1;
        output = problem->description + (problem->mayAppear ? " (retry)" : "");
        return 0;
    });
    ::chmod((shared + "/locked").c_str(), 0755);
    if (!ran)
        GTEST_SKIP() << "cannot run as nobody";
    EXPECT_EQ(ran->status, 0);
    EXPECT_EQ(ran->output, "The target folder \"sub\" can't be reached: Permission denied. (retry)");
}

// An ordinary user copies a read-only folder with contents: it is made writable for them while its
// contents go in, and ends with its own bits. Root runs the copy as nobody; an ordinary user in place.
TEST_F(CopyTaskLocalTest, AReadOnlyFolderIsCopiedByAnOrdinaryUser) {
    const auto shared = sharedFolder(tmp, "shared");
    tmp.write("shared/src/ro/a", "a");
    tmp.write("shared/src/ro/sub/b", "b");
    sharedFolder(tmp, "shared/dst");
    ::chmod((shared + "/src/ro/sub").c_str(), 0555);
    ::chmod((shared + "/src/ro").c_str(), 0555);
    const auto ran = platform::test::asOrdinaryUser([&](std::string&) {
        return run({{file(shared + "/src/ro"), file(shared + "/dst/ro")}}, CopyMode::copy) ? 0 : 1;
    });
    if (!ran)
        GTEST_SKIP() << "cannot run as nobody";
    EXPECT_EQ(ran->status, 0);
    EXPECT_EQ(test::readFile(shared + "/dst/ro/a"), "a");
    EXPECT_EQ(test::readFile(shared + "/dst/ro/sub/b"), "b");
    for (const auto* folder : {"/dst/ro", "/dst/ro/sub"}) {
        const auto record = node(shared + folder);
        ASSERT_TRUE(record) << folder;
        EXPECT_EQ(record->mode & 07777, 0555u) << folder;
    }
    ::chmod((shared + "/dst/ro/sub").c_str(), 0755);
    ::chmod((shared + "/dst/ro").c_str(), 0755);
    ::chmod((shared + "/src/ro/sub").c_str(), 0755);
    ::chmod((shared + "/src/ro").c_str(), 0755);
}

// A move between volumes keeps every folder's time (the walk empties the sources, which changes theirs)
// and a link's own time, to the nanosecond.
TEST_F(CopyTaskLocalTest, AMoveBetweenVolumesKeepsFolderAndLinkTimes) {
    MountedTmpfs volume(tmp / "volume");
    const auto target = volume.mounted() ? volume.path() : tmp / "dst";
    const auto local = volume.mounted() ? fs : acrossVolumes(tmp / "caches", tmp / "src");
    std::filesystem::create_directories(target);
    tmp.write("src/top/mid/f", "f");
    std::filesystem::create_directories(tmp / "src/top/empty");
    ASSERT_EQ(::symlink("mid/f", (tmp / "src/top/link").c_str()), 0);
    const std::vector<std::pair<std::string, timespec>> times = {{"top/mid", {1115251200, 111111111}},
                                                                 {"top/empty", {1115251200, 222222222}},
                                                                 {"top/link", {1115251200, 333333333}},
                                                                 {"top", {1115251200, 444444444}}};
    for (const auto& [name, time] : times) {
        const timespec both[2] = {{0, UTIME_OMIT}, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, (tmp / ("src/" + name)).c_str(), both, AT_SYMLINK_NOFOLLOW), 0);
    }
    auto [task, state] = CopyTask::make(
        {{local->get(Path::get(tmp / "src/top")), local->get(Path::get(target + "/top"))}}, CopyMode::move);
    test::TaskRunner runner;
    ASSERT_TRUE(runner.run(task, state).has_value());
    EXPECT_FALSE(std::filesystem::exists(tmp / "src/top"));
    for (const auto& [name, time] : times) {
        SCOPED_TRACE(name);
        const auto record = node(target + "/" + name);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->modified.tv_sec, time.tv_sec);
        EXPECT_EQ(record->modified.tv_nsec, time.tv_nsec);
    }
}

// A dangling link holding the target's name is an existing target, for a file as for a folder: the user is
// asked, and Replace puts the copy in its place.
// A name that differs only in letter case names the same file where the file system ignores case; two
// names of one inode stand for that here. The move goes ahead without asking: for ASCII names under the
// Turkish locale too, whose tolower leaves 'I' alone, and for names of other letters.
TEST_F(CopyTaskLocalTest, ACaseOnlyRenameOfTheSameFileAsksNothing) {
    const platform::test::ScopedLocale turkish(platform::test::kTurkishLocale);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"FILE.txt", "file.txt"},
                                   {"\u00c9T\u00c9.txt", "\u00e9t\u00e9.txt"}}) {
        SCOPED_TRACE(from);
        const std::string source = tmp.write("d/" + from, "same");
        ASSERT_EQ(::link(source.c_str(), (tmp / ("d/" + to)).c_str()), 0);
        answers->asked.clear();
        answers->files = {{FileExistsResolution::skip, false}};
        ASSERT_TRUE(run({{file(source), file(tmp / ("d/" + to))}}, CopyMode::move));
        EXPECT_EQ(answers->asked, std::vector<std::string>{});
        EXPECT_EQ(test::readFile(tmp / ("d/" + to)), "same");
    }
    if (!turkish.available())
        GTEST_SKIP() << "no " << platform::test::kTurkishLocale << " locale to move under";
}

TEST_F(CopyTaskLocalTest, ADanglingLinkAtTheTargetIsAConflict) {
    tmp.write("src/f", "new");
    tmp.write("src/d/inner", "inner");
    for (const std::string name : {"f", "d"}) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(tmp / "dst");
        ASSERT_EQ(::symlink("nowhere", (tmp / ("dst/" + name)).c_str()), 0);
        answers->asked.clear();
        answers->files = {{FileExistsResolution::replace, false}};
        answers->folders = {{FolderExistsResolution::replace, false}};
        ASSERT_TRUE(run({{file(tmp / ("src/" + name)), file(tmp / ("dst/" + name))}}, CopyMode::copy));
        EXPECT_EQ(answers->asked,
                  std::vector<std::string>{(name == "f" ? "file exists: " : "folder exists: ") + name});
        EXPECT_FALSE(std::filesystem::is_symlink(tmp / ("dst/" + name)));
        EXPECT_EQ(test::readFile(tmp / (name == "f" ? "dst/f" : "dst/d/inner")),
                  name == "f" ? "new" : "inner");
    }
}

// Names in folder that copies write to before they are whole.
std::vector<std::string> hiddenCopies(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (isTemporaryCopyName(item.path().filename().string()))
            names.push_back(item.path().filename().string());
    return names;
}

// A replacement killed at any moment leaves no hidden file behind, but for the instant between naming the
// new file and renaming it over the old one, when it leaves a hidden name of its target; those left from
// before go with the next whole copy to the same target.
TEST_F(CopyTaskLocalTest, AnInterruptedReplacementLeavesNoHiddenFile) {
    const auto oldContent = localBytes(1 << 20, 'o');
    tmp.write("new/big", localBytes(64 << 20, 'n'));
    // Kills land anywhere in a whole replacement's time, however fast the disk: rounds that finish say
    // nothing of what an interruption leaves.
    tmp.write("dst/big", oldContent);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        run({{file(tmp / "new/big"), file(tmp / "dst/big")}}, CopyMode::copy, CopyTask::replaceExisting));
    const auto wholeCopy = std::max<std::int64_t>(
        1000, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                  .count());
    std::mt19937 random(4321);
    int finished = 0;
    int leftBehind = 0;
    for (int round = 0; round < 30; ++round) {
        tmp.write("dst/big", oldContent);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool ok = run({{file(tmp / "new/big"), file(tmp / "dst/big")}}, CopyMode::copy,
                                CopyTask::replaceExisting);
            ::_exit(ok ? 0 : 1);
        }
        ::usleep(static_cast<useconds_t>(random() % wholeCopy));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status))
            ++finished;
        const auto hidden = hiddenCopies(tmp / "dst");
        leftBehind += hidden.empty() ? 0 : 1;
        for (const auto& name : hidden)
            EXPECT_TRUE(name.starts_with(".big.")) << "round " << round << ": " << name;
    }
    // Some rounds were cut short; a copy killed while it writes (most of its time) leaves nothing.
    EXPECT_LT(finished, 30);
    EXPECT_LT(leftBehind, (30 - finished) / 2);

    const auto stale = tmp.write("dst/" + temporaryCopyName("big"), oldContent);
    tmp.write("dst/.other.0123abcd.tovra-part", "another target's");
    ASSERT_TRUE(
        run({{file(tmp / "new/big"), file(tmp / "dst/big")}}, CopyMode::copy, CopyTask::replaceExisting));
    EXPECT_EQ(hiddenCopies(tmp / "dst"), std::vector<std::string>{".other.0123abcd.tovra-part"});
    EXPECT_FALSE(std::filesystem::exists(stale));
}

// Two copies to one target started together, as from two programs: one creates or replaces the file and
// the other replaces it, neither loses its hidden file to the other's clean-up, and every round ends with
// one whole file, the one or the other, and no hidden file.
TEST_F(CopyTaskLocalTest, TwoCopiesToOneTargetAtOnceEndWithOneWholeFile) {
    const auto first = localBytes(2 << 20, 'a');
    const auto second = localBytes(1 << 20, 'b');
    tmp.write("a/f", first);
    tmp.write("b/f", second);
    std::filesystem::create_directories(tmp / "dst");
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(tmp / "dst/f");
        if (round % 2)
            tmp.write("dst/f", "old");
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> children;
        for (const char* source : {"a/f", "b/f"}) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(gate[1]);
                char byte;
                // Both go on once the gate closes.
                (void)!::read(gate[0], &byte, 1);
                const bool ok = run({{file(tmp / source), file(tmp / "dst/f")}}, CopyMode::copy,
                                    CopyTask::replaceExisting);
                ::_exit(ok ? 0 : 1);
            }
            children.push_back(child);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        const auto content = test::readFile(tmp / "dst/f");
        EXPECT_TRUE(content == first || content == second) << content.size() << " bytes";
        EXPECT_EQ(hiddenCopies(tmp / "dst"), std::vector<std::string>{});
    }
}

// Holes are copied as holes: a 1 GiB file holding 4 KiB takes no more room at the target.
TEST_F(CopyTaskLocalTest, HolesStayHoles) {
    constexpr off_t size = off_t(1) << 30;
    constexpr off_t at = size / 2;
    const auto data = localBytes(4096, 'd');
    std::filesystem::create_directories(tmp / "src");
    std::filesystem::create_directories(tmp / "dst");
    const auto source = tmp / "src/sparse";
    {
        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, data.data(), data.size(), at), static_cast<ssize_t>(data.size()));
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    ASSERT_TRUE(run({{file(source), file(tmp / "dst/sparse")}}, CopyMode::copy));
    struct stat record {};
    ASSERT_EQ(::stat((tmp / "dst/sparse").c_str(), &record), 0);
    EXPECT_EQ(record.st_size, size);
    EXPECT_LE(record.st_blocks * 512, 64 << 10);
    const int fd = ::open((tmp / "dst/sparse").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string read(data.size() + 2, '\0');
    EXPECT_EQ(::pread(fd, read.data(), read.size(), at - 1), static_cast<ssize_t>(read.size()));
    ::close(fd);
    EXPECT_EQ(read, std::string(1, '\0') + data + std::string(1, '\0'));
}

// The regular files below folder, as paths relative to it, with their contents.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            files[item.path().lexically_relative(folder).string()] = test::readFile(item.path().string());
    return files;
}

// A row of a flattened or disk-usage view is one file of the disk: copying, moving, renaming or deleting
// it acts on that file alone, never on the tree the view shows; only the flattened view's own root refuses
// changes.
TEST_F(CopyTaskLocalTest, EachRowOfAVirtualViewIsCopiedMovedAndDeletedAlone) {
    enum class View { flatten, diskUsage };
    enum class Operation { copy, move, rename, remove };
    struct Case {
        const char* what;
        View view;
        // The row, relative to the tree ("" for the view's root).
        std::string row;
        Operation operation;
        // What remains below tmp, outside the caches; with the file's content.
        std::map<std::string, std::string> expected;
        bool succeeds = true;
    };
    const std::map<std::string, std::string> start = {
        {"tree/x/a.txt", "xa"}, {"tree/y/a.txt", "ya"}, {"tree/y/b", "b"}, {"dst/keep.txt", "keep"}};
    auto with = [&](std::map<std::string, std::string> added, std::vector<std::string> removed) {
        auto files = start;
        for (const auto& name : removed)
            files.erase(name);
        files.merge(added);
        return files;
    };
    const Case cases[] = {
        {"flattened: delete one file", View::flatten, "y/a.txt", Operation::remove,
         with({}, {"tree/y/a.txt"})},
        {"flattened: copy one file", View::flatten, "y/a.txt", Operation::copy,
         with({{"dst/a.txt", "ya"}}, {})},
        {"flattened: move one file", View::flatten, "x/a.txt", Operation::move,
         with({{"dst/a.txt", "xa"}}, {"tree/x/a.txt"})},
        {"flattened: rename one file", View::flatten, "y/b", Operation::rename,
         with({{"tree/y/renamed", "b"}}, {"tree/y/b"})},
        {"flattened: the root is not renamed", View::flatten, "", Operation::rename, start, false},
        {"disk usage: delete one folder", View::diskUsage, "x", Operation::remove,
         with({}, {"tree/x/a.txt"})},
        {"disk usage: copy one folder", View::diskUsage, "y", Operation::copy,
         with({{"dst/y/a.txt", "ya"}, {"dst/y/b", "b"}}, {})},
        {"disk usage: move one folder", View::diskUsage, "x", Operation::move,
         with({{"dst/x/a.txt", "xa"}}, {"tree/x/a.txt"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tmp / "tree");
        std::filesystem::remove_all(tmp / "dst");
        for (const auto& [name, content] : start)
            tmp.write(name, content);
        const File tree = file(tmp / "tree");
        std::shared_ptr<FileSystem> view;
        if (c.view == View::flatten) {
            std::vector<File> listed;
            for (const char* name : {"x/a.txt", "y/a.txt", "y/b"})
                listed.push_back(file(tmp / (std::string("tree/") + name)));
            view = std::make_shared<FlattenFileSystem>(tree, listed);
        } else {
            view = std::make_shared<DiskUsageFileSystem>(tree,
                                                         DiskUsageNode::tree(tree.path(), DiskUsageNode(3)));
        }
        // The row as a pane has it: listed, then read through the view.
        std::optional<File> row;
        if (c.row.empty())
            row = view->root();
        for (const File& listed : view->root().getChildren()->toArray(0))
            if (!c.row.empty() && listed.path() == Path::get(tmp / ("tree/" + c.row)))
                row = view->readInfo(listed.path(), listed.data(), FileInfoFields::stat).file;
        ASSERT_TRUE(row);
        const File target = file(tmp / ("dst/" + row->path().name()));

        answers->alerts.clear();
        bool succeeded = true;
        switch (c.operation) {
        case Operation::copy:
        case Operation::move: {
            auto [task, state] = CopyTask::make(
                {{*row, target}}, c.operation == Operation::copy ? CopyMode::copy : CopyMode::move);
            test::TaskRunner runner;
            succeeded = runner.run(task, state).has_value() && runner.errors == 0;
            break;
        }
        case Operation::rename:
            succeeded = !attempt([&] { row->rename(row->path().parent().appendingComponent("renamed")); });
            break;
        case Operation::remove: {
            DeleteTask task{{*row}};
            auto state = task.initialState();
            test::TaskRunner runner;
            succeeded = runner.run(task, state).has_value() && runner.errors == 0;
            break;
        }
        }
        EXPECT_EQ(succeeded, c.succeeds);
        auto remaining = filesBelow(tmp.path());
        std::erase_if(remaining, [](const auto& item) { return item.first.starts_with("caches/"); });
        EXPECT_EQ(remaining, c.expected);
    }
}

// A view of the local disk on which no folder named "sub" can be made.
class RefusingSubFolders final : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::string name() override { return "Refusing"; }
    void makeFolder(const Path& path, const FileData& data, std::uint16_t mode) override {
        if (path.name() == "sub")
            throw POSIXErrors::of<EACCES>();
        ForwardingFileSystem::makeFolder(path, data, mode);
    }
};

// A folder of the target that cannot be made, and skipped: what is inside it is skipped with it (one
// question, not one per file blaming a source that is there), the rest is copied, and a move keeps the
// skipped sources. The question names the folder that was not made, with the reason.
TEST_F(CopyTaskLocalTest, SkippingAFolderThatCannotBeMadeSkipsWhatIsInside) {
    const auto local = acrossVolumes(tmp / "caches", tmp / "src");
    const auto refusing = std::make_shared<RefusingSubFolders>(local->root());
    struct Case {
        const char* what;
        CopyMode mode;
        bool applyToAll;
    };
    const Case cases[] = {{"copy", CopyMode::copy, false},
                          {"move", CopyMode::move, false},
                          {"copy, skipping all", CopyMode::copy, true},
                          {"move, skipping all", CopyMode::move, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tmp / "src");
        std::filesystem::remove_all(tmp / "dst");
        std::filesystem::create_directories(tmp / "dst");
        for (const char* name : {"tree/c", "tree/sub/a", "tree/sub/b", "tree/sub/deeper/d", "tree/z"})
            tmp.write(std::string("src/") + name, name);
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts = {test::ScriptedAnswers::skip(c.applyToAll)};
        auto [task, state] = CopyTask::make(
            {{local->get(Path::get(tmp / "src/tree")), refusing->get(Path::get(tmp / "dst/tree"))}}, c.mode);
        test::TaskRunner runner;
        ASSERT_TRUE(runner.run(task, state).has_value());
        ASSERT_EQ(answers->asked, std::vector<std::string>{"Can't create directory \"sub\""});
        EXPECT_EQ(answers->shown.front().informativeText,
                  "Permission denied.\n\nFull path: " + tmp / "dst/tree/sub");
        EXPECT_EQ(filesBelow(tmp / "dst"),
                  (std::map<std::string, std::string>{{"tree/c", "tree/c"}, {"tree/z", "tree/z"}}));
        const std::map<std::string, std::string> kept = {
            {"sub/a", "tree/sub/a"}, {"sub/b", "tree/sub/b"}, {"sub/deeper/d", "tree/sub/deeper/d"}};
        auto left = kept;
        if (c.mode == CopyMode::copy)
            left.merge(std::map<std::string, std::string>{{"c", "tree/c"}, {"z", "tree/z"}});
        EXPECT_EQ(filesBelow(tmp / "src/tree"), left);
    }
}

// A target folder the user may not write into: copy and move name that folder and why, never the source
// that is there; a folder that cannot be made there is named as the target's, not after its source (an
// archive extracted into a folder of another name). Retry, once the folder is opened, copies.
TEST_F(CopyTaskLocalTest, ATargetFolderWithoutWritePermissionIsNamedAsOrdinaryUser) {
    TOVRA_SKIP_AS_ROOT();
    const std::string one = tmp.write("src/one.txt", "1");
    tmp.write("src/tree/c", "c");
    tmp.write("src/tree/sub/a", "a");
    std::filesystem::create_directories(tmp / "ro");
    std::filesystem::create_directories(tmp / "open/tree");
    const std::string readOnly = tmp / "ro";
    const std::string denied =
        "The target folder \"ro\" can't be written to: Permission denied.\n\nFull path: " + readOnly;
    const std::string treeDenied =
        "The target folder \"tree\" can't be written to: Permission denied.\n\nFull path: " +
        tmp / "open/tree";
    struct Case {
        const char* what;
        CopyEntry entry;
        CopyMode mode;
        std::vector<std::string> asked;
        std::string says;
    };
    const Case cases[] = {
        {"copy a file",
         CopyEntry::intoFolder(file(one), file(readOnly)),
         CopyMode::copy,
         {"Can't copy \"one.txt\""},
         denied},
        {"move a file",
         CopyEntry::intoFolder(file(one), file(readOnly)),
         CopyMode::move,
         {"Can't move \"one.txt\""},
         denied},
        // Into a folder of another name, as an extraction makes one.
        {"copy a folder under another name",
         {file(tmp / "src/tree"), file(readOnly + "/made")},
         CopyMode::copy,
         {"Can't copy \"tree\""},
         denied},
        // Merged into a folder that is there but closed: its files and folders name it.
        {"merge into a closed folder",
         {file(tmp / "src/tree"), file(tmp / "open/tree")},
         CopyMode::copy,
         {"folder exists: tree", "Can't copy \"c\"", "Can't create directory \"sub\""},
         treeDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod((tmp / "open/tree").c_str(), 0555), 0);
        ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);
        answers->asked.clear();
        answers->shown.clear();
        answers->folders = {{FolderExistsResolution::merge, false}};
        answers->alerts = {test::ScriptedAnswers::skip(), test::ScriptedAnswers::skip()};
        ASSERT_TRUE(run({c.entry}, c.mode));
        EXPECT_EQ(answers->asked, c.asked);
        for (const auto& alert : answers->shown)
            EXPECT_EQ(alert.informativeText, c.says);
        if (!answers->shown.empty()) {
            const auto& buttons = answers->shown.front().buttons;
            EXPECT_TRUE(std::ranges::any_of(buttons, [](const TaskErrorButton& button) {
                return button.choice == TaskErrorChoice::retry;
            }));
        }
        EXPECT_EQ(test::readFile(one), "1");
        EXPECT_EQ(test::readFile(tmp / "src/tree/sub/a"), "a");
    }
    // Retry once the folder is opened.
    answers->asked.clear();
    answers->alerts = {test::ScriptedAnswers::retry()};
    answers->beforeAnswer = [&] { ::chmod(readOnly.c_str(), 0755); };
    ASSERT_TRUE(run({CopyEntry::intoFolder(file(one), file(readOnly))}, CopyMode::move));
    answers->beforeAnswer = nullptr;
    EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't move \"one.txt\""});
    EXPECT_EQ(test::readFile(readOnly + "/one.txt"), "1");
    EXPECT_FALSE(std::filesystem::exists(one));
    ::chmod((tmp / "open/tree").c_str(), 0755);
}

} // namespace
} // namespace tovra
