/*
 * Builds the context menus for files and for the current folder out of fake actions, providers,
 * sharing services and a recording workspace, and compares their titles in order. The fixture owns
 * all of these and hands them to the menu actions through callbacks, while show puts a folder and
 * its rows into the left pane. A test first shows a folder, then calls buildMenu and reads the
 * titles or triggers single items. What an item did is read from counters and recorded calls in
 * the fakes. The last test asks the real sharing services about real files.
 */
#include "Tovra/Actions/Menus/ShowContextMenuAction.h"
#include "Tovra/Actions/Menus/ShowContextMenuForCurrentFolderAction.h"
#include "Tovra/Actions/Open/OpenWithAction.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/FileSystems/DiskUsageContextMenuItemProvider.h"
#include "Tovra/tests/ActionsByIdRepository.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/UI/ContextMenuItemProvider.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using Category = ContextMenuItem::Category;
using Titles = std::vector<std::string>;

// The menu's titles; a separator reads "—".
Titles contextTitles(const QMenu& menu) {
    Titles result;
    for (const QAction* item : menu.actions())
        result.push_back(item->isSeparator() ? "—" : item->text().toStdString());
    return result;
}

// Gives the first item whose whole title matches, or null. Callers that trigger the result
// directly depend on the title being in the menu.
QAction* contextItem(const QMenu& menu, const std::string& title) {
    for (QAction* item : menu.actions())
        if (item->text().toStdString() == title)
            return item;
    return nullptr;
}

// Gives fixed items for files and for folders, each naming the provider.
class FakeMenuItemProvider final : public ContextMenuItemProvider {
public:
    FakeMenuItemProvider(std::string name, std::vector<Category> categories)
        : m_name(std::move(name)), m_categories(std::move(categories)) {}

    std::vector<ContextMenuItem> itemsForFolder(const ActionContext& context) override {
        return items(context);
    }
    std::vector<ContextMenuItem> itemsForFiles(const ActionContext& context) override {
        return items(context);
    }

    // Shared with the item callbacks, which copy the pointer, so the counter stays valid in a menu
    // that outlives the provider.
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    bool sawInactivePane = false;

private:
    // Files and folders get the same items. A title is the provider's name and the category's
    // number, which shows both who added an item and into which section it belongs.
    std::vector<ContextMenuItem> items(const ActionContext& context) {
        // Once set, the flag stays set, so a single call with an inactive pane is enough to be
        // noticed after several menus.
        sawInactivePane = sawInactivePane || context.inactivePane != nullptr;
        std::vector<ContextMenuItem> result;
        for (const auto category : m_categories)
            result.emplace_back(
                m_name + " " + std::to_string(int(category)),
                [runs = runs](const ActionContext&) { ++*runs; }, category);
        return result;
    }

    std::string m_name;
    std::vector<Category> m_categories;
};

// Offers "Email" for text files only; records what it performs.
class FakeSharing final : public SharingServices {
public:
    // One path with another ending empties the whole offer. The folder /home/me/docs therefore
    // gets no service, which fits its menu having no Share item.
    std::vector<SharingService> servicesFor(const std::vector<std::string>& paths) override {
        for (const auto& path : paths)
            if (!path.ends_with(".txt"))
                return {};
        return {{"Email", {}}};
    }
    // Recorded as the title and then the paths, separated by spaces, for example "Email
    // /home/me/a.txt".
    void perform(const SharingService& service, const std::vector<std::string>& paths) override {
        std::string call = service.title;
        for (const auto& path : paths)
            call += " " + path;
        performed.push_back(call);
    }
    std::vector<std::string> performed;
};

// Records the folders the file manager was asked to show.
class RevealRecordingWorkspace final : public Workspace {
public:
    // Opening is accepted and ignored; only the show and properties requests leave a trace. The
    // completions passed in are not called.
    void openWithDefaultApplications(const std::vector<std::string>&, Completion) override {}
    void openWithApplication(const std::string&, const std::vector<std::string>&, Completion) override {}
    void showItems(const std::vector<std::string>& paths, Completion, WithoutFileManager) override {
        record("show", paths);
    }
    void showItemProperties(const std::vector<std::string>& paths, Completion, WithoutFileManager) override {
        record("info", paths);
    }
    std::vector<std::string> requests;

private:
    // Makes one entry per path, so a request for two paths reads as two entries.
    void record(const std::string& what, const std::vector<std::string>& paths) {
        for (const auto& path : paths)
            requests.push_back(what + " " + path);
    }
};

