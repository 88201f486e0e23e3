/*
 * Drives whole main windows through opening, running actions, saving their state and closing, with
 * the tabs, the shell and the alerts replaced by recording fakes. A test usually builds a
 * WindowState, passes it to openWindow(), acts on the controller or its widget, and then reads the
 * fake tabs' log, the handlers' log, the recorded alerts or the settings store. The fixture owns
 * the surroundings that its windows share, and FakeShell holds the strong references that keep
 * open windows alive. TearDown() therefore has to release windows and bindings before it restores
 * the previous StateContext.
 */
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Panes/PaneController.h"
#include "Tovra/Panes/TabBarView.h"
#include "Tovra/Shell/AppShell.h"
#include "Tovra/Shell/ApplicationActions.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/Shell/RootViewController.h"
#include "Tovra/Shell/SplitViewForFileListView.h"
#include "Tovra/Shell/TitleView.h"
#include "Tovra/Shell/WindowControllerImpl.h"
#include "Tovra/Shell/WindowOpening.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/Tasks/AsyncTaskQueueImpl.h"
#include "Tovra/Tasks/AsyncTaskViewController.h"
#include "Tovra/tests/ChromeConfiguration.h"
#include "Tovra/tests/DefaultsValuePrinting.h"
#include "Tovra/tests/PaneFakes.h"
#include "Tovra/tests/StandardStoreFixture.h"
#include "Tovra/tests/TaskQueueFixture.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/ActionHandler.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using SavedPane = TovraState::PaneState;
using WindowState = TovraState::WindowState;
using enum TabPosition;

// A pane that is its saved state, with a widget for its tab container.
class SidePane final : public PaneController {
public:
    explicit SidePane(SavedPane saved) : saved(std::move(saved)) {}

    std::string id() const override { return saved.id; }
    // Both this and windowController() hand out the same window, and both return null once it is
    // gone.
    std::shared_ptr<WindowContext> windowContext() const override { return window.lock(); }
    std::shared_ptr<MutableListModel> model() const override { return nullptr; }
    std::shared_ptr<PaneView> view() const override { return paneView; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<WindowController> windowController() const override { return window.lock(); }
    // The fake has no live pane state to return a reference to, so a test that gets here ends the
    // process at once.
    tovra::PaneState& state() const override { std::abort(); }
    void reloadConfiguration() override { ++reloads; }
    void keyDown(const QKeyEvent&) override {}
    void terminalChangedFolder(const File&) override {}
    void terminalClosed() override {}
    std::shared_ptr<PaneTerminal> paneTerminal() const override { return terminal; }
    void setPaneTerminal(std::shared_ptr<PaneTerminal> t) override { terminal = std::move(t); }
    bool isTerminalShown() const override { return false; }
    void setTerminalShown(bool) override {}

    // Kept exactly as inserted and handed back by saveState(), so a saved window can be compared
    // with the state it was opened from.
    SavedPane saved;
    // Weak because the window owns its tabs and the tabs own the panes; a strong pointer would
    // close a cycle and the window would never be freed.
    std::weak_ptr<WindowController> window;
    std::shared_ptr<test::FakePaneView> paneView = std::make_shared<test::FakePaneView>();
    std::shared_ptr<PaneTerminal> terminal;
    int reloads = 0;
};

// Answers hasRunningProcess() as set.
class RunningTerminal final : public PaneTerminal {
public:
    explicit RunningTerminal(bool running) : running(running) {}
    std::weak_ptr<PaneTerminalDelegate> delegate() const override { return {}; }
    void setDelegate(std::weak_ptr<PaneTerminalDelegate>) override {}
    QWidget* view() const override { return nullptr; }
    bool hasRunningProcess() const override { return running; }
    void clearBuffer() override {}
    void clearScrollBuffer() override {}
    void reloadConfiguration() override {}
    bool running;
};

// The tabs of a window over two lists of side panes; every tab container is a stack of plain widgets.
class FakeWindowTabs final : public WindowTabs {
public:
    // Holds no panes of its own: each call reads the owner's lists, so a change to the tabs shows
    // here immediately. It must not be used after the owner is gone.
    class Panes final : public PaneManager {
    public:
        explicit Panes(FakeWindowTabs& owner) : m_owner(owner) {}
        std::shared_ptr<PaneContext> activePane() const override { return m_owner.active; }
        // The current tab of the side opposite the active pane. With twoSidedState() the active
        // pane is c on the right, so this looks at index 1 on the left and finds b. Without an
        // active pane there is no opposite side, hence null.
        std::shared_ptr<PaneContext> inactivePane() const override {
            if (!m_owner.active)
                return nullptr;
            return m_owner.currentPane(m_owner.sideOf(*m_owner.active) == left ? right : left);
        }
        std::shared_ptr<PaneContext> operator[](const std::string& id) const override {
            for (const auto& [side, panes] : m_owner.sides) {
                for (const auto& pane : panes) {
                    if (pane->id() == id)
                        return pane;
                }
            }
            return nullptr;
        }
        // Goes side by side and in tab order within a side. A visitor that returns false ends the
        // whole walk, not just the side it is in.
        void forEachPane(const PaneVisitor& visit) const override {
            for (const auto& [side, panes] : m_owner.sides) {
                for (const auto& pane : panes) {
                    if (!visit(pane))
                        return;
                }
            }
        }
        void swapPanes() override {}

