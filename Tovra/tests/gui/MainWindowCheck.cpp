// The main window over temporary folders on a real X server: a click activates the right list, the divider is
// dragged near the middle (and snaps there) and set to a third from its menu, a click on the second left tab
// makes it current; closing the window stores its state.
#include "CheckFramework.h"
#include "GuiCheck.h"
#include "Platform/Qt/QtMainQueuePoster.h"
#include "Tovra/Actions/ActionRepositoryImpl.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Panes/PaneManagerImpl.h"
#include "Tovra/Panes/TabBarView.h"
#include "Tovra/Panes/ViewSwitcher.h"
#include "Tovra/Panes/WindowTabsImpl.h"
#include "Tovra/Shell/AppShell.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/Shell/MetricsService.h"
#include "Tovra/Shell/RootViewController.h"
#include "Tovra/Shell/SplitViewForFileListView.h"
#include "Tovra/Shell/WindowOpening.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/State/UserDefaults.h"
#include "Tovra/Tasks/AsyncTaskQueueImpl.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Plugins/TovraApiManager.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/TabManager.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <filesystem>
#include <gtest/gtest.h>

namespace tovra::gui {
namespace {

// Builds the main window inside the test process from a configuration, the local file system,
// actions and task queues, and drives it with mouse input. CheckShell takes the application's
// place and holds the open window controllers. The test opens a hand-made window state through
// WindowOpening, changes the active pane, the divider and the current tab in turn, and compares
// what closing wrote to the user defaults. Each step starts from what the previous one left, so
// their order matters.
class CheckShell final : public AppShell {
public:
    std::vector<std::shared_ptr<WindowController>> open;

