/*
 * Runs ScanTask over an in-memory tree and checks the count for each source, the total and the
 * handling of open directory walks. A run ends in Success with the counts or in Pause with a
 * state, which the tests either pass to another run() to continue or give to finish() to abandon.
 * The context drives this by changing the phase, and the file system's live iterator count shows
 * whether a walk is still open.
 */
#include "Tovra/Operations/ScanTask.h"

#include "Tovra/tests/TaskRunner.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::TestFileSystem;
using test::TestOperation;

class ScanTaskTest : public testing::Test {
protected:
    // The members below are initialised before this body runs, so fs is ready. /tree counts as 5:
    // itself, one, two, sub and sub/three.
    ScanTaskTest() {
        fs->addFile("/a.txt", "a");
        fs->addFolder("/empty");
        fs->addFile("/tree/one", "1");
        fs->addFile("/tree/two", "2");
        fs->addFile("/tree/sub/three", "3");
        fs->addFolder("/locked");
        fs->addFile("/locked/hidden", "x");
    }

    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    test::TaskRunnerContext context;
    // Lives as long as the fixture, so it spans the whole test body.
    Internal::FileAccessScope access;
};

TEST_F(ScanTaskTest, CountsEveryFileAndFolderOfEachSource) {
    // The walk of /locked fails with EACCES, so the file inside it must not appear in the count.
    fs->failOn(TestOperation::walk, "/locked", POSIXErrors::of<EACCES>());
    ScanTask task{{fs->file("/a.txt"), fs->file("/empty"), fs->file("/tree"), fs->file("/locked")}, true};
    ScanTask::ScanState state;
    const auto result = task.run(context, state);
    const auto* success = result.as<AsyncTaskResult<ScanTask>::Success>();
    ASSERT_NE(success, nullptr);
    ASSERT_EQ(success->result.files.size(), 4u);
    EXPECT_EQ(success->result.files[0].second, 1u);
    EXPECT_EQ(success->result.files[1].second, 1u);
    EXPECT_EQ(success->result.files[2].second, 5u);
    // The unreadable folder counts as one folder, as its copy does; its error entry counts nothing and is
    // not reported.
    EXPECT_EQ(success->result.files[3].second, 1u);
    // The sum over the four sources: 1 + 1 + 5 + 1.
    EXPECT_EQ(success->result.total, 8u);
    EXPECT_EQ(fs->liveIteratorCount(), 0);
}

TEST_F(ScanTaskTest, NoSourcesSucceedAtOnce) {
    ScanTask task{{}, true};
    ScanTask::ScanState state;
    const auto result = task.run(context, state);
    const auto* success = result.as<AsyncTaskResult<ScanTask>::Success>();
    ASSERT_NE(success, nullptr);
    EXPECT_TRUE(success->result.files.empty());
    EXPECT_EQ(success->result.total, 0u);
}

TEST_F(ScanTaskTest, PauseInTheSecondSourceResumesWithItsCount) {
    ScanTask task{{fs->file("/a.txt"), fs->file("/tree"), fs->file("/empty")}, true};
    task.prepare(context);
    EXPECT_EQ(context.title(), "Scan");
    // Checks: after a.txt, then after /tree and /tree/one.
    context.onCheck = [&](std::size_t check) {
        // The third check comes after /tree/one, so the pause falls in the middle of the second
        // source's walk.
        if (check == 3)
            context.setPhase(AsyncTaskPhase::paused);
    };
    ScanTask::ScanState state;
    auto first = task.run(context, state);
    const auto* pause = first.as<AsyncTaskResult<ScanTask>::Pause>();
    ASSERT_NE(pause, nullptr);
    // Only a.txt is finished, so result has one entry and index points at /tree. The pending 2 are
    // /tree and /tree/one, kept apart from result until that source is complete.
    EXPECT_EQ(pause->state.index, 1u);
    ASSERT_EQ(pause->state.result.size(), 1u);
    EXPECT_EQ(pause->state.pendingCount, 2u);
    EXPECT_NE(pause->state.iterator, nullptr);
    EXPECT_EQ(context.subtitle(), "tree");

    context.onCheck = {};
    context.setPhase(AsyncTaskPhase::running);
    // The resumed run works on a copy, as the paused state belongs to first and is reached through
    // a const pointer.
    auto resumed = pause->state;
    const auto last = task.run(context, resumed);
    const auto* success = last.as<AsyncTaskResult<ScanTask>::Success>();
    ASSERT_NE(success, nullptr);
    // The 2 pending entries plus two, sub and sub/three. A restarted walk would count the first
    // two again and give 7.
    EXPECT_EQ(success->result.files[1].second, 5u);
    EXPECT_EQ(success->result.files[2].second, 1u);
    EXPECT_EQ(success->result.total, 7u);
    EXPECT_EQ(fs->liveIteratorCount(), 0);
}

TEST_F(ScanTaskTest, FinishReleasesAnOpenWalkAndHiddenProgressChangesNothing) {
    ScanTask task{{fs->file("/tree")}, false};
    context.setTitle("Outer");
    task.prepare(context);
    // Pausing before the run makes the task stop at its first check, with the walk of /tree still
    // open.
    context.setPhase(AsyncTaskPhase::paused);
    ScanTask::ScanState state;
    auto result = task.run(context, state);
    // Points into result, so both finish() calls below receive the same state.
    auto* pause = std::get_if<AsyncTaskResult<ScanTask>::Pause>(&result.value());
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(fs->liveIteratorCount(), 1);
    task.finish(pause->state);
    // Finishing a state that is already finished must do no harm.
    task.finish(pause->state);
    EXPECT_EQ(fs->liveIteratorCount(), 0);
    // With false as its second argument, the task leaves the outer title alone and sets no
    // subtitle.
    EXPECT_EQ(context.title(), "Outer");
    EXPECT_EQ(context.subtitle(), "");
}

} // namespace
} // namespace tovra
