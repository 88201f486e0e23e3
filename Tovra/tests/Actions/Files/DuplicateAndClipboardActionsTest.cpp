/*
 * Checks how files are duplicated, put on the clipboard and pasted, with real files for the local
 * side and a test file system for everything that isn't local. Copying fills the clipboard at once
 * and reports in the pane, while duplicating and pasting submit tasks that the fixture's runAll()
 * works off. Where copies would land beside their originals, a first task finds free names and a
 * second one copies. Clipboard content comes as plain text, as file addresses or as both, and much
 * of the code pins down which of them a given name may use. The clipboard belongs to the
 * application and not to the fixture, so its content carries over from one fixture to the next.
 */
#include "Tovra/Actions/Files/ClipboardActions.h"
#include "Tovra/Actions/Files/CopyActions.h"
#include "Tovra/Actions/Files/DuplicateAction.h"
#include "Tovra/Actions/Files/PasteAction.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// x holds a.txt and b.txt (left, active), y holds c.txt (right). Pasted files are of the framework's
// local file system, so the panes show its folders.
struct ClipFixture : test::FileActionFixture {
    test::TempFolder tmp;
    std::shared_ptr<LocalFileSystem> local = localFileSystem();
    // Installed for the life of the fixture, so a test that makes a fixture in a loop starts each
    // turn with a fresh script.
    std::shared_ptr<test::ScriptedAnswers> answers = test::ScriptedAnswers::install();

    // The cursor starts on a.txt, which is what actions without a selection work on.
    ClipFixture() {
        tmp.write("x/a.txt", "a");
        tmp.write("x/b.txt", "b");
        tmp.write("y/c.txt", "c");
        left->list->show(file("x"), {"a.txt", "b.txt"});
        right->list->show(file("y"), {"c.txt"});
    }
    ~ClipFixture() { test::ScriptedAnswers::uninstall(); }
    File file(const std::string& relative) const { return local->get(Path::get(tmp / relative)); }
    bool exists(const std::string& relative) const { return fs::exists(tmp / relative); }
    // Takes every copy name of x/a.txt, so that none can be invented.
    void takeAllCopyNames() {
        // The first copy name has no number and the next one is 2, so 999 names are taken: "a
        // (Copy).txt" and "a (Copy 2).txt" to "a (Copy 999).txt". If the actions tried higher
        // numbers, a name would be free and the tests using this would no longer see an alert.
        tmp.write("x/a (Copy).txt", "");
        for (int n = 2; n <= 999; ++n)
            tmp.write("x/a (Copy " + std::to_string(n) + ").txt", "");
    }
    // Runs the queue until no task is left, collecting the titles the tasks gave themselves.
    std::vector<std::string> runAll() {
        // Titles are read from the waiting entries, so they have to be collected before each round
        // runs them. The loop is needed because a task may submit another one when it ends.
        std::vector<std::string> all;
        while (!queue->submitted.empty()) {
            const auto some = titles();
            all.insert(all.end(), some.begin(), some.end());
            queue->runAll();
        }
        return all;
    }
    // Needs the application object to exist. A test has to set the clipboard before it reads it,
    // since an earlier test's content may still be there.
    static QClipboard& clipboard() { return *QGuiApplication::clipboard(); }
    std::string lastNotification(const test::FolderPane& pane) const {
        // Gives the id and the text in one string to compare. An empty list gives "-", which makes
        // a failed check readable and avoids back() on an empty vector.
        const auto& list = pane.paneView->notifications;
        return list.empty() ? "-" : list.back().id + " " + list.back().text;
    }
};

TEST(DuplicateActionTest, CopiesGetCopyNamesBesideTheFile) {
    ClipFixture f;
    const DuplicateAction duplicate(f.environment());
    duplicate.apply(f.context());
    // One call makes two tasks with the same title: finding the names, then copying under them.
    EXPECT_EQ(f.runAll(), (std::vector<std::string>{"Duplicate", "Duplicate"}));
    EXPECT_TRUE(f.exists("x/a (Copy).txt"));
    duplicate.apply(f.context());
    f.runAll();
    // "a (Copy).txt" is taken by the first run, so the second goes on to number 2. The addition
    // stands before the extension.
    EXPECT_TRUE(f.exists("x/a (Copy 2).txt"));
    EXPECT_EQ(f.left->list->refreshes, (std::vector<std::string>{"force", "force"}));
}