    std::vector<std::shared_ptr<WindowController>> windows() const override { return open; }
    bool isBeingTerminated() const override { return false; }
    std::shared_ptr<WindowController> activeWindowController() const override {
        // The window added last counts as the active one. The empty case is split off because
        // back() on an empty vector is undefined.
        return open.empty() ? nullptr : open.back();
    }
    void addWindow(std::shared_ptr<WindowController> controller) override { open.push_back(controller); }
    void removeWindow(const WindowController& controller) override {
        // Windows are matched by address, since the caller passes a reference and not the stored
        // shared pointer; an unknown controller removes nothing.
        std::erase_if(open, [&](const auto& window) { return window.get() == &controller; });
    }
};

// Makes the saved state of one tab. The folder is looked up through the given file system, so the
// state carries a resolved pointer instead of a bare path; the test writes its files first, so the
// folder exists by then.
TovraState::PaneState paneAt(const std::string& id, const std::shared_ptr<FileSystem>& files,
                             const std::string& folder) {
    TovraState::PaneState state;
    state.id = id;
    state.ptr = std::make_shared<ResolvedFilePointer>(files->get(Path::get(folder)));
    return state;
}

TEST(MainWindowCheck, SidesDividerAndTabsFollowTheMouseAndTheStateIsStored) {
    platform::installQtMainQueuePoster();
    test::TempFolder user;
    test::TempFolder state;
    test::TempFolder folders;
    for (const char* name : {"alpha/one.txt", "alpha/two.txt", "beta/three.txt", "gamma/four.txt"})
        folders.write(name, "x");

    const auto configuration = std::make_shared<ConfigurationManager>(
        ConfigurationManager::Locations{Path::get(user.path()), Path::get(TOVRA_RESOURCE_FOLDER)},
        [](auto&&...) {});
    configuration->reload();
    configuration->reloadTheme();
    const auto files = std::make_shared<LocalFileSystemImpl>(
        Path::get(std::filesystem::temp_directory_path().string()), LocalFileSystemImpl::Options{});
    ASSERT_FALSE(Internal::isGlobalContextSet()) << "run MainWindowCheck in a process of its own";
    // The framework's globals (this check runs in a process of its own): the window's configuration, a queue
    // and the date and size formats.
    auto context = std::make_shared<CheckContext>();
    context->queue = AsyncTaskQueueImpl::make(1);
    context->sizesAndDates = std::make_shared<MetricsService>();
    context->config = configuration;
    TovraApiManager::initialize(files, context);
    const auto extensions = std::make_shared<ExtensionList>();
    const auto repository = std::make_shared<ActionRepositoryImpl>(
        ActionRepositoryImpl::standardSources(extensions, configuration));
    const auto queue = AsyncTaskQueueImpl::make(1);
    // The standard store is replaced with one in a temporary folder, so that the window's state is
    // written there; the former one is kept to be put back at the end.
    const auto previousStore = UserDefaults::setStandard(std::make_shared<UserDefaults>(state.path()));
    const StateContext stateContext{configuration, files, extensions};
    const auto previousContext = StateContext::setCurrent(stateContext);
    CheckShell shell;

    TovraState::WindowState saved;
    // 40 is neither the middle nor a third, so the later checks for 50 and 33 cannot pass on the
    // starting value.
    saved.separatorPosition = 40;
    saved.activePosition = TabPosition::left;
    saved.panes[TabPosition::left] = {paneAt("left-a", files, folders / "alpha"),
                                      paneAt("left-b", files, folders / "beta")};
    saved.panes[TabPosition::right] = {paneAt("right-g", files, folders / "gamma")};
    saved.activeTabs = {{TabPosition::left, 0}, {TabPosition::right, 0}};

    WindowControllerImpl::Environment environment;
    environment.configuration = configuration;
    environment.actions = repository;
    environment.extensions = extensions;
    // This is a plain pointer: shell is declared before window and so outlives it, also when a
    // failed ASSERT returns early.
    environment.shell = &shell;
    // Both lambdas keep their own shared pointers. The explicit return type hands the theme out as
    // a reference, where a plain lambda would return a copy.
    environment.taskPopover = {queue, [configuration]() -> const Theme& { return configuration->theme(); },
                               [repository] { return repository; }};
    WindowTabsImpl::Environment tabs;
    tabs.configuration = configuration;
    tabs.panes.configuration = configuration;
    tabs.panes.actions = repository;
    tabs.panes.extensions = extensions;
    tabs.panes.taskQueue = queue;
    auto window =
        WindowOpening::openNewWindow(saved, environment, WindowTabsImpl::factory(tabs), stateContext);
    MainWindow& main = *window->rootViewController().window();
    ASSERT_TRUE(showAndActivate(main));
    auto& split = *window->rootViewController().splitView();
    ASSERT_TRUE(waitFor([&] { return split.width() > 600; }));
    answered();
    EXPECT_EQ(window->windowState().separatorPosition, 40);
    // The menu bar ends with Window and Help; the empty queue hides the progress bar.
    QStringList menus;
    for (QAction* menu : main.menuBar()->actions())
        menus << menu->text();
    ASSERT_GE(menus.size(), 2);
    EXPECT_EQ(menus.mid(menus.size() - 2), (QStringList{"Window", "Help"}));
    EXPECT_TRUE(window->rootViewController().progressBar()->isHidden());
    EXPECT_EQ(window->panes()->activePane()->id(), "left-a");

    // A click on the right list makes its pane active.
    const auto right = window->tabs()->getTab(TabPosition::right, 0);
    QWidget* rightList = right->view()->listView();
    ASSERT_TRUE(rightList);
    ASSERT_TRUE(clickAt(*rightList, QPoint(rightList->width() / 2, rightList->height() / 2)));
    EXPECT_TRUE(waitFor([&] { return window->panes()->activePane()->id() == "right-g"; }));

    // Dragged to 12 pixels short of the middle, the divider snaps onto it.
    QWidget& handle = *split.handle(1);
    const QPoint grip = handle.contentsRect().center();
    ASSERT_TRUE(moveTo(handle, grip));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    // At a width of 1000 the target is x = 488, 12 short of 500. It is mapped to global
    // coordinates because xdotool moves the pointer over the whole screen.
    const QPoint nearMiddle = split.mapToGlobal(QPoint(split.width() / 2 - 12, split.height() / 2));
    for (int step = 1; step <= 4; ++step) {
        // The start is read anew from the handle at each step, so every move covers a share of
        // what is left. If the handle keeps up over 160 pixels, the moves are 40, 60, 45 and 15.
        // The last share is 4/4, so the pointer ends on the target even if the handle lagged
        // behind.
        const QPoint from = handle.mapToGlobal(grip);
        const QPoint to = from + (nearMiddle - from) * step / 4;
        ASSERT_TRUE(xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())}));
    }
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(waitFor([&] { return std::abs(split.dividerPosition() - split.width() / 2) <= 1; }))
        << split.dividerPosition() << " of " << split.width();
    // The stored percentage tells a snap from a near miss: at a width of 1200, 12 pixels are 1
    // percent, so an unsnapped divider would stand at 49.
    EXPECT_EQ(window->windowState().separatorPosition, 50);

    // The divider's menu puts it at a third.
    ASSERT_TRUE(clickAt(handle, handle.contentsRect().center(), 3));
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // activePopupWidget() is null until a popup is open, and qobject_cast passes null on, so
        // the wait simply tries again.
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }));
    QAction* third = nullptr;
    for (QAction* item : menu->actions()) {
        if (item->text() == "33%")
            third = item;
    }
    ASSERT_TRUE(third);
    answered();
    ASSERT_TRUE(clickAt(*menu, menu->actionGeometry(third).center()));
    EXPECT_TRUE(waitFor([&] {
        // The expected pixel comes from the split view's own conversion, so it is compared
        // exactly, without the one pixel of tolerance used for the middle.
        return split.dividerPosition() == SplitViewForFileListView::positionForPercent(split.width(), 33);
    })) << split.dividerPosition()
        << " of " << split.width();
    EXPECT_EQ(window->windowState().separatorPosition, 33);

    // The second left tab becomes current and active.
    TabBarView& leftBar = *window->rootViewController().tabBar(TabPosition::left);
    ASSERT_TRUE(leftBar.isVisible());
    // With two tabs of equal width, three quarters along the bar is the middle of the second one:
    // 300 of 400 pixels.
    ASSERT_TRUE(clickAt(leftBar, QPoint(leftBar.width() * 3 / 4, leftBar.height() / 2)));
    EXPECT_TRUE(waitFor([&] { return window->tabs()->getActiveTabIndex(TabPosition::left) == 1; }));
    EXPECT_TRUE(waitFor([&] { return window->panes()->activePane()->id() == "left-b"; }));
    saveScreenshot("main-window.png");

    // Closing the only window stores its state.
    ASSERT_TRUE(main.close());
    // The test never calls removeWindow itself, so an empty list shows that closing took the
    // window out of the shell. The controller still lives, because window shares it.
    EXPECT_TRUE(shell.open.empty());
    const auto stored = TovraState::windowConfiguration().value();
    ASSERT_EQ(stored.size(), 1u);
    const auto& windowState = stored[0];
    EXPECT_EQ(windowState.separatorPosition, 33);
    // The click on the right list had made that side active; left is stored because the later tab
    // click moved the focus of the window back.
    EXPECT_EQ(windowState.activePosition, TabPosition::left);
    EXPECT_EQ(windowState.activeTabs.at(TabPosition::left), 1);
    ASSERT_EQ(windowState.panes.at(TabPosition::left).size(), 2u);
    EXPECT_EQ(windowState.panes.at(TabPosition::left)[1].id, "left-b");
    ASSERT_TRUE(windowState.panes.at(TabPosition::left)[1].ptr);
    EXPECT_EQ(windowState.panes.at(TabPosition::left)[1].ptr->path().rawValue(), folders / "beta");
    EXPECT_EQ(windowState.panes.at(TabPosition::right).at(0).id, "right-g");

    // The controller is released while the temporary store and context are still current. No event
    // loop runs after this point to carry out deleteLater(), so the deferred deletions are sent by
    // hand before the previous context and store return.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StateContext::setCurrent(previousContext);
    UserDefaults::setStandard(previousStore);
}

} // namespace
} // namespace tovra::gui
