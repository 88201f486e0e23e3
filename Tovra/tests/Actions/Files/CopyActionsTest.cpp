/*
 * Checks the copy and move actions, both the ones that ask for a folder and the ones that go
 * straight to the inactive pane, on real files in a temporary folder. apply() only submits a task
 * to the fixture's queue; files change and panes reload when the test calls runAll(). That gap
 * lets the tests look at the titles and options first, close the window, or end a task that never
 * ran. One test also covers the delete, duplicate, symlink, path and compress actions, which share
 * the rule on what counts as something to act on.
 */
#include "Tovra/Actions/Files/CopyActions.h"

#include "Tovra/Actions/Files/ClipboardActions.h"
#include "Tovra/Actions/Files/CompressAction.h"
#include "Tovra/Actions/Files/DeleteActions.h"
#include "Tovra/Actions/Files/DuplicateAction.h"
#include "Tovra/Actions/Files/SymlinkAction.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Popups/InputBox.h"
#include "Tovra/UI/SheetWindow.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/TempFolder.h"

#include <QApplication>
#include <filesystem>
#include <gtest/gtest.h>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// x holds a.txt, b.txt and c.txt and is shown on the left (active); y is empty and shown on the right.
struct CopyFixture : test::FileActionFixture {
    // Declared before local, whose caches path is built from it.
    test::TempFolder tmp;
    std::shared_ptr<LocalFileSystemImpl> local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});

    CopyFixture() {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            tmp.write(std::string("x/") + name, name);
        fs::create_directories(tmp / "y");
        // Row 0 is the go-up row, so a.txt is row 1. The cursor starts on a.txt, which is what
        // tests without a selection act on.
        left->list->show(file("x"), {"a.txt", "b.txt", "c.txt"});
        right->list->show(file("y"), {});
    }
    File file(const std::string& relative) const { return local->get(Path::get(tmp / relative)); }
    bool exists(const std::string& relative) const { return fs::exists(tmp / relative); }
};

TEST(CopyActionsTest, NamesAndApplicability) {
    CopyFixture f;
    const CopyToAction copyTo(f.environment());
    const CopyAction copy(f.environment());
    const MoveToAction moveTo(f.environment());
    const MoveAction move(f.environment());
    struct Row {
        // A reference to an abstract type, so the four actions are named locals above that outlive
        // the table; a temporary would dangle.
        const AbstractCopyAction& action;
        const char *id, *name, *shortName, *menuName;
    };
    const Row rows[] = {
        {copyTo, "core.copy", "Copy", "Copy", "Copy to…"},
        {copy, "core.copy.inactive", "Copy to Inactive Pane", "Copy", "Copy to Inactive Pane"},
        {moveTo, "core.move", "Move", "Move", "Move to…"},
        {move, "core.move.inactive", "Move to Inactive Pane", "Move", "Move to Inactive Pane"}};
    for (const Row& row : rows) {
        EXPECT_EQ(row.action.id(), row.id);
        EXPECT_EQ(row.action.name(), row.name);
        EXPECT_EQ(row.action.shortName(), row.shortName);
        EXPECT_EQ(row.action.menuName(), row.menuName);
        EXPECT_TRUE(row.action.isApplicable(f.context())) << row.id;
        // The inactive pane is needed by the two actions that ask for a folder as well, since it
        // supplies the text their prompt starts with.
        EXPECT_FALSE(row.action.isApplicable(f.context(false))) << row.id << ": no inactive pane";
    }
    f.left->list->cursor = -1;
    EXPECT_FALSE(copy.isApplicable(f.context())) << "no current row";
}

// With nothing to act on (the cursor on the go-up row, nothing selected) the file actions are not
// applicable, so their keys say they can't be run instead of doing nothing; a selection is something.
TEST(CopyActionsTest, TheGoUpRowAloneIsNothingToActOn) {
    CopyFixture f;
    const auto environment = f.environment();
    // Has a name of its own because the trash action takes it too.
    const auto deleteAction = std::make_shared<DeleteAction>(environment);
    // The compress action gets an environment with nothing filled in, so its applicability has to
    // be decided from the context alone.
    const std::shared_ptr<const Action> actions[] = {
        std::make_shared<CopyAction>(environment),
        std::make_shared<MoveAction>(environment),
        deleteAction,
        std::make_shared<TrashAction>(environment, deleteAction),
        std::make_shared<DuplicateAction>(environment),
        std::make_shared<SymlinkAction>(environment),
        std::make_shared<CopySelectedPathsAction>(),
        std::make_shared<CompressAction>(CompressAction::Environment{}),
    };
    for (const auto& action : actions) {
        // The previous action's turn ends with a.txt selected, which would hide what the cursor
        // alone does.
        f.left->list->selected.clear();
        f.left->list->cursor = 1;
        EXPECT_TRUE(action->isApplicable(f.context())) << action->id() << ": a file under the cursor";
        f.left->list->cursor = 0;
        EXPECT_FALSE(action->isApplicable(f.context())) << action->id() << ": the go-up row";
        // The cursor stays on the go-up row, so this shows that a selection counts whatever row
        // the cursor is on.
        f.left->list->select({"a.txt"});
        EXPECT_TRUE(action->isApplicable(f.context())) << action->id() << ": a selection";
    }
}

