/*
 * Runs the task that makes a file or a folder along a path of components, over a file system in
 * memory, with the answers to alerts scripted beforehand. The runner takes the task and a starting
 * state, which counts the components already dealt with, and carries it through retries and
 * pauses. Afterwards the tests look at the nodes made, the questions asked, the progress shown and
 * the calls counted. What a test queues in the answers or sets in the hooks must be in place
 * before the run.
 */
#include "Tovra/Operations/NewFileTask.h"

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

// Each test gets a new file system, new answers and a new runner. The access scope is a member, so
// it is held for the whole test.
class NewFileTaskTest : public testing::Test {
protected:
    // The answers are installed globally, so they are taken out again before the next test.
    ~NewFileTaskTest() override { ScriptedAnswers::uninstall(); }

    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    std::shared_ptr<ScriptedAnswers> answers = ScriptedAnswers::install();
    test::TaskRunner runner;
    Internal::FileAccessScope access;
};

TEST_F(NewFileTaskTest, MakesMissingFoldersThenTheItem) {
    fs->addFolder("/a");
    // The progress seen before each component, then at the end.
    std::vector<AsyncTaskProgress> seen;
    // The hook runs at each check, which comes before a component is handled, so the progress seen
    // there is the result of the components before it.
    runner.context.onCheck = [&](std::size_t) { seen.push_back(runner.context.progress()); };
    ASSERT_TRUE(runner.run(NewFileTask{fs, {"a", "b", "c"}, false}, 0).has_value());
    seen.push_back(runner.context.progress());
    EXPECT_EQ(runner.context.title(), "New File");
    ASSERT_TRUE(fs->has("/a/b/c"));
    EXPECT_TRUE(fs->node("/a/b")->isFolder());
    EXPECT_EQ(fs->node("/a/b")->permissions, 0755);
    EXPECT_FALSE(fs->node("/a/b/c")->isFolder());
    EXPECT_EQ(fs->node("/a/b/c")->permissions, 0644);
    EXPECT_EQ(fs->unclosedStreamCount(), 0);
    // Worked through: before a nothing is done, and before b still nothing, as a existed. Making b
    // gives 2 of 3, seen before c, and making c gives 3 of 3, seen at the end.
    const std::vector<AsyncTaskProgress> expected{
        AsyncTaskProgress::determinate(0), AsyncTaskProgress::determinate(0),
        AsyncTaskProgress::item(std::int64_t{2}, 3), AsyncTaskProgress::item(std::int64_t{3}, 3)};
    EXPECT_EQ(seen, expected) << "an existing folder leaves the progress alone";
}

TEST_F(NewFileTaskTest, ExistingItems) {
    struct Case {
        std::string what;
        bool existingIsFolder;
        bool makeFolder;
        bool succeeds;
    };
    const Case cases[] = {
        {"an existing folder asked as a folder", true, true, true},
        {"an existing file asked as a file keeps its bytes", false, false, true},
        {"an existing file asked as a folder", false, true, false},
        {"an existing folder asked as a file is taken as there", true, false, true},
    };
    for (const auto& c : cases) {
        // Files, questions and answers are set up anew for each case. The abort is queued for
        // every case but used only by the one that asks, a folder wanted where a file lies.
        fs->reset();
        answers->asked.clear();
        answers->alerts = {ScriptedAnswers::abort()};
        if (c.existingIsFolder)
            fs->addFolder("/x/item");
        else
            fs->addFile("/x/item", "12345");
        EXPECT_EQ(runner.run(NewFileTask{fs, {"x", "item"}, c.makeFolder}, 0).has_value(), c.succeeds)
            << c.what;
        EXPECT_EQ(answers->asked,
                  c.succeeds ? std::vector<std::string>{} : std::vector<std::string>{"Can't create \"item\""})
            << c.what;
        if (!c.existingIsFolder) {
            EXPECT_EQ(fs->content("/x/item"), "12345") << c.what;
        }
        EXPECT_EQ(fs->unclosedStreamCount(), 0) << c.what;
    }
}

TEST_F(NewFileTaskTest, FailureNamesTheComponentAndRetryGoesOn) {
    fs->addFolder("/a");
    fs->failOn(TestOperation::makeFolder, "/a/b", POSIXErrors::of<EACCES>());
    answers->alerts = {ScriptedAnswers::retry()};
    // The failure is lifted while the alert is open, so the retry meets a folder that can be made
    // and the task goes on to c.
    answers->beforeAnswer = [&] { fs->clearFailures(); };
    ASSERT_TRUE(runner.run(NewFileTask{fs, {"a", "b", "c"}, true}, 0).has_value());
    // The title names only the component that failed, while the full path stands in the
    // informative text.
    EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't create \"b\""});
    ASSERT_EQ(answers->shown.size(), 1u);
    EXPECT_NE(answers->shown[0].informativeText.find("/a/b"), std::string::npos);
    EXPECT_TRUE(fs->node("/a/b/c")->isFolder());
    EXPECT_EQ(runner.context.title(), "New Folder");

    fs->reset();
    fs->failOn(TestOperation::makeFolder, "/a", POSIXErrors::of<EACCES>());
    answers->asked.clear();
    answers->alerts = {ScriptedAnswers::abort()};
    // The hook of the first half would lift the failure again, so it is removed before the abort.
    answers->beforeAnswer = {};
    EXPECT_FALSE(runner.run(NewFileTask{fs, {"a", "b"}, false}, 0).has_value());
    EXPECT_TRUE(runner.aborted);
    EXPECT_FALSE(fs->has("/a"));
}

TEST_F(NewFileTaskTest, NothingToDoAndPauses) {
    struct Case {
        std::string what;
        std::vector<std::string> components;
        std::size_t state;
    };
    const Case cases[] = {
        {"no components", {}, 0},
        {"a state at the count", {"a"}, 1},
        {"a state past the count", {"a"}, 5},
    };
    // A state at or past the number of components means there is nothing left, so the run succeeds
    // without making /a.
    for (const auto& c : cases) {
        ASSERT_TRUE(runner.run(NewFileTask{fs, c.components, false}, c.state).has_value()) << c.what;
        EXPECT_FALSE(fs->has("/a")) << c.what;
    }

    // A pause before the last component: the resumed step finds a and b again and makes c once.
    runner.context.checks = 0;
    runner.context.onCheck = [&](std::size_t check) {
        if (check == 3)
            runner.context.setPhase(AsyncTaskPhase::paused);
    };
    ASSERT_TRUE(runner.run(NewFileTask{fs, {"a", "b", "c"}, false}, 0).has_value());
    EXPECT_EQ(runner.pauses, 1u);
    EXPECT_EQ(fs->callCount(TestOperation::openOutputStream, "/a/b/c"), 1);
    // Two calls, for a and b: the step after the pause finds both folders and makes neither again.
    EXPECT_EQ(fs->callCount(TestOperation::makeFolder), 2);
}

} // namespace
} // namespace tovra