    private:
        FakeWindowTabs& m_owner;
    };

    class Tabs final : public TabManager {
    public:
        explicit Tabs(FakeWindowTabs& owner) : m_owner(owner) {}
        // operator[] adds an empty list for a side that has none, so the count is 0 there even
        // after closeAll(). This is why the maps are mutable.
        std::int64_t getCount(TabPosition side) const override {
            return std::int64_t(m_owner.sides[side].size());
        }
        // at() throws for an index outside the list, so a wrong index fails the test instead of
        // reading past the end.
        std::shared_ptr<PaneContext> getTab(TabPosition side, std::int64_t index) const override {
            return m_owner.sides[side].at(std::size_t(index));
        }
        std::int64_t getActiveTabIndex(TabPosition side) const override { return m_owner.current[side]; }
        TabPosition getPosition(const PaneContext& pane) const override { return m_owner.sideOf(pane); }
        std::int64_t getIndex(const PaneContext&) const override { return 0; }
        std::shared_ptr<PaneContext> open(const std::shared_ptr<FilePointer>&,
                                          const std::shared_ptr<PaneContext>&,
                                          const std::optional<std::string>&, bool, bool, bool) override {
            return nullptr;
        }
        // Changes only the active pane and leaves the side's current index alone, so a test that
        // needs both must set current as well.
        void activate(const std::shared_ptr<PaneContext>& pane) override {
            m_owner.log.push_back("activate " + pane->id());
            m_owner.active = std::dynamic_pointer_cast<SidePane>(pane);
        }
        void close(const std::shared_ptr<PaneContext>&) override {}
        using TabManager::open;

    private:
        FakeWindowTabs& m_owner;
    };

    explicit FakeWindowTabs(std::weak_ptr<WindowController> window) : m_window(std::move(window)) {}
    ~FakeWindowTabs() override {
        // Containers never placed in a window.
        for (const auto& [side, container] : containers) {
            // A container placed in a window belongs to its Qt parent, which deletes it. The check
            // reads the container, so it must still exist when the tabs are destroyed.
            if (!container->parent())
                delete container;
        }
    }

    std::shared_ptr<PaneManager> paneManager() const override { return m_panes; }
    std::shared_ptr<TabManager> tabManager() const override { return m_tabs; }
    QWidget* tabContainer(TabPosition side) const override { return containers.at(side); }
    // Logged so that tests can check that the bars are attached before the first tab is inserted.
    void attachTabBar(TabPosition side, TabBarView&) override {
        log.push_back(std::string("tab bar ") + (side == left ? "left" : "right"));
    }
    // Writes one log entry with the flags that were set, for example "insert b current", then
    // stores the pane and adds a plain widget to the side's stack. That widget gives tests
    // something real inside the window to send events to.
    void insertTab(const SavedPane& state, TabPosition side, bool makeCurrent, bool focus,
                   bool reload) override {
        log.push_back("insert " + state.id + (makeCurrent ? " current" : "") + (focus ? " focus" : "") +
                      (reload ? " reload" : ""));
        auto pane = std::make_shared<SidePane>(state);
        pane->window = m_window;
        sides[side].push_back(pane);
        containers.at(side)->addWidget(new QWidget);
        // The pane is already in the list, so its index is the size minus one: the second pane
        // inserted on a side becomes current as index 1.
        if (makeCurrent)
            current[side] = std::int64_t(sides[side].size()) - 1;
        if (focus)
            active = pane;
    }
    // The reference cast throws std::bad_cast for a pane that is not a SidePane.
    SavedPane saveState(const PaneContext& pane) const override {
        return dynamic_cast<const SidePane&>(pane).saved;
    }
    void setActivePane(const std::shared_ptr<PaneController>& pane) override {
        active = std::dynamic_pointer_cast<SidePane>(pane);
    }
    void updatePaneTab(const PaneContext&, const std::string&, bool) override {}
    // The current indexes keep their old values, which is harmless to currentPane() because it
    // checks them against the list size and returns null for an emptied side.
    void closeAll() override {
        log.push_back("close all");
        sides.clear();
        active = nullptr;
    }