TEST(CopyActionsTest, SelectedFilesAreCopiedInOrderAndBothFoldersReload) {
    CopyFixture f;
    f.left->list->select({"a.txt", "b.txt", "c.txt"});
    // The sound is looked up under core.copy although the action's own id is core.copy.inactive.
    // The move test below sets the same key.
    f.configuration = "behavior {actions {core.copy.completionSound: \"bell\"}}";
    // The action is a temporary that is gone before runAll(), so the submitted task must hold what
    // it needs by itself.
    CopyAction(f.environment()).apply(f.context());
    ASSERT_EQ(f.queue->submitted.size(), 1u);
    EXPECT_EQ(f.titles(), (std::vector<std::string>{"Copy"}));
    EXPECT_EQ(f.queue->submitted[0]->options,
              (std::vector<AsyncTaskRunOption>{AsyncTaskRunOption::notification("bell")}));
    EXPECT_TRUE(f.left->list->refreshes.empty()) << "nothing before the task ends";
    f.queue->runAll();
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        EXPECT_TRUE(f.exists(std::string("y/") + name)) << name;
        EXPECT_TRUE(f.exists(std::string("x/") + name)) << name;
    }
    // One reload for the whole task, not one for each of the three files.
    EXPECT_EQ(f.right->list->refreshes, (std::vector<std::string>{"force"}));
    EXPECT_EQ(f.left->list->refreshes, (std::vector<std::string>{"force"}));
}

TEST(CopyActionsTest, AMoveTakesTheFileAwayAndUsesTheCopySound) {
    CopyFixture f;
    f.configuration = "behavior {actions {core.copy.completionSound: \"bell\"}}";
    // Nothing is selected, so the file under the cursor, a.txt, is the one that moves.
    MoveAction(f.environment()).apply(f.context());
    ASSERT_EQ(f.titles(), (std::vector<std::string>{"Move"}));
    EXPECT_EQ(f.queue->submitted[0]->options,
              (std::vector<AsyncTaskRunOption>{AsyncTaskRunOption::notification("bell")}));
    f.queue->runAll();
    EXPECT_FALSE(f.exists("x/a.txt"));
    EXPECT_TRUE(f.exists("y/a.txt"));
    EXPECT_EQ(f.left->list->refreshes, (std::vector<std::string>{"force"}));
    EXPECT_EQ(f.right->list->refreshes, (std::vector<std::string>{"force"}));
}

TEST(CopyActionsTest, TheTypedFolderReceivesTheCopies) {
    struct Case {
        const char* label;
        // Text typed in place of the default; null keeps it.
        std::function<QString(const CopyFixture&)> text;
        // Where a.txt is expected afterwards, relative to the temporary folder.
        const char* lands;
    };
    // A relative name is taken from the active pane's folder, not from the default target: "rel"
    // typed while x is shown gives x/rel/a.txt.
    const Case cases[] = {
        {"default text", nullptr, "y/a.txt"},
        {"file URL", [](const CopyFixture& f) { return QString::fromStdString("file://" + (f.tmp / "z")); },
         "z/a.txt"},
        {"relative name", [](const CopyFixture&) { return QStringLiteral("rel"); }, "x/rel/a.txt"},
    };
    for (const Case& c : cases) {
        CopyFixture f;
        // Both folders exist in each case, so it's the typed text that decides where the copy
        // lands.
        fs::create_directories(f.tmp / "z");
        fs::create_directories(f.tmp / "x/rel");
        CopyToAction(f.environment()).apply(f.context());
        const auto box = test::openPrompt();
        ASSERT_TRUE(box) << c.label;
        EXPECT_EQ(box->topTitle(), "Copy to…");
        EXPECT_EQ(box->message(), "Target");
        EXPECT_EQ(box->okButton()->text(), "Copy to…");
        EXPECT_EQ(box->textView()->text().toStdString(), f.tmp / "y");
        EXPECT_EQ(box->textView()->selectedText(), box->textView()->text()) << "the whole text is selected";
        // An empty std::function tests as false, so the first case keeps the text the prompt
        // opened with.
        if (c.text)
            box->textView()->setText(c.text(f));
        box->onOkPressedAction();
        EXPECT_FALSE(test::openPrompt()) << c.label << ": the prompt closes";
        ASSERT_EQ(f.queue->submitted.size(), 1u) << c.label;
        f.queue->runAll();
        EXPECT_TRUE(f.exists(c.lands)) << c.label;
    }
}

TEST(CopyActionsTest, AClosedWindowOrAnAbortRefreshesNothing) {
    {
        CopyFixture f;
        CopyAction(f.environment()).apply(f.context());
        // The window goes after the task was submitted but before it runs. The panes stay alive in
        // the fixture, so their lists can still be checked for reloads.
        f.window.reset();
        f.queue->runAll();
        EXPECT_TRUE(f.exists("y/a.txt")) << "the task still runs";
        EXPECT_TRUE(f.left->list->refreshes.empty());
        EXPECT_TRUE(f.right->list->refreshes.empty());
    }
    {
        CopyFixture f;
        CopyAction(f.environment()).apply(f.context());
        // The entry is taken out of the queue, and its task is finished and completed without
        // having run a step, which plays the part of an abort.
        auto entry = std::move(f.queue->submitted[0]);
        entry->task->finish();
        entry->task->complete();
        EXPECT_TRUE(f.left->list->refreshes.empty());
        EXPECT_TRUE(f.right->list->refreshes.empty());
    }
}

} // namespace
} // namespace tovra
