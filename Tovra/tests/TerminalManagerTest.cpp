/*
 * Drives the terminal manager through the toggle and activate actions and checks the terminal
 * area's height, the focus and which terminal a pane keeps. Each test builds a reduced main window
 * with real Qt widgets, gives it terminal providers and runs an action with a pane's context; the
 * results are read from the pane, the splitter and the provider's record of calls. Providers must
 * be set before the action that should use them. Most tests use fake terminals, while the last one
 * runs a shell to check that a bound key works from inside it.
 */
#include "Ostrel/values/LuaValues.h"
#include "Platform/Pty/Pty.h"
#include "Tovra/Actions/Terminal/TerminalActions.h"
#include "Tovra/FileSystems/EmptyFileSystem.h"
#include "Tovra/Panes/PaneController.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/Terminal/TerminalManagerImpl.h"
#include "Tovra/Terminal/TerminalSession.h"
#include "Tovra/Terminal/TerminalWindow.h"
#include "Tovra/Terminal/VtermTerminalProvider.h"
#include "Tovra/UI/FontsReady.h"
#include "Tovra/UI/WindowController.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/StandardStoreFixture.h"
#include "Tovra/tests/TerminalWidgetSupport.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/PaneTerminalDelegate.h"
#include "TovraApi/UI/PaneTerminalProvider.h"
#include "TovraApi/tests/ActionTestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tovra {
namespace {

// A line edit stands for both the list and its container, since all the tests need from it is a
// widget that can take the focus. Notifications are kept for the tests to read.
class TestPaneView final : public PaneView {
public:
    QWidget* containerView() const override { return list; }
    QWidget* listView() const override { return list; }
    void ensureCurrentItemVisible() override {}
    std::optional<ostrel::Rect> currentItemRect() const override { return std::nullopt; }
    void popUpMenu(QMenu*) override {}
    void showNotification(const NotificationMessage& message) override { notifications.push_back(message); }
    void addStatusText(const std::shared_ptr<StatusText>&) override {}
    void removeStatusText(const std::string&) override {}

    QLineEdit* list = new QLineEdit; // owned by the window it is put into
    std::vector<NotificationMessage> notifications;
};

class TestWindow;

// A pane as the terminal sees it: its terminal, the shown flag, and the window's hotkeys for keys that come
// from the terminal.
class TestPane final : public PaneController {
public:
    explicit TestPane(std::string id) : m_id(std::move(id)) {}

    std::string id() const override { return m_id; }
    // Defined after TestWindow, because converting the locked pointer to a base class needs the
    // complete type.
    std::shared_ptr<WindowContext> windowContext() const override;
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return paneView; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<WindowController> windowController() const override;
    // No test may reach this: there is no state to return a reference to, so a call ends the whole
    // test process.
    PaneState& state() const override { std::abort(); }
    void reloadConfiguration() override {}

    void keyDown(const QKeyEvent& event) override;
    void terminalChangedFolder(const File&) override {}
    void terminalClosed() override {}

    std::shared_ptr<PaneTerminal> paneTerminal() const override { return terminal; }
    void setPaneTerminal(std::shared_ptr<PaneTerminal> t) override { terminal = std::move(t); }
    bool isTerminalShown() const override { return shown; }
    void setTerminalShown(bool value) override { shown = value; }

    // Weak, because the window owns its panes; a shared pointer back would keep both alive
    // forever.
    std::weak_ptr<TestWindow> window;
    std::shared_ptr<test::FakeListModel> list = std::make_shared<test::FakeListModel>();
    std::shared_ptr<TestPaneView> paneView = std::make_shared<TestPaneView>();
    std::shared_ptr<PaneTerminal> terminal;
    // Says that the pane's terminal is meant to be shown, not that its view is on screen: with
    // both panes' flags set, the area still holds one view.
    bool shown = false;

private:
    std::string m_id;
};

class FakeTerminal final : public PaneTerminal {
public:
    std::weak_ptr<PaneTerminalDelegate> delegate() const override { return m_delegate; }
    void setDelegate(std::weak_ptr<PaneTerminalDelegate> d) override { m_delegate = std::move(d); }
    QWidget* view() const override { return m_view.get(); }
    bool hasRunningProcess() const override { return true; }
    void clearBuffer() override {}
    void clearScrollBuffer() override {}
    void reloadConfiguration() override {}