    // Compares addresses, not ids, so two panes with the same id are told apart. A pane found on
    // neither side counts as left.
    TabPosition sideOf(const PaneContext& pane) const {
        for (const auto& [side, panes] : sides) {
            for (const auto& candidate : panes) {
                if (candidate.get() == &pane)
                    return side;
            }
        }
        return left;
    }
    // Covers both a side that never had a current tab, whose index starts at -1, and an index left
    // over from a list that has since shrunk.
    std::shared_ptr<SidePane> currentPane(TabPosition side) const {
        const auto& panes = sides[side];
        const auto index = current[side];
        return index >= 0 && index < std::int64_t(panes.size()) ? panes[std::size_t(index)] : nullptr;
    }

    mutable std::map<TabPosition, std::vector<std::shared_ptr<SidePane>>> sides;
    mutable std::map<TabPosition, std::int64_t> current{{left, -1}, {right, -1}};
    std::shared_ptr<SidePane> active;
    // Created without a parent; whoever places a container in a window passes it to Qt's
    // ownership, and the destructor frees the rest.
    std::map<TabPosition, QStackedWidget*> containers{{left, new QStackedWidget},
                                                      {right, new QStackedWidget}};
    mutable std::vector<std::string> log;

private:
    std::weak_ptr<WindowController> m_window;
    std::shared_ptr<Panes> m_panes = std::make_shared<Panes>(*this);
    std::shared_ptr<Tabs> m_tabs = std::make_shared<Tabs>(*this);
};

class FakeShell final : public AppShell {
public:
    // In opening order. These are the shared pointers that keep a window alive when a test holds
    // none itself, so its size is also the number of windows still open.
    std::vector<std::shared_ptr<WindowController>> open;
    bool terminating = false;

    std::vector<std::shared_ptr<WindowController>> windows() const override { return open; }
    bool isBeingTerminated() const override { return terminating; }
    // The window opened last stands in for the active one, whatever has the focus on the desktop.
    std::shared_ptr<WindowController> activeWindowController() const override {
        return open.empty() ? nullptr : open.back();
    }
    void addWindow(std::shared_ptr<WindowController> controller) override { open.push_back(controller); }
    // Matches by address and does nothing for a window that is not in the list.
    void removeWindow(const WindowController& controller) override {
        std::erase_if(open, [&](const auto& window) { return window.get() == &controller; });
    }
};

// Notes in a shared log what it is asked and told, answering shouldApply as set.
class LoggingHandler final : public ActionHandler {
public:
    // The log is kept by reference: several handlers write into one vector, which makes their
    // relative order visible, and a test can clear it between cases.
    LoggingHandler(std::string name, bool answer, std::vector<std::string>& log)
        : m_name(std::move(name)), m_answer(answer), m_log(log) {}
    bool shouldApply(const std::shared_ptr<Action>&, const ActionContext&) override {
        m_log.push_back(m_name + " should");
        return m_answer;
    }
    void actionInapplicable(const std::shared_ptr<Action>&, const ActionContext&) override {
        m_log.push_back(m_name + " inapplicable");
    }
    void actionApplied(const std::shared_ptr<Action>&, const ActionContext&) override {
        m_log.push_back(m_name + " applied");
    }

private:
    std::string m_name;
    bool m_answer;
    std::vector<std::string>& m_log;
};

SavedPane savedPane(std::string id, std::string displayMode = "table") {
    SavedPane state;
    state.id = std::move(id);
    state.displayMode = std::move(displayMode);
    return state;
}

class MainWindowTest : public test::StandardStoreFixture {
protected:
    // The base class goes first because it prepares the store that the rest of the setup builds
    // on. The previous context is remembered so that TearDown() can put it back for later tests.
    void SetUp() override {
        StandardStoreFixture::SetUp();
        test::TestFileSystem::Options options;
        options.isLocal = true;
        m_previousContext =
            StateContext::setCurrent({m_configuration, test::TestFileSystem::make(options), m_extensions});
    }
    void TearDown() override {
        // Hidden, not closed: close() would send a close event and so run the saving and the
        // terminal question that the tests are about.
        for (const auto& window : shell.open)
            static_cast<WindowControllerImpl&>(*window).rootViewController().window()->hide();
        shell.open.clear();
        // Applied actions keep their contexts, and with them the window.
        repository->bindings.clear();
        // No event loop runs between tests, so objects handed to deleteLater() would linger.
        // Delivering these events here destroys them while the test's own context is still set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StateContext::setCurrent(m_previousContext);
        StandardStoreFixture::TearDown();
    }

