/*
 * Checks which panes reload when files in a folder change. The fixture's window has three panes:
 * the active and the background one show /data/docs, the inactive one shows /data/other. Each
 * pane's list records its reloads as a flag and an optional name to select, so both the choice of
 * pane and the arguments can be compared.
 */
#include "Tovra/Panes/PaneRefresh.h"

#include "Tovra/tests/RecordingPane.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::RecordingPane;
using test::TestFileSystem;

using Refreshes = std::vector<std::pair<bool, std::optional<std::string>>>;

struct RefreshFixture {
    RefreshFixture() {
        fileSystem->addFolder("/data/docs");
        fileSystem->addFolder("/data/other");
        active->list->shown = fileSystem->file("/data/docs");
        inactive->list->shown = fileSystem->file("/data/other");
        background->list->shown = fileSystem->file("/data/docs");
        window->manager->active = active;
        window->manager->inactive = inactive;
        // A tab that is neither active nor inactive, but on the same folder as the active one, so
        // a search limited to the two visible panes would fail.
        window->manager->others = {background};
    }

    std::shared_ptr<TestFileSystem> fileSystem = TestFileSystem::make();
    std::shared_ptr<test::FakeWindow> window = test::FakeWindow::make();
    std::shared_ptr<RecordingPane> active = std::make_shared<RecordingPane>("active");
    std::shared_ptr<RecordingPane> inactive = std::make_shared<RecordingPane>("inactive");
    std::shared_ptr<RecordingPane> background = std::make_shared<RecordingPane>("background");
};

// The ten files have one parent, so the parents must be reduced to distinct folders first; one
// reload per file would record ten entries.
TEST(PaneRefreshTest, TenFilesOfOneFolderReloadEachPaneShowingItOnce) {
    RefreshFixture f;
    std::vector<File> files;
    for (int i = 0; i < 10; ++i)
        files.push_back(f.fileSystem->file("/data/docs/f" + std::to_string(i)));
    refreshPanesShowingParents(files, std::weak_ptr<WindowContext>(f.window));
    EXPECT_EQ(f.active->list->refreshes, (Refreshes{{true, std::nullopt}}));
    EXPECT_EQ(f.background->list->refreshes, (Refreshes{{true, std::nullopt}})) << "a background tab";
    EXPECT_TRUE(f.inactive->list->refreshes.empty()) << "another folder";

    // A root has no folder above it.
    refreshPanesShowingParents({f.fileSystem->file("/")}, std::weak_ptr<WindowContext>(f.window));
    EXPECT_EQ(f.active->list->refreshes.size(), 1u);
}

TEST(PaneRefreshTest, AClosedWindowRefreshesNothing) {
    RefreshFixture f;
    std::weak_ptr<WindowContext> window = f.window;
    // Keeps the panes' manager alive, so the expired window is the only thing that stops the
    // reload.
    const auto panes = f.window->manager;
    f.window.reset();
    // Were the window still held somewhere, the check below would prove nothing.
    ASSERT_TRUE(window.expired());
    refreshPanesShowingParents({f.fileSystem->file("/data/docs/a")}, window);
    EXPECT_TRUE(f.active->list->refreshes.empty());
}

// A listed name needs only a cursor move. An unlisted one needs a reload, which carries the name
// along to be selected.
TEST(PaneRefreshTest, NameToSelectMovesTheCursorOrReloadsForIt) {
    RefreshFixture f;
    f.active->list->listed = {"there"};
    const File docs = f.fileSystem->file("/data/docs");
    refreshPaneShowingFolder(*f.active, docs, "there");
    EXPECT_EQ(f.active->list->cursorMovedTo, (std::vector<std::string>{"there"}));
    EXPECT_TRUE(f.active->list->refreshes.empty());
    refreshPaneShowingFolder(*f.active, docs, "new");
    EXPECT_EQ(f.active->list->refreshes, (Refreshes{{true, "new"}}));
    refreshPaneShowingFolder(*f.inactive, docs, "new");
    refreshPaneShowingFolder(*f.inactive, docs, std::nullopt);
    EXPECT_TRUE(f.inactive->list->refreshes.empty()) << "a pane showing another folder";
}

} // namespace
} // namespace tovra
