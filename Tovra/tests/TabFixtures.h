/*
 * Lets tests insert, show and close tabs through the real managers and look at the result by pane
 * id. SetUp builds the window with its two sides, then the pane manager over those sides, then the
 * tab manager, which gets hooks in place of the application: one makes a fake pane for a state,
 * one reads that state back, one records an alert and returns a preset answer. Calls a pane makes
 * on its window go on to the tab manager, so control runs in both directions as soon as SetUp is
 * done.
 */
#pragma once

// A main window reduced to its two sides (a tab bar over a view switcher each), real pane and tab managers,
// and fake panes: each a container with a focusable list, optionally a terminal.

#include "Tovra/Panes/PaneController.h"
#include "Tovra/Panes/PaneManagerImpl.h"
#include "Tovra/Panes/TabBarView.h"
#include "Tovra/Panes/TabManagerImpl.h"
#include "Tovra/Panes/ViewSwitcher.h"
#include "Tovra/UI/WindowController.h"
#include "Tovra/tests/ChromeConfiguration.h"
#include "Tovra/tests/PaneFakes.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tovra::test::tabs {

// A list the focus can go to, inside a container the pane deletes.
class TabPaneView final : public PaneView {
public:
    // The list takes the container as its parent, so m_container has to be declared, and so built,
    // first.
    TabPaneView() : m_container(new QWidget), m_list(new QLineEdit(m_container)) {
        auto* layout = new QVBoxLayout(m_container);
        layout->addWidget(m_list);
    }
    // The QPointer turns null when a Qt parent has already deleted the container, and deleting
    // null does nothing; so the container goes exactly once, whoever is first. The list goes with
    // it as its child.
    ~TabPaneView() override { delete m_container.data(); }

    QWidget* containerView() const override { return m_container; }
    QWidget* listView() const override { return m_list; }
    void ensureCurrentItemVisible() override {}
    std::optional<ostrel::Rect> currentItemRect() const override { return std::nullopt; }
    void popUpMenu(QMenu*) override {}
    void showNotification(const NotificationMessage& message) override {
        notifications.push_back(message.id + ": " + message.text);
    }
    void addStatusText(const std::shared_ptr<StatusText>&) override {}
    void removeStatusText(const std::string&) override {}

    std::vector<std::string> notifications;

private:
    QPointer<QWidget> m_container;
    QPointer<QLineEdit> m_list;
};

class TabTerminal final : public PaneTerminal {
public:
    explicit TabTerminal(bool running) : running(running) {}
    ~TabTerminal() override { delete m_view.data(); }

    std::weak_ptr<PaneTerminalDelegate> delegate() const override { return {}; }
    void setDelegate(std::weak_ptr<PaneTerminalDelegate>) override {}
    QWidget* view() const override { return m_view; }
    bool hasRunningProcess() const override { return running; }
    void clearBuffer() override {}
    void clearScrollBuffer() override {}
    void reloadConfiguration() override {}

    bool running;

private:
    // Has no parent until addTerminal puts it into the window. From then on the window may delete
    // it first, which is why the destructor goes through the QPointer.
    QPointer<QLineEdit> m_view = new QLineEdit;
};

class TabPane final : public PaneController {
public:
    TabPane(TovraState::PaneState state, std::weak_ptr<WindowController> window)
        : saved(std::move(state)), m_window(std::move(window)) {}

