/*
 * Runs symbolic link tasks, first on in-memory file systems and then on a real disk, and checks
 * both the links that come out and the questions asked on the way. A task takes pairs of a target
 * and the link to make; the runner drives it to its end, and when a pair fails the scripted
 * answers stand in for the alert: they give the next entry of alerts and keep the message in asked
 * and the whole alert in shown. These lists outlast a run, so a loop that compares them clears
 * them first.
 */
#include "Tovra/Operations/SymlinkTask.h"

#include "Tovra/FileSystems/DiskUsageFileSystem.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TaskRunner.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tovra {
namespace {

using test::ScriptedAnswers;
using test::TestFileSystem;
using test::TestOperation;

class SymlinkTaskTest : public testing::Test {
protected:
    ~SymlinkTaskTest() override { ScriptedAnswers::uninstall(); }

    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    std::shared_ptr<ScriptedAnswers> answers = ScriptedAnswers::install();
    test::TaskRunner runner;
    Internal::FileAccessScope access;
};

TEST_F(SymlinkTaskTest, LinkTextsAreRelativeToTheLinkFolder) {
    struct Case {
        std::string target;
        std::string link;
        std::string text;
    };
    // The text climbs from the link's folder to the folder it shares with the target, then goes
    // down. The link /a/b/f lies in /a/b and shares /a with /a/c/f: one step up, then c/f. For /f
    // the shared folder is the root, two steps up. A target in or below the link's folder needs no
    // step up, so /a/d to /a/b/c/d is just b/c/d.
    const Case cases[] = {
        {"/a/c/f", "/a/b/f", "../c/f"},
        {"/a/b/x", "/a/b/y", "x"},
        {"/f", "/a/b/f", "../../f"},
        {"/a/b/c/d", "/a/d", "b/c/d"},
    };
    for (const auto& c : cases) {
        // The first and third case make the same link, /a/b/f, so the third would find it taken if
        // the file system were not emptied.
        fs->reset();
        fs->addFolder("/a/b");
        fs->addFolder("/a/c");
        fs->addFile(c.target);
        ASSERT_TRUE(runner.run(SymlinkTask{{{fs->file(c.target), fs->file(c.link)}}}, {}).has_value())
            << c.target;
        EXPECT_EQ(fs->file(c.link).readSymbolicLink(), c.text) << c.target;
        EXPECT_EQ(fs->node(c.link)->permissions, 0755);
        EXPECT_EQ(runner.context.title(), "Create Symbolic Link");
        EXPECT_EQ(runner.context.progress(), AsyncTaskProgress::item(std::int64_t{1}, 1));
    }
}

TEST_F(SymlinkTaskTest, FailuresAsk) {
    struct Case {
        std::string what;
        std::vector<TaskErrorAlertAnswer> answers;
        bool succeeds;
        std::vector<std::string> asked;
        std::vector<std::string> made;
    };
    const std::string crossDevice = "Can't create a cross-device symbolic link";
    const std::string existing = "Can't create a symbolic link \"two\"";
    // The task holds three pairs: the first fails as cross-device, the second because its link
    // name is taken, the third works. Two plain skips answer two questions; a skip for all given
    // to the first also covers the second, though it fails for another reason; an abort ends the
    // run before the third pair, so nothing is made.
    const Case cases[] = {
        {"skip goes on",
         {ScriptedAnswers::skip(), ScriptedAnswers::skip()},
         true,
         {crossDevice, existing},
         {"/l/three"}},
        {"skip for all asks once", {ScriptedAnswers::skip(true)}, true, {crossDevice}, {"/l/three"}},
        {"abort stops", {ScriptedAnswers::abort()}, false, {crossDevice}, {}},
    };
    auto other = TestFileSystem::make();
    other->addFile("/one");
    for (const auto& c : cases) {
        fs->reset();
        fs->addFile("/s/two");
        fs->addFile("/s/three");
        // The file already at the link's path makes the second pair fail, and its content shows at
        // the end that no answer let the task replace it.
        fs->addFile("/l/two", "kept");
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts.assign(c.answers.begin(), c.answers.end());
        SymlinkTask task{{{other->file("/one"), fs->file("/l/one")},
                          {fs->file("/s/two"), fs->file("/l/two")},
                          {fs->file("/s/three"), fs->file("/l/three")}}};
        EXPECT_EQ(runner.run(task, {}).has_value(), c.succeeds) << c.what;
        EXPECT_EQ(answers->asked, c.asked) << c.what;
        ASSERT_FALSE(answers->shown.empty());
        // The link's path, and no error text for a cross-device link.
        EXPECT_EQ(answers->shown[0].informativeText, "Full path: /l/one") << c.what;
        if (answers->shown.size() > 1) {
            EXPECT_NE(answers->shown[1].informativeText.find("/l/two"), std::string::npos) << c.what;
        }
        std::vector<std::string> made;
        for (const auto& path : {"/l/one", "/l/three"})
            if (fs->has(path))
                made.push_back(path);
        EXPECT_EQ(made, c.made) << c.what;
        EXPECT_EQ(fs->content("/l/two"), "kept") << c.what;
        // Skipped pairs count as done: in the first two cases one link is made, yet the progress
        // ends at 3 of 3. After an abort no figure is checked.
        if (c.succeeds) {
            EXPECT_EQ(runner.context.progress(), AsyncTaskProgress::item(std::int64_t{3}, 3)) << c.what;
        }
    }
}

// A stale row's file, gone since it was listed: no dangling link is made without a word.
TEST_F(SymlinkTaskTest, SourcesThatAreGoneAsk) {
    struct Case {
        std::string what;
        std::vector<TaskErrorAlertAnswer> answers;
        bool succeeds;
        std::vector<std::string> asked;
        std::vector<std::string> made;
    };
    const std::string one = "Can't access \"one\"";
    const std::string three = "Can't access \"three\"";
    // The good pair sits between two bad ones: skipping the first must still make /l/two, and skip
    // for all must keep the third silent. Abort at the first leaves the good pair undone.
    const Case cases[] = {
        {"skip goes on", {ScriptedAnswers::skip(), ScriptedAnswers::skip()}, true, {one, three}, {"/l/two"}},
        {"skip for all asks once", {ScriptedAnswers::skip(true)}, true, {one}, {"/l/two"}},
        {"abort stops", {ScriptedAnswers::abort()}, false, {one}, {}},
    };
    for (const auto& c : cases) {
        fs->reset();
        fs->addFile("/s/two");
        fs->addFolder("/l");
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts.assign(c.answers.begin(), c.answers.end());
        SymlinkTask task{{{fs->file("/s/one"), fs->file("/l/one")},
                          {fs->file("/s/two"), fs->file("/l/two")},
                          {fs->file("/s/three"), fs->file("/l/three")}}};
        EXPECT_EQ(runner.run(task, {}).has_value(), c.succeeds) << c.what;
        EXPECT_EQ(answers->asked, c.asked) << c.what;
        ASSERT_FALSE(answers->shown.empty());
        EXPECT_NE(answers->shown[0].informativeText.find("No such file or directory"), std::string::npos)
            << answers->shown[0].informativeText;
        // The path named is the source's, as that is what can't be reached; a cross-device
        // question names the link's path instead.
        EXPECT_NE(answers->shown[0].informativeText.find("Full path: /s/one"), std::string::npos)
            << answers->shown[0].informativeText;
        std::vector<std::string> made;
        for (const auto& path : {"/l/one", "/l/two", "/l/three"})
            if (fs->has(path))
                made.push_back(path);
        EXPECT_EQ(made, c.made) << c.what;
    }
}

TEST_F(SymlinkTaskTest, RetryAndPauses) {
    fs->addFile("/s/one");
    fs->addFile("/s/two");
    // The failure stays set until clearFailures, which beforeAnswer calls once the question is up.
    // The Retry then finds nothing in its way, so one scripted answer is enough.
    fs->failOn(TestOperation::makeSymbolicLink, "/l/one", POSIXErrors::of<EACCES>());
    answers->alerts = {ScriptedAnswers::retry()};
    answers->beforeAnswer = [&] { fs->clearFailures(); };
    runner.context.onCheck = [&](std::size_t check) {
        if (check % 2 == 1)
            runner.context.setPhase(AsyncTaskPhase::paused);
    };
    fs->addFolder("/l");
    SymlinkTask task{{{fs->file("/s/one"), fs->file("/l/one")}, {fs->file("/s/two"), fs->file("/l/two")}}};
    ASSERT_TRUE(runner.run(task, {}).has_value());
    EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't create a symbolic link \"one\""});
    EXPECT_GE(runner.pauses, 2u);
    EXPECT_EQ(fs->file("/l/one").readSymbolicLink(), "../s/one");
    EXPECT_EQ(fs->file("/l/two").readSymbolicLink(), "../s/two");
    // One call means that neither the Retry of the first pair nor a pause made the task go over
    // the second pair twice.
    EXPECT_EQ(fs->callCount(TestOperation::makeSymbolicLink, "/l/two"), 1);
}

// Follows every link on the way and gives an empty string if a part of the path does not exist, so
// a dangling link never equals the real path of an existing file. Both sides of a comparison go
// through it, since the temporary folder may itself be reached through a link.
std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? resolved : "";
}

