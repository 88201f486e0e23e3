/*
 * Checks how OpenAsAction pops up the Open With menu of the file under the cursor as if its name
 * had another extension. OpenAsFixture puts real files in a temporary folder and hands
 * OpenAsAction an OpenWithAction built on a fake workspace and a recording contributor. The tests
 * give the extension as an argument or type it into the prompt, then compare the popped menu with
 * what the fakes recorded. The file is presented under a changed name while its path stays real,
 * so a chosen application still opens the file on disk.
 */
#include "Tovra/Actions/Open/OpenAsAction.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/Actions/Open/FileCaching.h"
#include "Tovra/Actions/Open/OpenWithAction.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Popups/SmartMenu.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/OpenWithFakeWorkspace.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/UI/OpenWithHandlerContributor.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using Texts = std::vector<std::string>;

// Offers no handler; records "name ext virtual path" of each file it is asked about.
class RecordingContributor final : public OpenWithHandlerContributor {
public:
    std::vector<std::shared_ptr<OpenWithHandler>> handlers(const std::vector<FileInfo>& infos,
                                                           const ActionContext&) override {
        // The extension sits between two spaces, so an empty one leaves a double space: "report
        // virtual " followed by the path.
        for (const auto& info : infos)
            seen.push_back(info.name() + " " + info.pathExtension() + " " +
                           (info.flags.contains(FileFlags::isVirtual) ? "virtual " : "") +
                           info.path().rawValue());
        return {};
    }
    Texts seen;
};

// A real folder with report.log and README, shown in the left pane with the cursor on report.log.
struct OpenAsFixture : test::FileActionFixture {
    test::TempFolder tmp;
    // Must come after tmp: members are initialised in declaration order, and the caches path is
    // taken from tmp.
    std::shared_ptr<LocalFileSystemImpl> local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    std::shared_ptr<test::OpenWithFakeWorkspace> workspace = std::make_shared<test::OpenWithFakeWorkspace>();
    std::shared_ptr<RecordingContributor> contributor = std::make_shared<RecordingContributor>();
    std::shared_ptr<OpenWithAction> openWith;
    // The callback reads openWith when it is called, not now. That is why action can be built here
    // while openWith is still null and gets its value in the constructor body.
    OpenAsAction action{{[this] { return openWith; }}};

    OpenAsFixture() {
        tmp.write("x/report.log", "log");
        tmp.write("x/README", "read me");
        // Row 0 is the go-up row, so report.log is row 1 and README row 2. The tests set the
        // cursor by these numbers, so changing the order here changes the file they act on.
        left->list->show(local->get(Path::get(tmp / "x")), {"report.log", "README"});
        // The two types have different applications, so the titles tell which extension was used:
        // Viewer means txt, Logs would mean the real log.
        workspace->byType = {{"type/txt",
                              {WorkspaceApplication{"/apps/viewer.desktop", "Viewer", {}},
                               {WorkspaceApplication{"/apps/viewer.desktop", "Viewer", {}}}}},
                             {"type/log", {WorkspaceApplication{"/apps/logs.desktop", "Logs", {}}, {}}}};
        OpenWithApplicationOpenWithHandler::Environment applications{
            [this] { return std::shared_ptr<Workspace>(workspace); }, FileCaching::localOnly(), {}};
        openWith = std::make_shared<OpenWithAction>(OpenWithAction::Environment{
            applications,
            [this] { return std::vector<std::shared_ptr<OpenWithHandlerContributor>>{contributor}; }});
    }
    ~OpenAsFixture() {
        // The popped menus are raw pointers that the fixture deletes. A test may have reset left
        // already, hence the check.
        if (left)
            qDeleteAll(left->paneView->poppedMenus);
    }

    std::string path(const std::string& name) const { return tmp / ("x/" + name); }

    // The titles of the only menu popped up, its filter item left out.
    Texts poppedTitles() const {
        const auto& menus = left->paneView->poppedMenus;
        // ADD_FAILURE with a return is used because the ASSERT macros only work in functions that
        // return void.
        if (menus.size() != 1) {
            ADD_FAILURE() << menus.size() << " menus popped up";
            return {};
        }
        const auto* smart = dynamic_cast<const SmartMenu*>(menus.front());
        if (!smart) {
            ADD_FAILURE() << "the menu is not filterable";
            return {};
        }
        Texts titles;
        for (const QAction* item : smart->customItems())
            titles.push_back(item->isSeparator() ? "—" : SmartMenu::plainTitle(*item).toStdString());
        return titles;
    }
};

