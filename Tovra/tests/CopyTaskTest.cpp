/*
 * Runs copy and move tasks between test file systems and checks what is left on disk, which
 * questions were asked and what was released. A test fills the source, queues scripted answers,
 * and calls the fixture's copy(), which builds a task with its state and hands both to the runner.
 * Faults come in through failOn, call hooks, or a phase change made at a numbered check. Results
 * are read back with tree(), which flattens a folder into a map that can be compared in one step.
 * Tests that loop over cases reuse the same file systems, answers and runner, so they must reset
 * these before the next case.
 */
#include "Tovra/Operations/CopyTask.h"

#include "Tovra/Operations/FileExistsStrategy.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TaskRunner.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace tovra {
namespace {

using test::ScriptedAnswers;
using test::TestFileNode;
using test::TestFileSystem;
using test::TestOperation;

// Text that repeats with a period of 23. As 32768 = 23 * 1424 + 16, a second block of 32768 bytes
// starts at seed + 16 instead of seed, so swapped, repeated or lost blocks change the content.
// Different seeds keep the files of a tree distinguishable.
std::string bytes(std::size_t size, char seed = 'a') {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(seed + i % 23);
    return text;
}

// Every item below folder: its path relative to folder, and "dir", "-> text" or the content.
std::map<std::string, std::string> tree(TestFileSystem& fs, const std::string& folder) {
    std::map<std::string, std::string> items;
    // A missing folder gives an empty map, the same as an empty folder does. Tests that care about
    // the difference check has() as well.
    if (!fs.has(folder))
        return items;
    for (const auto& name : fs.childNames(folder)) {
        const auto path = folder + "/" + name;
        const auto node = *fs.node(path);
        if (node.isFolder()) {
            items[name] = "dir";
            // The recursion returns paths relative to the inner folder, so its name is put in
            // front: "large" found below "sub" becomes "sub/large". The folder keeps its own "dir"
            // item, which is how empty folders show up in a comparison.
            for (const auto& [inner, value] : tree(fs, path))
                items[name + "/" + inner] = value;
        } else if (node.type == TestFileNode::Type::symbolicLink) {
            // The link is recorded by its text and not followed, so a copy that replaced the link
            // with the content of its target would compare as different.
            items[name] = "-> " + node.linkTarget;
        } else {
            items[name] = node.content();
        }
    }
    return items;
}

// Searches depth first and stops at the first hit. The name is tested before the node type, so a
// folder with a temporary name counts as well as a file.
bool hasTemporaries(TestFileSystem& fs, const std::string& folder = "") {
    for (const auto& name : fs.childNames(folder.empty() ? "/" : folder)) {
        if (isTemporaryCopyName(name))
            return true;
        // The root is passed as "" so that this gives "/name"; passing "/" would give "//name".
        // Only the listing call needs the real "/".
        const auto path = folder + "/" + name;
        if (fs.node(path)->isFolder() && hasTemporaries(fs, path))
            return true;
    }
    return false;
}

// GoogleTest builds a new fixture for each test, so nothing carries over between tests. Within one
// test the members persist, including call hooks, queued answers and the runner's phase.
class CopyTaskTest : public testing::Test {
protected:
    // Members are initialized before this body runs, so the scripted answers are already installed
    // when the local file system is.
    CopyTaskTest() { test::installLocalFileSystem(); }
    // This body runs before the members are destroyed, so the answers are uninstalled while the
    // fixture still holds its pointer to them.
    ~CopyTaskTest() override { ScriptedAnswers::uninstall(); }

    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    std::shared_ptr<TestFileSystem> other = TestFileSystem::make();
    std::shared_ptr<ScriptedAnswers> answers = ScriptedAnswers::install();
    test::TaskRunner runner;
    Internal::FileAccessScope access;

    // The sizes sit around a 32768-byte block: nothing, one byte, exactly one block, one byte
    // more, and several blocks with a rest (100000 = 3 * 32768 + 1696). The empty folder and the
    // relative link cover items that have no bytes to copy.
    void addTree(TestFileSystem& on, const std::string& root) {
        on.addFile(root + "/empty");
        on.addFile(root + "/one", "1");
        on.addFile(root + "/buffer", bytes(32768));
        on.addFile(root + "/over", bytes(32769, 'b'));
        on.addFile(root + "/sub/large", bytes(100000, 'c'));
        on.addFolder(root + "/sub/nothing");
        on.addSymbolicLink(root + "/link", "one");
    }

    // Runs the task to its end and reports only whether it produced a value. A skipped item still
    // counts as success; an abort gives false. Entries are taken by value because they are moved
    // into the task, so a caller's list can be used again.
    bool copy(std::vector<CopyEntry> entries, CopyMode mode, unsigned flags = 0) {
        auto [task, state] = CopyTask::make(std::move(entries), mode, flags);
        return runner.run(task, state).has_value();
    }