    std::shared_ptr<WindowControllerImpl> makeWindow() {
        WindowControllerImpl::Environment environment;
        environment.configuration = m_configuration;
        environment.actions = repository;
        environment.extensions = m_extensions;
        environment.shell = &shell;
        environment.taskPopover = taskPopover;
        // Replaces the modal dialog, which would otherwise wait for a click forever. It notes what
        // would have been shown and returns alertAnswer.
        environment.runAlert = [this](QMessageBox& alert) {
            QStringList buttons;
            for (auto* button : alert.buttons())
                buttons << button->text();
            alerts.push_back({alert.icon(), alert.text(), alert.informativeText(), buttons});
            return alertAnswer;
        };
        // Reads the fixture's members at this moment: a test that replaces m_extensions or sets
        // taskPopover has to do so before it makes its window.
        auto window = WindowControllerImpl::make(
            environment, [](const auto& controller) { return std::make_unique<FakeWindowTabs>(controller); });
        // The shell must know the window, because closing asks it whether other windows remain.
        shell.addWindow(window);
        return window;
    }
    static FakeWindowTabs& tabsOf(WindowControllerImpl& window) {
        // The static_cast holds because makeWindow() gives its windows FakeWindowTabs and nothing
        // else.
        return static_cast<FakeWindowTabs&>(window.windowTabs());
    }
    // A window set up and filled from the state, shown. (Not styled: the progress bar reads the framework's
    // globals.)
    std::shared_ptr<WindowControllerImpl> openWindow(const WindowState& state) {
        auto window = makeWindow();
        // Set up first, filled second: the tab bars must be in place before panes are inserted, an
        // order that the round trip test reads from the log. No last window is passed, so the
        // saved frame is what counts.
        WindowOpening::setUpNewWindow(*window, state, {std::nullopt, QRect(0, 0, 1920, 1080)});
        WindowOpening::applyWindowState(state, *window, false, false, StateContext::current());
        window->rootViewController().window()->show();
        // Lets Qt finish showing and laying out, so that sizes, divider position and visibility
        // are settled when the test looks at them.
        QApplication::processEvents();
        return window;
    }
    void addHandler(std::string name, bool answer) {
        m_extensions->add(std::make_shared<LoggingHandler>(std::move(name), answer, log));
    }

    struct Alert {
        QMessageBox::Icon icon;
        QString text;
        QString description;
        QStringList buttons;
    };

