/*
 * Runs the delete, flush and name-inventing tasks to their end on a test file system, with
 * scripted answers in place of the alerts a user would see. A test sets up files and failures,
 * queues its answers, runs a task from its initial state and then compares what is left on the
 * file system, which questions were asked and how often a flush was called. The table tests share
 * one fixture over their cases, so each round first resets the files and the recorded questions.
 */
#include "Tovra/Operations/DeleteTask.h"

#include "Tovra/Operations/FlushTask.h"
#include "Tovra/Operations/InventNameForCopyTask.h"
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

class OperationTaskTest : public testing::Test {
protected:
    // The answers are installed through a static call and not handed to the tasks, so they have to
    // be taken out again when a test ends.
    ~OperationTaskTest() override { ScriptedAnswers::uninstall(); }

    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    std::shared_ptr<ScriptedAnswers> answers = ScriptedAnswers::install();
    test::TaskRunner runner;
    Internal::FileAccessScope access;
};

TEST_F(OperationTaskTest, DeleteRemovesFilesBeforeTheirFoldersAndFlushes) {
    fs->addFile("/a/one");
    fs->addFile("/a/b/two");
    fs->addFolder("/a/b/c");
    fs->addFile("/x");
    std::vector<std::string> order;
    fs->setCallHook([&](TestOperation operation, const Path& path) {
        if (operation == TestOperation::delete_)
            order.push_back(path.rawValue());
    });
    // "/gone" was not added to the file system. Without the fourth argument its absence passes
    // without a question; DeleteReportsAChosenFileAlreadyGoneWhenAsked sets that argument and is
    // asked.
    DeleteTask task{{fs->file("/a"), fs->file("/x"), fs->file("/gone")}, "Delete", true};
    ASSERT_TRUE(runner.run(task, task.initialState()).has_value());
    // The hook refers to the local `order`, which ends before the fixture's file system does, so
    // it is taken off here.
    fs->setCallHook({});
    EXPECT_FALSE(fs->has("/a"));
    EXPECT_FALSE(fs->has("/x"));
    EXPECT_EQ(answers->asked, std::vector<std::string>{}) << "a file already gone is no error";
    // A path that was not deleted gives end(), which lies behind every recorded one. A missing
    // child therefore fails the comparisons below instead of passing them.
    const auto position = [&](const std::string& path) {
        return std::find(order.begin(), order.end(), path);
    };
    EXPECT_LT(position("/a/b/two"), position("/a/b"));
    EXPECT_LT(position("/a/b/c"), position("/a/b"));
    EXPECT_LT(position("/a/b"), position("/a"));
    EXPECT_EQ(fs->callCount(TestOperation::flush), 1);
    // The flush runs last, so its title and its fresh progress are what the context still shows.
    EXPECT_EQ(runner.context.title(), "Flush");
    EXPECT_EQ(runner.context.progress(), AsyncTaskProgress::determinate(0));
    EXPECT_EQ(fs->liveIteratorCount(), 0);
}

// Files chosen from a list that does not follow the disk: one already gone is asked about, as a copy does.
TEST_F(OperationTaskTest, DeleteReportsAChosenFileAlreadyGoneWhenAsked) {
    struct Case {
        std::string what;
        std::vector<TaskErrorAlertAnswer> answers;
        bool succeeds;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"skip goes on", {ScriptedAnswers::skip()}, true, {}},
        {"abort keeps the rest", {ScriptedAnswers::abort()}, false, {"/x"}},
    };
    for (const auto& c : cases) {
        fs->reset();
        fs->addFile("/a/one");
        fs->addFile("/x");
        answers->asked.clear();
        answers->alerts.assign(c.answers.begin(), c.answers.end());
        // The missing file stands in the middle on purpose: "/a" is deleted before the question in
        // both cases, while "/x" comes after it and shows whether the task went on or stopped.
        DeleteTask task{{fs->file("/a"), fs->file("/gone"), fs->file("/x")}, "Delete", true, true};
        EXPECT_EQ(runner.run(task, task.initialState()).has_value(), c.succeeds) << c.what;
        EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't access \"gone\""}) << c.what;
        EXPECT_FALSE(fs->has("/a")) << c.what;
        std::vector<std::string> left;
        if (fs->has("/x"))
            left.push_back("/x");
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(fs->liveIteratorCount(), 0) << c.what;
    }
}