    // Checked after failed and aborted runs too: cleaning up is part of the contract whatever the
    // outcome. Both file systems are examined because the source holds read streams and walks
    // while the target holds the written files.
    void expectReleased() {
        for (auto* each : {fs.get(), other.get()}) {
            EXPECT_FALSE(hasTemporaries(*each));
            EXPECT_EQ(each->unclosedStreamCount(), 0);
            EXPECT_EQ(each->liveIteratorCount(), 0);
        }
    }
};

// The target folder does not exist yet, so no conflict arises and the list of questions must stay
// empty.
TEST_F(CopyTaskTest, CopiesATreeToAnotherFileSystem) {
    addTree(*fs, "/src/tree");
    other->addFolder("/dst");
    ASSERT_TRUE(copy({{fs->file("/src/tree"), other->file("/dst/tree")}}, CopyMode::copy));
    EXPECT_EQ(tree(*other, "/dst/tree"), tree(*fs, "/src/tree"));
    EXPECT_EQ(answers->asked, std::vector<std::string>{});
    // The title is read after the run, so it shows the last step: flushing comes after the
    // copying.
    EXPECT_EQ(runner.context.title(), "Flush");
    // One flush serves the whole tree of five files, and only the written side gets it.
    EXPECT_EQ(other->callCount(TestOperation::flush), 1);
    EXPECT_EQ(fs->callCount(TestOperation::flush), 0);
    expectReleased();
}

TEST_F(CopyTaskTest, TitlesProgressAndSingleFiles) {
    fs->addFile("/a", bytes(70000));
    fs->addFolder("/d");
    auto [task, state] = CopyTask::make({{fs->file("/a"), fs->file("/d/a")}}, CopyMode::copy);
    EXPECT_EQ(task.title, "Copy");
    EXPECT_EQ(CopyTask::make({}, CopyMode::move).first.title, "Move");
    EXPECT_EQ(CopyTask::make({}, CopyMode::copy, 0, "Paste").first.title, "Paste");
    std::vector<double> main;
    // Samples the main progress at each write. With 32768-byte blocks, 70000 bytes take three
    // writes (32768, 32768 and 4464), and at the second one 32768 / 70000 = 0.468 is done, hence
    // the bounds 0.4 and 0.5 below.
    fs->setCallHook([&](TestOperation operation, const Path&) {
        if (operation == TestOperation::write)
            main.push_back(runner.context.progress().value());
    });
    ASSERT_TRUE(runner.run(task, state).has_value());
    // The hook refers to a local vector, while fs belongs to the fixture and outlives the test
    // body, so the hook is taken off first.
    fs->setCallHook({});
    // One plain file: its bytes drive the main progress.
    ASSERT_EQ(main.size(), 3u);
    EXPECT_GT(main[1], 0.4);
    EXPECT_LT(main[1], 0.5);
    // An empty list does nothing and succeeds.
    EXPECT_TRUE(copy({}, CopyMode::copy));
}

// The number of files makes the point: the cost must not grow with the content. One rename call
// and no opened input stream show that the task neither walks into a per-file move nor copies
// bytes.
TEST_F(CopyTaskTest, AMoveInsideOneFileSystemIsOneRename) {
    for (int i = 0; i < 10000; ++i)
        fs->addFile("/src/many/f" + std::to_string(i), "x");
    fs->addFolder("/dst");
    ASSERT_TRUE(copy({{fs->file("/src/many"), fs->file("/dst/many")}}, CopyMode::move));
    EXPECT_EQ(fs->callCount(TestOperation::rename), 1);
    EXPECT_EQ(fs->callCount(TestOperation::openInputStream), 0);
    EXPECT_FALSE(fs->has("/src/many"));
    EXPECT_EQ(fs->childNames("/dst/many").size(), 10000u);
}

// Runs the same move twice: to the other file system, and inside one file system whose rename is
// refused with EXDEV. Both must end up copying and then deleting the source.
TEST_F(CopyTaskTest, AMoveAcrossFileSystemsCopiesThenDeletesFoldersLast) {
    for (const bool refusedRename : {false, true}) {
        fs->reset();
        other->reset();
        addTree(*fs, "/src/tree");
        // Taken before the run because the move removes the source, leaving nothing to compare
        // with afterwards.
        const auto before = tree(*fs, "/src/tree");
        auto& target = refusedRename ? *fs : *other;
        target.addFolder("/dst");
        // The failure is bound to the path of the moved folder, so renames of other paths still
        // work. EXDEV is the POSIX error for a rename across devices; it must lead to copying
        // without a question, unlike the rename error in ErrorsOfTheCopyPhase, which does ask.
        if (refusedRename)
            fs->failOn(TestOperation::rename, "/src/tree", POSIXErrors::of<EXDEV>());
        std::vector<std::string> order;
        fs->setCallHook([&](TestOperation operation, const Path& path) {
            if (operation == TestOperation::delete_)
                order.push_back(path.rawValue());
        });
        ASSERT_TRUE(copy({{fs->file("/src/tree"), target.file("/dst/tree")}}, CopyMode::move));
        fs->setCallHook({});
        EXPECT_EQ(tree(target, "/dst/tree"), before);
        EXPECT_FALSE(fs->has("/src/tree"));
        ASSERT_FALSE(order.empty());
        // A folder can go only once it is empty, so the root of the tree has to be the last
        // deletion.
        EXPECT_EQ(order.back(), "/src/tree");
        // The same rule one level down. If the file had not been deleted by the task, find would
        // return end(), which is less than nothing, and the check would fail.
        EXPECT_LT(std::find(order.begin(), order.end(), "/src/tree/sub/large"),
                  std::find(order.begin(), order.end(), "/src/tree/sub"));
        EXPECT_EQ(answers->asked, std::vector<std::string>{});
        expectReleased();
    }
}

// Each file holds its own name as content, so a file that lands under another file's name is
// noticed as well as a missing one.
TEST_F(CopyTaskTest, OddNamesKeepTheirBytes) {
    // These names break code that expands "~", splits text at line ends, insists on UTF-8, or
    // lengthens the name: 255 bytes is the usual limit for one name, so a temporary name can't be
    // made by appending to it.
    const std::vector<std::string> names = {"~", "~user", "new\nline", "bad\xff\xfe", std::string(255, 'n')};
    for (const auto mode : {CopyMode::copy, CopyMode::move}) {
        fs->reset();
        other->reset();
        std::vector<CopyEntry> entries;
        for (const auto& name : names) {
            fs->addFile("/src/" + name, name);
            entries.push_back(CopyEntry::intoFolder(fs->file("/src/" + name), other->file("/dst")));
        }
        other->addFolder("/dst");
        ASSERT_TRUE(copy(entries, mode));
        for (const auto& name : names)
            EXPECT_EQ(other->content("/dst/" + name), name);
        // Counting the children also catches extra files, such as a second copy under an altered
        // name.
        EXPECT_EQ(other->childNames("/dst").size(), names.size());
        EXPECT_EQ(fs->childNames("/src").size(), mode == CopyMode::copy ? names.size() : 0u);
        expectReleased();
    }
}

// Tests the decision function alone, without a task, so it needs no fixture and asks no questions.
TEST(FileExistsStrategy, Decisions) {
    // An absent size or date is also left out of fields, which is how an unknown value differs
    // from a known value of 0.
    auto info = [](std::optional<std::int64_t> size, std::optional<std::int64_t> date) {
        auto fs = TestFileSystem::make();
        FileInfo result(fs->file("/x"));
        if (size) {
            result.fields.insert(FileInfoFields::size);
            result.size = *size;
        }
        if (date) {
            result.fields.insert(FileInfoFields::dateModified);
            result.dateModified = *date;
        }
        return result;
    };
    using R = FileExistsResolution;
    using D = FileCopierDecision;
    struct Case {
        R resolution;
        FileInfo source, target;
        D expected;
    };
    // Unknown values follow one pattern: a value missing on one side counts as a difference and
    // replaces, while a value missing on both sides gives no reason to replace and skips. For
    // sizes, 3 against 3 skips even with dates 1 and 9. For dates, 20 over 10 replaces, and 10
    // over 10 skips because newer is strict.
    const Case cases[] = {
        {R::ask, info(1, 1), info(1, 1), D::ask},
        {R::skip, info(1, 1), info(2, 2), D::skip},
        {R::replace, info(1, 1), info(1, 1), D::replace},
        {R::addSuffix, info(1, 1), info(1, 1), D::addSuffix},
        {R::replaceIfSizeDifferent, info(3, 1), info(3, 9), D::skip},
        {R::replaceIfSizeDifferent, info(3, 1), info(4, 1), D::replace},
        {R::replaceIfSizeDifferent, info(3, 1), info({}, 1), D::replace},
        {R::replaceIfSizeDifferent, info({}, 1), info({}, 1), D::skip},
        {R::replaceIfNewer, info(1, 20), info(1, 10), D::replace},
        // A newer target is kept.
        {R::replaceIfNewer, info(1, 10), info(1, 20), D::skip},
        {R::replaceIfNewer, info(1, 10), info(1, 10), D::skip},
        {R::replaceIfNewer, info(1, {}), info(1, 10), D::replace},
        {R::replaceIfNewer, info(1, {}), info(1, {}), D::skip},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide(c.resolution, c.source, c.target), c.expected)
            << static_cast<int>(c.resolution) << " " << c.source.dateModified << " " << c.target.dateModified;
    // Only the unconditional resolution may claim this; replaceIfNewer has to look at both files
    // before it can decide.
    EXPECT_TRUE(fileCopierStrategy(R::replace)->alwaysReplaces());
    EXPECT_FALSE(fileCopierStrategy(R::replaceIfNewer)->alwaysReplaces());
}

// Two files conflict one after the other, which separates an answer for one file from an answer
// for all: the first asks twice, the second once. An empty resolution stands for abort.
TEST_F(CopyTaskTest, FileConflictsAreAnsweredByResolution) {
    struct Case {
        std::string what;
        ConflictAnswer<FileExistsResolution> answer;
        std::map<std::string, std::string> expected;
        std::size_t asked;
    };
    const Case cases[] = {
        {"replace", {FileExistsResolution::replace, false}, {{"a", "new a"}, {"b", "new b"}}, 2},
        {"replace for all", {FileExistsResolution::replace, true}, {{"a", "new a"}, {"b", "new b"}}, 1},
        {"skip for all", {FileExistsResolution::skip, true}, {{"a", "old a"}, {"b", "old b"}}, 1},
        {"add a suffix for all",
         {FileExistsResolution::addSuffix, true},
         {{"a", "old a"}, {"a (Copy)", "new a"}, {"b", "old b"}, {"b (Copy)", "new b"}},
         1},
        {"abort", {}, {{"a", "old a"}, {"b", "old b"}}, 1},
    };
    for (const auto mode : {CopyMode::copy, CopyMode::move}) {
        for (const auto& c : cases) {
            fs->reset();
            fs->addFile("/src/a", "new a");
            fs->addFile("/src/b", "new b");
            fs->addFile("/dst/a", "old a");
            fs->addFile("/dst/b", "old b");
            answers->asked.clear();
            // Two answers are queued even where one should be enough, so a wrong second question
            // is caught by the count of questions and not by a queue that has run dry.
            answers->files = {c.answer, c.answer};
            const bool succeeded = copy({CopyEntry::intoFolder(fs->file("/src/a"), fs->file("/dst")),
                                         CopyEntry::intoFolder(fs->file("/src/b"), fs->file("/dst"))},
                                        mode);
            // Skip is a valid outcome and the task succeeds; only the answer without a resolution
            // makes it fail.
            EXPECT_EQ(succeeded, c.answer.resolution.has_value()) << c.what;
            EXPECT_EQ(tree(*fs, "/dst"), c.expected) << c.what;
            EXPECT_EQ(answers->asked.size(), c.asked) << c.what;
            EXPECT_EQ(answers->asked.front(), "file exists: a");
            // A move keeps the source of what it did not move.
            if (mode == CopyMode::move && c.what.starts_with("replace")) {
                EXPECT_TRUE(fs->childNames("/src").empty()) << c.what;
            }
            // The abort comes at the first conflict, before anything was moved, so the source must
            // still have its content.
            if (mode == CopyMode::move && !c.answer.resolution) {
                EXPECT_EQ(fs->content("/src/a"), "new a");
            }
            expectReleased();
        }
    }
}

// The target folder holds a file the source lacks, "kept". It tells the answers apart: merge keeps
// it beside the new items, replace removes it, and skip leaves it as the only content.
TEST_F(CopyTaskTest, FolderConflicts) {
    struct Case {
        std::string what;
        std::optional<FolderExistsResolution> answer;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"merge",
         FolderExistsResolution::merge,
         {{"d", "dir"}, {"d/kept", "old"}, {"d/new", "new"}, {"d/sub", "dir"}, {"d/sub/x", "x"}}},
        {"replace",
         FolderExistsResolution::replace,
         {{"d", "dir"}, {"d/new", "new"}, {"d/sub", "dir"}, {"d/sub/x", "x"}}},
        // Skip leaves the whole subtree out.
        {"skip", FolderExistsResolution::skip, {{"d", "dir"}, {"d/kept", "old"}}},
    };
    for (const auto mode : {CopyMode::copy, CopyMode::move}) {
        for (const auto& c : cases) {
            fs->reset();
            other->reset();
            fs->addFile("/src/d/new", "new");
            fs->addFile("/src/d/sub/x", "x");
            other->addFile("/dst/d/kept", "old");
            answers->asked.clear();
            answers->folders = {{c.answer, false}};
            ASSERT_TRUE(copy({CopyEntry::intoFolder(fs->file("/src/d"), other->file("/dst"))}, mode))
                << c.what;
            EXPECT_EQ(tree(*other, "/dst"), c.expected) << c.what;
            // One question covers the whole folder. The subfolder "sub" has no counterpart in the
            // target, so it must not raise another.
            EXPECT_EQ(answers->asked, std::vector<std::string>{"folder exists: d"}) << c.what;
            if (mode == CopyMode::move) {
                // A skipped folder was never copied, so a move must leave it at the source; after
                // merge or replace the source file is gone.
                EXPECT_EQ(fs->has("/src/d/sub/x"), c.what == "skip") << c.what;
            }
            expectReleased();
        }
    }
}

