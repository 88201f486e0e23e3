/*
 * Runs the disk usage task over an in-memory file system, a scripted walk and a real temporary
 * folder, and compares the resulting tree as one line of text. The tests hand the task to a
 * TaskRunner, whose context has a hook that can set the phase to paused or aborted at a check. The
 * installed answers reply to error alerts and record what was asked. The in-memory and scripted
 * tests also check that no walk is left open. The last test wraps its tree in a file system view
 * and reads sizes from it as table cells.
 */
#include "Tovra/Operations/AnalyzeDiskUsageTask.h"

#include "Platform/tests/OrdinaryUser.h"
#include "Tovra/Actions/View/TreeViewActions.h"
#include "Tovra/FileSystems/DiskUsageFileSystem.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/ScriptedWalkFileSystem.h"
#include "Tovra/tests/TaskRunner.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/SizeFileComparator.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/UI/ListModelItem.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {
namespace {

using test::ScriptedAnswers;
using test::ScriptedWalkFileSystem;
using test::TestFileSystem;
using test::TestOperation;

// "size{name:size{…},…}", children in name order; "!n" after a size counts the unreadable folders it
// leaves out.
std::string describe(const DiskUsageNode& node) {
    // The size is printed as stored, so a folder that could not be read shows its -1: "B:-1!1" is
    // size -1 with one unreadable folder counted.
    std::string text = std::to_string(node.size);
    if (node.unreadableFolders > 0)
        text += "!" + std::to_string(node.unreadableFolders);
    // Without children there are no braces, so an empty folder ("A:0") and an unreadable one
    // ("A:-1!1") differ by size and mark.
    if (node.children().empty())
        return text;
    text += "{";
    bool first = true;
    for (const auto& [name, child] : node.children()) {
        text += (first ? "" : ",") + name + ":" + describe(child);
        first = false;
    }
    return text + "}";
}

// "<bytes> B".
class DecimalMetrics final : public Metrics {
public:
    std::string formatDate(std::int64_t seconds) const override { return std::to_string(seconds); }
    // A fixed unit keeps the expected cell texts free of rounding and of the user's number format.
    std::string formatSize(std::int64_t bytes) const override { return std::to_string(bytes) + " B"; }
};

// GoogleTest builds a new fixture for each test, so a test starts with freshly installed answers
// and an empty record of questions.
class AnalyzeDiskUsageTaskTest : public testing::Test {
protected:
    // Uninstalling in the destructor also covers a test that a failed ASSERT has left early.
    ~AnalyzeDiskUsageTaskTest() override { ScriptedAnswers::uninstall(); }

    std::shared_ptr<ScriptedAnswers> answers = ScriptedAnswers::install();
    // Held for the whole test body; as a member it goes only after the destructor above has
    // uninstalled the answers.
    Internal::FileAccessScope access;
};

TEST_F(AnalyzeDiskUsageTaskTest, SumsFileSizesPerFolderWithOrWithoutPauses) {
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> files; // path, content
        std::vector<std::string> folders;
        std::vector<std::string> unreadable;
        // The outermost number belongs to a root above the analyzed folder. "35{A:35{B:5}}" reads:
        // A holds 10 + 20 + 5 bytes, 5 of them in B. Files add to the sums but get no node.
        std::string tree;
    };
    const Case cases[] = {
        {"files and a subfolder",
         {{"/A/ten", std::string(10, 'x')}, {"/A/twenty", std::string(20, 'x')}, {"/A/B/five", "12345"}},
         {},
         {},
         "35{A:35{B:5}}"},
        {"an empty folder", {}, {"/A"}, {}, "0{A:0}"},
        // Its size unknown (-1), not an empty folder's 0; the sums above leave it out.
        {"an unreadable subfolder has no size",
         {{"/A/ten", std::string(10, 'x')}, {"/A/B/five", "12345"}, {"/A/C/one", "1"}},
         {},
         {"/A/B"},
         "11!1{A:11!1{B:-1!1,C:1}}"},
        {"two unreadable folders, one below the other readable one",
         {{"/A/ten", std::string(10, 'x')}, {"/A/B/five", "12345"}, {"/A/C/D/one", "1"}},
         {},
         {"/A/B", "/A/C/D"},
         "10!2{A:10!2{B:-1!1,C:0!1{D:-1!1}}}"},
        {"an unreadable folder itself", {{"/A/ten", std::string(10, 'x')}}, {}, {"/A"}, "0!1{A:-1!1}"},
    };
    // The expected tree is the same for both rounds, so the sums have to survive a pause at any
    // check.
    for (const bool pauseEverywhere : {false, true}) {
        for (const auto& c : cases) {
            const std::string what = c.what + (pauseEverywhere ? " (pausing)" : "");
            // A new file system and runner for each run let the call and iterator counts below
            // start from nothing.
            auto fs = TestFileSystem::make();
            for (const auto& [path, content] : c.files)
                fs->addFile(path, content);
            for (const auto& path : c.folders)
                fs->addFolder(path);
            // The folder still exists, but walking it fails with EACCES, which the task has to
            // count instead of stopping.
            for (const auto& path : c.unreadable)
                fs->failOn(TestOperation::walk, path, POSIXErrors::of<EACCES>());
            test::TaskRunner runner;
            // The hook is stored in the runner's own context, so the runner it captures by
            // reference lives as long as the hook does.
            if (pauseEverywhere)
                runner.context.onCheck = [&](std::size_t) {
                    runner.context.setPhase(AsyncTaskPhase::paused);
                };
            const auto result = runner.run(AnalyzeDiskUsageTask{fs->file("/A")}, AnalyzeDiskUsageTask::New{});
            // Fatal, because the next line dereferences the result.
            ASSERT_TRUE(result.has_value()) << what;
            EXPECT_EQ(describe(*result), c.tree) << what;
            // Unreadable folders are marked in the tree and never raise a question, not even when
            // the analyzed folder is one itself.
            EXPECT_EQ(answers->asked, std::vector<std::string>{}) << what;
            EXPECT_EQ(fs->callCount(TestOperation::readInfo), 0) << what << ": sizes come with the walk";
            EXPECT_EQ(fs->liveIteratorCount(), 0) << what;
            EXPECT_EQ(runner.context.title(), "Analyze Disk Usage");
            EXPECT_EQ(runner.context.subtitle(), "A");
            if (pauseEverywhere) {
                // Without this the pausing round could pass although the task never paused.
                EXPECT_GT(runner.pauses, 0u) << what;
            }
        }
    }
}