TEST_F(OperationTaskTest, DeleteAnswers) {
    struct Case {
        std::string what;
        std::vector<TaskErrorAlertAnswer> answers;
        bool succeeds;
        std::vector<std::string> left;
        std::size_t asked;
    };
    // "locked" is tried before "z". Skipping it lets the task go on to delete "z", but "/a" is
    // then not empty and fails too, hence two skips and two questions. Skip for all answers the
    // second failure by itself, so one question is left. An abort stops at once and keeps "z" as
    // well.
    const Case cases[] = {
        {"retry after the cause is gone", {ScriptedAnswers::retry()}, true, {}, 1},
        {"skip leaves the entry and its folders",
         {ScriptedAnswers::skip(), ScriptedAnswers::skip()},
         true,
         {"/a", "/a/locked"},
         2},
        {"skip for all asks once", {ScriptedAnswers::skip(true)}, true, {"/a", "/a/locked"}, 1},
        {"abort keeps the rest", {ScriptedAnswers::abort()}, false, {"/a", "/a/locked", "/a/z"}, 1},
    };
    for (const auto& c : cases) {
        fs->reset();
        fs->addFile("/a/locked");
        fs->addFile("/a/z");
        fs->failOn(TestOperation::delete_, "/a/locked", POSIXErrors::of<EACCES>());
        answers->asked.clear();
        answers->alerts.assign(c.answers.begin(), c.answers.end());
        // Runs before the scripted answer is returned, so in the retry case the second attempt
        // finds the failure gone.
        answers->beforeAnswer = [&] {
            if (c.what.starts_with("retry"))
                fs->clearFailures();
        };
        DeleteTask task{{fs->file("/a")}, "Delete", true};
        EXPECT_EQ(runner.run(task, task.initialState()).has_value(), c.succeeds) << c.what;
        std::vector<std::string> left;
        for (const auto& path : {"/a", "/a/locked", "/a/z"})
            if (fs->has(path))
                left.push_back(path);
        EXPECT_EQ(left, c.left) << c.what;
        // Must stop the test on a mismatch, since asked[0] is read next.
        ASSERT_EQ(answers->asked.size(), c.asked) << c.what;
        EXPECT_EQ(answers->asked[0], "Can't delete \"locked\"");
        EXPECT_EQ(fs->callCount(TestOperation::flush), 1) << c.what << ": the flush runs also after an abort";
        EXPECT_EQ(fs->liveIteratorCount(), 0);
    }
}

TEST_F(OperationTaskTest, DeletePausesBetweenEntriesAndHiddenProgressTouchesNothing) {
    fs->addFile("/a/1");
    fs->addFile("/a/2");
    fs->addFile("/a/3");
    runner.context.setTitle("Outer");
    // Every third check asks for a pause. More than one pause with "/a" gone at the end shows that
    // the task resumes where it stopped and still finishes.
    runner.context.onCheck = [&](std::size_t check) {
        if (check % 3 == 0)
            runner.context.setPhase(AsyncTaskPhase::paused);
    };
    // With false as third argument the task leaves the context alone, so the title and the empty
    // subtitle of the outer task survive.
    DeleteTask task{{fs->file("/a")}, "Delete", false};
    ASSERT_TRUE(runner.run(task, task.initialState()).has_value());
    EXPECT_GT(runner.pauses, 1u);
    EXPECT_FALSE(fs->has("/a"));
    EXPECT_EQ(runner.context.title(), "Outer");
    EXPECT_EQ(runner.context.subtitle(), "");
    EXPECT_EQ(fs->liveIteratorCount(), 0);
}

