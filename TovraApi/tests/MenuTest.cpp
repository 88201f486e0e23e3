/*
 * Tests menus from the texts that classify their items to the switching of the application's menu
 * bar. Context menu items are run against a two-pane test window that records what was run,
 * reported or vetoed. The application menu tests register factories by kind name and count how
 * often a menu is made and which steps run. Those registrations outlive a single test, so each
 * test registers what it depends on.
 */
#include "Platform/Log/Log.h"
#include "TovraApi/UI/ApplicationMenuManager.h"
#include "TovraApi/UI/ContextMenuItem.h"
#include "TovraApi/UI/OpenWithHandler.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <QIcon>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace tovra {
namespace {

using Category = ContextMenuItem::Category;

// Parsing is exact: another case, an empty text or a trailing space gives no value rather than a
// nearest match.
TEST(MenuTest, CategoryAndPriorityTexts) {
    const std::vector<std::pair<std::string, Category>> categories = {
        {"open", Category::open}, {"new", Category::new_},          {"info", Category::info},
        {"util", Category::util}, {"mutators", Category::mutators}, {"misc", Category::misc},
    };
    for (const auto& [text, category] : categories)
        EXPECT_EQ(ContextMenuItem::parseCategory(text), category) << text;
    for (const char* text : {"processors", "Open", "MISC", "", "misc "})
        EXPECT_FALSE(ContextMenuItem::parseCategory(text)) << text;

    EXPECT_EQ(parseOpenWithHandlerPriority("high"), OpenWithHandlerPriority::high);
    EXPECT_EQ(parseOpenWithHandlerPriority("low"), OpenWithHandlerPriority::low);
    EXPECT_FALSE(parseOpenWithHandlerPriority("HIGH"));
}

// The handler overrides only what it must, so the missing icon and the high priority come from the
// base class.
TEST(MenuTest, OpenWithHandlerDefaults) {
    class Handler final : public OpenWithHandler {
    public:
        std::string name() const override { return "Viewer"; }
        void apply(const std::vector<FileInfo>&, const WeakActionContext&) override {}
    };
    const Handler handler;
    EXPECT_FALSE(handler.icon());
    EXPECT_EQ(handler.priority(), OpenWithHandlerPriority::high);
}

// An item made from an action takes its title from the action and runs it through the window,
// which can refuse. An item made from a plain callback runs that callback directly.
TEST(MenuTest, ContextMenuItemOfAnActionRunsItThroughTheWindow) {
    test::TwoPaneWindow panes;
    const auto applicable = std::make_shared<test::TestAction>("core.copy", "Copy");
    const auto inapplicable = std::make_shared<test::TestAction>("core.flatten", "Flatten", false);

    const ContextMenuItem copyItem(applicable, Category::mutators);
    EXPECT_EQ(copyItem.title, "Copy");
    EXPECT_EQ(copyItem.category, Category::mutators);
    copyItem.action(panes.context());
    EXPECT_EQ(applicable->record->applied, 1);

    // An inapplicable action is reported, not applied.
    const ContextMenuItem flattenItem(inapplicable, Category::util);
    flattenItem.action(panes.context());
    EXPECT_EQ(inapplicable->record->applied, 0);
    EXPECT_EQ(panes.window->reports, std::vector<std::string>{"'Flatten' can't be run in this context."});

    // The handlers' veto holds for menu items too.
    panes.window->veto = true;
    copyItem.action(panes.context());
    EXPECT_EQ(applicable->record->applied, 1);
    // The window counts attempts, including refused ones: the copy, the inapplicable flatten and
    // the vetoed copy make 3.
    EXPECT_EQ(panes.window->runs, 3);

    int custom = 0;
    const ContextMenuItem plain(
        "Custom", [&](const ActionContext&) { ++custom; }, Category::misc);
    // The veto is still set at this point, yet the callback runs, since a plain item does not go
    // through the window's check.
    plain.action(panes.context());
    EXPECT_EQ(custom, 1);
}

TEST(MenuTest, ApplicationMenuSwitchesOnlyBetweenKinds) {
    using Manager = ApplicationMenuManager;
    using Kind = Manager::MenuKind;
    EXPECT_EQ(Kind::main().name(), "MainMenu");
    EXPECT_EQ(Kind::preferences().name(), "PreferencesMenu");
    EXPECT_EQ(Kind::generic().name(), "GenericMenu");
    EXPECT_EQ(Kind("MainMenu"), Kind::main());

    // Shared, because the factories stay registered after the test.
    auto made = std::make_shared<std::map<std::string, int>>();
    // The preferences kind gets no factory on purpose; a later step shows it to see what happens
    // without one.
    for (const Kind* kind : {&Kind::main(), &Kind::generic()}) {
        const std::string name = kind->name();
        Manager::registerMenu(name, [made, name] {
            ++(*made)[name];
            auto menu = std::make_unique<QMenuBar>();
            // The object name lets the recorded steps tell which menu they were given.
            menu->setObjectName(QString::fromStdString(name));
            return menu;
        });
    }
    std::vector<std::string> steps;
    const auto step = [&](std::string what) {
        return
            [&steps, what](QMenuBar& menu) { steps.push_back(what + ":" + menu.objectName().toStdString()); };
    };
    // The first call makes the main menu and sets it up, the second finds the same kind showing
    // and only updates it, and the third switches kind and sets up a new menu. That gives three
    // steps and one menu made of each kind.
    Manager::showMenu(Kind::main(), step("setup"), step("update"));
    Manager::showMenu(Kind::main(), step("setup"), step("update"));
    Manager::showMenu(Kind::generic(), step("setup"), step("update"));
    EXPECT_EQ((*made)["MainMenu"], 1);
    EXPECT_EQ((*made)["GenericMenu"], 1);
    EXPECT_EQ(steps, (std::vector<std::string>{"setup:MainMenu", "update:MainMenu", "setup:GenericMenu"}));
    ASSERT_TRUE(Manager::applicationMenu());
    EXPECT_EQ(Manager::applicationMenu()->objectName(), "GenericMenu");
    EXPECT_EQ(Manager::currentKind(), Kind::generic());

    // A kind without a registered menu leaves the application without one; nothing to set up.
    Manager::showMenu(Kind::preferences(), step("setup"), step("update"));
    EXPECT_FALSE(Manager::applicationMenu());
    EXPECT_EQ(steps.size(), 3u);

    // Without a setup step the menu is made when first asked for, once; an update step asks for it.
    Manager::showMenu(Kind::main(), {}, {});
    Manager::showMenu(Kind::main(), {}, {});
    // Still 1 from the start of the test: two calls without steps have made nothing yet.
    EXPECT_EQ((*made)["MainMenu"], 1);
    EXPECT_EQ(Manager::currentKind(), Kind::main());
    ASSERT_TRUE(Manager::applicationMenu());
    EXPECT_EQ(Manager::applicationMenu()->objectName(), "MainMenu");
    // Asking for the menu made a second one, so the main menu from the start was not kept across
    // the switches. The two requests above share this new one.
    EXPECT_EQ((*made)["MainMenu"], 2);
    Manager::showMenu(Kind::generic(), {}, {});
    Manager::showMenu(Kind::generic(), {}, step("update"));
    // The first call only selects the kind; the update step of the second needs a menu, so it is
    // made then.
    EXPECT_EQ((*made)["GenericMenu"], 2);
    EXPECT_EQ(steps.back(), "update:GenericMenu");
}

TEST(MenuTest, OnlyAMissingMenuOfAWindowThatHasOneIsLogged) {
    using Manager = ApplicationMenuManager;
    using Kind = Manager::MenuKind;
    // An empty factory replaces any that an earlier test left registered, so the generic kind has
    // no menu whatever order the tests run in.
    Manager::registerMenu(Kind::generic().name(), {});
    platform::ScopedLogCapture capture;
    // Every sheet or dialog that takes focus asks for the generic menu, which the application need not have.
    for (int focus = 0; focus < 3; ++focus)
        Manager::showMenu(Kind::generic(), {}, {});
    Manager::showMenu(Kind("NoSuchMenu"), {}, {});
    Manager::showMenu(Kind::generic(), {}, {});
    EXPECT_FALSE(Manager::applicationMenu());
    // Exactly one line is expected: the four requests for the generic menu add none, and only the
    // unknown kind is named.
    EXPECT_EQ(capture.sink().texts(), std::vector<std::string>{"No menu registered for NoSuchMenu"});
}

} // namespace
} // namespace tovra
