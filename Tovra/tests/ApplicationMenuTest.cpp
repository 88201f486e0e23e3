/*
 * Tests the application's menus: merging configured entries into a bar, building the standard bar
 * from known actions, enabling and setting up items, and giving the keyboard back after a menu
 * closes. Items are tied to actions through MenuActionMenuItem, and the functions under test find
 * the action from the item. A window that may be null decides what is enabled and where a chosen
 * action runs. Bars are turned into lists of strings for comparison. The widgets need a running Qt
 * application, so each test has one before it creates its first menu.
 */
#include "Tovra/Shell/ApplicationMenu.h"

#include "Tovra/tests/ActionsByIdRepository.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/GlobalAction.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace tovra::test {

// Its apply() takes no context, so it can run when there is no window. The counter is mutable
// because apply() is const.
class CountingGlobalAction final : public GlobalAction {
public:
    std::string id() const override { return "test.global"; }
    std::string name() const override { return "Global"; }
    void apply() const override { ++applied; }
    mutable int applied = 0;
};

// An action that records the contexts a menu set it up with.
class SetUpAction final : public Action {
public:
    explicit SetUpAction(std::string id) : m_id(std::move(id)) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_id; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext&) const override {}
    void setup(QAction& item, const ActionContext& context) const override {
        ++setups;
        // Leaves a trace on the item itself: it becomes checkable only if the context it was set
        // up with had an active pane.
        item.setCheckable(context.activePane != nullptr);
    }
    mutable int setups = 0;

private:
    std::string m_id;
};

// A configured entry: an action item titled `title`, or a group of such items.
class FakeMenuEntry final : public ApplicationMenuItem {
public:
    // With gives set to false the entry yields no item, which the merge has to cope with.
    FakeMenuEntry(std::string title, std::vector<std::string> children = {}, bool gives = true)
        : m_title(std::move(title)), m_children(std::move(children)), m_gives(gives) {}

    // configure is called for the items a user can choose, that is the plain item or the children
    // of a group, but not for the item that opens the group's submenu.
    QAction* menuItem(const ActionContext&, const std::function<void(QAction&)>& configure,
                      QObject* parent) const override {
        if (!m_gives)
            return nullptr;
        auto* item = new QAction(QString::fromStdString(m_title), parent);
        if (m_children.empty()) {
            configure(*item);
            return item;
        }
        // The cast gives null if the parent is no widget, and the submenu is then created without
        // a parent.
        auto* submenu = new QMenu(QString::fromStdString(m_title), qobject_cast<QWidget*>(parent));
        for (const auto& child : m_children) {
            auto* childItem = submenu->addAction(QString::fromStdString(child));
            configure(*childItem);
        }
        item->setMenu(submenu);
        return item;
    }

private:
    std::string m_title;
    std::vector<std::string> m_children;
    bool m_gives;
};

// "Title[a,b,-,c]" for each top-level item; a plain item by its title alone.
std::vector<std::string> describe(const QMenuBar& bar) {
    // The brackets tell an empty menu from a plain item: "Empty[]" against "Run". Only one level
    // is listed, so a submenu inside a menu shows as its title.
    std::vector<std::string> result;
    for (const QAction* item : bar.actions()) {
        std::string text = item->text().toStdString();
        if (const QMenu* menu = item->menu()) {
            text += "[";
            bool first = true;
            for (const QAction* child : menu->actions()) {
                text += (first ? "" : ",") +
                        (child->isSeparator() ? std::string("-") : child->text().toStdString());
                first = false;
            }
            text += "]";
        }
        result.push_back(text);
    }
    return result;
}