TEST_F(OperationTaskTest, FlushAsksAndRetriesOrSkips) {
    auto other = TestFileSystem::make();
    // Three files on two file systems: each file system is kept once, however many files lie on
    // it.
    auto state = FlushTask::initialState({fs->file("/a"), fs->file("/b"), other->file("/c")});
    EXPECT_EQ(state.fileSystems.size(), 2u);

    fs->failOn(TestOperation::flush, std::nullopt, POSIXErrors::of<EIO>(), {0, 1});
    answers->alerts = {ScriptedAnswers::skip()};
    ASSERT_TRUE(runner.run(FlushTask{}, state).has_value());
    EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't flush file system \"Test\""});
    // Failed, then forced at the start of the next step.
    EXPECT_EQ(fs->callCount(TestOperation::flush), 2);
    // Skipping the failure of the first file system does not keep the second one from being
    // flushed.
    EXPECT_EQ(other->callCount(TestOperation::flush), 1);

    fs->failOn(TestOperation::flush, std::nullopt, POSIXErrors::of<EIO>(), {0, -1});
    other->failOn(TestOperation::flush, std::nullopt, POSIXErrors::of<EIO>(), {0, -1});
    answers->asked.clear();
    // Both file systems fail now, yet one answer for all has to cover them.
    answers->alerts = {ScriptedAnswers::skip(true)};
    ASSERT_TRUE(runner.run(FlushTask{}, state).has_value());
    EXPECT_EQ(answers->asked.size(), 1u) << "later failures pass after a forced flush";

    answers->alerts = {ScriptedAnswers::abort()};
    EXPECT_FALSE(runner.run(FlushTask{}, state).has_value());
    // Nothing to flush is a success, even with the failures above still in place.
    EXPECT_TRUE(runner.run(FlushTask{}, FlushTask::FlushState{}).has_value());
}

TEST_F(OperationTaskTest, InventNamesForCopies) {
    fs->addFile("/d/report.pdf");
    fs->addFolder("/d/Photos.2024");
    // "full" itself, "full (Copy)" and "full (Copy 2)" up to "full (Copy 999)" are taken, so no
    // free name is found for it.
    fs->addFile("/d/full");
    fs->addFile("/d/full (Copy)");
    for (int i = 2; i <= 999; ++i)
        fs->addFile("/d/full (Copy " + std::to_string(i) + ")");
    // In order: the report gets a name, "full" raises the one question, and skip for all then
    // drops the missing "new.txt" and the second "full" silently. The folder between them still
    // gets its name. Its ".2024" is no extension, so "(Copy)" goes to the end, while for the
    // report it goes before ".pdf".
    InventNameForCopyTask task{{fs->file("/d/report.pdf"), fs->file("/d/full"), fs->file("/d/Photos.2024"),
                                fs->file("/d/new.txt"), fs->file("/d/full")},
                               "Paste",
                               true};
    answers->alerts = {ScriptedAnswers::skip(true)};
    // Pauses once in the middle of the list; names invented before the pause must still be in the
    // result.
    runner.context.onCheck = [&](std::size_t check) {
        if (check == 2)
            runner.context.setPhase(AsyncTaskPhase::paused);
    };
    const auto result = runner.run(task, {});
    ASSERT_TRUE(result.has_value());
    std::vector<std::string> targets;
    for (const auto& entry : *result)
        targets.push_back(entry.target.path().rawValue());
    // new.txt is not there: no name of its own, which would copy it onto itself; skipped with the rest.
    EXPECT_EQ(targets, (std::vector<std::string>{"/d/report (Copy).pdf", "/d/Photos.2024 (Copy)"}));
    EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't invent target name \"full\""});
    EXPECT_EQ(answers->shown[0].informativeText,
              "Failed to invent the new file name for \"full\".\n\nFull path: /d/full");
    EXPECT_EQ(runner.pauses, 1u);

    answers->alerts = {ScriptedAnswers::abort()};
    EXPECT_FALSE(runner.run(InventNameForCopyTask{{fs->file("/d/full")}, "Paste", true}, {}).has_value());
    // With false as third argument the name takes a plain number, starting at 2, in place of
    // "(Copy)".
    const auto plain = runner.run(InventNameForCopyTask{{fs->file("/d/report.pdf")}, "Extract", false}, {});
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->front().target.path().rawValue(), "/d/report 2.pdf");
}

} // namespace
} // namespace tovra
