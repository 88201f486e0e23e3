/*
 * Drives a link-making action against a real temporary tree, with x in the left, active pane and y
 * in the right one. Control runs from apply, through a prompt unless the context brings a target,
 * to a queue that the tests run by hand. That is why runAll comes before the checks that look for
 * the link on disk.
 */
#include "Tovra/Actions/Files/SymlinkAction.h"

#include "Tovra/Popups/InputBox.h"
#include "Tovra/UI/SheetWindow.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/LocalFileSystem.h"

#include <QApplication>
#include <filesystem>
#include <gtest/gtest.h>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// x/a.txt on the left (active), y on the right.
struct LinkFixture : test::FileActionFixture {
    test::TempFolder tmp;
    // "target" texts name files of the framework's local file system.
    std::shared_ptr<LocalFileSystem> local = localFileSystem();
    SymlinkAction action{environment()};

    LinkFixture() {
        tmp.write("x/a.txt", "a");
        fs::create_directories(tmp / "y");
        // One test types "sub" and expects the link in this folder, so it has to exist beforehand.
        fs::create_directories(tmp / "x/sub");
        left->list->show(file("x"), {"a.txt"});
        right->list->show(file("y"), {});
    }
    File file(const std::string& relative) const { return local->get(Path::get(tmp / relative)); }
};

TEST(SymlinkActionTest, ThePromptProposesTheOtherFolderAndLinksRelatively) {
    LinkFixture f;
    f.action.apply(f.context());
    const auto box = test::openPrompt();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->topTitle(), "Create Symbolic Link");
    EXPECT_EQ(box->message(), "Target folder");
    EXPECT_EQ(box->okButton()->text(), "Create");
    EXPECT_EQ(box->textView()->text().toStdString(), f.tmp / "y");
    EXPECT_FALSE(box->textView()->hasSelectedText());
    EXPECT_EQ(box->textView()->cursorPosition(), box->textView()->text().size()) << "the caret at the end";
    box->onOkPressedAction();
    f.queue->runAll();
    ASSERT_TRUE(fs::is_symlink(f.tmp / "y/a.txt"));
    // The link text counts from the link's own folder: from y one step up, then down into x, gives
    // ../x/a.txt.
    EXPECT_EQ(fs::read_symlink(f.tmp / "y/a.txt"), "../x/a.txt");
    EXPECT_EQ(f.right->list->refreshes, (std::vector<std::string>{"force"}));
}

TEST(SymlinkActionTest, ARelativeTextCountsFromTheActiveFolder) {
    LinkFixture f;
    f.action.apply(f.context());
    const auto box = test::openPrompt();
    ASSERT_TRUE(box);
    box->textView()->setText("sub");
    box->onOkPressedAction();
    f.queue->runAll();
    // The text "sub" joins the active folder x, giving x/sub, and not the folder y that the prompt
    // proposed.
    EXPECT_TRUE(fs::is_symlink(f.tmp / "x/sub/a.txt"));
}

TEST(SymlinkActionTest, ATargetArgumentSkipsThePrompt) {
    LinkFixture f;
    f.action.apply(ActionContext(f.window, f.left, f.right, {{"target", f.tmp / "y"}}));
    EXPECT_FALSE(test::openPrompt());
    f.queue->runAll();
    EXPECT_TRUE(fs::is_symlink(f.tmp / "y/a.txt"));
}

TEST(SymlinkActionTest, NothingWithoutAnInactivePane) {
    LinkFixture f;
    // The target is supplied so that the absent inactive pane is the only thing left to refuse.
    const ActionContext alone(f.window, f.left, nullptr, {{"target", f.tmp / "y"}});
    EXPECT_FALSE(f.action.isApplicable(alone));
    f.action.apply(alone);
    EXPECT_FALSE(test::openPrompt());
    // Calling apply although isApplicable said no must still queue nothing.
    EXPECT_TRUE(f.queue->submitted.empty());
}

} // namespace
} // namespace tovra