// A link whose folder is missing: the question names the folder, and Retry makes the link once it is there.
TEST_F(SymlinkTaskTest, AMissingLinkFolderIsNamed) {
    test::installLocalFileSystem();
    test::TempFolder tmp;
    auto local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    tmp.write("left/file2.txt", "2");
    const auto file = [&](const std::string& name) { return local->get(Path::get(tmp / name)); };
    answers->alerts = {ScriptedAnswers::retry()};
    answers->beforeAnswer = [&] { std::filesystem::create_directories(tmp / "right/nodir"); };
    ASSERT_TRUE(
        runner.run(SymlinkTask{{{file("left/file2.txt"), file("right/nodir/file2.txt")}}}, {}).has_value());
    EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't create a symbolic link \"file2.txt\""});
    EXPECT_EQ(answers->shown.at(0).informativeText,
              "The target folder \"nodir\" does not exist.\n\nFull path: " + tmp / "right/nodir");
    EXPECT_EQ(realPath(tmp / "right/nodir/file2.txt"), realPath(tmp / "left/file2.txt"));
}

// A link into a folder of an open archive: the question says the archive is only read, not that the link
// would cross devices, and offers no Retry.
TEST_F(SymlinkTaskTest, ALinkIntoAnOpenArchiveSaysItIsOnlyRead) {
    test::installLocalFileSystem();
    test::TempFolder tmp;
    auto local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    tmp.write("left/file2.txt", "2");
    tmp.write("left/arc1.tar.gz", "not read");
    // The bytes on disk are no archive and nothing here needs to unpack them: a test file system
    // with no features plays the opened archive, and its parent file gives it the place and the
    // name that the question shows.
    const auto archive = TestFileSystem::make({.features = {}});
    archive->setParent(local->get(Path::get(tmp / "left/arc1.tar.gz")));
    archive->addFolder("/top");
    answers->alerts = {ScriptedAnswers::skip()};
    ASSERT_TRUE(runner
                    .run(SymlinkTask{{{local->get(Path::get(tmp / "left/file2.txt")),
                                       archive->file("/top/file2.txt")}}},
                         {})
                    .has_value());
    EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't create a symbolic link \"file2.txt\""});
    const auto& alert = answers->shown.at(0);
    // The path is the archive's path on disk, then !/ and the path inside the archive, /top, which
    // gives the two slashes in a row.
    EXPECT_EQ(alert.informativeText,
              "The target folder \"top\" is inside the archive \"arc1.tar.gz\", which can "
              "be read but not written to.\n\nFull path: " +
                  tmp / "left/arc1.tar.gz" + "!//top");
    for (const auto& button : alert.buttons)
        EXPECT_NE(button.choice, TaskErrorChoice::retry);
}

