/*
 * Runs trash tasks over a test file system and checks after each run whether it succeeded, which
 * dialogs were asked and which paths are left. Dialogs are answered from a prepared list, one
 * answer after another, and their texts are recorded. The fixture's answers and runner live
 * through a whole test, so a test that loops over cases has to start each one from a fresh or
 * reset file system, clear the record and refill the answers before it runs the task.
 */
#include "Tovra/Operations/TrashTask.h"

#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TaskRunner.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::ScriptedAnswers;
using test::TestFileSystem;
using test::TestOperation;

TaskErrorAlertAnswer deletePermanently(bool all = false) {
    return {TaskErrorChoice::deletePermanently, all};
}

// Takes moveToTrash out of the default features, so a task meets a file system that cannot trash
// and has to ask before it deletes.
std::shared_ptr<TestFileSystem> trashless() {
    TestFileSystem::Options options;
    options.features.erase(FileSystemFeature::moveToTrash);
    return TestFileSystem::make(options);
}

// Answers given in turn, whether the task succeeds, how many dialogs it shows and the paths left.
struct AnswersCase {
    std::string what;
    std::vector<TaskErrorAlertAnswer> answers;
    bool succeeds;
    std::size_t asked;
    std::vector<std::string> left;
};

// The answers are installed while the members are built and uninstalled in the destructor, so they
// are in place for the whole test body and do not reach into the next test.
class TrashTaskTest : public testing::Test {
protected:
    ~TrashTaskTest() override { ScriptedAnswers::uninstall(); }

    std::shared_ptr<ScriptedAnswers> answers = ScriptedAnswers::install();
    test::TaskRunner runner;
    Internal::FileAccessScope access;

    // Keeps the order of the paths passed in, so an expected list must name its paths in that same
    // order to compare equal.
    std::vector<std::string> present(const TestFileSystem& fs, const std::vector<std::string>& paths) {
        std::vector<std::string> left;
        for (const auto& path : paths)
            if (fs.has(path))
                left.push_back(path);
        return left;
    }
};

TEST_F(TrashTaskTest, MovesEachFileAndSkipsVanishedOnes) {
    auto fs = TestFileSystem::make();
    fs->addFile("/a/1");
    fs->addFile("/b");
    // Asks for a pause at each even check, so the run has to stop and go on several times and
    // still handle the three files.
    runner.context.onCheck = [&](std::size_t check) {
        if (check % 2 == 0)
            runner.context.setPhase(AsyncTaskPhase::paused);
    };
    // "/gone" was never added. Without the task's second argument a missing file is passed over:
    // no dialog, and the run still succeeds.
    ASSERT_TRUE(runner.run(TrashTask{{fs->file("/a"), fs->file("/gone"), fs->file("/b")}}, {}).has_value());
    EXPECT_GE(runner.pauses, 2u);
    EXPECT_EQ(answers->asked, std::vector<std::string>{});
    EXPECT_EQ(fs->trashed(), (std::vector<Path>{Path::get("/a"), Path::get("/b")}));
    EXPECT_EQ(runner.context.title(), "Move to Trash");
    // The vanished file counts as done too: progress ends at 3 of 3 although two files went to the
    // trash.
    EXPECT_EQ(runner.context.progress(), AsyncTaskProgress::item(std::int64_t{3}, 3));
}

// Files chosen from a list that does not follow the disk: one already gone is asked about, as a copy does,
// also where the file system has no trash and the file would be deleted.
TEST_F(TrashTaskTest, AChosenFileAlreadyGoneIsReportedWhenAsked) {
    for (const bool hasTrash : {true, false}) {
        for (const bool abort : {false, true}) {
            SCOPED_TRACE(std::string(hasTrash ? "trash" : "no trash") + (abort ? ", abort" : ", skip"));
            auto fs = hasTrash ? TestFileSystem::make() : trashless();
            fs->addFile("/a");
            fs->addFile("/b");
            answers->asked.clear();
            // Without a trash the first dialog is about "/a", so an answer for all files comes
            // first. It also covers "/b", which leaves the second answer for the missing file.
            if (hasTrash)
                answers->alerts = {abort ? ScriptedAnswers::abort() : ScriptedAnswers::skip()};
            else
                answers->alerts = {deletePermanently(true),
                                   abort ? ScriptedAnswers::abort() : ScriptedAnswers::skip()};
            TrashTask task{{fs->file("/a"), fs->file("/gone"), fs->file("/b")}, true};
            EXPECT_EQ(runner.run(task, {}).has_value(), !abort);
            ASSERT_FALSE(answers->asked.empty());
            // The last text is compared, not the first, because the run without a trash asks about
            // "/a" before it reaches "/gone".
            EXPECT_EQ(answers->asked.back(), "Can't access \"gone\"");
            // Files are handled in order: at the dialog for "/gone", "/a" has left its place and
            // "/b" is untouched. Abort therefore leaves "/b", while skip goes on and leaves
            // neither.
            EXPECT_EQ(present(*fs, {"/a", "/b"}),
                      abort ? std::vector<std::string>{"/b"} : std::vector<std::string>{});
        }
    }
}

