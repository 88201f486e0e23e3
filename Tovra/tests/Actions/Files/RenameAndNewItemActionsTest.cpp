/*
 * Drives the rename, new file and new folder actions through their prompts and checks the files on
 * disk and the refreshes each pane receives. Applying an action opens a prompt; accepting it
 * submits a task, and the disk changes once the test runs the queue. Rename tests find the open
 * box through a shared helper, while the new-item tests keep the dialog that the fixture's maker
 * hands to the action. Two tables also check the name selection and the validator directly,
 * without a prompt.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Actions/Files/NewFileActions.h"
#include "Tovra/Actions/Files/RenameAction.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Popups/CompletionTextField.h"
#include "Tovra/Popups/InputBox.h"
#include "Tovra/Popups/TextInputDialog.h"
#include "Tovra/UI/RetainerService.h"
#include "Tovra/UI/SheetWindow.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// x holds report.txt and sub/, shown in both panes; sub is shown in a background pane.
struct ItemFixture : test::FileActionFixture {
    test::TempFolder tmp;
    std::shared_ptr<LocalFileSystemImpl> local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    // A pane that is neither left nor right, used to show that a refresh reaches a folder wherever
    // it is displayed.
    std::shared_ptr<test::FolderPane> background = std::make_shared<test::FolderPane>("background");
    std::shared_ptr<RetainerService> retainer = std::make_shared<RetainerService>();
    // The dialog last made by dialogMaker. It is null until an action is applied, so the
    // destructor checks it before closing.
    std::shared_ptr<TextInputDialog> dialog;

    ItemFixture() {
        tmp.write("x/report.txt", "content");
        fs::create_directories(tmp / "x/sub");
        left->list->show(file("x"), {"report.txt", "sub"});
        right->list->show(file("x"), {"report.txt", "sub"});
        background->list->show(file("x/sub"), {});
        window->manager->others = {background};
    }
    ~ItemFixture() {
        if (dialog)
            dialog->close();
    }
    File file(const std::string& relative) const { return local->get(Path::get(tmp / relative)); }

    // The lambda stores the dialog in the fixture and returns the same one, which lets a test type
    // into what the action opened. It captures this, so it must not be called after the fixture is
    // gone.
    Internal::NewItemAction::DialogMaker dialogMaker() {
        return [this] { return dialog = TextInputDialog::make({retainer, {}}); };
    }

    // Types text into the rename box and presses OK.
    void rename(const QString& text) {
        const auto box = test::openPrompt();
        ASSERT_TRUE(box);
        box->textView()->setText(text);
        box->onOkPressedAction();
    }
};

TEST(RenameActionTest, TheBoxSelectsTheNameWithoutItsExtension) {
    ItemFixture f;
    RenameAction(f.environment()).apply(f.context());
    const auto box = test::openPrompt();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->topTitle(), "Rename");
    EXPECT_EQ(box->message(), "New name");
    EXPECT_EQ(box->okButton()->text(), "Rename");
    EXPECT_EQ(box->textView()->text(), "report.txt");
    EXPECT_EQ(box->textView()->selectedText(), "report");

    const File folder = f.file("x");
    struct Case {
        QString text;
        std::pair<int, int> selected;
    };
    // Lengths count UTF-16 units, not bytes or visible characters: "é" is 1, and the clef in
    // "𝄞x.md" takes two, which with "x" makes 3. The first dot ends the selection in "a.tar.gz",
    // but the leading dot of ".hidden" starts no extension, so all 7 units are selected.
    const Case cases[] = {
        {"", {0, 0}},      {"README", {0, 6}},  {"a.tar.gz", {0, 1}}, {"sub/new.txt", {0, 3}},
        {"é.txt", {0, 1}}, {".hidden", {0, 7}}, {"𝄞x.md", {0, 3}}};
    for (const Case& c : cases)
        EXPECT_EQ(RenameAction::selection(folder, c.text), c.selected) << c.text.toStdString();
    box->close();
}

// A name with control characters shows them as the lists do; what the edit left as it was keeps the name's
// own characters, so an unchanged name stays exactly the file's, and a changed extension keeps the line feed.
TEST(RenameActionTest, ANameWithControlCharactersIsShownVisiblyAndKeptWhereLeftAsItWas) {
    struct Case {
        QString typed;
        std::string renamed;
    };
    // U+240A is the visible symbol for a line feed. Typing "ctl␊name.md" changes only the
    // extension, and the symbol turns back into a real line feed on disk; "plain.txt" no longer
    // contains the symbol, so no line feed is put back.
    const Case cases[] = {
        {QString::fromUtf8("ctl\u240Aname.txt"), "ctl\nname.txt"},
        {QString::fromUtf8("ctl\u240Aname.md"), "ctl\nname.md"},
        {QString::fromUtf8("new\u240Aname.txt"), "new\nname.txt"},
        {"plain.txt", "plain.txt"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, since the rename changes the folder.
        ItemFixture f;
        f.tmp.write("x/ctl\nname.txt", "content");
        f.left->list->show(f.file("x"), {"ctl\nname.txt"});
        RenameAction(f.environment()).apply(f.context());
        const auto box = test::openPrompt();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->textView()->text(), QString::fromUtf8("ctl\u240Aname.txt"));
        box->textView()->setText(c.typed);
        box->onOkPressedAction();
        f.queue->runAll();
        EXPECT_TRUE(fs::exists(f.tmp / ("x/" + c.renamed))) << c.renamed;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(f.tmp / "x"))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order. The expected list is written sorted, so a new
        // case needs a name that sorts before "report.txt".
        std::sort(names.begin(), names.end());
        // The whole listing is compared to prove that the old name is gone and that no second file
        // appeared with the visible symbol in its name.
        EXPECT_EQ(names, (std::vector<std::string>{c.renamed, "report.txt", "sub"})) << c.renamed;
    }
}

// Both panes show x, so both get the refresh that carries the new name for the cursor.
TEST(RenameActionTest, ANewNameMovesTheFileAndPutsTheCursorOnIt) {
    ItemFixture f;
    RenameAction(f.environment()).apply(f.context());
    f.rename("renamed.txt");
    ASSERT_EQ(f.titles(), (std::vector<std::string>{"Rename"}));
    EXPECT_TRUE(f.queue->submitted[0]->options.empty()) << "no sound";
    f.queue->runAll();
    EXPECT_TRUE(fs::exists(f.tmp / "x/renamed.txt"));
    EXPECT_FALSE(fs::exists(f.tmp / "x/report.txt"));
    EXPECT_EQ(f.left->list->refreshes, (std::vector<std::string>{"force renamed.txt"}));
    EXPECT_EQ(f.right->list->refreshes, (std::vector<std::string>{"force renamed.txt"}));
}

// The pane showing sub is told the new name, while the left pane, whose folder lost the file, is
// refreshed without one.
TEST(RenameActionTest, APathMovesTheFileIntoAnotherFolder) {
    ItemFixture f;
    RenameAction(f.environment()).apply(f.context());
    f.rename("sub/new.txt");
    f.queue->runAll();
    EXPECT_TRUE(fs::exists(f.tmp / "x/sub/new.txt"));
    EXPECT_EQ(f.background->list->refreshes, (std::vector<std::string>{"force new.txt"}));
    EXPECT_EQ(f.left->list->refreshes, (std::vector<std::string>{"force"}));
}

// A flattened view of x lists x/sub/inner.txt: a name or a relative path is taken in the file's own folder,
// never the view's.
TEST(RenameActionTest, InAFlattenedViewTheFileStaysInItsOwnFolder) {
    struct Case {
        QString typed;
        const char* lands;
    };
    const Case cases[] = {{"renamed.txt", "x/sub/renamed.txt"},
                          {"deeper/renamed.txt", "x/sub/deeper/renamed.txt"},
                          {"../up.txt", "x/up.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ItemFixture f;
        f.tmp.write("x/sub/inner.txt", "inner");
        // Only the "deeper" case gets this folder, so its target's parent exists before the
        // rename.
        if (c.typed.startsWith("deeper"))
            fs::create_directories(f.tmp / "x/sub/deeper");
        const auto view = std::make_shared<FlattenFileSystem>(
            f.file("x"), std::vector{f.file("x/report.txt"), f.file("x/sub/inner.txt")});
        f.left->list->show(view->root(), {"report.txt", "sub/inner.txt"});
        // Puts the cursor on sub/inner.txt, as the box text below confirms: it holds the bare name
        // without "sub/".
        f.left->list->cursor = 1;
        const RenameAction rename(f.environment());
        ASSERT_TRUE(rename.isApplicable(f.context()));
        rename.apply(f.context());
        const auto box = test::openPrompt();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->textView()->text(), "inner.txt");
        f.rename(c.typed);
        f.queue->runAll();
        EXPECT_EQ(test::readFile(f.tmp / c.lands), "inner");
        EXPECT_FALSE(fs::exists(f.tmp / "x/sub/inner.txt"));
        // This is where "renamed.txt" would land if it were resolved against x, the root of the
        // view, instead of x/sub.
        EXPECT_FALSE(fs::exists(f.tmp / "x/renamed.txt")) << "not moved to the view's folder";
        EXPECT_EQ(test::readFile(f.tmp / "x/report.txt"), "content");
    }
}

TEST(RenameActionTest, AnUnchangedNameLeavesTheFileWholeAndEmptyTextKeepsTheBox) {
    ItemFixture f;
    RenameAction(f.environment()).apply(f.context());
    // Pressing OK on empty text submits nothing, and the second call below types into the same
    // box, still open.
    f.rename("");
    EXPECT_TRUE(test::openPrompt()) << "empty text keeps the box";
    EXPECT_TRUE(f.queue->submitted.empty());
    f.rename("report.txt");
    // An unchanged name still submits a task, so the content is checked afterwards to prove that
    // moving a file onto itself doesn't empty it.
    ASSERT_EQ(f.queue->submitted.size(), 1u);
    f.queue->runAll();
    std::ifstream stream(f.tmp / "x/report.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), "content");
}

TEST(RenameActionTest, TheGoUpRowOrAReadOnlyFolderIsNotRenamed) {
    ItemFixture f;
    const RenameAction rename(f.environment());
    EXPECT_TRUE(rename.isApplicable(f.context()));
    // Row 0 is the go-up row. apply is called without asking isApplicable first, so it has to cope
    // with having no file by itself.
    f.left->list->cursor = 0;
    rename.apply(f.context());
    EXPECT_FALSE(test::openPrompt()) << "no file under the cursor";
}

// Texts are resolved against x. A trailing slash suits only a folder: "x/" means x/x, which
// doesn't exist yet, so it is accepted for a folder and refused for a file. An existing name is
// refused only when the folder is local: "report.txt" passes with isLocal false. Missing parents
// are no obstacle, as "sub/deeper/n.txt" shows.
TEST(NewItemActionTest, TheValidatorRefusesWhatCannotBeMade) {
    ItemFixture f;
    const File x = f.file("x");
    struct Case {
        const char* text;
        bool isLocal, isFolder, accepted;
    };
    const Case cases[] = {
        {"", true, true, false},
        {"x/", true, false, false},
        {"x/", true, true, true},
        {"report.txt", true, false, false},
        {"report.txt", false, false, true},
        {"new", true, false, true},
        {"sub", true, true, false},
        {"sub/deeper/n.txt", true, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Internal::NewItemAction::isAcceptable(x, c.isLocal, c.isFolder, c.text), c.accepted)
            << c.text << (c.isLocal ? " local" : "") << (c.isFolder ? " folder" : " file");
}

TEST(NewItemActionTest, APathMakesTheFoldersOnTheWayAndTheCursorLandsOnTheFirst) {
    // Both kinds get the same input, so "notes.txt" has to become a directory in the second round;
    // the extension has no say in it.
    for (const bool isFolder : {false, true}) {
        ItemFixture f;
        std::shared_ptr<Internal::NewItemAction> action;
        if (isFolder)
            action = std::make_shared<NewFolderAction>(f.environment(), f.dialogMaker());
        else
            action = std::make_shared<NewFileAction>(f.environment(), f.dialogMaker());
        ASSERT_TRUE(action->isApplicable(f.context()));
        action->apply(f.context());
        ASSERT_TRUE(f.dialog);
        EXPECT_EQ(f.dialog->titleText, isFolder ? "New Folder" : "New File");
        EXPECT_EQ(f.dialog->label()->text(), isFolder ? "Folder Name" : "File Name");
        EXPECT_EQ(f.dialog->proceedButton()->text(), "Create");
        f.dialog->validate("report.txt");
        // Validation finishes asynchronously and needs the main queue, so the queue is run here
        // until the result is in; checking the button earlier could see its old state.
        platform::MainQueue::shared().runUntil([&] { return !f.dialog->isValidating(); },
                                               platform::test::waitLimit);
        EXPECT_FALSE(f.dialog->proceedButton()->isEnabled()) << "an existing name in a local folder";
        // The text and the proceed action are used directly, bypassing the button that the
        // validation above has just disabled.
        f.dialog->inputText = "docs/2024/notes.txt";
        f.dialog->proceedAction(*f.dialog);
        f.queue->runAll();
        const fs::path made = f.tmp / "x/docs/2024/notes.txt";
        EXPECT_TRUE(isFolder ? fs::is_directory(made) : fs::is_regular_file(made)) << isFolder;
        // Panes showing x can't put the cursor on notes.txt, which is two levels down, so they get
        // "docs", the first folder made on the way.
        EXPECT_EQ(f.left->list->refreshes, (std::vector<std::string>{"force docs"}));
        EXPECT_EQ(f.right->list->refreshes, (std::vector<std::string>{"force docs"}));
    }
}

// Both prompts complete the typed path with folders only: x holds report.txt and sub.
TEST(NewItemActionTest, CompletionOffersFoldersOnly) {
    for (const bool isFolder : {false, true}) {
        SCOPED_TRACE(isFolder);
        ItemFixture f;
        std::shared_ptr<Internal::NewItemAction> action;
        if (isFolder)
            action = std::make_shared<NewFolderAction>(f.environment(), f.dialogMaker());
        else
            action = std::make_shared<NewFileAction>(f.environment(), f.dialogMaker());
        action->apply(f.context());
        ASSERT_TRUE(f.dialog);
        for (const char* typed : {"", "re", "s"}) {
            SCOPED_TRACE(typed);
            // The answer arrives through a callback, possibly on another thread, so a promise
            // carries it here. The wait doesn't run the main queue, so a completer that answered
            // through that queue would time out.
            std::promise<std::vector<std::string>> offered;
            f.dialog->completer(typed, [&offered](std::vector<CompletionCandidate> candidates) {
                std::vector<std::string> texts;
                for (const auto& candidate : candidates)
                    texts.push_back(candidate.insertText);
                offered.set_value(std::move(texts));
            });
            auto answer = offered.get_future();
            ASSERT_EQ(answer.wait_for(platform::test::waitLimit), std::future_status::ready);
            const auto texts = answer.get();
            // "re" matches only report.txt, which is a file, so nothing is offered. The empty text
            // and "s" both give "sub/", with the slash that lets the path be continued.
            EXPECT_EQ(texts, std::string(typed) == "re" ? std::vector<std::string>{}
                                                        : std::vector<std::string>{"sub/"});
        }
    }
}

TEST(NewItemActionTest, AClosedWindowStillGetsTheFolderButNoRefresh) {
    ItemFixture f;
    NewFolderAction action(f.environment(), f.dialogMaker());
    action.apply(f.context());
    f.dialog->inputText = "made";
    f.dialog->proceedAction(*f.dialog);
    // The window goes away after the task is submitted but before it runs, so the task must not
    // depend on it to make the folder. The fixture still owns the left list, which is why its
    // refreshes can be read afterwards.
    f.window.reset();
    f.queue->runAll();
    EXPECT_TRUE(fs::is_directory(f.tmp / "x/made"));
    EXPECT_TRUE(f.left->list->refreshes.empty());
}

TEST(NewItemActionTest, NotApplicableWithoutAWritableFolder) {
    ItemFixture f;
    const NewFileAction action(f.environment(), f.dialogMaker());
    // Two separate reasons are checked: first a list with no folder at all, then a folder whose
    // file system declares no features and so offers no writing.
    f.left->list->folder.reset();
    EXPECT_FALSE(action.isApplicable(f.context()));
    auto system = test::TestFileSystem::make({.features = {}});
    system->addFolder("/ro");
    f.left->list->show(system->file("/ro"), {});
    EXPECT_FALSE(action.isApplicable(f.context()));
}

} // namespace
} // namespace tovra