TEST_F(SymlinkTaskTest, LinkInAFolderReachedThroughALinkResolves) {
    test::installLocalFileSystem();
    test::TempFolder tmp;
    auto local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    tmp.write("other/f", "x");
    std::filesystem::create_directories(tmp / "real/b");
    // A link put at shortcut/f really lies in real/b. The text ../other/f, worked out from the
    // path as given, would lead from there to real/other/f, which does not exist; reaching other/f
    // takes two steps up from real/b. This is why the test compares resolved paths for it and not
    // a text.
    std::filesystem::create_directory_symlink(tmp / "real/b", tmp / "shortcut");
    const auto file = [&](const std::string& name) { return local->get(Path::get(tmp / name)); };
    SymlinkTask task{{{file("other/f"), file("shortcut/f")}, {file("real/b"), file("real/x")}}};
    ASSERT_TRUE(runner.run(task, {}).has_value());
    EXPECT_EQ(answers->asked, std::vector<std::string>{});
    EXPECT_EQ(realPath(tmp / "shortcut/f"), realPath(tmp / "other/f"));
    EXPECT_EQ(realPath(tmp / "real/x"), realPath(tmp / "real/b"));
    EXPECT_EQ(std::filesystem::read_symlink(tmp / "real/x").string(), "b");

    // A link that itself dangles is still there to link to; a file that is gone is not.
    std::filesystem::create_symlink("nowhere", tmp / "other/dangling");
    SymlinkTask second{{{file("other/dangling"), file("real/d")}, {file("other/gone"), file("real/g")}}};
    answers->alerts = {ScriptedAnswers::skip()};
    ASSERT_TRUE(runner.run(second, {}).has_value());
    EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't access \"gone\""});
    EXPECT_EQ(std::filesystem::read_symlink(tmp / "real/d").string(), "../other/dangling");
    // is_symlink looks at the entry without following it. exists would follow a dangling link and
    // report false, and so could not tell a wrongly made link from none.
    EXPECT_FALSE(std::filesystem::is_symlink(tmp / "real/g"));
}

