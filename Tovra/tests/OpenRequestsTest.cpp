#include "Tovra/Shell/OpenRequests.h"

#include "Tovra/Shell/PaneState.h"
#include "Tovra/Shell/StateContext.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/FilePointer.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using WindowState = TovraState::WindowState;

TEST(OpenRequestsTest, LaunchOptionsFile) {
    struct Case {
        const char* what;
        std::optional<std::string> content; // absent: no file; "<folder>": a folder of that name
        OpenWindowOptions expected;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder caches;
        const std::string file = caches / "options.run";
        if (c.content == "<folder>")
            std::filesystem::create_directory(file);
        else if (c.content)
            caches.write("options.run", *c.content);
        EXPECT_EQ(OpenRequests::readLaunchOptions(caches.path()), c.expected);
        EXPECT_EQ(std::filesystem::exists(file), c.remains);
    }
}

// A pane whose loads are recorded.
class LoadingPane final : public PaneContext {
public:
    class List final : public MutableListModel {
    public:
        std::optional<FileInfo> folderInfo() const override { return std::nullopt; }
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
    std::shared_ptr<List> list = std::make_shared<List>();

private:
    std::string m_id;
};

class RecordingOpener final : public WindowOpener {
public:
    std::shared_ptr<WindowContext> activeWindow() const override { return window; }
    void openNewWindow(const WindowState& state) override { log.push_back("new " + describe(state)); }
    void applyWindowState(const WindowState& state, WindowContext&, bool reload, bool activateAll) override {
        log.push_back("apply " + describe(state) + (reload ? " reload" : "") + (activateAll ? " all" : ""));
    }
    void raise(WindowContext&) override { log.push_back("raise"); }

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
    opener.log.clear();
    OpenRequests::openWindow(opener, paths({"/b"}), OpenWindowOptions::reuseCurrentTab, context);
    EXPECT_TRUE(window.window->tabManager->opened.empty());
    EXPECT_EQ(right->list->loads, std::vector<std::string>{"/b"});
    EXPECT_EQ(opener.log, std::vector<std::string>{"raise"});
}

TEST_F(OpenWindowTest, MoreLocationsNewWindowsAndNoWindow) {
    OpenRequests::openWindow(opener, paths({"/a", "/b"}), OpenWindowOptions::reuseCurrentTab, context);
    EXPECT_EQ(opener.log,
              (std::vector<std::string>{"apply L:pane0=/a R:pane1=/b frame -1 reload all", "raise"}));

    opener.log.clear();
    const auto both = OpenWindowOptions::newWindow | OpenWindowOptions::reuseCurrentTab;
    OpenRequests::openWindow(opener, paths({"/a"}), both, context);
    EXPECT_EQ(opener.log, std::vector<std::string>{"new L:pane0=/a frame -1"});
    EXPECT_TRUE(right->list->loads.empty());

    opener.log.clear();
    opener.window = nullptr;
    OpenRequests::openWindow(opener, paths({"/a"}), {}, context);
    EXPECT_EQ(opener.log, std::vector<std::string>{"new L:pane0=/a frame -1"});
    EXPECT_TRUE(window.window->tabManager->opened.empty());
}

} // namespace
} // namespace tovra
