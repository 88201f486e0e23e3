#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/ListView/ListScrollView.h"
#include "Tovra/Panes/MutableListModelImpl.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/PaneViewControllerImpl.h"
#include "Tovra/Panes/QuickSelectTextField.h"
#include "Tovra/Panes/TableHeaderView.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "Tovra/tests/PaneFakes.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using namespace std::chrono_literals;

// A temporary folder of files whose sizes are their number of bytes.
struct Folder {
    QTemporaryDir dir;

    explicit Folder(const std::vector<std::pair<std::string, int>>& files) {
        for (const auto& [name, size] : files) {
            QFile file(dir.filePath(QString::fromStdString(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, 'x'));
        }
    }
    File file() const { return localFileSystem()->get(Path::get(dir.path().toStdString())); }
    std::shared_ptr<FilePointer> pointer() const { return std::make_shared<ResolvedFilePointer>(file()); }
};

// Panes made the way the window makes them, over the test program's global context, in a fake window.
struct PaneFixture {
    std::shared_ptr<test::panes::FakeWindow> window = std::make_shared<test::panes::FakeWindow>();
    std::shared_ptr<ExtensionList> extensions = std::make_shared<ExtensionList>();
    std::shared_ptr<Configuration> configuration;

    explicit PaneFixture(const std::string& userConfiguration = "") {
        configuration = std::make_shared<test::TextConfiguration>(userConfiguration);
        test::ListViewGlobalContext::installed()->config = configuration;
    }
    ~PaneFixture() { test::ListViewGlobalContext::installed()->reset(); }

    PaneControllerImpl::Environment environment() const {
        return PaneControllerImpl::Environment::fromGlobalContext(*test::ListViewGlobalContext::installed(),
                                                                  extensions);
    }
    std::shared_ptr<PaneControllerImpl> make(TovraState::PaneState state, const Folder& folder,
                                             std::optional<std::string> nameToSelect = std::nullopt) {
        auto pane =
            PaneControllerImpl::make(std::move(state), window, folder.pointer(), nameToSelect, environment());
        settle(*pane);
        return pane;
    }
    static bool settle(PaneControllerImpl& pane) {
        auto& model = dynamic_cast<MutableListModelImpl&>(pane.state().model());
        return platform::MainQueue::shared().runUntil([&] { return !model.isBusy(); }, 20s);
    }
};

PaneViewControllerImpl& viewOf(const PaneControllerImpl& pane) {
    return dynamic_cast<PaneViewControllerImpl&>(*pane.viewController());
}

TovraState::PaneState record(std::string displayMode, std::string orderingColumn, std::string columns) {
    TovraState::PaneState state;
    state.id = "pane-7";
    state.displayMode = std::move(displayMode);
    state.orderingColumn = std::move(orderingColumn);
    state.orderingIsAscending = false;
    state.columns = std::move(columns);
    return state;
}

TEST(PaneAssemblyTest, ASavedRecordBuildsThePaneAndIsSavedBack) {
    PaneFixture fixture;
    const Folder folder({{"small", 1}, {"large", 300}, {"middle", 20}});
    struct Case {
        std::string displayMode, orderingColumn;
        std::string savedMode, savedOrdering;
        bool header;
    };
    for (const auto& c : std::vector<Case>{{"3columns", "size", "3column", "size", false},
                                           {"nope", "size", "table", "size", true},
                                           {"table", "colour", "table", "name", true}}) {
        const auto pane = fixture.make(record(c.displayMode, c.orderingColumn, "size:90"), folder, "middle");
        PaneViewControllerImpl& view = viewOf(*pane);
        EXPECT_EQ(view.widgets().tableHeaderView->isHidden(), !c.header) << c.displayMode;
        const auto& model = pane->state().model();
        ASSERT_EQ(model.currentFileInfo()->path().name(), "middle") << c.displayMode;

        const auto saved = pane->saveState();
        EXPECT_EQ(saved.id, "pane-7");
        EXPECT_EQ(saved.displayMode, c.savedMode);
        EXPECT_EQ(saved.orderingColumn, c.savedOrdering);
        EXPECT_FALSE(saved.orderingIsAscending);
        EXPECT_EQ(saved.columns, "size:90");
        ASSERT_TRUE(saved.ptr);
        EXPECT_EQ(saved.ptr->path(), folder.file().path());
        EXPECT_EQ(saved.nameToSelect, "middle");
    }
}

TEST(PaneAssemblyTest, ARestoredPaneFollowsTheQuickSelectSettingsWithoutAReload) {
    PaneFixture fixture;
    const Folder folder({{"a", 1}});
    const auto pane = fixture.make(record("table", "name", ""), folder);
    EXPECT_TRUE(viewOf(*pane).activateQuickSelectOnAnyCharacter()) << "the configured default";

    PaneFixture off(
        "behavior: {quickSelect: {activateOnAnyCharacter: false, deactivateWhenUnfocused: false}}");
    const auto other = off.make(record("table", "name", ""), folder);
    EXPECT_FALSE(viewOf(*other).activateQuickSelectOnAnyCharacter());
    EXPECT_FALSE(viewOf(*other).deactivateQuickSelectWhenUnfocused());
}

} // namespace
} // namespace tovra