    // A view that sits in the window's area is deleted with the window's widgets, while one taken
    // out has no parent and must be deleted here. The QPointer turns null in the first case, so
    // the view is never deleted twice.
    ~FakeTerminal() override { delete m_view.data(); }

private:
    std::weak_ptr<PaneTerminalDelegate> m_delegate;
    QPointer<QLineEdit> m_view = new QLineEdit;
};

class FakeProvider final : public PaneTerminalProvider {
public:
    std::shared_ptr<PaneTerminal> makeTerminal(const std::shared_ptr<PaneContext>&,
                                               const Path& path) override {
        // Recorded before the outcome is decided, so paths counts every request, including those
        // answered with no terminal.
        paths.push_back(path.rawValue());
        return makesNone ? nullptr : std::make_shared<FakeTerminal>();
    }
    std::vector<std::string> paths;
    bool makesNone = false;
};

// A main window reduced to what the terminal needs: two panes above a splitter's terminal area.
class TestWindow final : public WindowController, public TerminalWindow, public TerminalArea {
public:
    // Builds the window in steps, since the panes need a weak pointer to an already shared window.
    // The splitter gets the panes at index 0 and the terminal area at index 1, the order that
    // areaHeight() and setAreaHeight() rely on. The area starts hidden, and the left pane is
    // active with the focus in its list.
    static std::shared_ptr<TestWindow> make(int height) {
        auto window = std::make_shared<TestWindow>();
        window->m_top.resize(600, height);
        auto* layout = new QVBoxLayout(&window->m_top);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(window->m_split);
        auto* panes = new QWidget;
        auto* paneLayout = new QVBoxLayout(panes);
        window->m_split->addWidget(panes);
        window->m_split->addWidget(window->m_area);
        window->m_area->hide();
        for (const char* id : {"left", "right"}) {
            auto pane = std::make_shared<TestPane>(id);
            pane->window = window;
            paneLayout->addWidget(pane->paneView->list);
            (std::string(id) == "left" ? window->left : window->right) = pane;
        }
        window->panes_->active = window->left;
        window->panes_->inactive = window->right;
        // The empty owner makes this a pointer that does not own the window. The window owns the
        // manager, so an owning pointer would form a cycle and neither would be freed. It is valid
        // only as long as the window lives.
        window->manager = std::make_shared<TerminalManagerImpl>(
            window->panes_, std::shared_ptr<TerminalArea>(std::shared_ptr<void>(), window.get()));
        // Without this, isVisible() would stay false for the area even after the manager shows it,
        // and areaHeight() would report 0.
        window->m_top.show();
        window->left->paneView->list->setFocus();
        return window;
    }

    QWidget* nativeWindow() const override { return const_cast<QWidget*>(&m_top); }
    std::shared_ptr<PaneManager> panes() const override { return panes_; }
    std::shared_ptr<TabManager> tabs() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string&) override { return nullptr; }
    // Takes the active pane, which make() sets to the left one; tests that mean the right pane
    // pass its context themselves.
    void run(const std::shared_ptr<Action>& action) override { run(action, context(panes_->active)); }
    void run(const std::shared_ptr<Action>& action, const ActionContext& context) override {
        action->apply(context);
    }

    std::shared_ptr<TerminalManager> terminalManager() const override { return manager; }
    void refreshMainMenu() override {}
    void setActivePane(const std::shared_ptr<PaneController>&) override {}
    void updatePaneTab(const PaneContext&, const std::string&, bool) override {}
    std::vector<std::shared_ptr<PaneTerminalProvider>> paneTerminalProviders() const override {
        return providers;
    }
    QSplitter* terminalSplitView() const override { return m_split; }
    QWidget* terminalContainerView() const override { return m_area; }

    ActionContext context(const std::shared_ptr<PaneContext>& pane) {
        return ActionContext(shared_from_this(), pane, nullptr);
    }
    // A hidden area counts as 0, so one number tells both whether the terminal shows and how high
    // it is.
    int areaHeight() const { return m_area->isVisible() ? m_split->sizes().value(1) : 0; }
    // Reads the focus the window remembers for itself, which does not depend on the window being
    // the active one on the desktop.
    QWidget* focus() const { return m_top.focusWidget(); }
    // Moves the divider as a user would, keeping the sum of both parts so that the splitter has
    // nothing to rescale. With 430 for the panes and 162 for the area, a height of 250 gives 342
    // and 250.
    void setAreaHeight(int height) {
        const auto sizes = m_split->sizes();
        m_split->setSizes({sizes.value(0) + sizes.value(1) - height, height});
    }