TEST(DuplicateActionTest, AllNamesSkippedStillSubmitsAnEmptyCopy) {
    ClipFixture f;
    f.takeAllCopyNames();
    // One skip is enough, as there is one file and thus one alert about its name.
    f.answers->alerts = {test::ScriptedAnswers::skip()};
    DuplicateAction(f.environment()).apply(f.context());
    // The copy is submitted even with no file left to copy, and its end still reloads the pane.
    // Paste differs here and stops after the naming task.
    EXPECT_EQ(f.runAll(), (std::vector<std::string>{"Duplicate", "Duplicate"}));
    EXPECT_EQ(f.answers->asked.size(), 1u);
    EXPECT_EQ(f.left->list->refreshes, (std::vector<std::string>{"force"}));
}

// In a flattened view of x the copies would land beside the rows' files, where the view never shows them:
// Duplicate is refused with the alert every write into the view gives, for one row and for a selection.
TEST(DuplicateActionTest, InAFlattenedViewItIsRefused) {
    for (const bool selection : {false, true}) {
        SCOPED_TRACE(selection ? "selection" : "cursor row");
        ClipFixture f;
        f.tmp.write("x/sub/c.txt", "c");
        // A view that shows files of x and of x/sub as rows of one list.
        const auto view = std::make_shared<FlattenFileSystem>(
            f.file("x"), std::vector{f.file("x/a.txt"), f.file("x/b.txt"), f.file("x/sub/c.txt")});
        f.left->list->show(view->root(), {"a.txt", "b.txt", "sub/c.txt"});
        f.left->list->cursor = 2;
        if (selection)
            f.left->list->select({"a.txt", "sub/c.txt"});
        DuplicateAction(f.environment()).apply(f.context());
        // The alert comes from apply() itself, before any task, which is why the queue is checked
        // without being run.
        ASSERT_EQ(f.alerts.size(), 1u);
        // Only the question is compared; the explanation after " | " is left open.
        EXPECT_TRUE(f.alerts.front().starts_with("Can't duplicate into \"x\" | ")) << f.alerts.front();
        EXPECT_TRUE(f.queue->submitted.empty());
        EXPECT_FALSE(f.exists("x/sub/c (Copy).txt"));
        EXPECT_FALSE(f.exists("x/a (Copy).txt"));
    }
}

// A row whose file was removed from outside: every copy of it says the file is not there, never that it
// would be copied onto itself.
TEST(DuplicateActionTest, AFileThatIsGoneCannotBeAccessed) {
    struct Case {
        const char* label;
        // Gets the fixture after a.txt was selected and removed, and starts one kind of copy on
        // it.
        std::function<void(ClipFixture&)> run;
    };
    const Case cases[] = {
        {"duplicate", [](ClipFixture& f) { DuplicateAction(f.environment()).apply(f.context()); }},
        {"copy", [](ClipFixture& f) { CopyAction(f.environment()).apply(f.context()); }},
        {"move", [](ClipFixture& f) { MoveAction(f.environment()).apply(f.context()); }},
        {"paste into its folder",
         [](ClipFixture& f) {
             auto* mime = new QMimeData;
             mime->setData("text/uri-list",
                           QByteArray::fromStdString("file://" + f.tmp / "x/a.txt" + "\r\n"));
             // The clipboard takes ownership of the object, so it isn't deleted here.
             ClipFixture::clipboard().setMimeData(mime);
             PasteAction(f.environment()).apply(f.context());
         }},
    };
    for (const Case& c : cases) {
        ClipFixture f;
        f.left->list->select({"a.txt"});
        // Removed after the pane listed and selected it, so the row is stale when the action runs.
        fs::remove(f.tmp / "x/a.txt");
        c.run(f);
        f.runAll();
        ASSERT_FALSE(f.answers->shown.empty()) << c.label;
        // The title depends on which step meets the missing file first, so any of the three is
        // accepted. The reason is the same in each case and is checked strictly below.
        EXPECT_TRUE(f.answers->asked.front() == "Can't access \"a.txt\"" ||
                    f.answers->asked.front() == "Can't copy \"a.txt\"" ||
                    f.answers->asked.front() == "Can't move \"a.txt\"")
            << c.label << ": " << f.answers->asked.front();
        EXPECT_TRUE(f.answers->shown.front().informativeText.starts_with("No such file or directory"))
            << c.label << ": " << f.answers->shown.front().informativeText;
        // The failed copy must leave no empty file behind, neither in the file's own folder nor in
        // the other pane's.
        EXPECT_FALSE(f.exists("x/a.txt")) << c.label;
        EXPECT_FALSE(f.exists("y/a.txt")) << c.label;
    }
}

