/*
 * Checks the delete and trash actions from the question they ask to the files they remove, and at
 * the end the refresh action. An action asks first unless the configuration turns that off, and
 * submits a task only when the answer agrees; the files go when the test runs the queue. The
 * fixture's answers list serves these questions by button index, while errors met by a running
 * task go to ScriptedAnswers. Test file systems stand in where a folder has to lack a feature or
 * change behind a view's back.
 */
#include "Tovra/Actions/Files/DeleteActions.h"

#include "Tovra/Actions/View/RefreshPaneAction.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// Both panes show x, which holds a.txt, b.txt and c.txt; the cursor is on a.txt.
struct DeleteFixture : test::FileActionFixture {
    test::TempFolder tmp;
    std::shared_ptr<LocalFileSystemImpl> local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    // Must come before trash, which is built from it and turns to the delete question where a
    // folder has no trash.
    std::shared_ptr<DeleteAction> deleteAction = std::make_shared<DeleteAction>(environment());
    TrashAction trash{environment(), deleteAction};

    DeleteFixture() {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            tmp.write(std::string("x/") + name, name);
        const File x = local->get(Path::get(tmp / "x"));
        left->list->show(x, {"a.txt", "b.txt", "c.txt"});
        right->list->show(x, {"a.txt", "b.txt", "c.txt"});
    }
    // Shows a folder of a test file system with only these features in the active pane.
    void showTestFolder(std::set<FileSystemFeature> features) {
        // A feature that isn't passed is one the folder lacks: writeAccess alone gives a folder
        // without trash, moveToTrash alone a read-only one.
        auto system = test::TestFileSystem::make({.features = std::move(features)});
        system->addFile("/t/a.txt");
        left->list->show(system->file("/t"), {"a.txt"});
    }
};

TEST(DeleteActionsTest, DescribeItems) {
    const auto system = test::TestFileSystem::make();
    const File a = system->file("/a.txt");
    EXPECT_EQ(describeItems({}), "no items");
    EXPECT_EQ(describeItems({a}), "\"a.txt\"");
    // Entries are counted, not distinct files: the same file three times makes three items.
    EXPECT_EQ(describeItems({a, a, a}), "3 items");
}

TEST(DeleteActionsTest, ConfirmationsNameOneFileOrCountThem) {
    struct Case {
        // Empty means no selection, so the action falls back to a.txt under the cursor.
        std::set<std::string> selected;
        const char* deleteText;
        const char* trashText;
    };
    // An alert is recorded as its question, the further text and the button labels, joined by " |
    // ". Wording changes with the number of files: "it" for one, "them" for several.
    const Case cases[] = {
        {{},
         "Are you sure you want to delete \"a.txt\" permanently? | You won't be able to restore it later. | "
         "Delete,Cancel",
         "Are you sure you want to move \"a.txt\" to the trash? | You will be able to restore it from the "
         "Trash later. | Move to Trash,Cancel"},
        {{"a.txt", "b.txt", "c.txt"},
         "Are you sure you want to delete 3 items permanently? | You won't be able to restore them later. | "
         "Delete,Cancel",
         "Are you sure you want to move 3 items to the trash? | You will be able to restore them from the "
         "Trash later. | Move to Trash,Cancel"},
    };
    for (const Case& c : cases) {
        DeleteFixture f;
        f.left->list->select(c.selected);
        // Each alert takes the next answer, an index into its buttons. With "Delete,Cancel", 1 is
        // Cancel and 0 is Delete.
        f.answers = {1, 1};
        f.deleteAction->apply(f.context());
        f.trash.apply(f.context());
        EXPECT_EQ(f.alerts, (std::vector<std::string>{c.deleteText, c.trashText}));
        // Deleting can't be undone and so gets the critical icon, while moving to the trash gets
        // only a warning.
        EXPECT_EQ(f.alertStyles,
                  (std::vector<QMessageBox::Icon>{QMessageBox::Critical, QMessageBox::Warning}));
        EXPECT_TRUE(f.queue->submitted.empty()) << "cancelled";
    }
}

TEST(DeleteActionsTest, AConfirmedDeleteRemovesTheFilesAndReloadsEveryPaneOnTheFolder) {
    DeleteFixture f;
    f.left->list->select({"a.txt", "b.txt"});
    f.answers = {0};
    f.deleteAction->apply(f.context());
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"Delete"}));
    EXPECT_EQ(f.queue->submitted[0]->options,
              (std::vector<AsyncTaskRunOption>{AsyncTaskRunOption::notification("system.trash")}));
    f.queue->runAll();
    EXPECT_FALSE(fs::exists(f.tmp / "x/a.txt"));
    EXPECT_FALSE(fs::exists(f.tmp / "x/b.txt"));
    EXPECT_TRUE(fs::exists(f.tmp / "x/c.txt"));
    // Both panes show x, so both reload, once each although two files went.
    EXPECT_EQ(f.left->list->refreshes, (std::vector<std::string>{"force"}));
    EXPECT_EQ(f.right->list->refreshes, (std::vector<std::string>{"force"}));
}

