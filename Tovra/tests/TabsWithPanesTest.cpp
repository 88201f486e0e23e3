/*
 * Runs the tab manager with real pane controllers over folders on disk, and checks that tabs,
 * panes, widgets and keyboard focus stay in step. Folder loading is asynchronous, so a test waits
 * for a pane's model to settle before it relies on the loaded folder. The first two tests use a
 * tab manager the fixture puts into the window; the last one replaces it with the managers of a
 * WindowTabsImpl to check restoring and saving. Widgets die through deferred deletion, which has
 * to be flushed by hand because no event loop is running.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/Panes/BaseActionPerformer.h"
#include "Tovra/Panes/MutableListModelImpl.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/PaneTab.h"
#include "Tovra/Panes/WindowTabsImpl.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/State/StateContext.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "Tovra/tests/TabFixtures.h"
#include "TovraApi/FileModel/LocalFileSystem.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

namespace tovra {
namespace {

using namespace std::chrono_literals;
using L = std::vector<std::string>;

using enum TabPosition;

// Tabs over the panes the window really builds, in folders "alpha", "beta" and "gamma" of a temporary folder.
class TabsWithPanesTest : public test::tabs::TabTest {
protected:
    void SetUp() override {
        TabTest::SetUp();
        for (const char* name : {"alpha", "beta", "gamma"})
            ASSERT_TRUE(QDir(dir.path()).mkdir(name));
        // The manager built here takes the place of the window's own, so that new tabs get real
        // panes from the standard builder. It keeps the window's existing pane manager.
        TabManagerImpl::Environment environment;
        environment.configuration = window->configuration;
        environment.panes = TabManagerImpl::standardPaneBuilder(
            window, PaneControllerImpl::Environment::fromGlobalContext(
                        *test::ListViewGlobalContext::installed(), std::make_shared<ExtensionList>()));
        window->tabManager = std::make_shared<TabManagerImpl>(window, window->paneManager, environment);
    }
    void TearDown() override {
        // The order matters: the base fixture lets go of its objects, then the pending
        // deleteLater() calls are carried out, and only then is the global context reset, when
        // those widgets are gone.
        TabTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::ListViewGlobalContext::installed()->reset();
    }

    std::shared_ptr<FilePointer> local(const std::string& name) {
        return std::make_shared<ResolvedFilePointer>(
            localFileSystem()->get(Path::get(dir.filePath(QString::fromStdString(name)).toStdString())));
    }
    // Appends a tab on the given side, since the index passed is the current tab count, and
    // returns once its folder has loaded.
    std::shared_ptr<PaneControllerImpl> insert(TabPosition side, TovraState::PaneState saved,
                                               const std::string& folder) {
        auto pane = std::dynamic_pointer_cast<PaneControllerImpl>(tabs().insertTab(
            std::move(saved), local(folder), std::nullopt, side, tabs().getCount(side), true, true, false));
        settle(*pane);
        return pane;
    }
    // Runs the main queue until the model is idle. Reaching the time limit is recorded as a
    // failure, but the test goes on.
    static void settle(PaneControllerImpl& pane) {
        auto& model = dynamic_cast<MutableListModelImpl&>(pane.state().model());
        EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return !model.isBusy(); },
                                                           platform::test::waitLimit));
    }

    QTemporaryDir dir;
};

TEST_F(TabsWithPanesTest, RealPanesLiveInTheSidesAndFollowTheirFolders) {
    showWindow();
    auto saved = state("a");
    // A mode set explicitly, so that the copied tab below can be seen to take it over from its
    // origin.
    saved.displayMode = "2column";
    const auto a = insert(left, saved, "alpha");
    const auto r = insert(right, state("r"), "gamma");
    ASSERT_TRUE(a && r);
    EXPECT_EQ(a->view()->containerView()->parentWidget(), &switcher(left));
    EXPECT_EQ(shown(left), "a");
    EXPECT_EQ(panes().tab("a")->title(), "alpha");

    // A new folder renames the tab through the window.
    dynamic_cast<MutableListModelImpl&>(a->state().model()).load(local("beta"), std::nullopt);
    settle(*a);
    EXPECT_EQ(panes().tab("a")->title(), "beta");

    // The list that takes the focus makes its pane active.
    EXPECT_EQ(activeId(), "r");
    // Up to here r is active, as it was inserted last; nothing but the focus change switches to a.
    a->view()->listView()->setFocus();
    EXPECT_EQ(activeId(), "a");

    // A copied tab starts from the origin's saved state under an id of its own.
    auto copy = std::dynamic_pointer_cast<PaneControllerImpl>(
        tabs().open(local("gamma"), a, std::nullopt, true, true, true));
    ASSERT_TRUE(copy);
    settle(*copy);
    EXPECT_NE(copy->id(), "a");
    EXPECT_EQ(copy->saveState().displayMode, "2column");
    EXPECT_EQ(panes().tab(copy->id())->title(), "gamma");
    EXPECT_EQ(QApplication::focusWidget(), copy->view()->listView());

    // Closing lets the pane and its widgets go.
    const std::weak_ptr<PaneControllerImpl> closed = copy;
    const QPointer<QWidget> container = copy->view()->containerView();
    tabs().close(copy);
    // The test's own reference has to go too, or the pane could not expire.
    copy.reset();
    EXPECT_EQ(ids(left), L{"a"});
    EXPECT_TRUE(closed.expired());
    // The container is only marked for deletion until now; this call destroys it, and the QPointer
    // turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(container);
    EXPECT_EQ(activeId(), "a");

    // Swapping exchanges the sides of the existing panes: a is listed on the right, and r's
    // container gets the left switcher as its parent.
    panes().swapPanes();
    EXPECT_EQ(ids(right), L{"a"});
    EXPECT_EQ(r->view()->containerView()->parentWidget(), &switcher(left));
}

// The active pane is the one state the keys, the drawn cursor and the actions follow, also while the window
// is not active and gets no focus events (as without a window manager once a pop-up has closed).
TEST_F(TabsWithPanesTest, TheActivePaneHasTheKeysAndTheDrawnCursorInAWindowThatIsNotActive) {
    showWindow();
    const auto a = insert(left, state("a"), "alpha");
    const auto r = insert(right, state("r"), "gamma");
    ASSERT_TRUE(a && r);
    tabs().activate(a);
    auto* aList = dynamic_cast<ListView*>(a->view()->listView());
    auto* rList = dynamic_cast<ListView*>(r->view()->listView());
    ASSERT_TRUE(aList && rList);
    QApplication::setActiveWindow(nullptr);
    ASSERT_FALSE(window->top.isActiveWindow());
    // The window's own focusWidget() is asked, because QApplication::focusWidget() is null while
    // no window is active.
    const auto expectActive = [&](const std::string& id, ListView* list, ListView* other) {
        EXPECT_EQ(activeId(), id);
        EXPECT_EQ(window->top.focusWidget(), list) << "the keys go elsewhere";
        EXPECT_TRUE(list->isFocused()) << "the active pane draws no active cursor";
        EXPECT_FALSE(other->isFocused()) << "the other pane draws an active cursor";
    };
    expectActive("a", aList, rList);

    SCOPED_TRACE("Tab");
    auto* performer = dynamic_cast<BaseActionPerformer*>(a->view().get());
    ASSERT_TRUE(performer);
    // The command comes from a's performer both times, yet the second call leads back from r to a:
    // what counts is the active pane, not the pane that performs.
    performer->performBaseAction(BaseAction::Case::changeCurrentPane);
    expectActive("r", rList, aList);
    performer->performBaseAction(BaseAction::Case::changeCurrentPane);
    expectActive("a", aList, rList);

    // Trace notes last until the end of the test, so a failure down here also prints the earlier
    // ones; the newest names the step.
    SCOPED_TRACE("the state set from outside");
    tabs().setActivePane(r);
    expectActive("r", rList, aList);

    SCOPED_TRACE("a key in a list the focus went to behind the state's back");
    // Without focus events this leaves r active; the key press that follows is what makes a
    // active.
    aList->setFocus();
    QTest::keyClick(aList, Qt::Key_Down);
    expectActive("a", aList, rList);
}

TEST_F(TabsWithPanesTest, WindowTabsRestoreSavedPanesAndSaveThemBack) {
    // The context that was current is kept and put back at the end, as this setting reaches beyond
    // the test.
    const StateContext previous = StateContext::setCurrent(
        {window->configuration, std::dynamic_pointer_cast<FileSystem>(localFileSystem()),
         std::make_shared<ExtensionList>()});
    WindowTabsImpl::Environment environment;
    environment.configuration = window->configuration;
    environment.panes = PaneControllerImpl::Environment::fromGlobalContext(
        *test::ListViewGlobalContext::installed(), std::make_shared<ExtensionList>());
    auto windowTabs = std::make_unique<WindowTabsImpl>(window, environment);
    // From here the window uses the managers inside windowTabs, so the checks below look at the
    // tabs it creates.
    window->tabManager = windowTabs->tabs();
    window->paneManager = windowTabs->tabs()->panes();
    for (const TabPosition side : {left, right}) {
        window->top.layout()->addWidget(windowTabs->tabContainer(side));
        windowTabs->attachTabBar(side, side == left ? *window->left.tabBar : *window->right.tabBar);
    }
    showWindow();

    auto first = state("first");
    first.ptr = local("alpha");
    first.displayMode = "3column";
    auto second = state("second");
    second.ptr = local("beta");
    // The folder "beta" is empty, so there is no such name to select; the pane still has to load.
    second.nameToSelect = "x";
    windowTabs->insertTab(first, left, false, false, false);
    windowTabs->insertTab(second, left, true, true, false);
    windowTabs->insertTab(state("elsewhere"), right, true, false, false); // no folder: the default location

    // The tab inserted last, on the right, does not take over: second stays active and keeps the
    // focus. The bar is shown for the two tabs on the left and hidden for the single one on the
    // right.
    EXPECT_EQ(tabs().getActiveTabIndex(left), 1);
    EXPECT_EQ(activeId(), "second");
    EXPECT_EQ(QApplication::focusWidget(), panes()["second"]->view()->listView());
    EXPECT_FALSE(window->left.tabBar->isHidden());
    EXPECT_TRUE(window->right.tabBar->isHidden());
    EXPECT_EQ(panes().tab("elsewhere")->title(),
              TovraState::PaneState::defaultLocation(StateContext::current())->path().name());
    for (const auto& id : {"first", "second", "elsewhere"})
        settle(dynamic_cast<PaneControllerImpl&>(*panes()[id]));

    const auto saved = windowTabs->saveState(*panes()["first"]);
    EXPECT_EQ(saved.id, "first");
    EXPECT_EQ(saved.displayMode, "3column");
    ASSERT_TRUE(saved.ptr);
    EXPECT_EQ(saved.ptr->path(), first.ptr->path());

    // The data source and delegate are the bar's: a click on the first tab shows it.
    window->left.tabBar->resize(200, 24);
    // x = 60 lies in the left half of the 200 px bar, on the first of its two tabs.
    window->left.tabBar->mouseDown(QPointF(60, 10));
    window->left.tabBar->mouseUp(QPointF(60, 10));
    EXPECT_EQ(shown(left), "first");

    // The weak reference shows that closeAll() really releases the panes, while windowTabs itself
    // is still alive.
    const std::weak_ptr<PaneContext> kept = panes()["first"];
    windowTabs->closeAll();
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(panes().activePane(), nullptr);
    StateContext::setCurrent(previous);
}

} // namespace
} // namespace tovra