TEST(ClipboardActionsTest, TextsForLocalAndOtherFiles) {
    ClipFixture f;
    const auto system = test::TestFileSystem::make();
    const File local1 = f.file("x/a.txt"), local2 = f.file("x/b.txt");
    // These files are never added to the test file system: putting names on the clipboard takes
    // only the names.
    const File other1 = system->file("/arc/m.txt"), other2 = system->file("/arc/n.txt");
    struct Case {
        std::vector<File> files;
        const char* text;
        const char* notification;
        bool urls;
    };
    // Addresses are offered only when every file is local. One other file turns the whole lot into
    // names, so a.txt with n.txt gives two lines of text and no address, even for a.txt.
    const Case cases[] = {
        {{local1}, "a.txt", "Copied 1 item to the Clipboard", true},
        {{local1, local2}, "a.txt\nb.txt", "Copied 2 items to the Clipboard", true},
        {{other1}, "m.txt", "Copied 1 file name to the clipboard", false},
        {{other1, other2}, "m.txt\nn.txt", "Copied 2 file names to the clipboard", false},
        {{local1, other2}, "a.txt\nn.txt", "Copied 2 file names to the clipboard", false},
    };
    for (const Case& c : cases) {
        copyToClipboard(f.context(), c.files, "core.clipboard.copy");
        const QMimeData* mime = ClipFixture::clipboard().mimeData();
        ASSERT_TRUE(mime);
        EXPECT_EQ(mime->text().toStdString(), c.text);
        EXPECT_EQ(f.lastNotification(*f.left), std::string("core.clipboard.copy.message ") + c.notification);
        EXPECT_EQ(mime->hasFormat("text/uri-list"), c.urls) << c.text;
        // Reads the clipboard the way a paste would: names alone give back no files.
        EXPECT_EQ(readClipboardFiles(*mime).size(), c.urls ? c.files.size() : 0u) << c.text;
    }
}

TEST(ClipboardActionsTest, PathsAndTheFolderPathAsText) {
    ClipFixture f;
    f.tmp.write("x/c.txt", "c");
    f.left->list->show(f.file("x"), {"a.txt", "b.txt", "c.txt"});
    f.left->list->select({"a.txt", "b.txt", "c.txt"});
    CopySelectedPathsAction::shared()->apply(f.context());
    // One path to a line in the order of the rows, with no line break after the last.
    EXPECT_EQ(ClipFixture::clipboard().text().toStdString(),
              f.tmp / "x/a.txt" + "\n" + f.tmp / "x/b.txt" + "\n" + f.tmp / "x/c.txt");
    EXPECT_EQ(f.lastNotification(*f.left), "core.path.message Copied 3 paths to the clipboard");

    CopyCurrentFolderPathAction::shared()->apply(f.context());
    EXPECT_EQ(ClipFixture::clipboard().text().toStdString(), f.tmp / "x");
    EXPECT_EQ(f.lastNotification(*f.left),
              "core.path.folder.message Path of the current folder is in the clipboard");
    // The root is the one folder whose path ends in a slash: it gives "/", not an empty text.
    f.left->list->show(f.local->get(Path::root()), {});
    CopyCurrentFolderPathAction::shared()->apply(f.context());
    EXPECT_EQ(ClipFixture::clipboard().text(), "/");
}