    std::string id() const override { return saved.id; }
    std::shared_ptr<WindowContext> windowContext() const override { return m_window.lock(); }
    std::shared_ptr<MutableListModel> model() const override { return listModel; }
    std::shared_ptr<PaneView> view() const override { return paneView; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<WindowController> windowController() const override { return m_window.lock(); }
    // The fake has no PaneState to give a reference to, so a call ends the test program. What a
    // pane saves is in saved, which the fixture's saveState hook reads.
    PaneState& state() const override { std::abort(); }
    void reloadConfiguration() override { ++configurationReloads; }
    void keyDown(const QKeyEvent&) override {}
    void terminalChangedFolder(const File&) override {}
    void terminalClosed() override {}
    std::shared_ptr<PaneTerminal> paneTerminal() const override { return terminal; }
    void setPaneTerminal(std::shared_ptr<PaneTerminal> t) override { terminal = std::move(t); }
    bool isTerminalShown() const override { return terminalShown; }
    // Just records the flag; no widget is shown or hidden.
    void setTerminalShown(bool shown) override { terminalShown = shown; }

    QWidget* list() const { return paneView->listView(); }

    TovraState::PaneState saved;
    std::shared_ptr<FakeListModel> listModel = std::make_shared<FakeListModel>();
    std::shared_ptr<TabPaneView> paneView = std::make_shared<TabPaneView>();
    std::shared_ptr<PaneTerminal> terminal;
    bool terminalShown = false;
    int configurationReloads = 0;

private:
    // Weak, so that a pane does not keep its window alive. Once the window is gone lock gives
    // null, and so do windowContext and windowController.
    std::weak_ptr<WindowController> m_window;
};

// Two sides side by side in one top-level widget; actions run through it are logged and applied, and what
// panes ask of it goes to the tab manager.
class TabWindow final : public panes::ActionLoggingWindow {
public:
    TabWindow() {
        top.resize(800, 400);
        auto* layout = new QHBoxLayout(&top);
        // The sides are built here since the pane manager takes them ready made. Each column
        // widget is the parent of its bar and switcher and becomes a child of top through the
        // layout, so top owns what the raw pointers in a side refer to.
        for (auto* side : {&left, &right}) {
            auto* column = new QWidget;
            auto* columnLayout = new QVBoxLayout(column);
            side->tabBar = new TabBarView(configuration, column);
            side->switcher = new ViewSwitcher(column);
            columnLayout->addWidget(side->tabBar);
            columnLayout->addWidget(side->switcher, 1);
            layout->addWidget(column);
        }
        terminalArea = new QWidget(&top);
        new QVBoxLayout(terminalArea);
        layout->addWidget(terminalArea);
    }

    void setActivePane(const std::shared_ptr<PaneController>& pane) override {
        tabManager->setActivePane(pane);
    }
    void updatePaneTab(const PaneContext& pane, const std::string& title, bool isVirtual) override {
        tabManager->updatePaneTab(pane, title, isVirtual);
    }
    QWidget* nativeWindow() const override { return const_cast<QWidget*>(&top); }
    std::shared_ptr<PaneManager> panes() const override { return paneManager; }
    std::shared_ptr<TabManager> tabs() const override { return tabManager; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<TerminalManager> terminalManager() const override { return terminals; }

    std::shared_ptr<ChromeConfiguration> configuration = std::make_shared<ChromeConfiguration>();
    QWidget top;
    // Where tests put terminal views, so that they can take the focus.
    QWidget* terminalArea;
    PaneManagerImpl::Side left;
    PaneManagerImpl::Side right;
    // Both managers are null until the fixture's SetUp sets them, so setActivePane and
    // updatePaneTab may be called only after that. Declared after top, these pointers are released
    // before the widgets are destroyed.
    std::shared_ptr<PaneManagerImpl> paneManager;
    std::shared_ptr<TabManagerImpl> tabManager;
    std::shared_ptr<panes::FakeTerminalManager> terminals = std::make_shared<panes::FakeTerminalManager>();
};

// A window with real managers; panes are TabPanes made from the state the tab manager passes.
class TabTest : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<TabWindow>();
        window->paneManager = std::make_shared<PaneManagerImpl>(window->left, window->right);
        TabManagerImpl::Environment environment;
        environment.configuration = window->configuration;
        environment.panes.make = [this](TovraState::PaneState state,
                                        const std::shared_ptr<const FilePointer>&,
                                        const std::optional<std::string>&) {
            auto pane = std::make_shared<TabPane>(std::move(state), window);
            // Held weakly, so a test can see by expired() that a closed pane was really freed.
            made.push_back(pane);
            return pane;
        };
        environment.panes.saveState = [](const PaneController& pane) {
            return dynamic_cast<const TabPane&>(pane).saved;
        };
        // Takes the place of showing the box, which would wait for a click. The alert is noted as
        // text, informative text and buttons, split by bars, and answer is returned, 0 unless the
        // test sets it.
        environment.runAlert = [this](QMessageBox& alert) {
            QStringList buttons;
            for (auto* button : alert.buttons())
                buttons << button->text();
            asked.push_back(
                (alert.text() + " | " + alert.informativeText() + " | " + buttons.join(", ")).toStdString());
            return answer;
        };
        window->tabManager = std::make_shared<TabManagerImpl>(window, window->paneManager, environment);
    }
    void TearDown() override {
        if (window->paneManager)
            window->paneManager->dispose();
    }

