/*
 * Checks the tab bar of a pane side: what its data source reads, how its delegate selects, closes
 * and reorders tabs, and how the tab menu is built and run. PaneTabTest fills a repository with
 * one recording action for each named menu entry and only then attaches the tab bars to it. A test
 * can therefore trigger a menu item and read from the action's record which context it received.
 */
#include "Tovra/Panes/PaneTabDelegate.h"

#include "Tovra/Panes/PaneTab.h"
#include "Tovra/Panes/TabBarViewDataSourceImpl.h"
#include "Tovra/tests/ActionsByIdRepository.h"
#include "Tovra/tests/TabFixtures.h"
#include "TovraApi/FileModel/FileInfo.h"

#include <QMenu>

namespace tovra {
namespace {

using test::tabs::TabPane;
using test::tabs::TabTest;
using L = std::vector<std::string>;

using enum TabPosition;

// A pointer that is neither resolved nor resolvable here.
class StoredPointer final : public FilePointer {
public:
    bool isLocal() const override { return false; }
    Path path() const override { return Path::get("/archive.zip/inner"); }
    std::optional<SerializedFilePointer> serialize() const override { return std::nullopt; }
    // With no file to be had there is no file system to ask, so the tab counts as not virtual,
    // though the path leads into an archive. The title still comes from the last part of the path,
    // "inner".
    std::optional<File> deserialize() const override { return std::nullopt; }
};

class PaneTabTest : public TabTest {
protected:
    void SetUp() override {
        TabTest::SetUp();
        for (const auto& id : PaneTabDelegate::contextActionIds()) {
            // An empty id marks the place of a separator and has no action.
            if (id.empty())
                continue;
            // The at() lookup throws for an id missing from names, so a menu action added without
            // a title here fails in SetUp.
            auto action = std::make_shared<test::TestAction>(id, names.at(id));
            // The map and the repository share one object, so its record shows what the menu
            // triggered.
            actions[id] = action;
            repository->byId[id] = action;
        }
        tabs().attachTabBars(*repository);
    }
    // A recorded context holds the window, whose tab bars hold the actions: drop the records.
    void TearDown() override {
        for (auto& [id, action] : actions)
            action->record->contexts.clear();
        TabTest::TearDown();
    }
    // The cast to a reference throws if the bar has a delegate of another type, so a wrong setup
    // does not go on with a null pointer.
    PaneTabDelegate& delegate() { return dynamic_cast<PaneTabDelegate&>(*delegatePointer()); }
    TabBarViewDelegate* delegatePointer() { return bar().delegate().get(); }
    TabBarView& bar() { return *window->left.tabBar; }
    // Item titles of the menu, "-" for a separator.
    static L entries(const QMenu& menu) {
        L result;
        for (const QAction* item : menu.actions())
            result.push_back(item->isSeparator() ? "-" : item->text().toStdString());
        return result;
    }