    // First among the members, so that it is constructed before anything that may create a widget
    // and destroyed after all of it.
    test::WidgetApplication app;
    std::shared_ptr<test::ChromeConfiguration> m_configuration =
        std::make_shared<test::ChromeConfiguration>();
    std::shared_ptr<ExtensionList> m_extensions = std::make_shared<ExtensionList>();
    std::shared_ptr<test::panes::FakeActionRepository> repository =
        std::make_shared<test::panes::FakeActionRepository>();
    FakeShell shell;
    std::vector<std::string> log;
    std::vector<Alert> alerts;
    // Index of the button taken as pressed in the close question: 0 is Close Window, 1 is Cancel.
    // The default refuses, so a question nobody expected keeps the window open and fails the test.
    int alertAnswer = 1;
    // The task queue and its list for the windows made after it is set.
    AsyncTaskViewController::Services taskPopover;
    StateContext m_previousContext;
};

// The state most tests open: a and b on the left with b current, c alone on the right and active.
// Actions therefore see c as the active pane and b as the inactive one. The frame fits the
// 1920x1080 screen used by openWindow(), so it is not adjusted.
WindowState twoSidedState() {
    WindowState state;
    state.x = 100;
    state.y = 80;
    state.width = 1000;
    state.height = 700;
    state.separatorPosition = 30;
    state.activePosition = right;
    state.panes[left] = {savedPane("a"), savedPane("b", "2column")};
    state.panes[right] = {savedPane("c")};
    state.activeTabs = {{left, 1}, {right, 0}};
    return state;
}

// A script keeps the window after it closed: its calls say so instead of running nothing in silence.
TEST_F(MainWindowTest, AClosedWindowKeptByAScriptRefusesToRunActions) {
    auto window = openWindow(twoSidedState());
    const auto vm = vimbra::makeLuaVirtualMachine(true);
    // The script's global holds a shared pointer, so the controller outlives the closing of its
    // window and can still be called.
    vm->push(std::shared_ptr<WindowContext>(window));
    vm->setGlobal("window");
    const auto action = std::make_shared<test::TestAction>("core.copy", "Copy");
    vm->push(std::shared_ptr<Action>(action));
    vm->setGlobal("action");
    const auto open = test::runLua(*vm, "window:runAction(action)");
    ASSERT_FALSE(open.error) << *open.error;
    EXPECT_EQ(action->record->applied, 1);
    EXPECT_FALSE(window->isClosed());

    EXPECT_TRUE(window->rootViewController().window()->close());
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(test::runLua(*vm, "window:runAction(action)").error, "The window is closed");
    // Still 1 from the run before closing: the refused call reported its error without reaching
    // the action.
    EXPECT_EQ(action->record->applied, 1);
    // Each recorded context holds the window through its window member, so they are dropped once
    // the counts have been checked.
    action->record->contexts.clear();
}

TEST_F(MainWindowTest, AnInapplicableActionIsReportedInTheActivePanesStatusLine) {
    addHandler("first", true);
    addHandler("second", true);
    auto window = openWindow(twoSidedState());
    auto copy = std::make_shared<test::TestAction>("core.copy", "Copy", false);
    window->run(copy);

    EXPECT_EQ(copy->record->applied, 0);
    // Handlers are told in the order they were added. There is no "should" entry, since an action
    // that can't run is not put to them for a veto.
    EXPECT_EQ(log, (std::vector<std::string>{"first inapplicable", "second inapplicable"}));
    const auto& notifications = tabsOf(*window).active->paneView->notifications;
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].id, "core.run.action");
    EXPECT_EQ(notifications[0].text, "'Copy' can't be run in this context.");
    EXPECT_EQ(notifications[0].duration, NotificationMessage::Duration::short_);
}

// The task list opened by Show Queue on a window's progress bar.
std::vector<AsyncTaskViewController*> shownTaskLists() {
    std::vector<AsyncTaskViewController*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A closed list may stay among the top-level widgets until its deferred deletion is
        // delivered, so only visible ones count.
        if (auto* list = dynamic_cast<AsyncTaskViewController*>(widget); list && list->isVisible())
            shown.push_back(list);
    }
    return shown;
}

TEST_F(MainWindowTest, ShowQueueOpensTheTaskListOnlyWhenTasksAreQueued) {
    test::StepQueue steps;
    const auto queue = AsyncTaskQueueImpl::make(
        1, {&steps, std::make_shared<test::RecordingSoundPlayer>(),
            [](const std::string&) -> std::optional<platform::Sound> { return std::nullopt; },
            [this]() -> std::shared_ptr<Configuration> { return m_configuration; },
            std::make_shared<test::SettableActivity>()});
    // Set before openWindow(), as makeWindow() copies it into the window's environment.
    taskPopover = {queue, [this]() -> const Theme& { return m_configuration->theme(); },
                   [this]() -> std::shared_ptr<ActionRepository> { return repository; }};
    auto window = openWindow(twoSidedState());
    const auto showQueue = std::make_shared<ShowOperationQueueAction>();

    window->run(showQueue);
    EXPECT_TRUE(shownTaskLists().empty()) << "an empty queue showed its list";

    // A task whose step never starts stays queued.
    queue->submit(test::ScriptTask{"t", std::make_shared<test::Journal>(),
                                   std::make_shared<test::ScriptTask::Script>()},
                  1, [](std::optional<std::string>) {});
    // Runs what is waiting on the main queue, so that the count is read after the submission has
    // taken effect.
    platform::MainQueue::shared().drain();
    ASSERT_EQ(queue->count(), 1);
    window->run(showQueue);
    const auto shown = shownTaskLists();
    ASSERT_EQ(shown.size(), 1u);
    // Closed and then destroyed by hand, so that no list is left to watch the queue when this
    // test's local objects go away.
    shown.front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MainWindowTest, HandlersMayVetoAnApplicableAction) {
    struct Case {
        std::vector<bool> answers;
        int applied;
        std::vector<std::string> log;
    };
    // Handlers are asked in order until one refuses. With {false, true} the second is not even
    // asked; with {true, false} both are asked, but neither hears "applied". With no handlers the
    // action simply runs.
    const Case cases[] = {
        {{}, 1, {}},
        {{true, true}, 1, {"h0 should", "h1 should", "h0 applied", "h1 applied"}},
        {{true, false}, 0, {"h0 should", "h1 should"}},
        {{false, true}, 0, {"h0 should"}},
    };
    for (const auto& c : cases) {
        // A new list for each case, since the handlers of the case before would otherwise still
        // answer.
        m_extensions = std::make_shared<ExtensionList>();
        log.clear();
        for (std::size_t index = 0; index < c.answers.size(); ++index)
            addHandler("h" + std::to_string(index), c.answers[index]);
        auto window = openWindow(twoSidedState());
        auto action = std::make_shared<test::TestAction>("core.copy", "Copy");
        window->run(action);
        EXPECT_EQ(action->record->applied, c.applied) << c.answers.size();
        EXPECT_EQ(log, c.log);
        if (c.applied) {
            const auto& context = action->record->contexts.at(0);
            EXPECT_EQ(context.window, window);
            EXPECT_EQ(context.activePane->id(), "c");
            EXPECT_EQ(context.inactivePane->id(), "b");
        }
        // A veto is silent, unlike an inapplicable action, which leaves a message in the active
        // pane.
        EXPECT_TRUE(tabsOf(*window).active->paneView->notifications.empty());
    }
}

