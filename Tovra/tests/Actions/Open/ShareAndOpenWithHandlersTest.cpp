#include "Ostrel/values/LuaValues.h"
#include "Tovra/Actions/Menus/ShareAction.h"
#include "Tovra/Actions/Open/CoreOpenWithHandlerContributor.h"
#include "Tovra/Actions/Open/LaunchOpenWithHandler.h"
#include "Tovra/Actions/Open/NavigateToOriginalFile.h"
#include "Tovra/Actions/Open/ShowPackageContentsHandler.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/FileModel/FilePointer.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using Names = std::vector<std::string>;

// Accepts any paths when it has services; records what it was asked and what it performed.
class ShareRecordingServices final : public SharingServices {
public:
    // The question is noted before the answer, and the answer ignores the paths. A test can thus
    // tell "not asked" (asked stays empty) from "asked, but nothing on offer" (one entry, empty
    // services).
    std::vector<SharingService> servicesFor(const std::vector<std::string>& paths) override {
        asked.push_back(paths);
        return services;
    }
    // Flattens one call into a single string, title first and then the paths in the order given,
    // so that one comparison checks service, files and order: "Email /home/me/a.txt
    // /home/me/b.txt".
    void perform(const SharingService& service, const std::vector<std::string>& paths) override {
        std::string call = service.title;
        for (const auto& path : paths)
            call += " " + path;
        performed.push_back(call);
    }

    // Empty unless a test fills it, which is the case that leads to the disabled placeholder item.
    std::vector<SharingService> services;
    std::vector<std::vector<std::string>> asked;
    Names performed;
};

// A view with a real list widget, so that positions can be mapped; records loads of its model.
class ShareTestView final : public PaneView {
public:
    // Container and list are the same widget here. The pointer stays owned by the view and is
    // valid as long as the view lives.
    QWidget* containerView() const override { return list.get(); }
    QWidget* listView() const override { return list.get(); }
    void ensureCurrentItemVisible() override {}
    std::optional<ostrel::Rect> currentItemRect() const override { return rect; }
    void popUpMenu(QMenu*) override {}
    void showNotification(const NotificationMessage&) override {}
    void addStatusText(const std::shared_ptr<StatusText>&) override {}
    void removeStatusText(const std::string&) override {}

    std::unique_ptr<QWidget> list = std::make_unique<QWidget>();
    // In the list widget's coordinates. Left empty it stands for a pane without a cursor row.
    std::optional<ostrel::Rect> rect;
};

class LoadRecordingListModel final : public test::CursorRowsModel {
public:
    // Notes the requested path and changes neither folder nor rows, so a test sees the request
    // itself and the model stays as show() left it.
    void load(const std::shared_ptr<FilePointer>& ptr, const std::optional<std::string>&) override {
        loads.push_back(ptr->path().rawValue());
    }

    Names loads;
};

class ShareTestPane final : public PaneContext {
public:
    std::string id() const override { return "share"; }
    // The pane knows no window. Code under test gets the window from the ActionContext, which
    // context() builds with both.
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return paneView; }
    std::shared_ptr<DisposableContainer> disposable() const override { return disposables; }

    std::shared_ptr<LoadRecordingListModel> list = std::make_shared<LoadRecordingListModel>();
    std::shared_ptr<ShareTestView> paneView = std::make_shared<ShareTestView>();
    std::shared_ptr<MutableDisposableContainer> disposables = std::make_shared<MutableDisposableContainer>();
};

// A local home and an archive, a pane over one of them, the sharing services and the menus popped up.
struct ShareFixture {
    // The paths added here are the ones the tests look up later. The links and the alias point at
    // entries of the same tree: tool at the package folder, note and its alias at a plain file.
    ShareFixture() {
        local->addFile("/home/me/a.txt");
        local->addFile("/home/me/b.txt");
        local->addFolder("/home/me/Tool.app");
        local->addSymbolicLink("/home/me/tool", "/home/me/Tool.app");
        local->addSymbolicLink("/home/me/note", "/home/me/a.txt");
        local->addAlias("/home/me/note alias", "/home/me/a.txt");
        archive->addFile("/inner/c.txt");
        archive->addFolder("/inner/Game.app");
        archive->addSymbolicLink("/inner/link", "/inner/c.txt");
        // Moves the widget off the origin, so that a menu position left in list coordinates would
        // differ from the mapped global one.
        pane->paneView->list->move(100, 200);
    }