// The files of a disk-usage or flattened view are files of the disk: a link to or from them is made
// there, relative as any other; a file of another file system is still another device.
TEST_F(SymlinkTaskTest, LinksToAndFromTheFilesOfAViewAreMadeOnTheDisk) {
    test::installLocalFileSystem();
    test::TempFolder tmp;
    auto local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    tmp.write("tree/sub/f", "x");
    tmp.write("plain/g", "y");
    const auto file = [&](const std::string& name) { return local->get(Path::get(tmp / name)); };
    const File tree = file("tree");
    const auto usage =
        std::make_shared<DiskUsageFileSystem>(tree, DiskUsageNode::tree(tree.path(), DiskUsageNode(1)));
    const auto flat = std::make_shared<FlattenFileSystem>(tree, std::vector{file("tree/sub/f")});
    // A view is asked with the full path on disk, so the same name can be fetched from the disk or
    // from a view, and just the file system behind the File differs.
    const auto in = [&](const std::shared_ptr<FileSystem>& view, const std::string& name) {
        return view->get(Path::get(tmp / name));
    };
    struct Case {
        const char* what;
        File target;
        File link;
        const char* text;
    };
    // The links pile up in one temporary folder, so each case has its own link name. For to-g in
    // tree/sub, two steps up reach the temporary folder, then plain/g.
    const Case cases[] = {
        {"from a disk-usage folder to the disk", in(usage, "tree/sub"), file("plain/to-sub"), "../tree/sub"},
        {"from the disk into a disk-usage folder", file("plain/g"), in(usage, "tree/sub/to-g"),
         "../../plain/g"},
        {"within a disk-usage view", in(usage, "tree/sub/f"), in(usage, "tree/to-f"), "sub/f"},
        {"from a flattened view's file", in(flat, "tree/sub/f"), file("plain/to-f"), "../tree/sub/f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers->asked.clear();
        ASSERT_TRUE(runner.run(SymlinkTask{{{c.target, c.link}}}, {}).has_value());
        EXPECT_EQ(answers->asked, std::vector<std::string>{});
        EXPECT_EQ(std::filesystem::read_symlink(c.link.path().rawValue()).string(), c.text);
    }
    // A file of another file system than the view's disk.
    fs->addFile("/one");
    answers->alerts = {ScriptedAnswers::skip()};
    // The link's side is a view of the disk and the target's is the in-memory file system, so
    // looking through the view must not make the two one device.
    ASSERT_TRUE(runner.run(SymlinkTask{{{fs->file("/one"), in(usage, "tree/one")}}}, {}).has_value());
    EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't create a cross-device symbolic link"});
}

} // namespace
} // namespace tovra
