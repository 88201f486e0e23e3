#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TaskRunner.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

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
        EXPECT_TRUE(
            answers->shown.front().informativeText.starts_with("\"f\" changed while it was being moved."));
    }
};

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

} // namespace
} // namespace tovra
