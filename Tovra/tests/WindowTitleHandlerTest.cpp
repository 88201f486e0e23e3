/*
 * Checks how a folder's location becomes text for the window title, the tab and the
 * recent-locations list. The first test drives a WindowTitleHandler through an ActionContext made
 * of a stub window and a stub pane: it sets the pane's folder and the widget's title, calls
 * locationChanged and reads the title back from the widget. The second calls static functions on
 * folders and file system roots, so it needs no window. In both, setParent ties a container's file
 * system to the file it sits in.
 */
#include "Tovra/Panes/WindowTitleHandler.h"

#include "Tovra/Actions/Navigation/RecentLocationsAction.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/Panes/PaneModelHandlerImpl.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace tovra {
namespace {

// Only nativeWindow() gives something real; the other accessors return null and both run()
// overloads drop the action.
class TitledWindow final : public WindowContext {
public:
    // The interface's const accessor returns a mutable widget, hence the cast. Writing through it
    // is defined because the test creates the window as a non-const object.
    QWidget* nativeWindow() const override { return const_cast<QWidget*>(&widget); }
    std::shared_ptr<PaneManager> panes() const override { return nullptr; }
    std::shared_ptr<TabManager> tabs() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string&) override { return nullptr; }
    void run(const std::shared_ptr<Action>&) override {}
    void run(const std::shared_ptr<Action>&, const ActionContext&) override {}
    QWidget widget;
};

class FolderPane final : public PaneContext {
public:
    class List final : public MutableListModel {
    public:
        // Returns what the test last stored; nullopt stands for a pane that has no folder.
        std::optional<FileInfo> folderInfo() const override { return folder; }
        std::optional<FileInfo> folder;
    };
    std::string id() const override { return "left"; }
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    // Typed as List so that the test can assign folder, while model() hands out the same object by
    // its base type.
    std::shared_ptr<List> list = std::make_shared<List>();
};

TEST(WindowTitleHandlerTest, TitleFollowsTheFolder) {
    bool setting = false;
    // The callback reads the local variable by reference, so each row below can switch the setting
    // without a new handler.
    WindowTitleHandler handler([&] { return setting; }, "Tovra");
    const auto window = std::make_shared<TitledWindow>();
    const auto pane = std::make_shared<FolderPane>();
    const ActionContext context(window, pane, nullptr);

    test::TestFileSystem::Options local;
    local.isLocal = true;
    const auto localFs = test::TestFileSystem::make(local);
    const auto outer = test::TestFileSystem::make();
    // Makes a chain of three: inner sits in /in/a.zip of outer, which sits in /home/u/outer.tar on
    // the local disk. The title of /docs in inner joins the paths with "!/", which gives the
    // double slashes: outer.tar, "!/", "/in/a.zip", "!/", "/docs".
    outer->setParent(File(localFs, Path::get("/home/u/outer.tar"), nullptr));
    const auto inner = test::TestFileSystem::make();
    inner->setParent(File(outer, Path::get("/in/a.zip"), nullptr));

    struct Case {
        const char* what;
        bool setting;
        std::optional<File> folder;
        QString before;
        QString after;
    };
    // With the setting off, length decides: "abcde" has 5 characters like "Tovra" and stays, while
    // "Tovra (/x)" has 10 and is reset.
    const std::vector<Case> cases{
        {"off: another title of the name's length stays", false, std::nullopt, "abcde", "abcde"},
        {"off: any other title becomes the name", false, File(localFs, Path::get("/x"), nullptr),
         "Tovra (/x)", "Tovra"},
        {"on: the local path", true, File(localFs, Path::get("/home/u"), nullptr), "", "Tovra (/home/u)"},
        {"on: no folder", true, std::nullopt, "Tovra (/x)", "Tovra"},
        {"on: nested containers", true, File(inner, Path::get("/docs"), nullptr), "",
         "Tovra (/home/u/outer.tar!//in/a.zip!//docs)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setting = c.setting;
        pane->list->folder = c.folder ? std::optional<FileInfo>(FileInfo(*c.folder)) : std::nullopt;
        // Set anew for each row, so that no row passes on the title left by the one before.
        window->widget.setWindowTitle(c.before);
        handler.locationChanged(context);
        EXPECT_EQ(window->widget.windowTitle(), c.after);
    }

    // Refreshes and cursor moves leave the title alone.
    setting = true;
    // The setting is on and the folder is still the nested one, so a handler that rewrote the
    // title here would be noticed.
    window->widget.setWindowTitle("kept");
    handler.modelRefreshed(context);
    handler.stateUpdated(context);
    EXPECT_EQ(window->widget.windowTitle(), "kept");
}

// A flattened archive is named after the archive in the window title, the tab and Recent Locations, and
// Recent Locations tells the flattened view from its folder.
TEST(ViewTitlesTest, AFlattenedViewSaysWhatItShows) {
    const auto disk = test::TestFileSystem::make();
    disk->addFolder("/home/a/b.zip");
    disk->addFolder("/home/many/sub");
    const auto archive = test::TestFileSystem::make();
    archive->setParent(disk->file("/home/a/b.zip"));
    archive->addFolder("/x");
    const auto flatArchive = std::make_shared<FlattenFileSystem>(archive->root(), std::vector<File>{});
    EXPECT_EQ(WindowTitleHandler::displayPath(flatArchive->root()), "/home/a/b.zip!//");
    // Ties the two together: flattening adds no mark to the path in the window title.
    EXPECT_EQ(WindowTitleHandler::displayPath(flatArchive->root()),
              WindowTitleHandler::displayPath(archive->root()));
    EXPECT_EQ(PaneModelHandlerImpl::tabTitle(flatArchive->root()), "b.zip");

    const File many = disk->file("/home/many");
    const auto flat =
        std::make_shared<FlattenFileSystem>(many, std::vector<File>{disk->file("/home/many/sub")});
    const std::vector<File> recent{many, flat->root(), flatArchive->root()};
    const auto ambiguous = RecentLocationsAction::ambiguousNames(recent);
    std::vector<std::string> titles;
    for (const auto& file : recent)
        titles.push_back(RecentLocationsAction::title(file, ambiguous));
    // Two entries are named "many": the plain folder is told apart by its path, the flattened one
    // by its suffix. "b.zip" has the suffix although its name occurs once, so the suffix does not
    // depend on a clash.
    EXPECT_EQ(titles, (std::vector<std::string>{"many (/home/many)", "many (Flatten)", "b.zip (Flatten)"}));
}

} // namespace
} // namespace tovra