    TabManagerImpl& tabs() { return *window->tabManager; }
    PaneManagerImpl& panes() { return *window->paneManager; }
    ViewSwitcher& switcher(TabPosition side) { return panes().switcher(side); }

    std::shared_ptr<const FilePointer> folder(const std::string& path) {
        return std::make_shared<ResolvedFilePointer>(files->get(Path::get(path)));
    }
    static TovraState::PaneState state(std::string id) {
        TovraState::PaneState state;
        state.id = std::move(id);
        return state;
    }
    // Appends a tab as the window's restore does.
    std::shared_ptr<TabPane> append(TabPosition side, const std::string& id, bool current = false) {
        // With the id "a" the pane gets the state id a and the folder /a. The count of the side's
        // tabs is one past the last index, so the tab goes to the end.
        return std::dynamic_pointer_cast<TabPane>(tabs().insertTab(
            state(id), folder("/" + id), std::nullopt, side, tabs().getCount(side), current, current, false));
    }
    // Pane ids of the side in tab order.
    std::vector<std::string> ids(TabPosition side) {
        std::vector<std::string> result;
        for (const auto& item : switcher(side).items())
            result.push_back(item.id);
        return result;
    }
    // The id of the pane whose view the side shows, "-" for none.
    std::string shown(TabPosition side) {
        // isVisibleTo asks whether the view would show if the switcher did, so the answer is right
        // even when the window was never shown; isVisible would be false then.
        for (const auto& item : switcher(side).items()) {
            if (item.view && item.view->isVisibleTo(&switcher(side)))
                return item.id;
        }
        return "-";
    }
    std::shared_ptr<TabPane> pane(const std::string& id) {
        return std::dynamic_pointer_cast<TabPane>(panes()[id]);
    }
    // Gives the pane a terminal whose view sits in the window.
    std::shared_ptr<TabTerminal> addTerminal(TabPane& pane, bool shown, bool running = false) {
        auto terminal = std::make_shared<TabTerminal>(running);
        window->terminalArea->layout()->addWidget(terminal->view());
        // A widget added to a window that is already visible stays hidden until show is called,
        // and a hidden widget can't take the focus.
        terminal->view()->show();
        pane.terminal = terminal;
        pane.terminalShown = shown;
        return terminal;
    }
    std::string activeId() { return panes().activeController() ? panes().activeController()->id() : "-"; }
    void showWindow() {
        window->top.show();
        window->top.activateWindow();
        // activateWindow only asks the window system, which may act later or not at all, so the
        // active window is also set within Qt. A failed ASSERT returns from this helper alone; the
        // test that called it goes on.
        QApplication::setActiveWindow(&window->top);
        ASSERT_TRUE(window->top.isActiveWindow());
    }

    // Must be the first member: Qt needs the application before a widget is made, and members are
    // destroyed in reverse, so it outlives the fixture's hold on the window.
    WidgetApplication app;
    std::shared_ptr<TestFileSystem> files = TestFileSystem::make();
    std::shared_ptr<TabWindow> window;
    std::vector<std::weak_ptr<TabPane>> made;
    std::vector<std::string> asked;
    int answer = 0;
};

} // namespace tovra::test::tabs
