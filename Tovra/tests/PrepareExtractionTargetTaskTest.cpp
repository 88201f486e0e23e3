/*
 * Runs PrepareExtractionTargetTask over a table of archive lists and checks which roots it returns
 * and what it asks the user. ArchiveContributor takes the part of the code that opens archives,
 * and ScriptedAnswers supplies the replies to error alerts. Each case builds new contributors, a
 * new task and a new runner, but the answers object is shared and has to be reset before each run.
 * Files come in pairs from two file systems, so the checks can tell the local copy from the
 * original.
 */
#include "Tovra/Operations/PrepareExtractionTargetTask.h"

#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TaskRunner.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>
#include <set>

namespace tovra {
namespace {

using test::ScriptedAnswers;
using test::TestFileSystem;

// Accepts the names with its extension; opening one named in failing throws EIO, otherwise gives a new
// file system named after the file it was given.
class ArchiveContributor final : public FileSystemContributor {
public:
    // The extension is given without a dot and compared exactly: "zip" accepts b.zip.
    explicit ArchiveContributor(std::string extension) : m_extension(std::move(extension)) {}

    std::set<std::string> failing;
    std::vector<std::string> opened;

    std::string title() const override { return "Show Archive Contents"; }
    FileSystemContributorKind kind() const override { return FileSystemContributorKind::archive; }
    bool canOpen(const File& file) override { return file.path().pathExtension() == m_extension; }
    std::string formatName(const File&) override { return m_extension; }
    // Notes the attempt before it can throw, so failed and repeated opens are in opened too. An
    // entry joins file system name and path, as in "Local:/cache/b.zip".
    std::shared_ptr<FileSystem> open(const CachedFile& cached) override {
        const File& file = cached.local;
        opened.push_back(file.fileSystem()->name() + ":" + file.path().rawValue());
        if (failing.contains(file.path().name()))
            throw POSIXErrors::of<EIO>();
        // The archive's name carries over to the new file system, which lets the test match a
        // returned root to its archive.
        return TestFileSystem::make({.name = file.path().name()});
    }

private:
    std::string m_extension;
};

class PrepareExtractionTargetTaskTest : public testing::Test {
protected:
    // Takes the scripted answers out again after each test, while the members are still alive.
    ~PrepareExtractionTargetTaskTest() override { ScriptedAnswers::uninstall(); }