// The application is the first member, so it exists before the panes and the widgets of a test
// body and outlives them.
class ApplicationMenuTest : public testing::Test {
protected:
    // Top level: File[open,save], Empty[], Window[next], Help[docs].
    std::unique_ptr<QMenuBar> makeBar() {
        auto bar = std::make_unique<QMenuBar>();
        // "Empty" shows a merge that needs no separator, and "Window" and "Help" are the last two
        // menus, before which new entries land.
        const std::pair<const char*, std::vector<const char*>> menus[] = {
            {"File", {"open", "save"}}, {"Empty", {}}, {"Window", {"next"}}, {"Help", {"docs"}}};
        for (const auto& [title, items] : menus) {
            auto* menu = bar->addMenu(title);
            for (const char* item : items)
                menu->addAction(item);
        }
        return bar;
    }

    WidgetApplication app;
    TwoPaneWindow panes;
};

TEST_F(ApplicationMenuTest, MergesConfiguredEntries) {
    using Entries = std::vector<std::shared_ptr<const ApplicationMenuItem>>;
    const auto group = [](std::string title, std::vector<std::string> children) {
        return std::make_shared<FakeMenuEntry>(std::move(title), std::move(children));
    };
    // The fourth case follows from the rules of the first and third: the first "Tools" creates a
    // menu before the last two, the second finds that menu with items in it and goes to its top,
    // so b1 comes before a1 and a2.
    const struct {
        const char* what;
        Entries entries;
        std::vector<std::string> expected;
    } cases[] = {
        {"a group titled like a menu with items goes to its top, then a separator",
         {group("File", {"new", "close"})},
         {"File[new,close,-,open,save]", "Empty[]", "Window[next]", "Help[docs]"}},
        {"into an empty menu no separator",
         {group("Empty", {"x"})},
         {"File[open,save]", "Empty[x]", "Window[next]", "Help[docs]"}},
        {"a plain item lands before the last two",
         {std::make_shared<FakeMenuEntry>("Run")},
         {"File[open,save]", "Empty[]", "Run", "Window[next]", "Help[docs]"}},
        {"two new groups of one title: the second's entries, a separator, the first's",
         {group("Tools", {"a1", "a2"}), group("Tools", {"b1"})},
         {"File[open,save]", "Empty[]", "Tools[b1,-,a1,a2]", "Window[next]", "Help[docs]"}},
        {"an entry that gives nothing is skipped",
         {std::make_shared<FakeMenuEntry>("Nothing", std::vector<std::string>{}, false)},
         {"File[open,save]", "Empty[]", "Window[next]", "Help[docs]"}},
    };
    for (const auto& c : cases) {
        // Merging changes the bar, so each case gets a new one.
        const auto bar = makeBar();
        // The getter for the front window gives null, which is enough because no item is triggered
        // here.
        ApplicationMenu::setUpApplicationMenu(
            *bar, *panes.window, [] { return nullptr; }, c.entries);
        EXPECT_EQ(describe(*bar), c.expected) << c.what;
    }
}

// Three kinds of item go through the same calls: one bound to an ordinary action, one to a global
// action, and one that carries data of another type.
TEST_F(ApplicationMenuTest, WithoutAWindowOnlyGlobalAndPlainItemsAreEnabled) {
    const auto bound = std::make_shared<TestAction>("test.bound", "Bound");
    const auto global = std::make_shared<CountingGlobalAction>();
    QMenu menu;
    QAction* boundItem = menu.addAction("Bound");
    MenuActionMenuItem::set(*boundItem, {nullptr, bound});
    QAction* globalItem = menu.addAction("Global");
    MenuActionMenuItem::set(*globalItem, {nullptr, global});
    QAction* other = menu.addAction("Other");
    // The item's data is a plain string, not a bound action, so validation must leave the item
    // enabled.
    other->setData(QString("some other object"));
    for (QAction* item : {boundItem, globalItem, other})
        ApplicationMenu::configureApplicationMenuItem(*item, [] { return nullptr; });

    ApplicationMenu::validateMenu(menu, nullptr);
    EXPECT_FALSE(boundItem->isEnabled());
    EXPECT_TRUE(globalItem->isEnabled());
    EXPECT_TRUE(other->isEnabled());

    boundItem->trigger(); // disabled: nothing
    // The getter given above still returns null, so this shows that a global action runs without a
    // window.
    globalItem->trigger();
    EXPECT_EQ(bound->record->applied, 0);
    EXPECT_EQ(global->applied, 1);

    // With a window in front, the bound action runs there when it applies.
    ApplicationMenu::validateMenu(menu, panes.window);
    EXPECT_TRUE(boundItem->isEnabled());
    // Called directly with the window, since triggering the item would ask the getter, which gives
    // null.
    ApplicationMenu::runActionFromApplicationMenu(*boundItem, panes.window);
    // The window counts the run, which shows that the action was handed to it.
    EXPECT_EQ(panes.window->runs, 1);

    const auto inapplicable = std::make_shared<TestAction>("test.no", "No", false);
    // The item was enabled a moment ago, so it also shows that validation looks at the new binding
    // and can disable an item again.
    MenuActionMenuItem::set(*boundItem, {nullptr, inapplicable});
    ApplicationMenu::validateMenu(menu, panes.window);
    EXPECT_FALSE(boundItem->isEnabled());
}