    std::shared_ptr<test::FakePaneManager> panes_ = std::make_shared<test::FakePaneManager>();
    std::shared_ptr<TestPane> left, right;
    std::shared_ptr<TerminalManagerImpl> manager;
    // Empty at first, which is the case of no terminal being available.
    std::vector<std::shared_ptr<PaneTerminalProvider>> providers;
    // Null unless a test sets it; TestPane::keyDown() then ignores every key.
    std::shared_ptr<ActionRepository> actions;

private:
    QWidget m_top;
    QSplitter* m_split = new QSplitter(Qt::Vertical);
    QWidget* m_area = new QWidget;
};

std::shared_ptr<WindowContext> TestPane::windowContext() const {
    return window.lock();
}

std::shared_ptr<WindowController> TestPane::windowController() const {
    return window.lock();
}

// Looks the key up in the window's action repository and runs the action for this pane, whichever
// pane is active. A key that forms no hotkey or has no action bound does nothing here.
void TestPane::keyDown(const QKeyEvent& event) {
    const auto w = window.lock();
    const auto hotkey = Hotkey::fromKeyPress(KeyPress::from(event));
    if (w && w->actions && hotkey)
        if (const auto action = w->actions->action(*hotkey))
            w->run(action, w->context(std::static_pointer_cast<PaneContext>(shared_from_this())));
}

class TerminalManagerTest : public test::StandardStoreFixture {
protected:
    // Built before any test body runs, as Qt needs an application object before the first widget
    // is made.
    test::TerminalWidgetApplication app;
    const std::shared_ptr<ToggleTerminalAction> toggle = std::make_shared<ToggleTerminalAction>();
    const std::shared_ptr<ActivateTerminalAction> activate = std::make_shared<ActivateTerminalAction>();
};

TEST_F(TerminalManagerTest, TheFirstTerminalGetsTheDefaultHeightForTheWindowsSize) {
    // Held: a terminal restored with the first window shows before fonts may be measured, and gets its
    // height once they may.
    for (const bool held : {false, true}) {
        // The height is no fixed share of the window: half of 600 would then get half of 162, that
        // is 81, yet 100 is expected.
        for (const auto& [windowHeight, expected] : {std::pair{600, 162}, std::pair{300, 100}}) {
            auto window = TestWindow::make(windowHeight);
            auto provider = std::make_shared<FakeProvider>();
            window->providers = {provider};
            if (held)
                FontsReady::hold({});
            window->run(toggle);
            // Also called when nothing was held, so both rounds share the checks below and must
            // give the same heights.
            FontsReady::release();
            ASSERT_TRUE(window->left->terminal) << windowHeight;
            EXPECT_TRUE(window->left->shown);
            EXPECT_EQ(window->areaHeight(), expected) << windowHeight << (held ? " held" : "");
            EXPECT_EQ(window->focus(), window->left->terminal->view());
        }
    }
}

TEST_F(TerminalManagerTest, AHiddenTerminalsHeightIsWhereTheNextOneShows) {
    auto window = TestWindow::make(600);
    window->providers = {std::make_shared<FakeProvider>()};
    window->run(toggle);
    // Differs from the 162 a window of this height gets by default, so the checks below cannot
    // pass by falling back to the default.
    window->setAreaHeight(250);
    ASSERT_EQ(window->areaHeight(), 250);

    window->run(toggle);
    EXPECT_EQ(window->areaHeight(), 0);
    EXPECT_FALSE(window->left->shown);
    EXPECT_EQ(TovraState::terminalHeight().value(), 250);
    EXPECT_EQ(window->focus(), window->left->paneView->list) << "the list has the focus again";

    // The right pane has had no terminal so far, so the stored height must apply to a newly made
    // one and not just to the one that was hidden.
    window->run(toggle, window->context(window->right));
    EXPECT_EQ(window->areaHeight(), 250);
}