// Here the entries of the walk carry no sizes, so the task has to read them file by file, and the
// order of entries is under the test's control.
TEST_F(AnalyzeDiskUsageTaskTest, WalkErrorsAndFilesWithoutStatusRecords) {
    auto fs = ScriptedWalkFileSystem::make();
    // "/A/unsized" is missing on purpose and "/A/neg" is negative. Both count 0, so the shared
    // start of the walk adds up to 10 + 5 = 15.
    fs->sizes = {{"/A/x", 10}, {"/A/B/y", 5}, {"/A/C/w", 7}, {"/A/neg", -3}};
    struct Case {
        std::string what;
        std::vector<RecursiveFileIteratorEntry> walk;
        std::vector<TaskErrorAlertAnswer> answers;
        // No value means that the run must give no result, which differs from the empty tree "0".
        std::optional<std::string> tree;
        std::size_t asked;
    };
    // This start enters B without leaving it: a tail either closes B, reports it unreadable or
    // breaks off. Where it breaks off and the error is skipped, B's 5 bytes still have to reach A
    // and the root.
    const auto upToB =
        std::vector{fs->folder("/A"),        fs->fileEntry("/A/x"), fs->fileEntry("/A/unsized"),
                    fs->fileEntry("/A/neg"), fs->folder("/A/B"),    fs->fileEntry("/A/B/y")};
    auto with = [&](std::vector<RecursiveFileIteratorEntry> tail) {
        auto walk = upToB;
        walk.insert(walk.end(), tail.begin(), tail.end());
        return walk;
    };
    // An error that names no folder leads to a question, whereas a folder error is only counted.
    const auto walkError = RecursiveFileIteratorEntry::error(POSIXErrors::of<EIO>());
    // In the second case B's 5 bytes were already read when its error arrives. They are dropped
    // again, B becomes -1, and A is left with 10 + 7 = 17 and the mark for one folder missing.
    const Case cases[] = {
        {"sizes read one by one; unknown and negative ones count 0",
         with({fs->leave("/A/B"), fs->leave("/A")}),
         {},
         "15{A:15{B:5}}",
         0},
        // As the local walk reports a folder it cannot open: what was read of it is not all of it.
        {"a folder entered, then unreadable, has no size and is left out above",
         with({RecursiveFileIteratorEntry::folderError(fs->file("/A/B"), POSIXErrors::of<EACCES>()),
               fs->folder("/A/C"), fs->fileEntry("/A/C/w"), fs->leave("/A/C"), fs->leave("/A")}),
         {},
         "17!1{A:17!1{B:-1!1,C:7}}",
         0},
        {"skip keeps the partial tree", with({walkError}), {ScriptedAnswers::skip()}, "15{A:15{B:5}}", 1},
        {"abort gives nothing", with({walkError}), {ScriptedAnswers::abort()}, std::nullopt, 1},
        {"a failing start skipped", {walkError}, {ScriptedAnswers::skip()}, "0", 1},
    };
    for (const auto& c : cases) {
        fs->script = [&] { return c.walk; };
        // The file system and the answers are shared by the cases, so counters and records are
        // reset before each run.
        fs->openWalks = 0;
        fs->readInfoCalls = 0;
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts.assign(c.answers.begin(), c.answers.end());
        test::TaskRunner runner;
        const auto result = runner.run(AnalyzeDiskUsageTask{fs->file("/A")}, AnalyzeDiskUsageTask::New{});
        // Once both sides agree, a result implies an expected tree, so *c.tree below has a value.
        ASSERT_EQ(result.has_value(), c.tree.has_value()) << c.what;
        if (result) {
            EXPECT_EQ(describe(*result), *c.tree) << c.what;
        }
        // Fatal, because the first question and alert are read by index below.
        ASSERT_EQ(answers->asked.size(), c.asked) << c.what;
        if (c.asked) {
            EXPECT_EQ(answers->asked[0], "Can't analyze directory \"A\"");
            EXPECT_FALSE(answers->shown[0].showApplyToAll);
        }
        EXPECT_EQ(fs->openWalks, 0) << c.what << ": no walk left open";
        // Files of unknown or negative size are counted too: the shared start has four files and
        // so needs four reads, the case with "/A/C/w" five, and the walk that fails at once none.
        const auto files = std::count_if(c.walk.begin(), c.walk.end(), [](const auto& entry) {
            return entry.kind() == RecursiveFileIteratorEntry::Kind::file;
        });
        EXPECT_EQ(fs->readInfoCalls, files) << c.what << ": one read per file without a status record";
    }
}

