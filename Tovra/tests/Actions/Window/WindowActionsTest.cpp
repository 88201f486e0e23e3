/*
 * Exercises the window, pane, tab and application actions, from their registration to what they do
 * when run. Two tests build a repository from the built-in provider and the shipped configuration,
 * then look actions up by id, deprecated id and key. Others apply an action directly against fakes
 * that record its effects, or reach it through the window menu or a tab's menu. The reset is run
 * twice over: with a recorded exit, and for real in a child process. Tests that replace the
 * current StateContext or the standard UserDefaults are order-bound: they install their own first
 * and put the former one back last.
 */
#include "Tovra/Actions/ActionRepositoryImpl.h"
#include "Tovra/Actions/CoreActionProvider.h"
#include "Tovra/Actions/TabsAndPanes/PaneActions.h"
#include "Tovra/Actions/TabsAndPanes/TabActions.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Panes/PaneTabDelegate.h"
#include "Tovra/Shell/AppShell.h"
#include "Tovra/Shell/ApplicationActions.h"
#include "Tovra/Shell/ApplicationMenu.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/Shell/OpenRequests.h"
#include "Tovra/State/StateContext.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/State/UserDefaults.h"
#include "Tovra/tests/ActionsByIdRepository.h"
#include "Tovra/tests/TabFixtures.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/UI/GlobalAction.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <QMenu>
#include <QMenuBar>
#include <cstdlib>

namespace tovra {
namespace {

using L = std::vector<std::string>;
using enum TabPosition;

// Stands in for the shell with no windows listed. The active controller is whatever a test puts in
// front; while that is null, an action sees an application without an active window.
class FakeShell final : public AppShell {
public:
    std::vector<std::shared_ptr<WindowController>> windows() const override { return {}; }
    bool isBeingTerminated() const override { return false; }
    std::shared_ptr<WindowController> activeWindowController() const override { return front; }
    void addWindow(std::shared_ptr<WindowController>) override {}
    void removeWindow(const WindowController&) override {}

    std::shared_ptr<WindowController> front;
};

// Keeps each window state it is asked to open, so a test can inspect the request without a real
// window appearing. It reports no active window.
class AppOpener final : public WindowOpener {
public:
    std::shared_ptr<WindowContext> activeWindow() const override { return nullptr; }
    void openNewWindow(const TovraState::WindowState& state) override { opened.push_back(state); }
    void applyWindowState(const TovraState::WindowState&, WindowContext&, bool, bool) override {}
    void raise(WindowContext&) override {}

    std::vector<TovraState::WindowState> opened;
};

// The application actions over a fake shell and opener; About boxes and exits are recorded.
struct FakeApplication {
    // The callbacks capture this and hand out pointers to the members, so the object has to stay
    // where it was built and outlive whatever uses its environment. The mayQuit callback is not
    // set here; a test that needs an answer sets its own.
    FakeApplication() {
        environment.shell = [this]() -> AppShell* { return &shell; };
        environment.opener = [this]() -> WindowOpener* { return &opener; };
        environment.showAbout = [this](QWidget* parent, const std::string& text) {
            abouts.emplace_back(parent, text);
        };
        environment.exit = [this](int status) { exits.push_back(status); };
    }

    FakeShell shell;
    AppOpener opener;
    ApplicationActionsEnvironment environment;
    std::vector<std::pair<QWidget*, std::string>> abouts;
    std::vector<int> exits;
};

// The built-in provider with the application actions, and the shipped configuration.
struct ShippedRepository {
    // The configuration is loaded and the provider is in the extension list before the sources are
    // built from both, so the repository starts from complete inputs.
    explicit ShippedRepository(const ApplicationActionsEnvironment& environment) {
        configuration->reload();
        extensions->add(std::make_shared<CoreActionProvider>(BuiltInActionEnvironment{},
                                                             makeApplicationActions(environment)));
        repository = std::make_shared<ActionRepositoryImpl>(
            ActionRepositoryImpl::standardSources(extensions, configuration));
    }