    // Reading file info counts as file access, which the main thread has to be allowed explicitly;
    // tests run on that thread. The attributes are asked for along with stat because package and
    // application are told by flags.
    FileInfo info(test::TestFileSystem& fileSystem, const std::string& path) {
        return allowFileAccessInMainThread([&] {
            return fileSystem.file(path).readInfo(FileInfoFields::stat | FileInfoFields::darwinAttributes);
        });
    }
    // The info of a folder as a package, an application too when asked.
    FileInfo package(test::TestFileSystem& fileSystem, const std::string& path, bool application) {
        auto result = info(fileSystem, path);
        // Keeps the field set in step with the flags added below, even if the file system left the
        // attributes out of its answer.
        result.fields = result.fields | FileInfoFields::darwinAttributes;
        result.flags = result.flags | FileFlags::isPackage;
        if (application)
            result.flags = result.flags | FileFlags::isApplication;
        return result;
    }

    // The pane shows folder with rows for names (row 0 the go-up row).
    void show(test::TestFileSystem& fileSystem, const std::string& folder, const Names& names,
              std::int64_t cursor) {
        // Names start at row 1: with {"a.txt", "b.txt"}, cursor 1 is a.txt and a selection of {2}
        // is b.txt. The selection is not touched here, so tests set it separately.
        auto& list = *pane->list;
        list.folder = info(fileSystem, folder);
        list.rows = {ListModelItem::up(info(fileSystem, "/"))};
        for (const auto& name : names)
            list.rows.push_back(ListModelItem::file(info(fileSystem, folder + "/" + name)));
        list.cursor = cursor;
    }

    // The context shares ownership of both panes. Once a test has reset pane, a new context would
    // carry a null one, so a weak context for a closed pane has to be made before the reset.
    ActionContext context(ActionArgs::Map args = {}) const {
        return ActionContext(window, pane, other, args);
    }

    ShareAction action() {
        // Both callbacks capture this, so the action must not outlive the fixture.
        return ShareAction({[this] { return std::shared_ptr<SharingServices>(sharing); },
                            [this](std::unique_ptr<QMenu> menu, QPoint position) {
                                // Takes ownership of the menu in place of popping it up: no event
                                // loop runs, and the items stay alive for the test to inspect and
                                // trigger.
                                shown = std::move(menu);
                                shownAt = position;
                            }});
    }

    // Needs a menu in shown; the tests assert that first. A disabled item gets a suffix, so that
    // one list of strings checks title and state together.
    Names shownTitles() const {
        Names titles;
        for (const QAction* item : shown->actions())
            titles.push_back(item->text().toStdString() + (item->isEnabled() ? "" : " (disabled)"));
        return titles;
    }

    // Declared first, so that it is built before the panes create their widgets and destroyed
    // after the panes and the menu are gone. Qt widgets need a living application object.
    test::WidgetApplication app;
    std::shared_ptr<test::FakeWindow> window = test::FakeWindow::make();
    std::shared_ptr<ShareTestPane> pane = std::make_shared<ShareTestPane>();
    std::shared_ptr<ShareTestPane> other = std::make_shared<ShareTestPane>();
    std::shared_ptr<ShareRecordingServices> sharing = std::make_shared<ShareRecordingServices>();
    std::unique_ptr<QMenu> shown;
    QPoint shownAt;
    std::shared_ptr<test::TestFileSystem> local = test::TestFileSystem::make({.isLocal = true});
    // Neither local nor given any features, which makes it the counterpart for checks that hold
    // for local files alone.
    std::shared_ptr<test::TestFileSystem> archive =
        test::TestFileSystem::make({.name = "a.zip", .features = {}});
};