TEST(OpenAsActionTest, TheMenuIsThatOfTheFileNamedWithTheGivenExtension) {
    struct Case {
        const char* extension;
        // Only the part before the path, which is added in the loop because it depends on each
        // fixture's temporary folder.
        std::string seen;
        Texts titles;
        Texts nameQueries;
    };
    const std::vector<Case> cases{
        {"txt",
         "report.txt txt virtual ",
         {"Viewer (default)", "—", "All Applications\u2026"},
         {"openWith.txt"}},
        // No extension: no applications, and nothing to ask about.
        {"", "report  virtual ", {"—", "All Applications\u2026"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        // A new fixture per case keeps the recorders empty at the start and lets poppedTitles()
        // find exactly one menu.
        OpenAsFixture f;
        f.action.apply(ActionContext(f.window, f.left, f.right, {{"extension", std::string(c.extension)}}));
        EXPECT_FALSE(test::openPrompt()) << "a given extension asks nothing";
        EXPECT_EQ(f.poppedTitles(), c.titles);
        EXPECT_EQ(f.contributor->seen, Texts{c.seen + f.path("report.log")});
        EXPECT_EQ(f.workspace->nameQueries, c.nameQueries);
        EXPECT_TRUE(f.workspace->fileQueries.empty()) << "the real file is not asked about";
    }

    // The chosen application opens the real file.
    OpenAsFixture f;
    f.action.apply(ActionContext(f.window, f.left, f.right, {{"extension", std::string("txt")}}));
    ASSERT_EQ(f.left->paneView->poppedMenus.size(), 1u);
    for (QAction* item : f.left->paneView->poppedMenus.front()->actions())
        if (SmartMenu::plainTitle(*item) == "Viewer (default)")
            item->trigger();
    // Runs what the trigger left on the main queue, so that the launch is recorded before it is
    // compared.
    platform::MainQueue::shared().drain();
    EXPECT_EQ(f.workspace->launches, Texts{"/apps/viewer.desktop " + f.path("report.log")});
}

TEST(OpenAsActionTest, ThePromptOffersTheCurrentExtensionAndItsAnswerPicksTheMenu) {
    OpenAsFixture f;
    EXPECT_TRUE(f.action.isApplicable(f.context()));
    f.action.apply(f.context());
    auto box = test::openPrompt();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->topTitle(), "Open As");
    EXPECT_EQ(box->message(), "Enter new file extension");
    EXPECT_EQ(box->okButton()->text(), "OK");
    EXPECT_EQ(box->cancelButton()->text(), "Cancel");
    EXPECT_EQ(box->textView()->text(), "log");
    box->textView()->setText("txt");
    // Calls the OK handler directly; the menu must be up when it returns, since the checks follow
    // without draining a queue.
    box->onOkPressedAction();
    EXPECT_FALSE(box->window() && box->window()->isVisible()) << "OK ends the prompt";
    EXPECT_EQ(f.poppedTitles(), (Texts{"Viewer (default)", "—", "All Applications\u2026"}));
    EXPECT_EQ(f.contributor->seen, Texts{"report.txt txt virtual " + f.path("report.log")});

    // A name without an extension offers empty text; Cancel shows nothing.
    f.left->list->cursor = 2;
    f.action.apply(f.context());
    box = test::openPrompt();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->textView()->text(), "");
    box->onCancelPressedAction();
    EXPECT_FALSE(test::openPrompt());
    // Still the one menu from the first half of the test, as both prompts share this fixture.
    EXPECT_EQ(f.left->paneView->poppedMenus.size(), 1u);
    EXPECT_EQ(f.contributor->seen.size(), 1u);
}

TEST(OpenAsActionTest, NothingWithoutAFileUnderTheCursorOrAfterThePaneClosed) {
    OpenAsFixture f;
    // The go-up row is a row, but no file.
    f.left->list->cursor = 0;
    // Applicability asks only for a row under the cursor. On the go-up row the action is therefore
    // offered, but applying it does nothing, while -1 means no row at all.
    EXPECT_TRUE(f.action.isApplicable(f.context()));
    f.action.apply(f.context());
    EXPECT_FALSE(test::openPrompt());
    f.left->list->cursor = -1;
    EXPECT_FALSE(f.action.isApplicable(f.context()));

    // The pane closes while the prompt is open: the answer shows no menu.
    f.left->list->cursor = 1;
    f.action.apply(f.context());
    const auto box = test::openPrompt();
    ASSERT_TRUE(box);
    // Taken before f.left is reset, because the view can't be reached through a null pane
    // afterwards.
    const auto view = f.left->paneView;
    f.window->manager->active.reset();
    f.left.reset();
    box->onOkPressedAction();
    EXPECT_TRUE(view->poppedMenus.empty());
    EXPECT_TRUE(f.contributor->seen.empty());
}

} // namespace
} // namespace tovra