// With the flag set no answers are queued. The file "old" must vanish from the target, which shows
// that an existing folder is replaced and not merged.
TEST_F(CopyTaskTest, ReplaceExistingReplacesWithoutAsking) {
    fs->addFile("/src/d/f", "new");
    fs->addFile("/src/g", "new g");
    other->addFile("/dst/d/old", "old");
    other->addFile("/dst/g", "old g");
    ASSERT_TRUE(copy({CopyEntry::intoFolder(fs->file("/src/d"), other->file("/dst")),
                      CopyEntry::intoFolder(fs->file("/src/g"), other->file("/dst"))},
                     CopyMode::copy, CopyTask::replaceExisting));
    EXPECT_EQ(tree(*other, "/dst"),
              (std::map<std::string, std::string>{{"d", "dir"}, {"d/f", "new"}, {"g", "new g"}}));
    EXPECT_EQ(answers->asked, std::vector<std::string>{});
}

// Every case pairs a refused entry with a harmless one, /q to /p/q, to show that skipping the
// first does not stop the second.
TEST_F(CopyTaskTest, IntoItselfIsRefused) {
    fs->addFile("/p/child/f", "keep");
    fs->addSymbolicLink("/alias", "/p");
    fs->addFile("/q", "q");
    struct Case {
        std::string what;
        CopyEntry entry;
        CopyMode mode;
        unsigned flags;
        std::string message;
    };
    // Comparing path text is not enough to find these cases: /alias points to /p, so
    // /alias/child/p really is /p/child/p, inside the folder being moved. The last two go the
    // other way round, with the target as the parent of the source.
    const Case cases[] = {
        {"into a subfolder", {fs->file("/p"), fs->file("/p/child/p")}, CopyMode::copy, 0, "Can't copy \"p\""},
        {"onto itself", {fs->file("/q"), fs->file("/q")}, CopyMode::copy, 0, "Can't copy \"q\""},
        {"through a link",
         {fs->file("/p"), fs->file("/alias/child/p")},
         CopyMode::move,
         0,
         "Can't move \"p\""},
        // Replacing the folder that holds the source would delete the source.
        {"replacing its folder",
         {fs->file("/p/child"), fs->file("/p")},
         CopyMode::copy,
         CopyTask::replaceExisting,
         "Can't copy \"child\""},
        {"moving over its folder",
         {fs->file("/p/child"), fs->file("/p")},
         CopyMode::move,
         CopyTask::replaceExisting,
         "Can't move \"child\""},
    };
    for (const auto& c : cases) {
        answers->asked.clear();
        answers->shown.clear();
        // Only one answer is queued, as the refused entry is the only one that should raise an
        // alert.
        answers->alerts = {ScriptedAnswers::skip()};
        EXPECT_TRUE(copy({c.entry, {fs->file("/q"), fs->file("/p/q")}}, c.mode, c.flags)) << c.what;
        ASSERT_FALSE(answers->asked.empty()) << c.what;
        EXPECT_EQ(answers->asked.front(), c.message) << c.what;
        EXPECT_TRUE(answers->shown.front().informativeText.starts_with(c.message + " to itself.")) << c.what;
        EXPECT_EQ(fs->content("/p/child/f"), "keep") << c.what;
        // Skip goes on with the next entry.
        EXPECT_TRUE(fs->has("/p/q")) << c.what;
        // A move case has taken /q away, so it is put back, and /p/q is deleted so that the next
        // case meets no file conflict there.
        fs->add("/q", TestFileNode::file("q"));
        fs->clearFailures();
        attempt([&] { fs->file("/p/q").delete_(); });
    }
    EXPECT_EQ(fs->content("/p/child/f"), "keep");
}