TEST(DeleteActionsTest, WithoutConfirmationTheTasksAreSubmittedAtOnce) {
    DeleteFixture f;
    f.configuration = "behavior {actions {core.delete.confirm: false, core.trash.confirm: false, "
                      "core.trash.completionSound: null}}";
    f.deleteAction->apply(f.context());
    f.trash.apply(f.context());
    EXPECT_TRUE(f.alerts.empty());
    ASSERT_EQ(f.queue->submitted.size(), 2u);
    // Entry 1 is the trash task, as it was applied second. A null sound in the configuration still
    // gives a notification option, only without a sound.
    EXPECT_EQ(f.queue->submitted[1]->options,
              (std::vector<AsyncTaskRunOption>{AsyncTaskRunOption::notification(std::nullopt)}));
}

TEST(DeleteActionsTest, AFolderWithoutTrashAsksTheDeleteQuestion) {
    DeleteFixture f;
    f.showTestFolder({FileSystemFeature::writeAccess});
    f.answers = {1};
    f.trash.apply(f.context());
    ASSERT_EQ(f.alerts.size(), 1u);
    // rfind() with position 0 can match only at the very start, so a result of 0 means the text
    // begins with this question.
    EXPECT_EQ(f.alerts[0].rfind("Are you sure you want to delete \"a.txt\" permanently?", 0), 0u);
    EXPECT_EQ(f.alertStyles, (std::vector<QMessageBox::Icon>{QMessageBox::Critical}));
    EXPECT_EQ(f.window->runs, 1) << "through the window";
}

TEST(DeleteActionsTest, NeitherIsApplicableOnAReadOnlyFolderOrWithoutACurrentRow) {
    DeleteFixture f;
    EXPECT_TRUE(f.deleteAction->isApplicable(f.context()));
    EXPECT_TRUE(f.trash.isApplicable(f.context()));
    f.left->list->cursor = -1;
    EXPECT_FALSE(f.deleteAction->isApplicable(f.context()));
    // The trash feature alone isn't enough: without write access the trash action is refused as
    // well.
    f.showTestFolder({FileSystemFeature::moveToTrash});
    EXPECT_FALSE(f.deleteAction->isApplicable(f.context()));
    EXPECT_FALSE(f.trash.isApplicable(f.context()));
}

// A flattened view of /t lists sub/a.txt and b.txt; a.txt was removed from outside since. Its row stays, so
// deleting or trashing it says so, as a copy of it does.
TEST(DeleteActionsTest, InAFlattenedViewAFileRemovedFromOutsideIsReported) {
    // Answers the alerts of running tasks. The confirmation before them is answered by f.answers.
    const auto answers = test::ScriptedAnswers::install();
    for (const bool trashing : {false, true}) {
        SCOPED_TRACE(trashing ? "trash" : "delete");
        DeleteFixture f;
        const auto system = test::TestFileSystem::make();
        system->addFile("/t/sub/a.txt");
        system->addFile("/t/b.txt");
        // The view is given its list of files once, which is why a row can outlast its file.
        const auto view = std::make_shared<FlattenFileSystem>(
            system->file("/t"), std::vector{system->file("/t/sub/a.txt"), system->file("/t/b.txt")});
        f.left->list->show(view->root(), {"sub/a.txt", "b.txt"});
        // Rows are selected by file name, so "a.txt" picks the row shown as sub/a.txt.
        f.left->list->select({"a.txt", "b.txt"});
        system->file("/t/sub/a.txt").delete_();
        f.answers = {0};
        // This object lives through both turns of the loop, so what the first one asked must be
        // cleared and the answer given anew.
        answers->asked.clear();
        // Skipping passes over a.txt only; the task goes on to b.txt, which must be gone
        // afterwards.
        answers->alerts = {test::ScriptedAnswers::skip()};
        if (trashing)
            f.trash.apply(f.context());
        else
            f.deleteAction->apply(f.context());
        f.queue->runAll();
        EXPECT_EQ(answers->asked, std::vector<std::string>{"Can't access \"a.txt\""});
        EXPECT_FALSE(system->has("/t/b.txt"));
        // Only b.txt can reach the trash, a.txt being gone already, and a plain delete puts
        // nothing there.
        EXPECT_EQ(system->trashed().size(), trashing ? 1u : 0u);
    }
    // This fixture doesn't uninstall the answers by itself. The loop uses EXPECT alone, so this
    // line is reached when a check fails; an ASSERT there would return past it.
    test::ScriptedAnswers::uninstall();
}

TEST(DeleteActionsTest, RefreshReloadsByForceAndSaysSo) {
    DeleteFixture f;
    RefreshPaneAction::shared()->apply(f.context());
    EXPECT_EQ(f.left->list->refreshes, (std::vector<std::string>{"force"}));
    // Guards the two reads of notifications[0] below.
    ASSERT_EQ(f.left->paneView->notifications.size(), 1u);
    EXPECT_EQ(f.left->paneView->notifications[0].id, "core.refresh.message");
    EXPECT_EQ(f.left->paneView->notifications[0].text, "List was updated.");
}

} // namespace
} // namespace tovra