struct ContextMenuFixture {
    ContextMenuFixture() {
        // The names are what the menus show in most cases, but not in all: core.trash is called
        // "Trash" here and appears in the file menu as "Move to Trash".
        for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
                 {"core.open", "Open"},
                 {"core.open.folder.tab", "Open in New Tab"},
                 {"core.edit", "Edit"},
                 {"core.compress", "Compress"},
                 {"core.duplicate", "Duplicate"},
                 {"core.finder.showInfo", "Get Info"},
                 {"core.preview", "Preview"},
                 {"core.finder.reveal", "Reveal in File Manager"},
                 {"core.clipboard.copy", "Copy to Clipboard"},
                 {"core.path", "Copy Paths"},
                 {"core.rename", "Rename"},
                 {"core.trash", "Trash"},
                 {"core.delete", "Delete"},
                 {"core.new.folder", "New Folder"},
                 {"core.new.file", "New File"},
                 {"core.clipboard.paste", "Paste"},
                 {"core.edit.folder", "Edit Folder"},
                 {"core.refresh", "Refresh"},
                 {"core.path.folder", "Copy Folder Path"},
                 {"core.ext.terminal.open", "Open External Terminal Here"},
                 {"core.disk.usage", "Analyze Disk Usage"}})
            actions->byId[id] = std::make_shared<test::TestAction>(id, name);
        // Registered as not applicable, which keeps Extract out of the file menu until a test
        // replaces it. Other items, such as Duplicate, stay listed even when they do not apply.
        actions->byId["core.extract"] = std::make_shared<test::TestAction>("core.extract", "Extract", false);
        local->addFolder("/home/me/docs");
        local->addFile("/home/me/a.txt");
        local->addFile("/home/me/b.txt");
        local->addFile("/home/me/c.txt");
        archive->addFolder("/inner");
        archive->addFile("/inner/readme.txt");
        // The clipboard starts with text and no URLs, so Paste is absent from the folder menu
        // unless a test adds file URLs.
        mime->setText("plain");
    }

    // The callbacks read the fixture's members at the moment they are called, so a test may change
    // providers, clipboard or actions after creating the menu action. They capture this, so the
    // fixture has to outlive the action; the tests declare it first for that reason.
    ContextMenuActionBase::Environment environment() {
        return {[this] { return std::shared_ptr<ActionRepository>(actions); },
                [this] { return providers; },
                std::make_shared<OpenWithAction>(OpenWithAction::Environment{}),
                [this]() -> const QMimeData* { return mime.get(); },
                [this] { return std::shared_ptr<SharingServices>(sharing); },
                [this] { return std::shared_ptr<Workspace>(workspace); }};
    }

    FileInfo info(test::TestFileSystem& fileSystem, const std::string& path) {
        // Reading file information happens on the main thread here, so the read is wrapped in an
        // explicit permission for it.
        return allowFileAccessInMainThread(
            [&] { return fileSystem.file(path).readInfo(FileInfoFields::stat); });
    }

    // The pane shows folder with rows for names; the cursor on row cursor (0 is the go-up row).
    void show(test::TestFileSystem& fileSystem, const std::string& folder,
              const std::vector<std::string>& names, std::int64_t cursor) {
        // Replaces the folder, rows and cursor of the left pane but leaves its selection alone. A
        // test that needs selected rows sets them separately.
        auto& list = *panes.left->list;
        list.folder = info(fileSystem, folder);
        // The go-up row is put first in every folder, so the first name is at row 1.
        list.rows = {ListModelItem::up(info(fileSystem, "/"))};
        for (const auto& name : names)
            list.rows.push_back(ListModelItem::file(info(fileSystem, folder + "/" + name)));
        list.cursor = cursor;
    }

    // Declared first so that it is constructed before the panes and destroyed after them; Qt
    // widgets need an application object for as long as they live.
    test::WidgetApplication app;
    test::TwoPaneWindow panes;
    std::shared_ptr<test::ActionsByIdRepository> actions = std::make_shared<test::ActionsByIdRepository>();
    std::vector<std::shared_ptr<ContextMenuItemProvider>> providers;
    std::unique_ptr<QMimeData> mime = std::make_unique<QMimeData>();
    std::shared_ptr<FakeSharing> sharing = std::make_shared<FakeSharing>();
    std::shared_ptr<RevealRecordingWorkspace> workspace = std::make_shared<RevealRecordingWorkspace>();
    std::shared_ptr<test::TestFileSystem> local = test::TestFileSystem::make({.isLocal = true});
    // Has no features and is not marked local. The menus for it lack the items that change files
    // or need the file manager.
    std::shared_ptr<test::TestFileSystem> archive =
        test::TestFileSystem::make({.name = "a.zip", .features = {}});
};