// Here both spellings exist as two separate files. The task may not take the target for the source
// under a new case and rename over it; it has to ask as for any other conflict.
TEST_F(CopyTaskTest, ACaseOnlyRenameNeverOverwritesAnotherFile) {
    fs->addFile("/d/name", "lower");
    fs->addFile("/d/NAME", "upper");
    answers->files = {{FileExistsResolution::skip, false}};
    ASSERT_TRUE(copy({{fs->file("/d/name"), fs->file("/d/NAME")}}, CopyMode::move));
    // The question carries the name of the source, "name", although the existing file is "NAME".
    EXPECT_EQ(answers->asked, std::vector<std::string>{"file exists: name"});
    EXPECT_EQ(fs->content("/d/NAME"), "upper");
    EXPECT_EQ(fs->content("/d/name"), "lower");
}

// Aborted at a folder it can't read, a copy leaves no empty copy of it (nor of the folders around it);
// a made folder that holds something stays.
TEST_F(CopyTaskTest, AnAbortedCopyLeavesNoEmptyFoldersItMade) {
    // The first path fails at the top folder. The second fails three levels down, when d, e and g
    // hold nothing but each other, so the cleanup has to work upwards through the whole chain.
    for (const char* unreadable : {"/src/d", "/src/d/e/g"}) {
        SCOPED_TRACE(unreadable);
        fs->reset();
        other->reset();
        fs->addFolder("/src/d/e/g");
        other->addFolder("/dst");
        fs->failOn(TestOperation::walk, unreadable, POSIXErrors::of<EACCES>());
        answers->asked.clear();
        answers->alerts = {ScriptedAnswers::abort()};
        EXPECT_FALSE(copy({CopyEntry::intoFolder(fs->file("/src/d"), other->file("/dst"))}, CopyMode::copy));
        ASSERT_EQ(answers->asked.size(), 1u);
        EXPECT_FALSE(other->has("/dst/d"));
        // The folder /dst is empty too, but it was there before the run, so the cleanup must not
        // touch it.
        EXPECT_TRUE(other->has("/dst"));
    }
    fs->reset();
    other->reset();
    fs->addFile("/src/d/a", "a");
    fs->addFolder("/src/d/z");
    other->addFolder("/dst");
    // Now the failure comes after "a" was copied. Folder d therefore has content and stays with
    // its file, while the empty z is removed.
    fs->failOn(TestOperation::walk, "/src/d/z", POSIXErrors::of<EACCES>());
    answers->asked.clear();
    answers->alerts = {ScriptedAnswers::abort()};
    EXPECT_FALSE(copy({CopyEntry::intoFolder(fs->file("/src/d"), other->file("/dst"))}, CopyMode::copy));
    EXPECT_EQ(other->content("/dst/d/a"), "a");
    EXPECT_FALSE(other->has("/dst/d/z"));
}