TEST_F(TrashTaskTest, TrashlessFileSystemAsks) {
    // An answer for all files ends the asking, a plain one holds for a single file. In "skip then
    // delete" the skip keeps "/a" with its "/a/x", then the second answer deletes "/b" and "/c"
    // without a third dialog, so three files take two dialogs.
    const AnswersCase cases[] = {
        {"delete for all asks once", {deletePermanently(true)}, true, 1, {}},
        {"delete asks for each",
         {deletePermanently(), deletePermanently(), deletePermanently()},
         true,
         3,
         {}},
        {"skip for all asks once", {ScriptedAnswers::skip(true)}, true, 1, {"/a/x", "/b", "/c"}},
        {"skip then delete", {ScriptedAnswers::skip(), deletePermanently(true)}, true, 2, {"/a/x"}},
        {"abort", {ScriptedAnswers::abort()}, false, 1, {"/a/x", "/b", "/c"}},
    };
    auto fs = trashless();
    for (const auto& c : cases) {
        fs->reset();
        fs->addFile("/a/x");
        fs->addFile("/b");
        fs->addFile("/c");
        answers->asked.clear();
        answers->alerts.assign(c.answers.begin(), c.answers.end());
        TrashTask task{{fs->file("/a"), fs->file("/b"), fs->file("/c")}};
        EXPECT_EQ(runner.run(task, {}).has_value(), c.succeeds) << c.what;
        // Stops the test on a wrong count, so that asked[0] below exists; each case expects at
        // least one dialog.
        ASSERT_EQ(answers->asked.size(), c.asked) << c.what;
        EXPECT_EQ(answers->asked[0], "Can't move \"a\" to the Trash") << c.what;
        EXPECT_EQ(present(*fs, {"/a/x", "/b", "/c"}), c.left) << c.what;
        EXPECT_EQ(runner.context.title(), "Move to Trash") << c.what;
        // Deleting the folder "/a" walks its contents; no iterator may stay open, after an abort
        // either.
        EXPECT_EQ(fs->liveIteratorCount(), 0) << c.what;
    }
}

TEST_F(TrashTaskTest, TrashFailuresAsk) {
    // "/a" and "/b" fail while "/c" can be trashed, so "/c" is gone wherever the task runs to its
    // end. Abort at "/a" never reaches "/c" and leaves three files.
    const AnswersCase cases[] = {
        {"retry after the cause is gone", {ScriptedAnswers::retry()}, true, 1, {}},
        {"skip asks for each", {ScriptedAnswers::skip(), ScriptedAnswers::skip()}, true, 2, {"/a", "/b"}},
        {"skip for all asks once", {ScriptedAnswers::skip(true)}, true, 1, {"/a", "/b"}},
        {"abort keeps the rest", {ScriptedAnswers::abort()}, false, 1, {"/a", "/b", "/c"}},
    };
    auto fs = TestFileSystem::make();
    for (const auto& c : cases) {
        fs->reset();
        for (const auto& path : {"/a", "/b", "/c"})
            fs->addFile(path);
        // Set anew for each case, since the retry case clears the failures.
        fs->failOn(TestOperation::moveToTrash, "/a", POSIXErrors::of<EACCES>());
        fs->failOn(TestOperation::moveToTrash, "/b", POSIXErrors::of<EACCES>());
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts.assign(c.answers.begin(), c.answers.end());
        // Clears both failures before the retry is answered: "/a" then succeeds at its second try
        // and "/b" at its first, hence one dialog for the case.
        answers->beforeAnswer = [&] {
            if (c.what.starts_with("retry"))
                fs->clearFailures();
        };
        EXPECT_EQ(runner.run(TrashTask{{fs->file("/a"), fs->file("/b"), fs->file("/c")}}, {}).has_value(),
                  c.succeeds)
            << c.what;
        ASSERT_EQ(answers->asked.size(), c.asked) << c.what;
        EXPECT_EQ(answers->asked[0], "Can't move \"a\" to the Trash") << c.what;
        EXPECT_EQ(answers->shown[0].informativeText.find("Full path"), std::string::npos) << c.what;
        EXPECT_EQ(present(*fs, {"/a", "/b", "/c"}), c.left) << c.what;
    }
}

TEST_F(TrashTaskTest, NestedDeletionFailures) {
    struct Case {
        std::string what;
        TaskErrorAlertAnswer answer;
        bool succeeds;
        std::vector<std::string> left;
    };
    // "/a/locked" cannot be deleted, so its folder "/a" has to stay as well. Skip goes on to
    // delete "/b"; abort keeps it.
    const Case cases[] = {
        {"skip for all goes on with the next file", ScriptedAnswers::skip(true), true, {"/a", "/a/locked"}},
        {"abort ends the trash task", ScriptedAnswers::abort(), false, {"/a", "/a/locked", "/b"}},
    };
    auto fs = trashless();
    for (const auto& c : cases) {
        fs->reset();
        fs->addFile("/a/locked");
        fs->addFile("/b");
        fs->failOn(TestOperation::delete_, "/a/locked", POSIXErrors::of<EACCES>());
        answers->asked.clear();
        // The first answer settles the missing trash for both files, so "/b" raises no dialog of
        // its own. The second goes to the failure inside "/a".
        answers->alerts = {deletePermanently(true), c.answer};
        // Title and check count outlast a run. Clearing them keeps the previous case's title from
        // passing the check below and lets the pauses fall on the same checks in each case.
        runner.context.setTitle("");
        runner.context.checks = 0;
        runner.context.onCheck = [&](std::size_t check) {
            if (check % 3 == 0)
                runner.context.setPhase(AsyncTaskPhase::paused);
        };
        EXPECT_EQ(runner.run(TrashTask{{fs->file("/a"), fs->file("/b")}}, {}).has_value(), c.succeeds)
            << c.what;
        EXPECT_EQ(answers->asked,
                  (std::vector<std::string>{"Can't move \"a\" to the Trash", "Can't delete \"locked\""}))
            << c.what;
        EXPECT_EQ(present(*fs, {"/a", "/a/locked", "/b"}), c.left) << c.what;
        // The deletion run inside the task must not leave its own title behind.
        EXPECT_EQ(runner.context.title(), "Move to Trash") << c.what;
        EXPECT_EQ(fs->liveIteratorCount(), 0) << c.what;
    }
}

} // namespace
} // namespace tovra