TEST_F(TerminalManagerTest, SwitchingBetweenTwoShownTerminalsKeepsTheDivider) {
    auto window = TestWindow::make(600);
    window->providers = {std::make_shared<FakeProvider>()};
    window->run(toggle, window->context(window->left));
    // Again not the default of 162, so a divider that was reset on the switch would be noticed.
    window->setAreaHeight(200);
    window->run(toggle, window->context(window->right));
    EXPECT_EQ(window->areaHeight(), 200);
    EXPECT_EQ(window->right->terminal->view()->parentWidget(), window->terminalContainerView());
    // The area holds one view at a time: the other is taken out and left without a parent, but its
    // terminal lives on in the pane.
    EXPECT_EQ(window->left->terminal->view()->parentWidget(), nullptr);
    EXPECT_TRUE(window->left->shown) << "the left pane's terminal stays meant to be shown";

    // Goes to the manager directly, to swap the views back without going through an action.
    window->manager->showTerminal(window->left->terminal);
    EXPECT_EQ(window->areaHeight(), 200);
    EXPECT_EQ(window->left->terminal->view()->parentWidget(), window->terminalContainerView());
    EXPECT_EQ(window->right->terminal->view()->parentWidget(), nullptr);
}

TEST_F(TerminalManagerTest, ActivateMovesTheFocusToTheTerminalAndBack) {
    auto window = TestWindow::make(600);
    auto provider = std::make_shared<FakeProvider>();
    window->providers = {provider};
    window->run(activate);
    const QWidget* terminal = window->left->terminal->view();
    EXPECT_EQ(window->focus(), terminal);
    window->run(activate);
    EXPECT_EQ(window->focus(), window->left->paneView->list);
    window->run(activate);
    EXPECT_EQ(window->focus(), terminal);
    // Three activations, one request: after the first, the pane's existing terminal is used again.
    EXPECT_EQ(provider->paths.size(), 1u);
}

TEST_F(TerminalManagerTest, ToggleTwiceKeepsTheTerminalItMade) {
    auto window = TestWindow::make(600);
    auto provider = std::make_shared<FakeProvider>();
    window->providers = {provider};
    window->run(toggle);
    // Holding the pointer keeps this terminal alive, so a new one could not have the same address
    // and pass as the first.
    const auto first = window->left->terminal;
    window->run(toggle);
    EXPECT_EQ(window->left->terminal, first) << "a hidden terminal keeps running";
    window->run(toggle);
    EXPECT_EQ(window->left->terminal, first);
    EXPECT_TRUE(window->left->shown);
    EXPECT_EQ(provider->paths.size(), 1u);
}

// Checks the path handed to the provider. A folder inside an archive has a path too, but a shell
// could not start there, so home is used, as it is when the pane has no folder yet.
TEST_F(TerminalManagerTest, ANewTerminalStartsInTheLocalFolderElseAtHome) {
    test::installLocalFileSystem();
    test::TempFolder folder;
    struct Case {
        const char* what;
        std::optional<File> folder;
        std::string expected;
    };
    const Case cases[] = {
        {"local folder", localFileSystem()->get(Path::get(folder.path())), folder.path()},
        {"inside an archive", EmptyFileSystem::shared()->get(Path::get("/a.zip/inner")),
         Path::userHome().rawValue()},
        {"no folder yet", std::nullopt, Path::userHome().rawValue()},
    };
    for (const auto& c : cases) {
        auto window = TestWindow::make(600);
        auto provider = std::make_shared<FakeProvider>();
        window->providers = {provider};
        // Skipped for the last case, which leaves the list model's folder as it was made.
        if (c.folder)
            window->left->list->folder = FileInfo(*c.folder);
        window->run(activate);
        // Comparing the whole vector also checks that the provider was asked exactly once.
        EXPECT_EQ(provider->paths, std::vector<std::string>{c.expected}) << c.what;
    }
}