// Each row makes one kind of operation fail and gives the reply. The column succeeds is the result
// of the task, copied tells whether the file reached the target; a skip gives true and false.
TEST_F(CopyTaskTest, ErrorsOfTheCopyPhase) {
    struct Case {
        std::string what;
        TestOperation operation;
        std::string path;
        CopyMode mode;
        TaskErrorAlertAnswer answer;
        std::string message;
        bool succeeds;
        bool copied;
    };
    const Case cases[] = {
        {"copy failure, retry", TestOperation::write, "", CopyMode::copy, ScriptedAnswers::retry(),
         "Can't copy \"f\"", true, true},
        {"copy failure, skip", TestOperation::write, "", CopyMode::move, ScriptedAnswers::skip(),
         "Can't move \"f\"", true, false},
        {"copy failure, abort", TestOperation::write, "", CopyMode::copy, ScriptedAnswers::abort(),
         "Can't copy \"f\"", false, false},
        {"folder creation, skip", TestOperation::makeFolder, "/dst/d", CopyMode::copy,
         ScriptedAnswers::skip(), "Can't create directory \"d\"", true, false},
        {"unreadable folder, skip", TestOperation::walk, "/src/d", CopyMode::copy, ScriptedAnswers::skip(),
         "Can't access \"d\"", true, false},
        {"source deletion, retry", TestOperation::delete_, "/src/d/f", CopyMode::move,
         ScriptedAnswers::retry(), "Can't delete \"f\"", true, true},
        {"rename, skip", TestOperation::rename, "/src/d", CopyMode::move, ScriptedAnswers::skip(),
         "Can't move \"d\"", true, false},
    };
    for (const auto& c : cases) {
        fs->reset();
        other->reset();
        // The rename is tried within one file system; everything else copies to another.
        auto& target = c.operation == TestOperation::rename ? *fs : *other;
        // Writes and folder creation happen on the target; walking, deleting and renaming happen
        // on the source. A failure set on the wrong side would never be met.
        auto& failing =
            c.operation == TestOperation::write || c.operation == TestOperation::makeFolder ? *other : *fs;
        fs->addFile("/src/d/f", "content");
        target.addFolder("/dst");
        // A write has no path in the table because the copy can be written under a temporary name.
        // It fails for any path, from the first call on and without a limit, so a retry can
        // succeed only after the failures are cleared.
        if (c.path.empty())
            failing.failOn(c.operation, std::nullopt, POSIXErrors::of<ENOSPC>(), {0, -1});
        else
            failing.failOn(c.operation, c.path, POSIXErrors::of<ENOSPC>());
        answers->asked.clear();
        answers->alerts = {c.answer, c.answer};
        // Runs between the question and its reply, which is the moment a user would fix the cause.
        // Without it a retry would meet the same error again.
        answers->beforeAnswer = [&] {
            if (c.answer.choice == TaskErrorChoice::retry)
                failing.clearFailures();
        };
        EXPECT_EQ(copy({CopyEntry::intoFolder(fs->file("/src/d"), target.file("/dst"))}, c.mode), c.succeeds)
            << c.what;
        // The callback refers to variables of this loop pass, so it is removed before they go out
        // of scope.
        answers->beforeAnswer = {};
        ASSERT_FALSE(answers->asked.empty()) << c.what;
        EXPECT_EQ(answers->asked.front(), c.message) << c.what;
        EXPECT_EQ(target.content("/dst/d/f") == "content", c.copied) << c.what;
        // Nothing is lost: the file is whole at its source or its target.
        EXPECT_TRUE(fs->content("/src/d/f") == "content" || target.content("/dst/d/f") == "content")
            << c.what;
        // The counts are added because the target is fs in the rename case and other in the rest.
        // A flush is expected after the aborted run as well.
        EXPECT_GE(fs->callCount(TestOperation::flush) + other->callCount(TestOperation::flush), 1) << c.what;
        fs->clearFailures();
        other->clearFailures();
        expectReleased();
    }
}

