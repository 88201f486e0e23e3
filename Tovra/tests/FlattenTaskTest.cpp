/*
 * Checks the task that turns a folder into a flat list of the files below it, and what it asks
 * when part of the tree can't be read. A runner carries the task to its end, scripted answers take
 * the user's place and record the questions, and in-memory file systems supply trees with planned
 * failures. The answers object is shared by all cases of a test, so tests with several cases clear
 * its records and load new answers before each run. Apart from the archive test, they also check
 * that no walk stays open.
 */
#include "Tovra/Operations/FlattenTask.h"

#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/ScriptedWalkFileSystem.h"
#include "Tovra/tests/TaskRunner.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>
#include <tuple>

namespace tovra {
namespace {

using test::ScriptedAnswers;
using test::ScriptedWalkFileSystem;
using test::TestFileSystem;
using test::TestOperation;

std::vector<std::string> pathsOf(const std::vector<File>& files) {
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.path().rawValue());
    return paths;
}

class FlattenTaskTest : public testing::Test {
protected:
    // The answers are installed through a static call rather than held by the fixture alone, so
    // they are taken out here and don't reach later tests.
    ~FlattenTaskTest() override { ScriptedAnswers::uninstall(); }

    std::shared_ptr<ScriptedAnswers> answers = ScriptedAnswers::install();
    Internal::FileAccessScope access;
};

TEST_F(FlattenTaskTest, CollectsFilesAtEveryDepthAndAsksForUnreadableFolders) {
    struct Case {
        std::string what;
        bool pauseEverywhere;
        std::vector<std::string> unreadable;
        std::vector<TaskErrorAlertAnswer> answers;
        // No value means the task was aborted and gave no result. An empty list means it finished
        // without finding a file, as when /D itself is skipped.
        std::optional<std::vector<std::string>> files;
        std::vector<std::string> asked;
    };
    // The tree built below also has the empty folder /D/u, which leaves no trace here because only
    // files are collected.
    const std::vector<std::string> all = {"/D/a", "/D/s/b", "/D/s/t/c", "/D/v/d"};
    // Under "skip for all remembered" two folders fail, but one answer is loaded and one question
    // expected: /D/v has to be passed over by the answer given for /D/s/t.
    const Case cases[] = {
        {"every file, no folder", false, {}, {}, all, {}},
        {"the same when pausing after every entry", true, {}, {}, all, {}},
        {"each unreadable folder asked and skipped",
         false,
         {"/D/s/t", "/D/v"},
         {ScriptedAnswers::skip(), ScriptedAnswers::skip()},
         std::vector<std::string>{"/D/a", "/D/s/b"},
         {"Can't analyze directory \"t\"", "Can't analyze directory \"v\""}},
        {"skip for all remembered",
         true,
         {"/D/s/t", "/D/v"},
         {ScriptedAnswers::skip(true)},
         std::vector<std::string>{"/D/a", "/D/s/b"},
         {"Can't analyze directory \"t\""}},
        {"abort gives nothing",
         false,
         {"/D/s/t"},
         {ScriptedAnswers::abort()},
         std::nullopt,
         {"Can't analyze directory \"t\""}},
        {"an unreadable folder itself",
         false,
         {"/D"},
         {ScriptedAnswers::skip()},
         std::vector<std::string>{},
         {"Can't analyze directory \"D\""}},
    };
    for (const auto& c : cases) {
        // A new tree for each case, so a failure planned for one case doesn't carry over to the
        // next.
        auto fs = TestFileSystem::make();
        fs->addFile("/D/a");
        fs->addFile("/D/s/b");
        fs->addFile("/D/s/t/c");
        fs->addFolder("/D/u");
        fs->addFile("/D/v/d");
        for (const auto& path : c.unreadable)
            fs->failOn(TestOperation::walk, path, POSIXErrors::of<EACCES>());
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts.assign(c.answers.begin(), c.answers.end());
        test::TaskRunner runner;
        // Pausing at each check makes the task stop and resume again and again, so its position in
        // the walk, the files found so far and a remembered skip all have to survive a pause.
        if (c.pauseEverywhere)
            runner.context.onCheck = [&](std::size_t) { runner.context.setPhase(AsyncTaskPhase::paused); };
        const auto result = runner.run(FlattenTask{fs->file("/D")}, FlattenTask::New{});
        // Fatal on a mismatch, because the expected list is dereferenced below whenever there is a
        // result.
        ASSERT_EQ(result.has_value(), c.files.has_value()) << c.what;
        if (result) {
            EXPECT_EQ(pathsOf(*result), *c.files) << c.what;
            for (const auto& file : *result)
                EXPECT_NE(file.data(), nullptr) << c.what << ": files keep the walk's data";
        }
        EXPECT_EQ(answers->asked, c.asked) << c.what;
        for (const auto& alert : answers->shown)
            EXPECT_TRUE(alert.showApplyToAll) << c.what;
        // Holds for each way a case can end: a full walk, skipped folders or an abort.
        EXPECT_EQ(fs->liveIteratorCount(), 0) << c.what;
        EXPECT_EQ(runner.context.title(), "Analyze Directory Structure");
        EXPECT_EQ(runner.context.subtitle(), "D");
    }
}

// Inside an archive the question names the folder as the tab does and gives the full path from the archive's
// own path: its root is the archive, never "/".
TEST_F(FlattenTaskTest, AFolderOfAnArchiveIsNamedFromTheArchive) {
    const auto disk = TestFileSystem::make();
    disk->addFile("/home/u/arc1.tar.gz");
    for (const auto& [folder, asked, fullPath] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"/", "Can't analyze directory \"arc1.tar.gz\"", "Full path: /home/u/arc1.tar.gz!//"},
             {"/s", "Can't analyze directory \"s\"", "Full path: /home/u/arc1.tar.gz!//s"}}) {
        SCOPED_TRACE(folder);
        auto archive = TestFileSystem::make();
        archive->setParent(disk->file("/home/u/arc1.tar.gz"));
        archive->addFile("/s/b");
        // For "/" the walk fails at the folder the task was started on, for "/s" at a subfolder
        // met on the way. The root has no name of its own, so its question takes the name of the
        // parent file, arc1.tar.gz.
        archive->failOn(TestOperation::walk, folder, POSIXErrors::of<EACCES>());
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts = {ScriptedAnswers::skip()};
        test::TaskRunner runner;
        runner.run(FlattenTask{archive->root()}, FlattenTask::New{});
        EXPECT_EQ(answers->asked, std::vector<std::string>{asked});
        // Fatal, because the next check reads the first element.
        ASSERT_EQ(answers->shown.size(), 1u);
        EXPECT_TRUE(answers->shown[0].informativeText.ends_with(fullPath))
            << answers->shown[0].informativeText;
    }
}