// Covers two different failures. With no provider at all the pane gets a notification; with a
// provider that returns no terminal nothing visible happens, so the count of notifications stays
// at 1.
TEST_F(TerminalManagerTest, WithoutATerminalThePaneSaysSoOrNothingHappens) {
    auto window = TestWindow::make(600);
    window->run(toggle);
    EXPECT_FALSE(window->left->terminal);
    ASSERT_EQ(window->left->paneView->notifications.size(), 1u);
    EXPECT_EQ(window->left->paneView->notifications[0],
              NotificationMessage("core.terminal.not.available", "Terminal plugin is not available",
                                  NotificationMessage::Duration::short_));

    auto provider = std::make_shared<FakeProvider>();
    provider->makesNone = true;
    // The second provider would make a terminal, so a pane still without one shows that it was not
    // used as a fallback.
    window->providers = {provider, std::make_shared<FakeProvider>()};
    window->run(toggle);
    EXPECT_FALSE(window->left->terminal) << "only the first provider is asked";
    EXPECT_EQ(window->left->paneView->notifications.size(), 1u);
    EXPECT_EQ(window->areaHeight(), 0);
}

// Needs no window, as the ids and names come from the action objects alone.
TEST_F(TerminalManagerTest, ActionsAreTerminalActionsWithTheirNames) {
    EXPECT_EQ(toggle->id(), "core.terminal.toggle");
    EXPECT_EQ(toggle->deprecatedId(), "core.toggle.terminal");
    EXPECT_EQ(activate->shortName(), "Terminal");
    EXPECT_EQ(activate->menuName(), "Activate Terminal");
    EXPECT_EQ(activate->deprecatedId(), "core.activate.terminal");
}

// The key bound to "core.terminal.toggle" works from inside a real terminal; other keys reach the shell.
class BoundKeys final : public ActionRepository {
public:
    std::vector<std::shared_ptr<Action>> actions() const override { return {toggle}; }
    std::shared_ptr<Action> action(const std::string& id) const override {
        return id == toggle->id() ? toggle : nullptr;
    }
    std::shared_ptr<Action> action(const Hotkey& hotkey) const override {
        // The parsed value is dereferenced unchecked, which is fine only as long as this literal
        // is a valid hotkey.
        return hotkey == *Hotkey::parse("ctrl+alt+t") ? toggle : nullptr;
    }
    std::vector<Hotkey> getHotkeys(const Action&) const override { return {*Hotkey::parse("ctrl+alt+t")}; }
    std::vector<Hotkey> getHotkeys(BaseAction) const override { return {}; }

    // A separate object from the fixture's toggle; the test runs that one to open the terminal and
    // reaches this one through the key.
    std::shared_ptr<Action> toggle = std::make_shared<ToggleTerminalAction>();
};

TEST_F(TerminalManagerTest, TheToggleKeyHidesTheTerminalFromInsideIt) {
    test::installLocalFileSystem();
    ::setenv("SHELL", "/bin/sh", 1);
    auto window = TestWindow::make(600);
    // Used on both sides: the provider gets the same repository below, and TestPane::keyDown()
    // looks the key up in it.
    window->actions = std::make_shared<BoundKeys>();
    VtermTerminalProvider::Dependencies dependencies;
    dependencies.localFileSystem = localFileSystem();
    dependencies.actions = [repository = window->actions] { return repository; };
    window->providers = {std::make_shared<VtermTerminalProvider>(dependencies)};
    window->run(toggle);
    // The session and its screen are reachable only through the concrete type.
    auto terminal = std::dynamic_pointer_cast<VtermPaneTerminal>(window->left->terminal);
    ASSERT_TRUE(terminal);
    QWidget& view = *terminal->view();
    // The shell writes from another process, so its output has to be awaited; typing starts only
    // once something is on the screen.
    ASSERT_TRUE(test::pumpUntil([&] { return !terminal->session().screen().text(0, 1).empty(); }))
        << "the shell's prompt";

    test::typeText(view, QStringLiteral("echo typed\r"));
    EXPECT_TRUE(test::pumpUntil([&] {
        // The line break tells the output from the echoed command: in "echo typed" the word
        // follows a space, while the shell's answer starts a line with it.
        return terminal->session().screen().text().find("\ntyped") != std::string::npos;
    })) << terminal->session().screen().text();

    // The view has the focus, so the key arrives there first; it must end up in the pane's
    // keyDown() instead of being sent to the shell as input.
    test::pressKey(view, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("t"));
    EXPECT_FALSE(window->left->shown);
    EXPECT_EQ(window->areaHeight(), 0);
    EXPECT_EQ(window->focus(), window->left->paneView->list);
    // Hiding only takes the view away; the shell goes on running for the next toggle.
    EXPECT_TRUE(terminal->hasRunningProcess());
}

} // namespace
} // namespace tovra