    // Declared before the configuration because that member's initializer takes this folder's
    // path. Members are destroyed in reverse order, so the folder also goes last.
    test::TempFolder user;
    // The user location is a temporary folder, which keeps the settings of whoever runs the tests
    // out of the results; the second location is the resource folder. The callback accepts
    // whatever it is given and does nothing.
    std::shared_ptr<ConfigurationManager> configuration = std::make_shared<ConfigurationManager>(
        ConfigurationManager::Locations{Path::get(user.path()), Path::get(TOVRA_RESOURCE_FOLDER)},
        [](auto&&...) {});
    std::shared_ptr<ExtensionList> extensions = std::make_shared<ExtensionList>();
    std::shared_ptr<ActionRepositoryImpl> repository;
};

TEST(WindowActionsTest, RegisteredInOrderUnderTheirIdsAndDeprecatedIdsWithTheirMarks) {
    FakeApplication application;
    const ShippedRepository shipped(application.environment);
    L ids;
    for (const auto& action : shipped.repository->actions())
        ids.push_back(action->id());
    // This is a subsequence rather than the full list: other ids may stand between two neighbours.
    // For example, core.tab.3, looked up further down, is not named between core.tab.1 and
    // core.tab.9.
    const L expectedOrder{"core.go.up",
                          "core.clone.left",
                          "core.clone.right",
                          "core.clone.left.folder",
                          "core.clone.right.folder",
                          "core.back",
                          "core.forward",
                          "core.tab.new",
                          "core.tab.close",
                          "core.tabs.close.left",
                          "core.tabs.close.right",
                          "core.tab.close.other",
                          "core.tab.1",
                          "core.tab.9",
                          "core.pane.swap",
                          "core.tab.next",
                          "core.tab.previous",
                          "core.about",
                          "core.queue",
                          "core.state.reset",
                          "core.window.new",
                          "core.window.close",
                          "core.run.actions"};
    std::size_t position = 0;
    for (const auto& id : expectedOrder) {
        // Each search starts where the last id was found, so an id registered too early is not
        // seen again. If core.back came before core.go.up, the search for it would run to the end
        // and fail. The assertion has to stop the test there, since the end is no position to
        // resume from.
        const auto found = std::find(ids.begin() + std::ptrdiff_t(position), ids.end(), id);
        ASSERT_NE(found, ids.end()) << id << " missing or out of order";
        position = std::size_t(found - ids.begin());
    }

    // The flags global and terminal state whether the action can be cast to GlobalAction and
    // TerminalAction; panel is the expected displayInActionsPanel(). They are independent:
    // core.window.new has all three, core.window.close lacks only global, and core.run.actions has
    // none.
    struct Row {
        std::string id;
        std::optional<std::string> deprecatedId;
        std::string name;
        bool global;
        bool terminal;
        bool panel;
    };
    const std::vector<Row> rows{
        {"core.go.up", std::nullopt, "Go Up", false, false, true},
        {"core.back", std::nullopt, "Back", false, false, true},
        {"core.forward", std::nullopt, "Forward", false, false, true},
        {"core.clone.left", "core.clone.to.left", "Clone to Left", false, false, true},
        {"core.clone.right.folder", "core.clone.current.directory.to.right", "Clone Current Folder to Right",
         false, false, true},
        {"core.pane.swap", "core.swap.panes", "Swap Panes", false, false, true},
        {"core.tab.3", "core.activate.tab.3", "Activate Tab 3", false, false, false},
        {"core.tab.close", "core.close.tab", "Close Tab", false, true, true},
        {"core.about", std::nullopt, "About", true, false, true},
        {"core.window.new", "core.new.window", "New Window", true, true, true},
        {"core.window.close", "core.close.window", "Close Window", false, true, true},
        {"core.state.reset", "core.reset.state", "Reset State and Exit", true, false, true},
        {"core.queue", "core.show.operation.queue", "Show Queue", false, false, true},
        {"core.run.actions", std::nullopt, "Run Actions", false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const auto action = shipped.repository->action(row.id);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->name(), row.name);
        EXPECT_EQ(action->deprecatedId(), row.deprecatedId);
        if (row.deprecatedId) {
            // Compares the shared pointers, so the deprecated id must lead to the very same action
            // object, not to a second one that looks alike.
            EXPECT_EQ(shipped.repository->action(*row.deprecatedId), action);
        }
        EXPECT_EQ(std::dynamic_pointer_cast<GlobalAction>(action) != nullptr, row.global);
        EXPECT_EQ(std::dynamic_pointer_cast<TerminalAction>(action) != nullptr, row.terminal);
        EXPECT_EQ(action->displayInActionsPanel(), row.panel);
    }
    // Looked up by its deprecated id. The short name differs from the full name checked above,
    // which is "Reset State and Exit".
    EXPECT_EQ(shipped.repository->action("core.reset.state")->shortName(), "Reset State");
    EXPECT_EQ(shipped.repository->action("core.queue")->shortName(), "Queue");
}

TEST(WindowActionsTest, ShippedKeysReachTheirActions) {
    FakeApplication application;
    const ShippedRepository shipped(application.environment);
    // An action may have several keys: Backspace and Alt+Up both lead to core.go.up. Each text
    // must parse as a hotkey, because the parsed result is dereferenced for the lookup.
    const std::vector<std::pair<std::string, std::string>> keys{
        {"Ctrl+T", "core.tab.new"},
        {"Ctrl+W", "core.tab.close"},
        {"Ctrl+Tab", "core.tab.next"},
        {"Ctrl+Shift+Tab", "core.tab.previous"},
        {"Alt+1", "core.tab.1"},
        {"Alt+9", "core.tab.9"},
        {"Ctrl+U", "core.pane.swap"},
        {"Ctrl+Shift+Left", "core.clone.left"},
        {"Ctrl+Shift+Right", "core.clone.right"},
        {"Backspace", "core.go.up"},
        {"Alt+Up", "core.go.up"},
        {"Alt+Left", "core.back"},
        {"Alt+Right", "core.forward"},
        {"Ctrl+N", "core.window.new"},
        {"Ctrl+Shift+W", "core.window.close"},
        {"Ctrl+Shift+Q", "core.queue"},
    };
    for (const auto& [text, id] : keys) {
        const auto action = shipped.repository->action(*Hotkey::parse(text));
        ASSERT_TRUE(action) << text;
        EXPECT_EQ(action->id(), id) << text;
    }
}

TEST(WindowActionsTest, ApplicationActionsRunWithoutAWindow) {
    test::WidgetApplication app;
    FakeApplication application;
    test::TestFileSystem::Options options;
    options.isLocal = true;
    // Installs a context with a local test file system and an empty extension list for the actions
    // to work in. The call returns the context it replaces, which is handed back at the end.
    const auto previous =
        StateContext::setCurrent({std::make_shared<test::TwoLayerConfiguration>("", ""),
                                  test::TestFileSystem::make(options), std::make_shared<ExtensionList>()});

    AboutAction(application.environment).apply();
    ASSERT_EQ(application.abouts.size(), 1u);
    // No window is in front yet, so the About box gets a null parent but still appears.
    EXPECT_EQ(application.abouts[0].first, nullptr);
    EXPECT_EQ(application.abouts[0].second, "Tovra\nVersion " TOVRA_VERSION);

    const auto window = std::make_shared<test::tabs::TabWindow>();
    // With a controller in front, the same action must pass that window's top widget as the
    // parent.
    application.shell.front = window;
    AboutAction(application.environment).apply();
    EXPECT_EQ(application.abouts.at(1).first, &window->top);

    NewWindowAction(application.environment).apply();
    ASSERT_EQ(application.opener.opened.size(), 1u);
    const auto& state = application.opener.opened[0];
    // The new window is requested as a state, with exactly one entry on its left side.
    EXPECT_EQ(state.panes.at(left).size(), 1u);
    StateContext::setCurrent(previous);
}

// The reset asks what every quit asks first: a Cancel there leaves the state and the program alone.
TEST(WindowActionsTest, ResetStateAsksFirstAndACancelKeepsTheState) {
    test::TempFolder folder;
    const auto previous = UserDefaults::setStandard(std::make_shared<UserDefaults>(folder.path()));
    TovraState::terminalHeight().setValue(120);
    FakeApplication application;
    bool answer = false;
    int asked = 0;
    // Captures by reference, so changing answer later changes the reply of the same callback, and
    // asked counts across both resets.
    application.environment.mayQuit = [&] {
        ++asked;
        return answer;
    };
    ResetStateAction(application.environment).apply();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(application.exits.empty());
    // Writes the value out first, because the next check opens a second UserDefaults on the same
    // folder and can see only what has been stored there.
    UserDefaults::standard()->synchronize();
    EXPECT_TRUE(UserDefaults(folder.path()).object("core.terminalHeight"));

    answer = true;
    ResetStateAction(application.environment).apply();
    EXPECT_EQ(asked, 2);
    // The exit callback merely records its status, so the test carries on after the quit. The
    // refused attempt added nothing, which leaves a single 0.
    EXPECT_EQ(application.exits, std::vector<int>{0});
    // No synchronize() call comes before this check, so the reset itself must have written the
    // removal to the folder.
    EXPECT_FALSE(UserDefaults(folder.path()).object("core.terminalHeight")) << "written before the quit";
    UserDefaults::setStandard(previous);
}

// The death test's child runs this body again: it takes its store folder from the parent's environment.
TEST(WindowActionsTest, ResetStateWritesTheDefaultsAndExitsAtOnce) {
    // In this style the child process starts the test program anew and runs this test from the
    // top, instead of continuing from a fork at the death statement. The setup below therefore
    // runs in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* variable = "XDG_STATE_HOME";
    constexpr const char* marker = "TOVRA_TEST_RESET_STATE_HOME";
    std::optional<test::TempFolder> own;
    // Null in the parent and set in the child, which inherits the environment. This is how the
    // body tells the two apart. The marker is removed after the death test, so a repeated run in
    // the same process starts as a parent again.
    const char* inherited = std::getenv(marker);
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // variable is changed below.
    const std::optional<std::string> previousHome =
        std::getenv(variable) ? std::optional<std::string>(std::getenv(variable)) : std::nullopt;
    std::string home;
    if (inherited) {
        home = inherited;
    } else {
        // Only the parent creates a folder, and so only the parent's copy of this object owns and
        // outlives it; the child just borrows the path.
        own.emplace();
        home = own->path();
        ::setenv(marker, home.c_str(), 1);
    }
    ::setenv(variable, home.c_str(), 1);
    // The standard folder is asked for only after XDG_STATE_HOME points at the temporary home;
    // asked earlier, it could lead to the real user's state.
    const auto previous =
        UserDefaults::setStandard(std::make_shared<UserDefaults>(UserDefaults::standardFolder()));
    // Only the parent seeds the store. The child has to find these values already on disk, which
    // is why they are synchronized before it starts.
    if (!inherited) {
        TovraState::launchedBefore().setValue(true);
        TovraState::terminalHeight().setValue(120);
        UserDefaults::standard()->set(
            "core.windowConfiguration",
            DefaultsValue(DefaultsValue::Array{DefaultsValue(DefaultsValue::Dictionary{})}));
        UserDefaults::standard()->synchronize();
    }

    // Uses the running application's environment instead of the fakes, so the exit is real and has
    // to happen in a child process.
    auto environment = ApplicationActionsEnvironment::running();
    EXPECT_EXIT(ResetStateAction(environment).apply(), testing::ExitedWithCode(0), "");

    ::unsetenv(marker);
    // The reset ran in the child, so the parent's store object still has the seeded values in
    // memory. It is dropped, and the folder is opened afresh to see what the child left on disk.
    UserDefaults::setStandard(nullptr);
    const UserDefaults reopened(UserDefaults::standardFolderFor(home));
    EXPECT_FALSE(reopened.object("core.launchedBefore"));
    EXPECT_FALSE(reopened.object("core.terminalHeight"));
    EXPECT_FALSE(reopened.object("core.windowConfiguration"));
    // A variable that was not set before is removed again rather than left behind with some value.
    if (previousHome)
        ::setenv(variable, previousHome->c_str(), 1);
    else
        ::unsetenv(variable);
    UserDefaults::setStandard(previous);
}

// The menus validate an item in the context the window runs it in, the inactive pane included.
TEST(WindowActionsTest, TheWindowMenuEnablesTheCloneOfTheActiveSide) {
    test::WidgetApplication app;
    test::TwoPaneWindow panes;
    panes.window->tabManager->sides[0] = {panes.left};
    panes.window->tabManager->sides[1] = {panes.right};
    auto repository = std::make_shared<test::ActionsByIdRepository>();
    for (const std::shared_ptr<Action>& action : std::vector<std::shared_ptr<Action>>{
             std::make_shared<CloneToLeftPaneAction>(), std::make_shared<CloneToRightPaneAction>()})
        repository->byId[action->id()] = action;
    // The menu's callback refers to this variable, so it must live as long as the menu does.
    std::shared_ptr<WindowContext> front = panes.window;
    MainWindowMenu menu(
        panes.window, repository, [&front] { return front; }, nullptr);
    QMenu* window = menu.menuBar()->actions().at(4)->menu();
    // The repository knows only the two clone actions, and the menu must hold exactly those. The
    // check also guards the fixed indexes used next.
    ASSERT_EQ(window->actions().size(), 2);
    QAction* cloneLeft = window->actions()[0];
    QAction* cloneRight = window->actions()[1];

    struct Case {
        bool leftActive;
        bool cloneLeftOn;
        bool cloneRightOn;
    };
    // A clone is offered only towards the other side: with the left pane active, Clone to Left is
    // off and Clone to Right is on, and the reverse with the right pane active.
    for (const auto& c : {Case{true, false, true}, Case{false, true, false}}) {
        panes.window->manager->active = c.leftActive ? panes.left : panes.right;
        panes.window->manager->inactive = c.leftActive ? panes.right : panes.left;
        // The menu is never really opened, so the signal is sent by hand to make it validate its
        // items against the panes just set.
        Q_EMIT window->aboutToShow();
        EXPECT_EQ(cloneLeft->isEnabled(), c.cloneLeftOn) << c.leftActive;
        EXPECT_EQ(cloneRight->isEnabled(), c.cloneRightOn) << c.leftActive;
    }
    (cloneLeft->isEnabled() ? cloneLeft : cloneRight)->trigger();
    // The loop ended with the right pane active, so the item triggered was Clone to Left. Picking
    // the enabled one matters, as triggering a disabled QAction does nothing.
    EXPECT_EQ(panes.window->runs, 1);
    EXPECT_EQ(panes.window->reports, L{});
}

using test::tabs::TabTest;

class WindowTabsActionsTest : public TabTest {
protected:
    // Appends panes named by prefix and index, then selects the first: fill(right, "R", 3) gives
    // R0, R1 and R2 with R0 current.
    void fill(TabPosition side, const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i)
            append(side, prefix + std::to_string(i));
        switcher(side).setCurrent(0);
        switcher(side).update();
    }
};

TEST_F(WindowTabsActionsTest, ASingleTabsMenuOffersNewAndCloseTabOnly) {
    fill(left, "L", 1);
    fill(right, "R", 2);
    test::ActionsByIdRepository repository;
    for (const std::shared_ptr<Action>& action : std::vector<std::shared_ptr<Action>>{
             std::make_shared<NewTabAction>(NewTabAction::Settings{}), std::make_shared<CloseTabAction>(),
             std::make_shared<CloseOtherTabsAction>(), std::make_shared<CloseTabsToLeftAction>(),
             std::make_shared<CloseTabsToRightAction>()})
        repository.byId[action->id()] = action;
    // Builds a fresh delegate for the given side and returns the titles of one tab's menu in
    // order, leaving out separators, which have no title to compare.
    const auto entries = [&](TabPosition side, const std::string& id) {
        PaneTabDelegate delegate(&switcher(side), window, PaneTabDelegate::contextActions(repository));
        const auto menu = delegate.makeTabMenu(pane(id));
        L titles;
        for (const QAction* item : menu->actions())
            if (!item->isSeparator())
                titles.push_back(item->text().toStdString());
        return titles;
    };
    EXPECT_EQ(entries(left, "L0"), (L{"New Tab", "Close Tab"}));
    // R0 is the first of two tabs: it has another tab to close and one to its right, but none to
    // its left, so Close Tabs to Left is missing. L0 stands alone and loses all three.
    EXPECT_EQ(entries(right, "R0"), (L{"New Tab", "Close Tab", "Close Other Tabs", "Close Tabs to Right"}));
}

TEST_F(WindowTabsActionsTest, SwappingTwiceRestoresTheArrangement) {
    showWindow();
    fill(left, "L", 2);
    fill(right, "R", 3);
    tabs().activate(pane("L0"));
    // Built once and used for both swaps, so the second call names the same two panes although
    // they have changed sides by then.
    const ActionContext context(window, pane("L0"), panes().inactivePane());
    SwapPanesAction swap;
    swap.apply(context);
    // The two panes trade places within their tab rows: R0 takes the slot of L0 while L1 stays
    // put. L0 remains the active pane even though it has left this side.
    EXPECT_EQ(ids(left), (L{"R0", "L1"}));
    EXPECT_EQ(activeId(), "L0");
    swap.apply(context);
    // Swapping the same pair again undoes the first swap, down to the position of each tab and the
    // active pane.
    EXPECT_EQ(ids(left), (L{"L0", "L1"}));
    EXPECT_EQ(ids(right), (L{"R0", "R1", "R2"}));
    EXPECT_EQ(activeId(), "L0");
}

} // namespace
} // namespace tovra