TEST(ContextMenusTest, FileMenuSectionsFollowTheCursorEntry) {
    // The cursor and the selection are row indexes with the go-up row at 0. For the rows docs and
    // a.txt, cursor 1 is the folder and cursor 2 the file.
    struct Case {
        const char* name;
        bool inArchive;
        std::vector<std::string> rows;
        std::int64_t cursor;
        std::vector<std::int64_t> selected;
        Titles expected;
    };
    // A folder gets Open in New Tab, while files get Edit and Share instead. Selecting three files
    // gives the same titles as a single one. Each section ends with a separator, the last one
    // included, and a section with nothing in it leaves no second separator behind.
    const std::vector<Case> cases{
        {"local folder",
         false,
         {"docs", "a.txt"},
         1,
         {},
         {"Open", "Open in New Tab", "Open With", "—", "Compress", "Duplicate", "—", "Get Info", "Preview",
          "Reveal in File Manager", "—", "Copy to Clipboard", "Copy Paths", "—", "Rename", "Move to Trash",
          "Delete", "—"}},
        {"plain file",
         false,
         {"docs", "a.txt"},
         2,
         {},
         {"Open", "Open With", "Edit", "—", "Compress", "Duplicate", "—", "Get Info", "Preview",
          "Reveal in File Manager", "Share", "—", "Copy to Clipboard", "Copy Paths", "—", "Rename",
          "Move to Trash", "Delete", "—"}},
        {"three selected",
         false,
         {"a.txt", "b.txt", "c.txt"},
         1,
         {1, 2, 3},
         {"Open", "Open With", "Edit", "—", "Compress", "Duplicate", "—", "Get Info", "Preview",
          "Reveal in File Manager", "Share", "—", "Copy to Clipboard", "Copy Paths", "—", "Rename",
          "Move to Trash", "Delete", "—"}},
        // Read-only and not local: no information, clipboard or changing items, and never two separators.
        {"inside an archive",
         true,
         {"readme.txt"},
         1,
         {},
         {"Open", "Open With", "Edit", "—", "Compress", "Duplicate", "—", "Copy Paths", "—"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps rows and selection from carrying over to the next.
        ContextMenuFixture f;
        if (c.inArchive)
            f.show(*f.archive, "/inner", c.rows, c.cursor);
        else
            f.show(*f.local, "/home/me", c.rows, c.cursor);
        // Set after show, which does not touch the selection; the vector is turned into the list's
        // own set of row indexes.
        f.panes.left->list->selected = {c.selected.begin(), c.selected.end()};
        const ShowContextMenuAction action(f.environment());
        ASSERT_TRUE(action.isApplicable(f.panes.context()));
        const auto menu = action.buildMenu(f.panes.context());
        ASSERT_TRUE(menu);
        EXPECT_EQ(contextTitles(*menu), c.expected);
    }
}

TEST(ContextMenusTest, FileMenuNeedsACursorEntryAndPlacesContributedItems) {
    ContextMenuFixture f;
    // Cursor 0 is the go-up row, so there is a folder but no entry to build a menu for, and
    // buildMenu gives null.
    f.show(*f.local, "/home/me", {"a.txt"}, 0);
    const ShowContextMenuAction action(f.environment());
    EXPECT_EQ(action.id(), "core.context.menu");
    EXPECT_EQ(action.shortName(), "Context Menu");
    // The go-up row has no file information.
    EXPECT_FALSE(action.buildMenu(f.panes.context()));

    f.show(*f.local, "/home/me", {"a.txt"}, 1);
    // Replaces the inapplicable action after the menu action was created. Extract then appears
    // between Compress and Duplicate, which shows that the actions are looked up while the menu is
    // being built.
    f.actions->byId["core.extract"] = std::make_shared<test::TestAction>("core.extract", "Extract", true);
    auto first = std::make_shared<FakeMenuItemProvider>("first", std::vector{Category::info, Category::new_});
    auto second =
        std::make_shared<FakeMenuItemProvider>("second", std::vector{Category::info, Category::misc});
    // The order matters: both providers add to the info section, and the expected menu lists the
    // first one's item before the second one's.
    f.providers = {first, second};
    const auto menu = action.buildMenu(f.panes.context());
    // The number is taken from the enum and not written out, so the expected titles stay right if
    // the categories are renumbered. This item comes before Open with no separator between them,
    // info items close the section that starts with Get Info, and the misc item follows the last
    // separator.
    const std::string newItem = "first " + std::to_string(int(Category::new_));
    const std::string info = std::to_string(int(Category::info));
    EXPECT_EQ(contextTitles(*menu), (Titles{newItem,
                                            "Open",
                                            "Open With",
                                            "Edit",
                                            "—",
                                            "Compress",
                                            "Extract",
                                            "Duplicate",
                                            "—",
                                            "Get Info",
                                            "Preview",
                                            "Reveal in File Manager",
                                            "Share",
                                            "first " + info,
                                            "second " + info,
                                            "—",
                                            "Copy to Clipboard",
                                            "Copy Paths",
                                            "—",
                                            "Rename",
                                            "Move to Trash",
                                            "Delete",
                                            "—",
                                            "second " + std::to_string(int(Category::misc))}));
    // Providers are asked without the inactive pane.
    EXPECT_FALSE(first->sawInactivePane);
}

TEST(ContextMenusTest, ChosenItemsRunWithTheLiveContextOnly) {
    ContextMenuFixture f;
    f.show(*f.local, "/home/me", {"a.txt"}, 1);
    // Makes Duplicate inapplicable. It still appears in the menu, so that choosing it can be
    // tested below.
    f.actions->byId["core.duplicate"] =
        std::make_shared<test::TestAction>("core.duplicate", "Duplicate", false);
    auto provider = std::make_shared<FakeMenuItemProvider>("mine", std::vector{Category::util});
    f.providers = {provider};
    const ShowContextMenuAction action(f.environment());

    const auto menu = action.buildMenu(f.panes.context());
    contextItem(*menu, "Open")->trigger();
    // Keeps its own pointer to the action, because its record is read again after the pane is
    // gone.
    const auto open = std::static_pointer_cast<test::TestAction>(f.actions->byId["core.open"]);
    EXPECT_EQ(open->record->applied, 1);
    // A built-in item that does not apply is reported by the window and does nothing else.
    contextItem(*menu, "Duplicate")->trigger();
    // Comparing the whole list also shows that triggering Open before it reported nothing.
    EXPECT_EQ(f.panes.window->reports, Titles{"'Duplicate' can't be run in this context."});
    contextItem(*menu, "mine " + std::to_string(int(Category::util)))->trigger();
    EXPECT_EQ(*provider->runs, 1);
    // Share is a submenu whose first entry is the one service the fake offers for a .txt file.
    contextItem(*menu, "Share")->menu()->actions().at(0)->trigger();
    EXPECT_EQ(f.sharing->performed, std::vector<std::string>{"Email /home/me/a.txt"});

    // The tab closed while the menu was open: nothing runs.
    open->record->contexts.clear();
    // Together with clearing the recorded contexts above, this and the next line drop the
    // references to the pane that the test can reach. One left over could keep the pane alive, and
    // the items would still find a context to run in.
    f.panes.window->manager->active.reset();
    f.panes.left.reset();
    contextItem(*menu, "Open")->trigger();
    contextItem(*menu, "mine " + std::to_string(int(Category::util)))->trigger();
    // Both counts stay at 1 from the first round, although the menu still exists and its items
    // were triggered again.
    EXPECT_EQ(open->record->applied, 1);
    EXPECT_EQ(*provider->runs, 1);
}

TEST(ContextMenusTest, FolderMenuSectionsFollowTheFolder) {
    // The flag fileUrls decides what is on the clipboard, and contributed lists the categories the
    // fake provider fills.
    struct Case {
        const char* name;
        bool inArchive;
        bool fileUrls;
        std::vector<Category> contributed;
        Titles expected;
    };
    const std::string processors = "extra " + std::to_string(int(Category::processors));
    // Paste depends on file URLs being on the clipboard. A processors item forms a section of its
    // own after Refresh, with a separator on both sides. Inside the archive the items for
    // creating, pasting, information, revealing and the terminal are gone, yet the menu does not
    // begin with a separator although its first section is empty.
    const std::vector<Case> cases{
        {"local with file URLs",
         false,
         true,
         {},
         {"New Folder", "New File", "Paste", "—", "Edit Folder", "Refresh", "—", "Get Info",
          "Reveal in File Manager", "—", "Copy to Clipboard", "Copy Folder Path",
          "Open External Terminal Here", "Analyze Disk Usage", "—"}},
        {"text only on the clipboard",
         false,
         false,
         {},
         {"New Folder", "New File", "—", "Edit Folder", "Refresh", "—", "Get Info", "Reveal in File Manager",
          "—", "Copy to Clipboard", "Copy Folder Path", "Open External Terminal Here", "Analyze Disk Usage",
          "—"}},
        {"a processor after Refresh",
         false,
         false,
         {Category::processors},
         {"New Folder", "New File", "—", "Edit Folder", "Refresh", "—", processors, "—", "Get Info",
          "Reveal in File Manager", "—", "Copy to Clipboard", "Copy Folder Path",
          "Open External Terminal Here", "Analyze Disk Usage", "—"}},
        {"inside an archive",
         true,
         false,
         {},
         {"Edit Folder", "Refresh", "—", "Copy to Clipboard", "Copy Folder Path", "Analyze Disk Usage", "—"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContextMenuFixture f;
        if (c.inArchive)
            f.show(*f.archive, "/inner", {}, -1);
        else
            f.show(*f.local, "/home/me", {}, -1);
        if (c.fileUrls)
            f.mime->setUrls({QUrl::fromLocalFile("/home/me/a.txt")});
        // With an empty category list the fake adds nothing. The second provider works on the
        // fixture's own action repository, where core.disk.usage is registered.
        f.providers = {std::make_shared<FakeMenuItemProvider>("extra", c.contributed),
                       std::make_shared<DiskUsageContextMenuItemProvider>(f.actions)};
        const ShowContextMenuForCurrentFolderAction action(f.environment());
        ASSERT_TRUE(action.isApplicable(f.panes.context()));
        const auto menu = action.buildMenu(f.panes.context());
        ASSERT_TRUE(menu);
        EXPECT_EQ(contextTitles(*menu), c.expected);
    }
}

// Get Info and Reveal act on the folder the menu was built for, even when the pane moved on meanwhile.
TEST(ContextMenusTest, FolderMenuInfoItemsHandTheFolderToTheFileManager) {
    ContextMenuFixture f;
    f.show(*f.local, "/home/me", {}, -1);
    const ShowContextMenuForCurrentFolderAction action(f.environment());
    const auto menu = action.buildMenu(f.panes.context());
    ASSERT_TRUE(menu);
    // Moves the pane into docs between building the menu and using it. If the items asked the pane
    // for its folder when chosen, the requests would name /home/me/docs.
    f.show(*f.local, "/home/me/docs", {}, -1);
    // Asserted first because the lookup gives null for a missing title and the trigger calls below
    // dereference it.
    ASSERT_TRUE(contextItem(*menu, "Get Info"));
    ASSERT_TRUE(contextItem(*menu, "Reveal in File Manager"));
    contextItem(*menu, "Get Info")->trigger();
    contextItem(*menu, "Reveal in File Manager")->trigger();
    EXPECT_EQ(f.workspace->requests, (Titles{"info /home/me", "show /home/me"}));
}

TEST(ContextMenusTest, FolderMenuWithoutAFolderShowsNothing) {
    // The test never calls show, so the pane has no folder. The action has to report itself as not
    // applicable and also give null when buildMenu is called regardless.
    ContextMenuFixture f;
    const ShowContextMenuForCurrentFolderAction action(f.environment());
    EXPECT_EQ(action.id(), "core.context.menu.folder");
    EXPECT_EQ(action.deprecatedId(), "core.context.menu.here");
    EXPECT_FALSE(action.isApplicable(f.panes.context()));
    EXPECT_FALSE(action.buildMenu(f.panes.context()));
}

TEST(ContextMenusTest, EmailIsOfferedForRegularFilesOnly) {
    test::TempFolder tmp;
    const std::string file = tmp.write("a.txt", "a");
    const auto sharing = SharingServices::make();
    // The offer depends on xdg-email being installed, so the expected list is worked out at run
    // time: "Email" alone when the program is found, otherwise nothing.
    const bool hasXdgEmail = !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty();
    const auto titles = [&](const std::vector<std::string>& paths) {
        std::vector<std::string> result;
        for (const auto& service : sharing->servicesFor(paths))
            result.push_back(service.title);
        return result;
    };
    EXPECT_EQ(titles({file}), hasXdgEmail ? std::vector<std::string>{"Email"} : std::vector<std::string>{});
    // A single folder among the paths withdraws the offer for the regular file as well.
    EXPECT_TRUE(titles({file, tmp.path()}).empty());
    EXPECT_TRUE(titles({tmp / "missing"}).empty());
    // With no paths there is nothing to send, so nothing is offered, unlike in the fake above,
    // which would answer "Email" for an empty list.
    EXPECT_TRUE(titles({}).empty());
}

} // namespace
} // namespace tovra