TEST_F(MainWindowTest, AHotkeyRunsItsBoundActionAndSaysWhetherOneIsBound) {
    auto window = openWindow(twoSidedState());
    auto inapplicable = std::make_shared<test::TestAction>("core.copy", "Copy", false);
    repository->bindings.push_back({*Hotkey::parse("F5"), inapplicable});

    // True means that the key is bound, not that the action ran: F5 finds an action that can't be
    // applied and still counts, with its message in the pane. F6 has no binding and returns false.
    EXPECT_TRUE(window->runActionForHotkey(*Hotkey::parse("F5")));
    EXPECT_EQ(tabsOf(*window).active->paneView->notifications.size(), 1u);
    EXPECT_FALSE(window->runActionForHotkey(*Hotkey::parse("F6")));
}

TEST_F(MainWindowTest, BackAndForwardMouseButtonsRunTheHistoryActions) {
    auto window = openWindow(twoSidedState());
    auto back = std::make_shared<test::TestAction>("core.back", "Back");
    auto forward = std::make_shared<test::TestAction>("core.forward", "Forward");
    // The bindings only put the two actions into the repository; no key is pressed in this test.
    repository->bindings.push_back({*Hotkey::parse("F7"), back});
    repository->bindings.push_back({*Hotkey::parse("F8"), forward});

    // A plain widget deep inside the window, so the test passes only if the window notices presses
    // that land on its children.
    QWidget* inside = tabsOf(*window).containers[left]->currentWidget();
    const auto press = [&](Qt::MouseButton button) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), inside->mapToGlobal(QPointF(5, 5)), button,
                          button, Qt::NoModifier);
        QApplication::sendEvent(inside, &event);
    };
    press(Qt::BackButton);
    press(Qt::BackButton);
    press(Qt::ForwardButton);
    // The middle button has no history action, so the counts stay at two for back and one for
    // forward.
    press(Qt::MiddleButton);
    EXPECT_EQ(back->record->applied, 2);
    EXPECT_EQ(forward->record->applied, 1);
}