// Inside an archive a path is written as the window title names it: the archive's own path, then the path
// inside it, so that it never names another file of the machine.
TEST(ClipboardActionsTest, PathsInsideAnArchiveStartWithTheArchivesPath) {
    ClipFixture f;
    f.tmp.write("x/archive.tar.gz", "");
    const auto archive = test::TestFileSystem::make();
    // The parent link is what makes this file system an archive for the path texts. The file on
    // disk is empty, as its content plays no part.
    archive->setParent(f.file("x/archive.tar.gz"));
    archive->addFile("/tovra-notes/README.md");
    // The path inside starts with a slash of its own, so two follow the mark:
    // "archive.tar.gz!//tovra-notes/README.md". The archive's root ends in "!//".
    const std::string prefix = f.tmp / "x/archive.tar.gz" + "!/";

    f.left->list->show(archive->file("/tovra-notes"), {"README.md"});
    f.left->list->select({"README.md"});
    CopySelectedPathsAction::shared()->apply(f.context());
    EXPECT_EQ(ClipFixture::clipboard().text().toStdString(), prefix + "/tovra-notes/README.md");
    CopyCurrentFolderPathAction::shared()->apply(f.context());
    EXPECT_EQ(ClipFixture::clipboard().text().toStdString(), prefix + "/tovra-notes");

    f.left->list->show(archive->root(), {"tovra-notes"});
    CopyCurrentFolderPathAction::shared()->apply(f.context());
    EXPECT_EQ(ClipFixture::clipboard().text().toStdString(), prefix + "/");
    EXPECT_EQ(f.lastNotification(*f.left),
              "core.path.folder.message Path of the current folder is in the clipboard");
}

TEST(ClipboardActionsTest, CopyToClipboardNeedsALocalFileUnderTheCursor) {
    ClipFixture f;
    EXPECT_TRUE(CopyToClipboardAction::shared()->isApplicable(f.context()));
    f.left->list->select({"a.txt"});
    // Unlike the copy and delete actions, this one goes by the cursor: a selected a.txt doesn't
    // make it applicable while the cursor is on the go-up row.
    f.left->list->cursor = 0;
    EXPECT_FALSE(CopyToClipboardAction::shared()->isApplicable(f.context())) << "the go-up row";
    const auto system = test::TestFileSystem::make();
    system->addFile("/arc/m.txt");
    // Refused although the file could go as a name: copyToClipboard() takes such files, this
    // action doesn't offer it.
    f.left->list->show(system->file("/arc"), {"m.txt"});
    EXPECT_FALSE(CopyToClipboardAction::shared()->isApplicable(f.context()));
}

TEST(ClipboardActionsTest, AnInvalidUtf8NameSurvivesCopyAndPaste) {
    ClipFixture f;
    // The bytes ff and fe never occur in UTF-8. They must pass through the clipboard unchanged, or
    // the paste would look for a file that doesn't exist.
    const std::string name = "bad\xff\xfe name.txt";
    f.tmp.write("x/" + name, "bytes");
    f.left->list->show(f.file("x"), {name});
    CopyToClipboardAction::shared()->apply(f.context());
    // Makes the right pane the active one, so y becomes the target. The context below is built by
    // hand with the panes in the same order.
    std::swap(f.window->manager->active, f.window->manager->inactive);
    PasteAction(f.environment()).apply(ActionContext(f.window, f.right, f.left));
    // The file comes from another folder and keeps its name, so no naming task precedes the copy.
    EXPECT_EQ(f.runAll(), (std::vector<std::string>{"Paste"}));
    EXPECT_TRUE(fs::exists(f.tmp / ("y/" + name)));
    EXPECT_EQ(f.right->list->refreshes, (std::vector<std::string>{"force"}));
}