    const std::map<std::string, std::string> names{
        {"core.tab.new", "New Tab"},
        {"core.tab.close", "Close Tab"},
        {"core.tab.close.other", "Close Other Tabs"},
        {"core.tabs.close.left", "Close Tabs to Left"},
        {"core.tabs.close.right", "Close Tabs to Right"},
        {"core.path.folder", "Copy Folder Path"},
        {"core.favorites.add", "Add to Favorites"},
    };
    std::map<std::string, std::shared_ptr<test::TestAction>> actions;
    std::shared_ptr<test::ActionsByIdRepository> repository = std::make_shared<test::ActionsByIdRepository>();
};

TEST_F(PaneTabTest, ATabIsVirtualOnlyForAResolvedFileOfAVirtualFileSystem) {
    auto archive = test::TestFileSystem::make();
    // Lying on top of another file system is what makes this one virtual; files, used for the
    // plain case, is the one below it.
    archive->setUnderlyingFileSystem(files);
    struct Case {
        std::string what;
        std::shared_ptr<FilePointer> pointer;
        std::string title;
        bool isVirtual;
    };
    const std::vector<Case> cases{
        {"resolved, virtual", std::make_shared<ResolvedFilePointer>(archive->get(Path::get("/docs"))), "docs",
         true},
        {"resolved, plain", std::make_shared<ResolvedFilePointer>(files->get(Path::get("/home/me"))), "me",
         false},
        {"stored", std::make_shared<StoredPointer>(), "inner", false},
    };
    for (const auto& c : cases) {
        const PaneTab tab(std::make_shared<TabPane>(state("p"), window), *c.pointer);
        EXPECT_EQ(tab.title(), c.title) << c.what;
        EXPECT_EQ(tab.isVirtual(), c.isVirtual) << c.what;
    }
}

TEST_F(PaneTabTest, TheBarReadsTheSideAndItsTitles) {
    append(left, "a");
    append(left, "b", true);
    const auto& source = *bar().dataSource();
    EXPECT_EQ(source.count(), 2);
    EXPECT_EQ(source.activeIndex(), 1);
    EXPECT_EQ(source.item(0)->title(), "a");
    // A negative index counts from the end, so with two tabs -1 is "b". Index 2 is past the end
    // and gives null.
    EXPECT_EQ(source.item(-1)->title(), "b");
    EXPECT_EQ(source.item(2), nullptr);
    // The source is not asked to reload: the new title and flag must show through on the next
    // read.
    panes().tab("a")->setTitle("renamed", true);
    EXPECT_EQ(source.item(0)->title(), "renamed");
    EXPECT_TRUE(source.item(0)->isVirtual());
}

TEST_F(PaneTabTest, DraggingTheThirdTabFirstRebuildsTheSide) {
    showWindow();
    for (const std::string id : {"a", "b", "c"})
        append(left, id);
    append(TabPosition::right, "r");
    // Three tabs in 300 pixels take 100 each, so x = 250 is on the third, 150 on the second and 10
    // on the first. The drag passes over the middle tab before it reaches the front.
    bar().resize(300, 24);
    bar().mouseDown(QPointF(250, 10)); // selects "c"
    EXPECT_EQ(shown(left), "c");
    bar().mouseDragged(QPointF(150, 10));
    bar().mouseDragged(QPointF(10, 10));
    bar().mouseUp(QPointF(10, 10));
    EXPECT_EQ(ids(left), (L{"c", "a", "b"}));
    EXPECT_EQ(switcher(left).current(), 0);
    EXPECT_EQ(shown(left), "c");
    // Order, current page and lookup by index are checked separately, since a rebuild has to keep
    // all of them in step: "a" moves from index 0 to 1.
    EXPECT_EQ(tabs().getTab(left, 1)->id(), "a");
    EXPECT_EQ(QApplication::focusWidget(), pane("c")->list()) << "not the other side's list";
}

TEST_F(PaneTabTest, SelectingAndClosingByIndex) {
    showWindow();
    for (const std::string id : {"a", "b", "c"})
        append(left, id);
    delegate().selectTab(-1);
    EXPECT_EQ(shown(left), "c");
    EXPECT_EQ(QApplication::focusWidget(), pane("c")->list());
    // With three tabs the valid indexes run from -3 to 2, so 3 and -4 are the nearest ones
    // outside. Selecting, closing and the menu must all ignore them.
    for (const int outside : {3, -4}) {
        delegate().selectTab(outside);
        delegate().closeTab(outside);
        delegate().showTabMenu(outside, QPoint());
    }
    EXPECT_EQ(shown(left), "c");
    EXPECT_EQ(ids(left), (L{"a", "b", "c"}));
    delegate().closeTab(0);
    EXPECT_EQ(ids(left), (L{"b", "c"}));
}

TEST_F(PaneTabTest, TheMenuHoldsTheApplicableActionsWithoutStraySeparators) {
    append(left, "a");
    const auto a = pane("a");
    // This pane has no folder yet, so the menu has the general title "Tab". Once a folder is set
    // below, its name, "me", is the title.
    const auto full = delegate().makeTabMenu(a);
    EXPECT_EQ(full->title(), "Tab");
    EXPECT_EQ(entries(*full), (L{"New Tab", "-", "Close Tab", "Close Other Tabs", "Close Tabs to Left",
                                 "Close Tabs to Right", "-", "Copy Folder Path", "Add to Favorites"}));

    a->listModel->folder = FileInfo(files->get(Path::get("/home/me")));
    struct Case {
        std::set<std::string> applicable;
        L expected;
    };
    // Entries that do not apply are left out, and a separator with nothing before it goes too. In
    // the first case New Tab is missing, so the separator after it is dropped, while the one
    // between the two remaining entries stays.
    const std::vector<Case> cases{
        {{"core.tab.close.other", "core.path.folder"}, {"Close Other Tabs", "-", "Copy Folder Path"}},
        {{"core.path.folder"}, {"Copy Folder Path"}},
        {{"core.tab.new", "core.tab.close"}, {"New Tab", "-", "Close Tab", "-"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::shared_ptr<Action>> entriesOf;
        for (const auto& id : PaneTabDelegate::contextActionIds()) {
            // The full list of ids goes in each time and only the applicable flag varies, so the
            // filtering is left to makeTabMenu. A null action stands for a separator.
            entriesOf.push_back(
                id.empty() ? nullptr
                           : std::make_shared<test::TestAction>(id, names.at(id), c.applicable.contains(id)));
        }
        PaneTabDelegate filtered(&switcher(left), window, entriesOf);
        const auto menu = filtered.makeTabMenu(a);
        EXPECT_EQ(menu->title(), "me");
        EXPECT_EQ(entries(*menu), c.expected);
    }
}

TEST_F(PaneTabTest, AChosenItemRunsThroughTheWindowWithThePaneActive) {
    append(left, "a");
    append(left, "b");
    // The menu is opened on "a" while "b" is active, so the context below must take its active
    // pane from the clicked tab.
    tabs().setActivePane(pane("b"));
    const auto menu = delegate().makeTabMenu(pane("a"));
    // Separators count as menu actions: New Tab is 0, the separator 1 and Close Tab 2.
    menu->actions().at(2)->trigger(); // "Close Tab"
    EXPECT_EQ(window->ran, L{"core.tab.close"});
    const auto& record = *actions.at("core.tab.close")->record;
    ASSERT_EQ(record.applied, 1);
    EXPECT_EQ(record.contexts[0].activePane, pane("a"));
    EXPECT_EQ(record.contexts[0].inactivePane, nullptr);
    EXPECT_EQ(record.contexts[0].window, window);
}

TEST_F(PaneTabTest, UnregisteredActionsAreLeftOutOfTheMenu) {
    repository->byId.erase("core.tab.new");
    const auto entries = PaneTabDelegate::contextActions(*repository);
    // One of nine places is gone. An unregistered id leaves no null behind, since null means a
    // separator: the list now begins with the separator that followed New Tab, and Close Tab comes
    // next.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0], nullptr);
    EXPECT_EQ(entries[1]->id(), "core.tab.close");
}

} // namespace
} // namespace tovra