// Grown or shrunk while it is read, or while a pause right after its copy defers its deletion; or no
// longer readable, so that its size cannot be checked.
TEST_F(CopyTaskTest, ASourceThatChangesWhileMovedStays) {
    // Returns the change as a callable for later use. The inner lambda copies size, since the
    // parameter is gone by the time the change runs.
    const auto resize = [&](std::size_t size) {
        return [this, size] {
            fs->modifyNode("/src/f", [&](TestFileNode& node) { node.setContent(bytes(size)); });
        };
    };
    // Fails only the query for file information, and only from the pause on, so the copy itself
    // has already read its bytes without trouble.
    const auto unreadable = [this] { fs->failOn(TestOperation::readInfo, "/src/f", POSIXErrors::of<EIO>()); };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::size_t size;
        bool duringPause;
    };
    // Growing by a single byte is the smallest change a size check can see. 40000 lies beyond a
    // first block of 32768 bytes, so the shrunk file ends in the middle of the copy and not before
    // it. The unreadable file keeps its 100000 bytes.
    const std::vector<Case> cases = {
        {"grown while read", resize(100001), 100001, false},
        {"shrunk while read", resize(40000), 40000, false},
        {"grown during a pause", resize(100001), 100001, true},
        {"shrunk during a pause", resize(40000), 40000, true},
        {"unreadable during a pause", unreadable, 100000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs->reset();
        other->reset();
        fs->addFile("/src/f", bytes(100000));
        other->addFolder("/dst");
        bool changed = false;
        // The change happens once, at the first read. The flag is set before the change is made,
        // so calls made by the change can't start it again.
        fs->setCallHook([&](TestOperation operation, const Path&) {
            if (operation == TestOperation::read && !c.duringPause && !changed) {
                changed = true;
                c.change();
            }
        });
        // The copy's output is closed: its end, and the task's next check pauses it.
        other->setCallHook([&](TestOperation operation, const Path&) {
            if (operation == TestOperation::closeOutputStream && c.duringPause && !changed)
                runner.context.setPhase(AsyncTaskPhase::paused);
        });
        runner.pauses = 0;
        runner.onPause = [&] {
            if (c.duringPause && !changed) {
                changed = true;
                c.change();
            }
        };
        answers->asked.clear();
        answers->shown.clear();
        answers->alerts = {ScriptedAnswers::skip()};
        ASSERT_TRUE(copy({{fs->file("/src/f"), other->file("/dst/f")}}, CopyMode::move));
        fs->setCallHook({});
        other->setCallHook({});
        EXPECT_TRUE(changed);
        // Shows that the pause cases really went through a pause and the others did not; otherwise
        // the two groups would test the same thing.
        EXPECT_EQ(runner.pauses > 0, c.duringPause);
        ASSERT_EQ(answers->asked, std::vector<std::string>{"Can't move \"f\""});
        EXPECT_TRUE(
            answers->shown.front().informativeText.starts_with("\"f\" changed while it was being moved."));
        // The source must stay in its changed form: deleting it would lose bytes that the copy
        // does not have.
        EXPECT_EQ(fs->content("/src/f"), bytes(c.size));
        expectReleased();
    }
}

// Filling the new folder has to wait for the old one to be gone, and here that deletion is
// interrupted by a pause as well as an error. The task must then pick up where it left off,
// without dropping the rest of the walk or the second entry.
TEST_F(CopyTaskTest, AReplacedFolderWhoseDeletionPausesAndFailsIsThenFilled) {
    fs->addFile("/src/d/new", "new");
    fs->addFile("/src/e", "e");
    for (int i = 0; i < 5; ++i)
        other->addFile("/dst/d/old" + std::to_string(i), "old");
    other->failOn(TestOperation::delete_, "/dst/d/old3", POSIXErrors::of<EBUSY>());
    // The pause is tied to a check number, so adding or removing checks in the task moves the
    // point where it lands.
    runner.context.onCheck = [&](std::size_t check) {
        if (check == 6)
            runner.context.setPhase(AsyncTaskPhase::paused);
    };
    answers->alerts = {ScriptedAnswers::retry()};
    // Clears the error on old3 before the retry is given, so one question is enough and the
    // deletion can finish.
    answers->beforeAnswer = [&] { other->clearFailures(); };
    ASSERT_TRUE(copy({CopyEntry::intoFolder(fs->file("/src/d"), other->file("/dst")),
                      CopyEntry::intoFolder(fs->file("/src/e"), other->file("/dst"))},
                     CopyMode::copy, CopyTask::replaceExisting));
    EXPECT_GE(runner.pauses, 1u);
    EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't delete \"old3\""});
    // After the nested deletion the folder is made and the walk goes on, then the next entry.
    EXPECT_EQ(tree(*other, "/dst"),
              (std::map<std::string, std::string>{{"d", "dir"}, {"d/new", "new"}, {"e", "e"}}));
    expectReleased();
}

