/*
 * Checks how a start request turns into windows: the launch options file is read and consumed,
 * paths become a window state, and that state opens a window, changes the present one or just
 * raises it. The doubles record instead of act: the opener turns its calls into text lines and a
 * pane keeps the paths it is told to load, so results are compared as plain strings. The router
 * tests put a whole request through these steps under a replaced current context, and drain the
 * main queue before they look at the result of a request with paths.
 */
#include "Tovra/Shell/OpenRequests.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/Shell/OpenRequestRouter.h"
#include "Tovra/State/SavedPaneState.h"
#include "Tovra/State/StateContext.h"
#include "Tovra/tests/StandardStoreFixture.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/FilePointer.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {
namespace {

using WindowState = TovraState::WindowState;

TEST(OpenRequestsTest, LaunchOptionsFile) {
    struct Case {
        const char* what;
        std::optional<std::string> content; // absent: no file; "<folder>": a folder of that name
        OpenWindowOptions expected;
        // Whether something still exists under that name after the read. A regular file is
        // consumed even if no word in it was understood, while a folder or a FIFO stays where it
        // is.
        bool remains;
    };
    const auto both = OpenWindowOptions::newWindow | OpenWindowOptions::reuseCurrentTab;
    const std::vector<Case> cases{
        {"two lines", "new-window\nin-existing-tab\n", both, false},
        {"the short word, empty lines, repeats", "\n\nexisting-tab\n\nexisting-tab",
         OpenWindowOptions::reuseCurrentTab, false},
        {"a carriage return spoils the word", "new-window\r\n", {}, false},
        {"other words", "New-Window\n new-window\nnewWindow", {}, false},
        {"empty", "", {}, false},
        {"missing", std::nullopt, {}, false},
        {"unreadable", "<folder>", {}, true},
        // Not waited on: should the read wait, a writer that comes and goes after the wait limit ends it.
        {"a FIFO", "<fifo>", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that what one case leaves behind cannot be read by the
        // next.
        test::TempFolder caches;
        const std::string file = caches / "options.run";
        // An absent optional compares unequal to both markers and is false in the last test, so
        // the "missing" case passes through the whole chain and creates nothing.
        if (c.content == "<folder>")
            std::filesystem::create_directory(file);
        else if (c.content == "<fifo>")
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else if (c.content)
            caches.write("options.run", *c.content);
        // The read gets its own thread, so that a blocked read shows up as a timeout and not as a
        // hanging test. The lambda borrows the folder, which is still alive when get() below
        // collects the result.
        auto reading =
            std::async(std::launch::async, [&] { return OpenRequests::readLaunchOptions(caches.path()); });
        const bool done = reading.wait_for(platform::test::waitLimit) == std::future_status::ready;
        // A non-blocking open for writing succeeds on a FIFO only while a reader holds or awaits
        // it, so it frees a stuck read, and the close then gives that reader its end of file. This
        // has to come before get(), which would otherwise wait forever. When the read is done the
        // value is -1 and nothing is opened.
        if (const int writer = done ? -1 : ::open(file.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
            ::close(writer);
        EXPECT_EQ(reading.get(), c.expected);
        EXPECT_TRUE(done);
        EXPECT_EQ(std::filesystem::exists(file), c.remains);
    }
}

// A pane whose loads are recorded.
class LoadingPane final : public PaneContext {
public:
    class List final : public MutableListModel {
    public:
        std::optional<FileInfo> folderInfo() const override { return std::nullopt; }
        // The pointer must not be null. The second argument is ignored, so a test sees which path
        // was loaded but not what else was asked for.
        void load(const std::shared_ptr<FilePointer>& ptr, const std::optional<std::string>&) override {
            loads.push_back(ptr->path().rawValue());
        }
        std::vector<std::string> loads;
    };
    explicit LoadingPane(std::string id) : m_id(std::move(id)) {}
    std::string id() const override { return m_id; }
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    // Kept under its concrete type, so that the tests reach the recorded loads that the model
    // interface does not offer.
    std::shared_ptr<List> list = std::make_shared<List>();

private:
    std::string m_id;
};

class RecordingOpener final : public WindowOpener {
public:
    std::shared_ptr<WindowContext> activeWindow() const override { return window; }
    void openNewWindow(const WindowState& state) override { log.push_back("new " + describe(state)); }
    // Flags that are false leave no trace in the line: with reload set and activateAll not set it
    // ends in " reload".
    void applyWindowState(const WindowState& state, WindowContext&, bool reload, bool activateAll) override {
        log.push_back("apply " + describe(state) + (reload ? " reload" : "") + (activateAll ? " all" : ""));
    }
    void raise(WindowContext&) override { log.push_back("raise"); }

    // Gives a state as one comparable line. Pane "pane0" at "/a" on the left with a width of 700
    // becomes "L:pane0=/a frame 700"; a pane without a pointer shows "-" as its path, and
    // fractions of the width are cut off.
    static std::string describe(const WindowState& state) {
        std::string text;
        for (const auto& [side, panes] : state.panes) {
            for (const auto& pane : panes)
                text += (side == TabPosition::left ? "L:" : "R:") + pane.id + "=" +
                        (pane.ptr ? pane.ptr->path().rawValue() : "-") + " ";
        }
        return text + "frame " + std::to_string(int(state.width));
    }

    std::shared_ptr<WindowContext> window;
    std::vector<std::string> log;
};

class OpenWindowTest : public testing::Test {
protected:
    // One tab on side 0 and two on side 1, with the first tab of side 1 active. The active pane is
    // thus not the last one of its side, which lets the tests tell "after the last tab" from "in
    // the current tab".
    OpenWindowTest() {
        test::TestFileSystem::Options options;
        options.isLocal = true;
        context = {std::make_shared<test::TwoLayerConfiguration>("", ""), test::TestFileSystem::make(options),
                   nullptr};
        auto& sides = window.window->tabManager->sides;
        sides[0] = {left};
        sides[1] = {right, right2};
        window.window->manager->active = right;
        window.window->manager->inactive = left;
        opener.window = window.window;
    }
    WindowState paths(std::vector<std::string> list) const {
        return OpenRequests::windowStateForPaths(list, context);
    }

    StateContext context;
    test::TwoPaneWindow window;
    std::shared_ptr<LoadingPane> left = std::make_shared<LoadingPane>("left");
    std::shared_ptr<LoadingPane> right = std::make_shared<LoadingPane>("right");
    std::shared_ptr<LoadingPane> right2 = std::make_shared<LoadingPane>("right2");
    RecordingOpener opener;
};

TEST_F(OpenWindowTest, PathsBecomeAWindowStateOfAtMostTwoPanes) {
    // The third path is dropped. Pane ids follow the position in the list, and the width stays -1
    // because paths bring no frame with them.
    EXPECT_EQ(RecordingOpener::describe(paths({"/a", "/b", "/c"})), "L:pane0=/a R:pane1=/b frame -1");
    EXPECT_EQ(RecordingOpener::describe(paths({"/a"})), "L:pane0=/a frame -1");
    const auto state = paths({"/a"});
    EXPECT_EQ(state.separatorPosition, 50);
    EXPECT_EQ(state.activePosition, TabPosition::left);
    EXPECT_TRUE(state.activeTabs.empty());
}

TEST_F(OpenWindowTest, OneLocationOpensOnTheActiveSide) {
    // A tab after the last tab of the right side, which is active, though the state names the left.
    OpenRequests::openWindow(opener, paths({"/a"}), {}, context);
    EXPECT_EQ(window.window->tabManager->opened, std::vector<std::string>{"right2|-|0,1,1"});
    EXPECT_EQ(opener.log, std::vector<std::string>{"raise"});

    // In the current tab: the active pane loads it, no tab is added.
    window.window->tabManager->opened.clear();
    // The first call left a "raise" here; without clearing, the comparison below would find two.
    opener.log.clear();
    OpenRequests::openWindow(opener, paths({"/b"}), OpenWindowOptions::reuseCurrentTab, context);
    EXPECT_TRUE(window.window->tabManager->opened.empty());
    EXPECT_EQ(right->list->loads, std::vector<std::string>{"/b"});
    EXPECT_EQ(opener.log, std::vector<std::string>{"raise"});
}

TEST_F(OpenWindowTest, MoreLocationsNewWindowsAndNoWindow) {
    // Two locations do not fit into the current tab, so the reuse option changes nothing here: the
    // state is applied to the present window, which is then raised.
    OpenRequests::openWindow(opener, paths({"/a", "/b"}), OpenWindowOptions::reuseCurrentTab, context);
    EXPECT_EQ(opener.log,
              (std::vector<std::string>{"apply L:pane0=/a R:pane1=/b frame -1 reload all", "raise"}));

    opener.log.clear();
    // With both options set the new window wins: the active pane loads nothing and the present
    // window is not raised.
    const auto both = OpenWindowOptions::newWindow | OpenWindowOptions::reuseCurrentTab;
    OpenRequests::openWindow(opener, paths({"/a"}), both, context);
    EXPECT_EQ(opener.log, std::vector<std::string>{"new L:pane0=/a frame -1"});
    EXPECT_TRUE(right->list->loads.empty());

    opener.log.clear();
    // Without an active window there is nothing to add a tab to, so even empty options lead to a
    // new window.
    opener.window = nullptr;
    OpenRequests::openWindow(opener, paths({"/a"}), {}, context);
    EXPECT_EQ(opener.log, std::vector<std::string>{"new L:pane0=/a frame -1"});
    EXPECT_TRUE(window.window->tabManager->opened.empty());
}

// Requests of later starts, with the saved windows in a store of the test's own.
class OpenRequestRouterTest : public test::StandardStoreFixture {
protected:
    void SetUp() override {
        StandardStoreFixture::SetUp();
        test::TestFileSystem::Options options;
        options.isLocal = true;
        // The replaced context is kept for TearDown, which puts it back before the base fixture is
        // taken down, the reverse of the order here.
        m_previous = StateContext::setCurrent({std::make_shared<test::TwoLayerConfiguration>("", ""),
                                               test::TestFileSystem::make(options),
                                               std::make_shared<ExtensionList>()});
    }
    void TearDown() override {
        StateContext::setCurrent(m_previous);
        StandardStoreFixture::TearDown();
    }
    // The last function runs the work it is given at once on the calling thread, so a test needs
    // no waiting beyond draining the main queue. The router keeps references into the fixture and
    // must not outlive it.
    OpenRequestRouter router(bool hasWindows) {
        return OpenRequestRouter(
            {&opener, caches.path(), [this](bool openDefault) { initializations.push_back(openDefault); },
             [hasWindows] { return hasWindows; }, [](std::function<void()> work) { work(); }});
    }

    test::TempFolder caches;
    RecordingOpener opener;
    std::vector<bool> initializations;

private:
    StateContext m_previous;
};

TEST_F(OpenRequestRouterTest, PathsJoinTheLaunchOptionsFile) {
    test::TwoPaneWindow window;
    opener.window = window.window;
    caches.write("options.run", "new-window\n");
    auto r = router(true);
    InstanceRequest request;
    request.paths = {"/a", "/b", "/c"};
    // This option meets "new-window" from the file. Both count together, and as in openWindow the
    // new window wins, so the expected line begins with "new".
    request.existingTab = true;
    r.handle(request);
    // Initialization is asked for at once, before the queue is drained, and with false because the
    // request brings paths of its own.
    EXPECT_EQ(initializations, std::vector<bool>{false});
    EXPECT_TRUE(opener.log.empty()); // the file is read off the main thread
    platform::MainQueue::shared().drain();
    EXPECT_EQ(opener.log, std::vector<std::string>{"new L:pane0=/a R:pane1=/b frame -1"});
    EXPECT_FALSE(std::filesystem::exists(caches / "options.run"));

    // Without the file the request's own option holds.
    opener.log.clear();
    // The first request consumed the file, so just the existing tab option is left: the path goes
    // into the current tab and the log shows nothing but the raise.
    request.paths = {"/d"};
    r.handle(request);
    platform::MainQueue::shared().drain();
    EXPECT_EQ(opener.log, std::vector<std::string>{"raise"});
}

TEST_F(OpenRequestRouterTest, ReopenAndNewWindow) {
    const auto context = StateContext::current();
    auto saved = OpenRequests::windowStateForPaths({"/saved1"}, context);
    auto last = OpenRequests::windowStateForPaths({"/saved2"}, context);
    last.width = 700;
    TovraState::windowConfiguration().setValue({saved, last});

    // No window open: the last saved state comes back (its frame tells it apart).
    router(false).handle(InstanceRequest());
    ASSERT_EQ(opener.log.size(), 1u);
    EXPECT_TRUE(opener.log[0].starts_with("new L:pane0=")) << opener.log[0];
    EXPECT_TRUE(opener.log[0].ends_with(" frame 700")) << opener.log[0];

    // A window open: it comes forward.
    test::TwoPaneWindow window;
    opener.window = window.window;
    opener.log.clear();
    router(true).handle(InstanceRequest());
    EXPECT_EQ(opener.log, std::vector<std::string>{"raise"});

    // "--new-window" alone: a default window, even with one open.
    opener.log.clear();
    InstanceRequest newWindow;
    newWindow.newWindow = true;
    router(true).handle(newWindow);
    ASSERT_EQ(opener.log.size(), 1u);
    // The pane id "left" tells a default window from the two saved states, whose panes are called
    // "pane0".
    EXPECT_TRUE(opener.log[0].starts_with("new L:left=")) << opener.log[0];
    // None of the three requests carried paths, and none of them asked for initialization.
    EXPECT_TRUE(initializations.empty());
}

} // namespace
} // namespace tovra