TEST_F(AnalyzeDiskUsageTaskTest, AbortWhilePausedReleasesTheWalk) {
    auto fs = TestFileSystem::make();
    fs->addFile("/A/one", "1");
    fs->addFile("/A/two", "22");
    test::TaskRunner runner;
    // The phase changes during the run, at check 2, and the iterator count must still come back to
    // zero.
    runner.context.onCheck = [&](std::size_t check) {
        if (check == 2)
            runner.context.setPhase(AsyncTaskPhase::aborted);
    };
    EXPECT_FALSE(runner.run(AnalyzeDiskUsageTask{fs->file("/A")}, AnalyzeDiskUsageTask::New{}).has_value());
    EXPECT_TRUE(runner.aborted);
    EXPECT_EQ(fs->liveIteratorCount(), 0);
}

// A real folder of mode 0000 on the local disk: the walk enters it and then cannot open it. Its row says
// it was not read and sorts apart from the empty folders; the sums above it say they leave it out.
TEST_F(AnalyzeDiskUsageTaskTest, UnreadableFoldersOnTheLocalDiskAsOrdinaryUser) {
    // Root can open a folder of mode 0000, so the locked folder would be read and the expectations
    // would not hold.
    TOVRA_SKIP_AS_ROOT();
    test::TempFolder tmp;
    // The caches lie beside "home", not in it, so they cannot add to the sums.
    auto local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    tmp.write("home/locked/secret", "12345");
    tmp.write("home/open/file", "123");
    std::filesystem::create_directory(tmp / "home/empty");
    // This has to follow the writes, since an ordinary user can create nothing in a folder of mode
    // 0.
    ASSERT_EQ(::chmod((tmp / "home/locked").c_str(), 0), 0);
    const auto home = local->get(Path::get(tmp / "home"));

    test::TaskRunner runner;
    const auto result = runner.run(AnalyzeDiskUsageTask{home}, AnalyzeDiskUsageTask::New{});
    // The mode is restored before a failed assertion on the result can leave the test, because
    // removing the file inside needs access to the folder.
    ASSERT_EQ(::chmod((tmp / "home/locked").c_str(), 0755), 0);
    ASSERT_TRUE(result.has_value());
    // The 3 bytes come from "open/file"; the 5 of "locked/secret" appear nowhere.
    EXPECT_EQ(describe(*result), "3!1{home:3!1{empty:0,locked:-1!1,open:3}}");
    EXPECT_EQ(answers->asked, std::vector<std::string>{});

    // The task's tree calls its top folder just "home", while the view is asked by full path, so
    // the tree is rerooted at that path first.
    const auto view =
        std::make_shared<DiskUsageFileSystem>(home, AnalyzeDiskUsageAction::reroot(home.path(), *result));
    const auto info = [&](const std::string& name) {
        return view->readInfo(Path::get(tmp / name), nullptr, FileInfoFields::mode | FileInfoFields::size);
    };
    const FileInfo locked = info("home/locked"), empty = info("home/empty"), open = info("home/open");
    const TableColumnManager columns;
    const auto size = columns.column("size");
    const DecimalMetrics metrics;
    const auto cell = [&](const FileInfo& folder) {
        return size->cellText(ListModelItem::file(folder), metrics);
    };
    EXPECT_EQ(cell(locked), "Unreadable");
    EXPECT_EQ(cell(empty), "Empty");
    EXPECT_EQ(cell(open), "3 B");
    // U+2265 is the sign for "at least": the locked folder may hold more than the 3 bytes counted.
    EXPECT_EQ(cell(info("home")), "\u2265 3 B");
    // The order follows from the unknown size sorting before 0; were both taken as 0, the rows
    // would mix.
    EXPECT_EQ(SizeFileComparator::instance()->compare(locked, empty), ComparisonResult::orderedAscending);
    EXPECT_EQ(view->unreadableFolders(Path::get(tmp / "home")), 1);
    EXPECT_EQ(view->unreadableFolders(Path::get(tmp / "home/open")), 0);
}

} // namespace
} // namespace tovra