TEST(ShareActionTest, ApplicableWithSourcesOrActiveLocalFiles) {
    struct Case {
        const char* name;
        bool inArchive;
        std::int64_t cursor;
        std::set<std::int64_t> selected;
        ActionArgs::Map args;
        bool expected;
    };
    // The cursor counts the go-up row: 0 is that row and 1 is the first file. In the second case
    // the selection {2} supplies b.txt although the cursor has no file of its own. The last case
    // passes because the source is named in the arguments, whatever the pane shows.
    const std::vector<Case> cases{
        {"cursor on a local file", false, 1, {}, {}, true},
        {"go-up row with a selection", false, 0, {2}, {}, true},
        {"go-up row alone", false, 0, {}, {}, false},
        {"archive without src", true, 1, {}, {}, false},
        {"archive with src", true, 1, {}, {{"src", ostrel::AnyLuaValue("/home/me/a.txt")}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so that no selection or folder carries over.
        ShareFixture f;
        if (c.inArchive)
            f.show(*f.archive, "/inner", {"c.txt"}, c.cursor);
        else
            f.show(*f.local, "/home/me", {"a.txt", "b.txt"}, c.cursor);
        f.pane->list->selected = c.selected;
        EXPECT_EQ(f.action().isApplicable(f.context(c.args)), c.expected);
    }
}

TEST(ShareActionTest, MenuOffersTheServicesForTheSelectionAtTheCursorRow) {
    ShareFixture f;
    f.sharing->services = {{"Email", "mail-message-new"}};
    f.show(*f.local, "/home/me", {"a.txt", "b.txt"}, 0);
    f.pane->list->selected = {1, 2};
    // The row covers y 40 to 60, so its middle is 40 + 20 / 2 = 50. The expected point below is
    // that middle, 10 in from the left edge, mapped to the screen by the list widget.
    f.pane->paneView->rect = ostrel::Rect{{0, 40}, {300, 20}};
    f.action().apply(f.context());

    ASSERT_TRUE(f.shown);
    EXPECT_EQ(f.shownAt, f.pane->paneView->list->mapToGlobal(QPoint(10, 50)));
    EXPECT_EQ(f.shownTitles(), Names{"Email"});
    // The service runs when the item is triggered, after apply() has returned, so the menu item
    // must hold on to the paths itself.
    f.shown->actions().front()->trigger();
    EXPECT_EQ(f.sharing->performed, Names{"Email /home/me/a.txt /home/me/b.txt"});

    // Without a cursor row nothing pops up.
    f.shown.reset();
    // The old menu was dropped just before, so a menu found after this apply() could come from
    // nowhere else.
    f.pane->paneView->rect.reset();
    f.action().apply(f.context());
    EXPECT_FALSE(f.shown);
}

TEST(ShareActionTest, OnlyLocalSourcesAreOfferedAndNoServiceGivesOneDisabledItem) {
    ShareFixture f;
    f.show(*f.local, "/home/me", {"a.txt"}, 1);
    // Gives the other pane an archive folder, so that a source marked "target" belongs to the
    // archive while "active" ones are local.
    f.other->list->folder = f.info(*f.archive, "/inner");
    f.pane->paneView->rect = ostrel::Rect{{0, 0}, {300, 20}};
    const auto source = [](const char* path, const char* fs) {
        return ostrel::AnyLuaValue(
            ActionArgs::Map{{"path", ostrel::AnyLuaValue(path)}, {"fs", ostrel::AnyLuaValue(fs)}});
    };
    // The archive file sits between two local ones, and those are in reverse alphabetical order.
    // The expected list thus shows that the archive file is dropped and that the rest keep the
    // given order.
    const std::vector<ostrel::AnyLuaValue> sources{source("/home/me/b.txt", "active"),
                                                   source("/inner/c.txt", "target"),
                                                   source("/home/me/a.txt", "active")};
    f.action().apply(f.context({{"src", ostrel::AnyLuaValue(sources)}}));
    ASSERT_EQ(f.sharing->asked.size(), 1u);
    EXPECT_EQ(f.sharing->asked.front(), (Names{"/home/me/b.txt", "/home/me/a.txt"}));
    ASSERT_TRUE(f.shown);
    EXPECT_EQ(f.shownTitles(), Names{"No Sharing Services (disabled)"});
}

// The cursor row as a test sets it; absent for "no cursor row".
struct ContributorCase {
    const char* name;
    std::vector<FileInfo> infos;
    // Empty when the link's target has not been loaded, or when the file is no link.
    std::optional<FileInfo> linkTarget;
    bool hasCursorRow;
    Names expected;
};

TEST(CoreOpenWithHandlerContributorTest, EntriesFollowTheFileKind) {
    ShareFixture f;
    // The same folder serves as application and as plain package; the two infos differ just in the
    // isApplication flag.
    const auto app = f.package(*f.local, "/home/me/Tool.app", true);
    const auto plainPackage = f.package(*f.local, "/home/me/Tool.app", false);
    const auto link = f.info(*f.local, "/home/me/tool");
    const auto fileLink = f.info(*f.local, "/home/me/note");
    const auto alias = f.info(*f.local, "/home/me/note alias");
    const auto text = f.info(*f.local, "/home/me/a.txt");
    const Names navigation{"Navigate to Original File", "Navigate to Original File in New Tab"};
    // A loaded target adds its own entries ahead of the navigation ones. Packages need a local
    // file system to get entries, while links offer navigation in the archive too. Two files give
    // nothing, even if both are applications.
    const std::vector<ContributorCase> cases{
        {"application", {app}, {}, true, {"Show Package Contents", "Launch Application"}},
        {"package only", {plainPackage}, {}, true, {"Show Package Contents"}},
        {"link to an application, target loaded",
         {link},
         app,
         true,
         {"Show Package Contents", "Launch Application", navigation[0], navigation[1]}},
        {"link, target not loaded", {link}, {}, true, navigation},
        {"link to a plain file", {fileLink}, text, true, navigation},
        {"alias", {alias}, {}, true, navigation},
        {"package in an archive", {f.package(*f.archive, "/inner/Game.app", true)}, {}, true, {}},
        {"link in an archive", {f.info(*f.archive, "/inner/link")}, {}, true, navigation},
        {"plain file", {text}, {}, true, {}},
        {"two files", {app, app}, {}, true, {}},
        {"no cursor row", {app}, {}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A filled pixmap makes an icon that is not null, which the check on the handlers' icons
        // depends on.
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        // The workspace and lookup slots may stay null here because the handlers are listed and
        // never applied.
        CoreOpenWithHandlerContributor contributor(
            {[&](const ActionContext&) -> std::optional<CoreOpenWithHandlerContributor::CursorRow> {
                 if (!c.hasCursorRow)
                     return std::nullopt;
                 return CoreOpenWithHandlerContributor::CursorRow{QIcon(pixmap), c.linkTarget};
             },
             nullptr, nullptr});
        Names names;
        for (const auto& handler : contributor.handlers(c.infos, f.context())) {
            names.push_back(handler->name());
            // Every entry carries the cursor row's icon, except the generic folder of package contents.
            if (handler->name() != "Show Package Contents") {
                EXPECT_TRUE(handler->icon() && !handler->icon()->isNull()) << handler->name();
            }
        }
        EXPECT_EQ(names, c.expected);
    }
}

// Records applications launched with their files.
class LaunchRecordingWorkspace final : public Workspace {
public:
    void openWithDefaultApplications(const std::vector<std::string>&, Completion) override {}
    // Notes the application and the number of files, then answers at once with an empty error,
    // which means success.
    void openWithApplication(const std::string& application, const std::vector<std::string>& paths,
                             Completion done) override {
        launches.push_back(application + " with " + std::to_string(paths.size()));
        done({});
    }
    Names launches;
};

TEST(CoreOpenWithHandlersTest, ShowPackageContentsAndLaunch) {
    ShareFixture f;
    const auto app = f.package(*f.local, "/home/me/Tool.app", true);
    ShowPackageContentsHandler contents;
    contents.apply({app}, f.context().toWeak());
    EXPECT_EQ(f.pane->list->loads, Names{"/home/me/Tool.app"});

    auto workspace = std::make_shared<LaunchRecordingWorkspace>();
    // The handler is given a function that yields the workspace, and the recorder is captured by
    // value so it lives as long as that function.
    LaunchOpenWithHandler launch(std::nullopt, [workspace] { return std::shared_ptr<Workspace>(workspace); });
    launch.apply({app}, f.context().toWeak());
    launch.apply({f.package(*f.archive, "/inner/Game.app", true)}, f.context().toWeak());
    // The package is itself the application, so it is launched with 0 files. The one from the
    // archive leaves no record.
    EXPECT_EQ(workspace->launches, Names{"/home/me/Tool.app with 0"});

    // Chosen after the pane closed: contents needs the pane and does nothing; launching needs none.
    const auto weak = f.context().toWeak();
    // The weak context does not keep the pane alive, so this closes it. The launch below still
    // adds a second record.
    f.pane.reset();
    contents.apply({app}, weak);
    launch.apply({app}, weak);
    EXPECT_EQ(workspace->launches.size(), 2u);
}

TEST(CoreOpenWithHandlersTest, NavigationRunsTheActionFoundByIdWithTheFileAsSource) {
    ShareFixture f;
    // The archive has to be the active pane's file system, because a source from it is passed on
    // as a path within that pane.
    f.show(*f.archive, "/inner", {"link"}, 1);
    auto direct = std::make_shared<test::TestAction>("core.navigate.original", "Navigate");
    auto inTab = std::make_shared<test::TestAction>("core.navigate.original.tab", "Navigate in Tab");
    Names asked;
    // Notes each id asked for, then gives the matching action, or null for an unknown id.
    const auto lookup = [&](const std::string& id) -> std::shared_ptr<Action> {
        asked.push_back(id);
        return id == direct->id() ? direct : id == inTab->id() ? inTab : nullptr;
    };

    const auto localLink = f.info(*f.local, "/home/me/tool");
    const auto archiveLink = f.info(*f.archive, "/inner/link");
    // The second argument picks the id: false asks for the plain action, true for the one that
    // opens a tab.
    NavigateToOriginalFile(std::nullopt, false, lookup).apply({localLink}, f.context().toWeak());
    NavigateToOriginalFile(std::nullopt, true, lookup).apply({archiveLink}, f.context().toWeak());
    EXPECT_EQ(asked, (Names{"core.navigate.original", "core.navigate.original.tab"}));

    // A local file goes as its path, one of another file system as a path in the active pane's.
    ASSERT_EQ(direct->record->applied, 1);
    EXPECT_EQ(direct->record->contexts.front().args["src"]->as<std::string>(), "/home/me/tool");
    ASSERT_EQ(inTab->record->applied, 1);
    // Reads the source back through the arguments, so the check covers the round trip to the same
    // file and not how the value is written.
    const auto inArchive = inTab->record->contexts.front().args.getSource();
    ASSERT_TRUE(inArchive);
    EXPECT_EQ(*inArchive, archiveLink.file);

    // A missing action or a closed pane runs nothing.
    NavigateToOriginalFile(std::nullopt, false, [](const std::string&) {
        return nullptr;
    }).apply({localLink}, f.context().toWeak());
    const auto weak = f.context().toWeak();
    // Recorded contexts can share ownership of the pane. Unless they are dropped first, the reset
    // below would not close it and the weak context could still find it.
    direct->record->contexts.clear();
    inTab->record->contexts.clear();
    f.pane.reset();
    NavigateToOriginalFile(std::nullopt, false, lookup).apply({localLink}, weak);
    // Still the one run from above: neither the lookup that gave null nor the closed pane added
    // another.
    EXPECT_EQ(direct->record->applied, 1);
}

} // namespace
} // namespace tovra