TEST_F(ApplicationMenuTest, SettingUpReachesItemsTwoSubmenusDeep) {
    const auto top = std::make_shared<SetUpAction>("top");
    const auto deep = std::make_shared<SetUpAction>("deep");
    QMenuBar bar;
    QMenu* outer = bar.addMenu("Outer");
    // One action sits in the outer menu and one a level below, so the update has to descend into
    // submenus.
    MenuActionMenuItem::set(*outer->addAction("top"), {nullptr, top});
    QMenu* inner = outer->addMenu("Inner");
    QAction* deepItem = inner->addAction("deep");
    MenuActionMenuItem::set(*deepItem, {nullptr, deep});

    ApplicationMenu::updateApplicationMenu(bar, *panes.window);
    // Exactly one setup each: no item may be visited twice on the way down.
    EXPECT_EQ(top->setups, 1);
    EXPECT_EQ(deep->setups, 1);
    EXPECT_TRUE(deepItem->isCheckable()); // set up with the window's active pane
}

TEST_F(ApplicationMenuTest, TheSkeletonEndsInWindowAndHelpWithKnownActionsOnly) {
    // Only five ids are known here; the skeleton has to leave out whatever else it looks up.
    ActionsByIdRepository repository;
    // The prefix makes the title differ from the id, so the expected texts show that titles come
    // from the action's name.
    for (const char* id :
         {"core.tab.new", "core.delete", "core.window.close", "core.about", "core.pane.swap"})
        repository.byId[id] = std::make_shared<TestAction>(id, std::string("Name of ") + id);
    const auto bar = ApplicationMenu::makeSkeleton(repository, [] { return nullptr; });
    // Separators stand only between items that are present: File's three actions have two between
    // them, with none at either end. Menus without a known action stay as empty menus.
    EXPECT_EQ(describe(*bar),
              (std::vector<std::string>{
                  "File[Name of core.tab.new,-,Name of core.delete,-,Name of core.window.close]", "Edit[]",
                  "View[]", "Go[]", "Window[Name of core.pane.swap]", "Help[Name of core.about]"}));
}