TEST_F(FlattenTaskTest, WalkErrorRetryStartsOverWithAnEmptyList) {
    auto fs = ScriptedWalkFileSystem::make();
    // The failing walk yields /D/a before its error. A retry that kept the old list would give
    // /D/a and /D/b, where only /D/b is expected.
    const auto failing = std::vector{fs->folder("/D"), fs->fileEntry("/D/a"),
                                     RecursiveFileIteratorEntry::error(POSIXErrors::of<EIO>())};
    const auto good = std::vector{fs->folder("/D"), fs->fileEntry("/D/b"), fs->leave("/D")};
    struct Case {
        std::string what;
        TaskErrorAlertAnswer answer;
        std::optional<std::vector<std::string>> files;
    };
    const Case cases[] = {
        {"retry", ScriptedAnswers::retry(), std::vector<std::string>{"/D/b"}},
        {"abort", ScriptedAnswers::abort(), std::nullopt},
    };
    for (const auto& c : cases) {
        fs->script = [&] { return failing; };
        fs->openWalks = 0;
        answers->asked.clear();
        answers->alerts = {c.answer};
        // The script is swapped at the moment the question is answered, so the first walk meets
        // the error and the walk opened by a retry gets the good entries. The next case puts the
        // failing script back before it runs.
        answers->beforeAnswer = [&] { fs->script = [&] { return good; }; };
        test::TaskRunner runner;
        const auto result = runner.run(FlattenTask{fs->file("/D")}, FlattenTask::New{});
        ASSERT_EQ(result.has_value(), c.files.has_value()) << c.what;
        if (result) {
            EXPECT_EQ(pathsOf(*result), *c.files) << c.what;
        }
        EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't analyze directory \"D\""}) << c.what;
        // Retrying must close the failed walk as well as the second one, and aborting must close
        // the only one.
        EXPECT_EQ(fs->openWalks, 0) << c.what;
    }
}

TEST_F(FlattenTaskTest, AbortWhilePausedReleasesTheWalk) {
    auto fs = TestFileSystem::make();
    fs->addFile("/D/a");
    fs->addFile("/D/b");
    test::TaskRunner runner;
    // Setting the phase from within a check makes the abort fall at the same point in every run,
    // with no second thread and no question asked.
    runner.context.onCheck = [&](std::size_t check) {
        if (check == 2)
            runner.context.setPhase(AsyncTaskPhase::aborted);
    };
    EXPECT_FALSE(runner.run(FlattenTask{fs->file("/D")}, FlattenTask::New{}).has_value());
    EXPECT_TRUE(runner.aborted);
    // The abort cuts the run short with files still to collect, yet the iterator must be released
    // as after a full walk.
    EXPECT_EQ(fs->liveIteratorCount(), 0);
}

} // namespace
} // namespace tovra