    std::shared_ptr<ScriptedAnswers> answers = ScriptedAnswers::install();
    Internal::FileAccessScope access;
};

TEST_F(PrepareExtractionTargetTaskTest, OpensEachAcceptedArchiveAndAsksForFailures) {
    auto remote = TestFileSystem::make({.name = "Remote"});
    auto local = TestFileSystem::make({.name = "Local"});
    // Both files share a name but differ in file system and folder: /in/ on Remote is the
    // original, /cache/ on Local the copy to open.
    const auto cached = [&](const std::string& name) {
        return CachedFile{remote->file("/in/" + name), local->file("/cache/" + name)};
    };
    // roots without a value means that the run gives no result, as after an abort; an empty list
    // is a result with no roots. asked holds the expected questions in order, so a failure passed
    // over by an earlier "skip for all" must not appear: with b.zip and c.zip failing, the user is
    // asked about b.zip alone.
    struct Case {
        std::string what;
        bool withContributors;
        std::vector<std::string> archives;
        std::set<std::string> failing;
        std::vector<TaskErrorAlertAnswer> answers;
        bool pauseEverywhere;
        // The names of the file systems whose roots come back.
        std::optional<std::vector<std::string>> roots;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"one archive refused gives one root", true, {"a.rar", "b.zip"}, {}, {}, false, {{"b.zip"}}, {}},
        {"pausing between archives keeps the roots",
         true,
         {"a.zip", "b.rar", "c.tar"},
         {},
         {},
         true,
         {{"a.zip", "c.tar"}},
         {}},
        {"a failing open skipped",
         true,
         {"a.zip", "b.zip", "c.zip"},
         {"b.zip", "c.zip"},
         {ScriptedAnswers::skip(), ScriptedAnswers::skip()},
         false,
         {{"a.zip"}},
         {"Can't extract \"b.zip\"", "Can't extract \"c.zip\""}},
        {"skip for all passes later failures",
         true,
         {"a.zip", "b.zip", "c.zip", "d.zip"},
         {"b.zip", "c.zip"},
         {ScriptedAnswers::skip(true)},
         false,
         {{"a.zip", "d.zip"}},
         {"Can't extract \"b.zip\""}},
        {"retry opens again",
         true,
         {"b.zip"},
         {"b.zip"},
         {ScriptedAnswers::retry()},
         false,
         {{"b.zip"}},
         {"Can't extract \"b.zip\""}},
        {"abort gives nothing",
         true,
         {"a.zip", "b.zip"},
         {"b.zip"},
         {ScriptedAnswers::abort()},
         false,
         std::nullopt,
         {"Can't extract \"b.zip\""}},
        {"no contributor gives an empty result", false, {"a.zip"}, {}, {}, false, {{}}, {}},
    };
    for (const auto& c : cases) {
        auto zip = std::make_shared<ArchiveContributor>("zip");
        auto tar = std::make_shared<ArchiveContributor>("tar");
        // The set is a copy, so clearing it below leaves the case table as it was.
        zip->failing = c.failing;
        PrepareExtractionTargetTask task;
        if (c.withContributors)
            task.contributors = {zip, tar};
        for (const auto& name : c.archives)
            task.files.push_back(cached(name));
        // What the previous case asked, showed or left unanswered must go, or it would count
        // towards this one.
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts.assign(c.answers.begin(), c.answers.end());
        // Clearing failing just before the answer lets the repeated open succeed. The case is
        // picked by the start of its title, so a new title for it must still begin with "retry".
        answers->beforeAnswer = [&] {
            if (c.what.starts_with("retry"))
                zip->failing.clear();
        };
        test::TaskRunner runner;
        if (c.pauseEverywhere)
            // The check before an archive comes first in a step: every other one lets the step go on.
            runner.context.onCheck = [&](std::size_t check) {
                if (check % 2 == 0)
                    runner.context.setPhase(AsyncTaskPhase::paused);
            };
        const auto result = runner.run(task, PrepareExtractionTargetTask::PrepareState{});
        // Has to end the test on a mismatch, since *c.roots is read below whenever there is a
        // result.
        ASSERT_EQ(result.has_value(), c.roots.has_value()) << c.what;
        if (result) {
            std::vector<std::string> roots;
            for (const auto& root : *result) {
                roots.push_back(root.fileSystem()->name());
                EXPECT_EQ(root, root.fileSystem()->root()) << c.what;
            }
            EXPECT_EQ(roots, *c.roots) << c.what;
        }
        EXPECT_EQ(answers->asked, c.asked) << c.what;
        for (const auto& alert : answers->shown) {
            // The original's path of the archive the message names.
            const auto name = alert.message.substr(alert.message.find('"'));
            // name still has its quotes: with them "b.zip" is 7 characters long, and substr(1, 5)
            // leaves b.zip.
            const auto path = "Full path: /in/" + name.substr(1, name.size() - 2);
            EXPECT_NE(alert.informativeText.find(path), std::string::npos) << c.what << ": " << path;
            EXPECT_TRUE(alert.showApplyToAll) << c.what;
        }
        for (const auto& opened : zip->opened)
            EXPECT_TRUE(opened.starts_with("Local:/cache/")) << c.what << ": the local copy is opened";
        // The title is expected however the run ends, an abort included.
        EXPECT_EQ(runner.context.title(), "Extract");
        // Confirms that the hook paused the run more than once; otherwise the case could pass
        // without a single resume.
        if (c.pauseEverywhere) {
            EXPECT_GT(runner.pauses, 1u) << c.what;
        }
    }
}

} // namespace
} // namespace tovra