TEST_F(ApplicationMenuTest, AWindowsMenuBarEnablesItsItemsWhenAMenuOpens) {
    ActionsByIdRepository repository;
    const auto swap = std::make_shared<TestAction>("core.pane.swap", "Swap Panes");
    repository.byId["core.pane.swap"] = swap;
    // The getter below captures this variable by reference, so assigning it later changes the
    // window the menu sees.
    std::shared_ptr<WindowContext> front;
    // The repository is copied into the shared pointer here, so the map has to be filled before
    // this line.
    MainWindowMenu menu(
        panes.window, std::make_shared<ActionsByIdRepository>(repository), [&front] { return front; },
        nullptr);
    QMenuBar* bar = menu.menuBar();
    // Fatal, because the Window menu is taken by its position: index 4 of File, Edit, View, Go,
    // Window, Help.
    ASSERT_EQ(bar->actions().size(), 6);
    QMenu* window = bar->actions()[4]->menu();
    ASSERT_EQ(window->actions().size(), 1);

    // The signal is sent by hand in place of opening the menu on screen; with no front window the
    // item gets disabled.
    Q_EMIT window->aboutToShow();
    EXPECT_FALSE(window->actions()[0]->isEnabled());
    front = panes.window;
    // Setting the front window alone changes nothing visible; the item's state is worked out again
    // when the menu is about to show.
    Q_EMIT window->aboutToShow();
    EXPECT_TRUE(window->actions()[0]->isEnabled());
    // Being enabled now, the item can be triggered, and the action runs in the window the getter
    // gives at that moment.
    window->actions()[0]->trigger();
    EXPECT_EQ(panes.window->runs, 1);
}

// Copy, Move and Create Symbolic Link need the other pane: a menu validates them with the panes the window
// runs a chosen item with.
TEST_F(ApplicationMenuTest, ItemsAreValidatedWithTheInactivePane) {
    // Applies only when the context has an inactive pane, so an item bound to it shows whether
    // validation passes that pane on.
    class NeedsOtherPane final : public Action {
    public:
        std::string id() const override { return "test.other"; }
        std::string name() const override { return "Other"; }
        bool isApplicable(const ActionContext& context) const override { return bool(context.inactivePane); }
        void apply(const ActionContext&) const override {}
    };
    const ActionContext context = ApplicationMenu::actionContext(*panes.window);
    EXPECT_EQ(context.activePane, panes.left);
    EXPECT_EQ(context.inactivePane, panes.right);

    QMenu menu;
    QAction* item = menu.addAction("Other");
    MenuActionMenuItem::set(*item, {nullptr, std::make_shared<NeedsOtherPane>()});
    ApplicationMenu::configureApplicationMenuItem(*item, [] { return nullptr; });
    EXPECT_TRUE(ApplicationMenu::validateMenuItem(*item, panes.window));
    // The same item is checked again without the second pane; the answer changes because the
    // context is taken from the window at each call.
    panes.window->manager->inactive = nullptr;
    EXPECT_FALSE(ApplicationMenu::validateMenuItem(*item, panes.window));
}

// Escape in a menu leaves the bar holding the keys; handing them back returns them to the widget that had
// them. With a menu of the bar open, or without the keys, the bar is left alone.
TEST(ApplicationMenuKeysTest, AMenuClosedWithEscapeGivesTheKeysBack) {
    WidgetApplication app;
    QMainWindow window;
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    auto* bar = new QMenuBar(&window);
    window.setMenuBar(bar);
    QMenu* menu = bar->addMenu("File");
    menu->addAction("Item");
    window.show();
    window.activateWindow();
    // Focus is only reported while a window of the application is active, so the test has to wait
    // before it sets and reads it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    // First of three calls: the field has the keys, so nothing may change.
    ApplicationMenu::leaveKeyboardNavigation(*bar);
    EXPECT_EQ(QApplication::focusWidget(), field) << "the bar did not hold the keys";

    // Activating the title opens the menu, as a click would; the wait makes sure it is open before
    // the second call.
    bar->setActiveAction(menu->menuAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    ApplicationMenu::leaveKeyboardNavigation(*bar);
    EXPECT_TRUE(menu->isVisible()) << "a menu of the bar is open";

    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
    // Without this state the third call would have nothing to give back, and the checks after it
    // would prove nothing.
    ASSERT_TRUE(bar->hasFocus()) << "Qt keeps the keys in the bar after Escape";
    ApplicationMenu::leaveKeyboardNavigation(*bar);
    EXPECT_EQ(QApplication::focusWidget(), field);
    // The bar must also drop its highlighted title, not just the focus.
    EXPECT_EQ(bar->activeAction(), nullptr);
}

} // namespace tovra::test