TEST_F(MainWindowTest, WindowStateSavesEverySideInTabOrder) {
    WindowState state = twoSidedState();
    state.panes[left] = {savedPane("a"), savedPane("b"), savedPane("c")};
    state.panes[right] = {savedPane("d")};
    auto window = openWindow(state);
    const auto saved = window->windowState();
    std::vector<std::string> ids;
    for (const auto& pane : saved.panes.at(left))
        ids.push_back(pane.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(saved.activeTabs.at(left), 1);
    EXPECT_EQ(saved.activePosition, right);

    // The divider is saved as a whole percentage: 333 * 100 / 1000 is 33.3, stored as 33. The
    // width is asserted first because any other width would give a different share.
    auto& split = *window->rootViewController().splitView();
    window->rootViewController().window()->resize(1000, 700);
    QApplication::processEvents();
    ASSERT_EQ(split.width(), 1000);
    split.setDividerPosition(333);
    EXPECT_EQ(window->windowState().separatorPosition, 33);
}

TEST_F(MainWindowTest, AStateRoundTripsThroughAWindowAndTheStore) {
    const WindowState state = twoSidedState();
    auto window = openWindow(state);
    // The order is part of the expectation: both tab bars, then the left side, then the right. b
    // is current because the left active tab is 1, and only c gets the focus because the right
    // side is the active one.
    EXPECT_EQ(tabsOf(*window).log, (std::vector<std::string>{"tab bar left", "tab bar right", "insert a",
                                                             "insert b current", "insert c current focus"}));
    // Equal only because nothing had to be adjusted: the frame fits the screen, and 30% of a width
    // of 1000 is exactly 300 pixels, which reads back as 30.
    EXPECT_EQ(window->windowState().toDictionary(), state.toDictionary());
    EXPECT_EQ(window->rootViewController().window()->minimumSize(), QSize(200, 200));
    EXPECT_EQ(window->rootViewController().window()->windowTitle(), "Tovra");

    // Closing saves the state, removes the window from the shell and closes the tabs. The local
    // pointer keeps the controller alive, so the log can still be read afterwards.
    EXPECT_TRUE(window->rootViewController().window()->close());
    EXPECT_TRUE(shell.open.empty());
    EXPECT_EQ(tabsOf(*window).log.back(), "close all");
    // From here on the value is read from the reopened store, first in its raw form and then
    // through TovraState, so both writing and parsing are covered.
    reopen();
    const auto stored = store().object("core.windowConfiguration");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, DefaultsValue(DefaultsValue::Array{state.toDictionary()}));
    const auto readBack = TovraState::windowConfiguration().value();
    ASSERT_EQ(readBack.size(), 1u);
    EXPECT_EQ(readBack[0].separatorPosition, 30);
    EXPECT_EQ(readBack[0].panes.at(left).size(), 2u);
}

TEST_F(MainWindowTest, ClosingSavesOnlyTheLastWindowAndNothingWhileQuitting) {
    struct Case {
        const char* what;
        int windows;
        bool terminating;
        bool saves;
    };
    const Case cases[] = {
        {"the only window", 1, false, true},
        {"one of two windows", 2, false, false},
        {"the only window while quitting", 1, true, false},
    };
    for (const auto& c : cases) {
        // A value saved by an earlier case would make a case that must not save look as if it had.
        store().remove("core.windowConfiguration");
        // Set in every case, because neither TearDown() nor SetUp() resets it.
        shell.terminating = c.terminating;
        std::shared_ptr<WindowControllerImpl> first;
        for (int index = 0; index < c.windows; ++index) {
            auto window = openWindow(twoSidedState());
            if (!first)
                first = window;
        }
        // With two windows the first is closed while the second remains, so nothing is saved: one
        // window left means the state is not yet the last one.
        first->rootViewController().window()->close();
        EXPECT_EQ(bool(store().object("core.windowConfiguration")), c.saves) << c.what;
        EXPECT_EQ(shell.open.size(), std::size_t(c.windows - 1)) << c.what;
        // Closes the windows left over, so that the next case counts only its own. The SetUp()
        // that follows pairs with the TearDown() that the framework calls after the last case.
        TearDown();
        SetUp();
    }
}

TEST_F(MainWindowTest, ClosingAWindowWithARunningTerminalAsksFirst) {
    auto window = openWindow(twoSidedState());
    // Only the right terminal is running, which shows that one running terminal on either side is
    // enough to ask.
    tabsOf(*window).sides[left][0]->terminal = std::make_shared<RunningTerminal>(false);
    tabsOf(*window).sides[right][0]->terminal = std::make_shared<RunningTerminal>(true);
    auto* mainWindow = window->rootViewController().window();

    alertAnswer = 1;
    // QWidget::close() returns false when the close event is refused, and the window then stays in
    // the shell's list.
    EXPECT_FALSE(mainWindow->close());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].icon, QMessageBox::Warning);
    EXPECT_EQ(alerts[0].text, "Are you sure you want to close the window?");
    EXPECT_EQ(alerts[0].description, "A tab in this window owns a terminal.\nIf you close the window, the "
                                     "terminal processes will be shut down.");
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Close Window", "Cancel"}));
    EXPECT_EQ(shell.open.size(), 1u);

    alertAnswer = 0;
    EXPECT_TRUE(mainWindow->close());
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_TRUE(shell.open.empty());
}