// A name that is not UTF-8 never reaches the clipboard's text, where its look-alike would name another
// file: paths and names are refused with a word why, files go as addresses alone.
TEST(ClipboardActionsTest, ANameThatIsNotUtf8IsNeverCopiedAsText) {
    ClipFixture f;
    const std::string name = "bad\xff";
    f.tmp.write("x/" + name, "bytes");
    // The look-alike: these three bytes are U+FFFD, the character that a lossy conversion puts in
    // place of ff. Text made that way would name this folder instead of the file.
    fs::create_directories(f.tmp / "x/bad\xef\xbf\xbd");
    f.left->list->show(f.file("x"), {name});
    const auto before = [] {
        ClipFixture::clipboard().setText("before");
        return std::string("before");
    };
    // The common end of the three messages, which differ in whether the path or the name was
    // refused.
    const std::string refused = "\"bad\xff\" is not UTF-8 text";

    before();
    CopySelectedPathsAction::shared()->apply(f.context());
    EXPECT_EQ(ClipFixture::clipboard().text().toStdString(), before());
    EXPECT_EQ(f.lastNotification(*f.left), "core.path.message Not copied: the path of " + refused);

    f.left->list->show(f.file("x/" + name), {});
    CopyCurrentFolderPathAction::shared()->apply(f.context());
    EXPECT_EQ(ClipFixture::clipboard().text().toStdString(), before());
    EXPECT_EQ(f.lastNotification(*f.left), "core.path.folder.message Not copied: the path of " + refused);

    const auto system = test::TestFileSystem::make();
    copyToClipboard(f.context(), {system->file("/arc/" + name)}, "core.clipboard.copy");
    EXPECT_EQ(ClipFixture::clipboard().text().toStdString(), before());
    EXPECT_EQ(f.lastNotification(*f.left), "core.clipboard.copy.message Not copied: the name of " + refused);

    // One unfit name withholds the text for both files, a.txt included, while both still go as
    // addresses and count as two items.
    copyToClipboard(f.context(), {f.file("x/a.txt"), f.file("x/" + name)}, "core.clipboard.copy");
    const QMimeData* mime = ClipFixture::clipboard().mimeData();
    ASSERT_TRUE(mime);
    EXPECT_FALSE(mime->formats().contains("text/plain")) << mime->formats().join(' ').toStdString();
    // With no text/plain, QMimeData::text() can fall back on the addresses, so its result is
    // searched for the replacement character too.
    EXPECT_FALSE(mime->text().toUtf8().contains("\xef\xbf\xbd")) << mime->text().toStdString();
    // In an address the odd byte is written as %FF, which keeps it exact without any text
    // conversion.
    EXPECT_TRUE(mime->data("text/uri-list").contains("/x/bad%FF\r\n"));
    EXPECT_EQ(f.lastNotification(*f.left), "core.clipboard.copy.message Copied 2 items to the Clipboard");
}

// A name with a line break would read as two paths (or names), neither of them the file; other controls
// and reordering marks make a name read as another. Such names are refused as text like names that are
// not UTF-8, and the status line says so for three seconds, long enough to read.
TEST(ClipboardActionsTest, ANameThatReadsAsAnotherIsNeverCopiedAsText) {
    // The last name holds a right-to-left override: what follows it is drawn backwards, so
    // "gnp.exe" shows as "exe.png" and the file looks like photoexe.png.
    const char* const names[] = {"new\nline.txt", "carriage\rreturn", "tab\tname", "photo\u202Egnp.exe"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // A new fixture for each name, so that the notifications start empty.
        ClipFixture f;
        f.tmp.write(std::string("x/") + name, "bytes");
        f.left->list->show(f.file("x"), {name});
        ClipFixture::clipboard().setText("before");
        CopySelectedPathsAction::shared()->apply(f.context());
        EXPECT_EQ(ClipFixture::clipboard().text(), "before");
        const auto& shown = f.left->paneView->notifications;
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().text, std::string("Not copied: the path of \"") + name +
                                         "\" holds a line break or another control character");
        EXPECT_EQ(shown.back().duration, NotificationMessage::Duration::long_);

        // The pane is shown the path itself as its folder. Only the text of the path matters, so
        // it may be a regular file on disk.
        f.left->list->show(f.file(std::string("x/") + name), {});
        CopyCurrentFolderPathAction::shared()->apply(f.context());
        EXPECT_EQ(ClipFixture::clipboard().text(), "before");

        const auto system = test::TestFileSystem::make();
        // Not a local file, so there is no address to fall back on and the clipboard keeps its
        // earlier text.
        copyToClipboard(f.context(), {system->file(std::string("/arc/") + name)}, "core.clipboard.copy");
        EXPECT_EQ(ClipFixture::clipboard().text(), "before");

        // Local files go as their addresses alone.
        copyToClipboard(f.context(), {f.file(std::string("x/") + name)}, "core.clipboard.copy");
        const QMimeData* mime = ClipFixture::clipboard().mimeData();
        ASSERT_TRUE(mime);
        EXPECT_FALSE(mime->formats().contains("text/plain")) << mime->formats().join(' ').toStdString();
        // The name comes back as one file even with a line break in it, as the address has it
        // escaped.
        EXPECT_EQ(readClipboardFiles(*mime).size(), 1u);
    }
}