// Every fault at every moment, on a tree with files of 0, 1, 32768, 32769 and 100000 bytes and a link,
// copied and moved to another file system onto an older copy of one file: afterwards no byte of a source
// is lost, nothing partial is under a final name, no hidden file, stream or walk is left, and a replaced
// target is old or new.
TEST_F(CopyTaskTest, DataSafetyUnderFaultsPausesAndAborts) {
    enum class Fault { none, noSpace, readError, closeError, sourceRemoved, pause, abort };
    // Gives every run the same start. It does not touch the runner: its check counter, callback
    // and phase are reset separately.
    const auto prepare = [&] {
        fs->reset();
        other->reset();
        addTree(*fs, "/src/tree");
        other->addFile("/dst/tree/over", "old over");
        // Into the existing folder, replacing the existing file.
        answers->folders = {{FolderExistsResolution::merge, true}};
        answers->files = {{FileExistsResolution::replace, true}};
        // One fault can lead to several alerts, for example for a file and later for what depends
        // on it, so a generous number of skips is queued.
        answers->alerts.assign(10, ScriptedAnswers::skip());
    };
    prepare();
    const auto original = tree(*fs, "/src/tree");
    std::map<CopyMode, std::map<std::string, std::string>> clean;
    std::map<CopyMode, std::int64_t> writes, reads, closes;
    std::map<CopyMode, std::size_t> checks;
    // Runs without a fault come first. They record the expected result and count how often each
    // operation happens, and these counts tell the loops below how many moments there are.
    for (const auto mode : {CopyMode::copy, CopyMode::move}) {
        prepare();
        runner.context.checks = 0;
        ASSERT_TRUE(copy({{fs->file("/src/tree"), other->file("/dst/tree")}}, mode));
        clean[mode] = tree(*other, "/dst/tree");
        EXPECT_EQ(clean[mode], original);
        writes[mode] = other->callCount(TestOperation::write);
        reads[mode] = fs->callCount(TestOperation::read);
        closes[mode] = other->callCount(TestOperation::closeOutputStream);
        checks[mode] = runner.context.checks;
        // With blocks of 32768 bytes the five files take 0 + 1 + 1 + 2 + 4 = 8 writes, and 13
        // reads if each file ends with an empty read. The lower bounds guard the loops below,
        // which would pass without testing anything if a count were 0.
        EXPECT_GE(writes[mode], 7);
        EXPECT_GE(reads[mode], 12);
        EXPECT_GE(checks[mode], 20u);
    }

    for (const auto mode : {CopyMode::copy, CopyMode::move}) {
        for (const auto fault : {Fault::noSpace, Fault::readError, Fault::closeError, Fault::sourceRemoved,
                                 Fault::pause, Fault::abort}) {
            // Picks the count that belongs to the fault. A removed source is timed by reads, a
            // pause or an abort by the task's own checks.
            std::int64_t moments = fault == Fault::noSpace         ? writes[mode]
                                   : fault == Fault::readError     ? reads[mode]
                                   : fault == Fault::closeError    ? closes[mode]
                                   : fault == Fault::sourceRemoved ? reads[mode]
                                                                   : static_cast<std::int64_t>(checks[mode]);
            for (std::int64_t k = 1; k <= moments; ++k) {
                SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + " fault " +
                             std::to_string(static_cast<int>(fault)) + " k " + std::to_string(k));
                prepare();
                runner.context.onCheck = {};
                std::int64_t seen = 0;
                // The first number is how many calls pass, the second how many then fail. For k =
                // 3 this is {2, 1}: writes 1 and 2 work, write 3 fails, and later ones work again.
                if (fault == Fault::noSpace)
                    other->failOn(TestOperation::write, std::nullopt, POSIXErrors::of<ENOSPC>(),
                                  {static_cast<int>(k - 1), 1});
                if (fault == Fault::readError)
                    fs->failOn(TestOperation::read, std::nullopt, POSIXErrors::of<EIO>(),
                               {static_cast<int>(k - 1), 1});
                if (fault == Fault::closeError)
                    other->failOn(TestOperation::closeOutputStream, std::nullopt, POSIXErrors::of<EIO>(),
                                  {static_cast<int>(k - 1), 1});
                if (fault == Fault::sourceRemoved) {
                    // Deletes the very file being read at the k-th read. The counter passes k only
                    // once, so one file is removed per run.
                    fs->setCallHook([&](TestOperation operation, const Path& path) {
                        if (operation == TestOperation::read && ++seen == k)
                            attempt([&] { fs->file(path.rawValue()).delete_(); });
                    });
                }
                if (fault == Fault::pause || fault == Fault::abort) {
                    runner.context.onCheck = [&, k, fault](std::size_t check) {
                        if (static_cast<std::int64_t>(check) == k)
                            runner.context.setPhase(fault == Fault::pause ? AsyncTaskPhase::paused
                                                                          : AsyncTaskPhase::aborted);
                    };
                }
                // The counter goes on across runs, so it has to start from 0 for check k to mean
                // the k-th check of this run.
                runner.context.checks = 0;
                // The result is ignored on purpose: an abort fails and a skip succeeds, and what
                // matters here is the state left behind.
                copy({{fs->file("/src/tree"), other->file("/dst/tree")}}, mode);
                fs->setCallHook({});
                runner.context.onCheck = {};
                // An aborted phase would otherwise carry over, as the same runner is used for the
                // next moment.
                runner.context.setPhase(AsyncTaskPhase::running);

                const auto sources = tree(*fs, "/src/tree");
                const auto targets = tree(*other, "/dst/tree");
                for (const auto& [path, content] : original) {
                    const auto source = sources.find(path);
                    const auto target = targets.find(path);
                    const bool atSource = source != sources.end() && source->second == content;
                    const bool atTarget = target != targets.end() && target->second == content;
                    // A copy may never touch its source. A move has to leave each item whole on at
                    // least one side. When the test itself removed a source file, neither can be
                    // demanded, so only the checks on the targets apply.
                    if (mode == CopyMode::copy && fault != Fault::sourceRemoved) {
                        EXPECT_TRUE(atSource) << path;
                    } else if (fault != Fault::sourceRemoved) {
                        EXPECT_TRUE(atSource || atTarget) << path;
                    }
                }
                for (const auto& [path, content] : targets) {
                    const bool old = path == "over" && content == "old over";
                    // at() throws for a name the source tree never had, so a stray item in the
                    // target fails the test too. Only "over" may still have its earlier content.
                    EXPECT_TRUE(content == original.at(path) || old) << path << " is partial";
                }
                // A pause is only a delay: whichever check it hits, the result must equal that of
                // the undisturbed run.
                if (fault == Fault::pause) {
                    EXPECT_EQ(targets, clean[mode]);
                }
                if (fault == Fault::pause && mode == CopyMode::move) {
                    EXPECT_FALSE(fs->has("/src/tree"));
                }
                expectReleased();
                fs->clearFailures();
                other->clearFailures();
            }
        }
    }
}