TEST_F(MainWindowTest, AStoppedTerminalClosesWithoutAQuestion) {
    auto window = openWindow(twoSidedState());
    // Owning a terminal is not enough for the question; it must have a running process.
    tabsOf(*window).sides[left][0]->terminal = std::make_shared<RunningTerminal>(false);
    EXPECT_TRUE(window->rootViewController().window()->close());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(MainWindowTest, QuittingClosesAWindowWithARunningTerminalWithoutAQuestion) {
    auto window = openWindow(twoSidedState());
    tabsOf(*window).sides[left][0]->terminal = std::make_shared<RunningTerminal>(true);
    shell.terminating = true;
    // The answer would be Cancel, so a question asked by mistake would also keep the window open.
    alertAnswer = 1;
    EXPECT_TRUE(window->rootViewController().window()->close());
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(shell.open.empty());
}

TEST_F(MainWindowTest, MissingSidesAndIdsGetDefaults) {
    WindowState state;
    // The right pane has an empty id and the left side is missing altogether: the first gets some
    // generated id, the second a single pane with the id "left".
    state.panes[right] = {savedPane("")};
    auto window = makeWindow();
    WindowOpening::applyWindowState(state, *window, true, false, StateContext::current());
    const auto& tabs = tabsOf(*window);
    ASSERT_EQ(tabs.sides.at(right).size(), 1u);
    EXPECT_FALSE(tabs.sides.at(right)[0]->id().empty());
    ASSERT_EQ(tabs.sides.at(left).size(), 1u);
    EXPECT_EQ(tabs.sides.at(left)[0]->id(), "left");
    EXPECT_EQ(tabs.log.back(), "activate left");

    // An entirely empty state still gives each side one current tab. The log has no tab bar
    // entries because setUpNewWindow() is not called here.
    auto empty = makeWindow();
    WindowOpening::applyWindowState(WindowState(), *empty, true, false, StateContext::current());
    EXPECT_EQ(tabsOf(*empty).log, (std::vector<std::string>{"insert left current reload",
                                                            "insert right current reload", "activate left"}));
}

TEST_F(MainWindowTest, TabBarsShowFromTwoTabsUnlessAlwaysShown) {
    WindowState state = twoSidedState();
    auto window = openWindow(state);
    auto& root = window->rootViewController();
    // isHidden() tells whether the bar itself was hidden, regardless of its parents. The left side
    // has two tabs and shows its bar, the right has one and doesn't.
    EXPECT_FALSE(root.tabBar(left)->isHidden());
    EXPECT_TRUE(root.tabBar(right)->isHidden());

    m_configuration->setText("{behavior: {layout: {alwaysShowTabBar: true}}}");
    // Called by hand because the test changes the setting while the window is already open.
    root.updateTabBarsVisibility();
    EXPECT_FALSE(root.tabBar(right)->isHidden());
}

// Counts the paint events of one widget.
class PaintCounter final : public QObject {
public:
    // Returning false passes the event on, so the watched widget still paints as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

// The title strip heads the window with no height under the window manager's title bar, knows its window,
// and is redrawn when the window becomes or stops being the active window (which Qt does not do itself
// while the palette is the same in both states).
TEST_F(MainWindowTest, TheTitleStripHeadsTheWindowAndIsRedrawnOnActivation) {
    auto window = openWindow(twoSidedState());
    auto& root = window->rootViewController();
    TitleView* title = root.titleView();
    ASSERT_TRUE(title);
    EXPECT_EQ(root.window()->centralWidget()->layout()->itemAt(0)->widget(), title);
    EXPECT_EQ(title->height(), 0);
    EXPECT_EQ(title->preferredHeight(), 0) << "no window context";

    // Gives the inactive state the same brushes as the active one. Qt then has no palette
    // difference to repaint for, and a paint event has to come from the title strip itself.
    QPalette palette = root.window()->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colourRole = QPalette::ColorRole(role);
        palette.setBrush(QPalette::Inactive, colourRole, palette.brush(QPalette::Active, colourRole));
    }
    root.window()->setPalette(palette);
    // Gives the strip a height; with none it would have nothing to paint and the counter would
    // stay at zero.
    title->setClientDrawnTitleBar(true);
    EXPECT_GE(title->height(), TitleView::minimumHeight);
    // A second window that can take the activation away. The window system answers such requests
    // later, hence the waits with a limit.
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, platform::test::waitLimitMs));
    root.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.window(), platform::test::waitLimitMs));

    // Installed only once the main window is active, so the paints on the way there are not
    // counted.
    PaintCounter counter;
    title->installEventFilter(&counter);
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, platform::test::waitLimitMs))
        << "not redrawn on resigning";
    // Back to zero, so that the paint for losing activation can't pass for the one expected on
    // regaining it.
    counter.paints = 0;
    root.window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, platform::test::waitLimitMs))
        << "not redrawn on becoming active";
    title->removeEventFilter(&counter);
}

} // namespace
} // namespace tovra