TEST(PasteActionTest, FilesFromElsewhereAreOneCopyFilesOfTheFolderGetNames) {
    struct Case {
        const char* label;
        // The files and their landing places are written relative to the temporary folder; x is
        // the folder pasted into.
        std::vector<std::string> copied;
        std::vector<std::string> titles;
        std::vector<std::string> landed;
    };
    // A file from another folder keeps its name and needs one task. As soon as one file is of the
    // folder itself, a naming task comes first, and the second task then copies them all: the mix
    // takes two tasks, not three.
    const Case cases[] = {
        {"from elsewhere", {"y/c.txt"}, {"Paste"}, {"x/c.txt"}},
        {"from the same folder", {"x/a.txt"}, {"Paste", "Paste"}, {"x/a (Copy).txt"}},
        {"a mix", {"x/a.txt", "y/c.txt"}, {"Paste", "Paste"}, {"x/a (Copy).txt", "x/c.txt"}},
    };
    for (const Case& c : cases) {
        ClipFixture f;
        std::vector<File> files;
        for (const auto& relative : c.copied)
            files.push_back(f.file(relative));
        copyToClipboard(f.context(), files, "core.clipboard.copy");
        PasteAction(f.environment()).apply(f.context());
        EXPECT_EQ(f.runAll(), c.titles) << c.label;
        for (const auto& relative : c.landed)
            EXPECT_TRUE(f.exists(relative)) << c.label << ": " << relative;
        // One reload for the whole paste, also when a naming task ran before the copy.
        EXPECT_EQ(f.left->list->refreshes, (std::vector<std::string>{"force"})) << c.label;
    }
}

TEST(PasteActionTest, NoInventedNamePastesNothingAtAll) {
    ClipFixture f;
    f.takeAllCopyNames();
    f.answers->alerts = {test::ScriptedAnswers::skip()};
    copyToClipboard(f.context(), {f.file("x/a.txt"), f.file("y/c.txt")}, "core.clipboard.copy");
    PasteAction(f.environment()).apply(f.context());
    // Only the naming task ran. c.txt needed no new name, yet it isn't pasted either: without a
    // name for a.txt the whole paste is dropped.
    EXPECT_EQ(f.runAll(), (std::vector<std::string>{"Paste"}));
    EXPECT_FALSE(f.exists("x/c.txt"));
}

TEST(PasteActionTest, QuickSelectTakesTheTextAndTheFilesArePastedToo) {
    ClipFixture f;
    copyToClipboard(f.context(), {f.file("y/c.txt")}, "core.clipboard.copy");
    f.left->list->quick.text = "q";
    PasteAction(f.environment()).apply(f.context());
    // The clipboard's text is added to what was typed, "q" and "c.txt" giving "qc.txt", and the
    // same call also submits the paste of the file.
    EXPECT_EQ(f.left->list->quick.text, "qc.txt");
    EXPECT_EQ(f.runAll(), (std::vector<std::string>{"Paste"}));

    // Text alone without quick select does nothing.
    ClipFixture::clipboard().setText("just text");
    f.left->list->quick.text.clear();
    PasteAction(f.environment()).apply(f.context());
    EXPECT_TRUE(f.queue->submitted.empty());
    EXPECT_TRUE(f.left->list->quick.text.empty());
}

TEST(PasteActionTest, ANonLocalFolderNeedsQuickSelect) {
    ClipFixture f;
    const PasteAction paste(f.environment());
    EXPECT_TRUE(paste.isApplicable(f.context()));
    const auto system = test::TestFileSystem::make();
    system->addFolder("/arc");
    f.left->list->show(system->file("/arc"), {});
    EXPECT_FALSE(paste.isApplicable(f.context()));
    // An open quick select can take the clipboard's text, so the folder no longer has to be a
    // local one.
    f.left->list->quick.text = "q";
    EXPECT_TRUE(paste.isApplicable(f.context()));
}

} // namespace
} // namespace tovra