// Skipping a folder that cannot be read, or skipping every such folder, leaves no empty folder that stands
// for its copy, in a copy and in a move to another file system; the move keeps that source.
TEST_F(CopyTaskTest, ASkippedUnreadableFolderLeavesNoEmptyCopy) {
    struct Case {
        const char* unreadable;
        CopyMode mode;
        bool applyToAll;
    };
    const Case cases[] = {
        {"/src/d/locked", CopyMode::copy, false}, {"/src/d/locked", CopyMode::copy, true},
        {"/src/d/locked", CopyMode::move, false}, {"/src/d", CopyMode::copy, false},
        {"/src/d", CopyMode::move, true},
    };
    for (const auto& c : cases) {
        // Separates a locked subfolder from a locked top folder. In the first case d and its
        // readable content still arrive; in the second nothing of d may appear at the target.
        const bool inner = std::string(c.unreadable) != "/src/d";
        SCOPED_TRACE(std::string(c.unreadable) + (c.mode == CopyMode::move ? " move" : " copy") +
                     (c.applyToAll ? " skip all" : " skip"));
        fs->reset();
        other->reset();
        fs->addFile("/src/d/a", "a");
        fs->addFile("/src/d/locked/secret", "s");
        fs->addFile("/src/d/z/b", "b");
        other->addFolder("/dst");
        fs->failOn(TestOperation::walk, c.unreadable, POSIXErrors::of<EACCES>());
        answers->asked.clear();
        answers->alerts = {ScriptedAnswers::skip(c.applyToAll)};
        EXPECT_TRUE(copy({CopyEntry::intoFolder(fs->file("/src/d"), other->file("/dst"))}, c.mode));
        // Exactly one question, with a plain skip as with a skip for all: the folder that could
        // not be read must not raise a second alert later, such as when a move comes to delete its
        // parents.
        EXPECT_EQ(answers->asked,
                  std::vector<std::string>{std::string("Can't access \"") + (inner ? "locked" : "d") + "\""});
        EXPECT_FALSE(other->has("/dst/d/locked"));
        EXPECT_EQ(other->has("/dst/d"), inner);
        EXPECT_EQ(other->content("/dst/d/z/b") == "b", inner);
        // Holds for moves as well: what could not be read was not copied, so it must not be
        // deleted.
        EXPECT_EQ(fs->content("/src/d/locked/secret"), "s");
        expectReleased();
    }
}

TEST_F(CopyTaskTest, AFailedWalkSkipsItsEntryAndSkipForAllAsksOnce) {
    fs->addFile("/src/d/f1", "1");
    fs->addFile("/src/d/f2", "2");
    other->addFolder("/dst");
    // The first skip covers only the missing entry, so the next failure still asks. The second is
    // for all, so the failure of f2 gets no question of its own.
    answers->alerts = {ScriptedAnswers::skip(), ScriptedAnswers::skip(true)};
    // Makes writes fail without a limit, so both files fail and not just the first one.
    other->failOn(TestOperation::write, std::nullopt, POSIXErrors::of<ENOSPC>(), {0, -1});
    ASSERT_TRUE(copy({CopyEntry::intoFolder(fs->file("/src/missing"), other->file("/dst")),
                      CopyEntry::intoFolder(fs->file("/src/d"), other->file("/dst"))},
                     CopyMode::move));
    // A source that does not exist fails when its walk begins, which is reported as "process" and
    // not as "move". The second entry is worked on regardless.
    EXPECT_EQ(answers->asked, (std::vector<std::string>{"Can't process \"missing\"", "Can't move \"f1\""}));
    // Both failed copies keep their sources, and the folder that holds them stays without a question.
    EXPECT_EQ(fs->content("/src/d/f1"), "1");
    EXPECT_EQ(fs->content("/src/d/f2"), "2");
    EXPECT_FALSE(other->has("/dst/d/f1"));
    expectReleased();
}

} // namespace
} // namespace tovra
