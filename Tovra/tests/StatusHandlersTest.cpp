/*
 * Tests three handlers that write texts into the status line of a pane: the number of selected
 * items, the counts of files and folders, and the free space of the volume. A test gives a pane a
 * folder to show, calls a handler with the pane's context and reads the text back by its id; "-"
 * is expected where there is no text. The first two handlers write at once. The free-space handler
 * reads the volume on a background queue and posts its update to a main queue, which the tests
 * must run before they look.
 */
#include "ListModelTestSupport.h"
#include "PaneFakes.h"
#include "Platform/tests/WaitLimit.h"
#include "TestQueues.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Panes/FileInformationListModelHandler.h"
#include "Tovra/Panes/FreeSpaceListModelHandler.h"
#include "Tovra/Panes/PaneViewImpl.h"
#include "Tovra/Panes/SelectedCountListModelHandler.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <gtest/gtest.h>
#include <thread>

namespace tovra {
namespace {

class PlainMetrics final : public Metrics {
public:
    // Plain digits without grouping, rounding or time zone, so the expected texts can be worked
    // out by hand.
    std::string formatDate(std::int64_t seconds) const override { return std::to_string(seconds); }
    std::string formatSize(std::int64_t bytes) const override { return std::to_string(bytes) + " B"; }
};

// A pane that is nothing but a list model on a test file system and a view over a recording status line.
class StatusPane final : public PaneContext {
public:
    // The flag only reaches the file system. With false, the free-space handler has to hide its
    // text without reading a volume.
    explicit StatusPane(bool isLocal)
        : fs(test::TestFileSystem::make({.isLocal = isLocal})),
          list(std::make_shared<MutableListModelImpl>(std::make_shared<test::RecordingHandler>())),
          viewController(std::make_shared<test::panes::FakeViewController>()),
          m_view(std::make_shared<PaneViewImpl>(viewController, list)) {}

    std::shared_ptr<test::TestFileSystem> fs;
    std::shared_ptr<MutableListModelImpl> list;
    std::shared_ptr<test::panes::FakeViewController> viewController;

    std::string id() const override { return "pane"; }
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return m_view; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }

    // Runs the shared main queue until the list is idle or the wait limit is reached. ASSERT_TRUE
    // leaves only this method, which must return void for it, so the calling test goes on after a
    // failure.
    void load(const std::string& path) {
        list->load(fs->file(path));
        ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !list->isBusy(); },
                                                           platform::test::waitLimit));
    }
    // shared_from_this() needs a pane already held by a shared_ptr, so panes have to be created
    // with make_shared, as the tests do.
    ActionContext context() { return ActionContext(nullptr, shared_from_this(), nullptr); }
    std::string text(const std::string& id) const { return viewController->bar.text(id); }

private:
    // Declared last because members are initialised in the order of their declaration, and the
    // view is built from viewController and list.
    std::shared_ptr<PaneView> m_view;
};

TEST(SelectedCountHandlerTest, CountsTheSelectionAndRemovesTheTextAtZero) {
    auto pane = std::make_shared<StatusPane>(true);
    // The go-up row is row 0, so the three files are rows 1 to 3.
    for (const char* name : {"a", "b", "c"})
        pane->fs->addFile(std::string("/f/") + name);
    pane->load("/f");
    SelectedCountListModelHandler handler;
    struct Case {
        std::vector<std::int64_t> selection;
        std::string text;
    };
    // The empty selection comes last on purpose: a text is there by then, so "-" means that it was
    // taken away, and the removal is the last entry of the log.
    for (const auto& c :
         std::vector<Case>{{{1}, "1 item selected"}, {{1, 2, 3}, "3 items selected"}, {{}, "-"}}) {
        pane->list->setSelectedIndices(c.selection);
        handler.stateUpdated(pane->context());
        EXPECT_EQ(pane->text("core.selected.count"), c.text);
    }
    EXPECT_EQ(pane->viewController->bar.log.back(), "remove core.selected.count");
    // A change of folder must set the count too. The text was removed just before, so at() would
    // throw if this call did not bring it back.
    pane->list->setSelectedIndices({2});
    handler.locationChanged(pane->context());
    EXPECT_EQ(pane->viewController->bar.texts.at("core.selected.count")->position(),
              StatusText::Position::beginning);
}

TEST(FileInformationHandlerTest, CountsFilesAndFoldersWithTheFilesTotalSize) {
    struct Case {
        const char* what;
        std::function<void(test::TestFileSystem&)> fill;
        std::string text;
    };
    // The size is the sum of the contents of plain files: 5 and 3 bytes make 8 B. A package and a
    // link count as files but add 0 bytes, even where the link leads to a file of 4. The go-up row
    // is not counted as a folder, and with folders alone the part about files is left out.
    const std::vector<Case> cases = {
        {"files and one folder",
         [](auto& fs) {
             fs.addFile("/f/a", "12345");
             fs.addFile("/f/b", "678");
             fs.addFolder("/f/sub");
         },
         "8 B in 2 files, also 1 folder"},
        {"one file and folders",
         [](auto& fs) {
             fs.addFile("/f/a", "1");
             fs.addFolder("/f/x");
             fs.addFolder("/f/y");
         },
         "1 B in 1 file, also 2 folders"},
        {"folders only", [](auto& fs) { fs.addFolder("/f/x"), fs.addFolder("/f/y"); }, "2 folders"},
        {"one folder", [](auto& fs) { fs.addFolder("/f/x"); }, "1 folder"},
        {"only the go-up row", [](auto& fs) { fs.addFolder("/f"); }, "0 B in 0 files"},
        {"a package counts as a file without size",
         [](auto& fs) {
             auto package = test::TestFileNode::folder();
             package.package = true;
             fs.add("/f/App.app", package);
         },
         "0 B in 1 file"},
        {"a link counts as a file without size",
         [](auto& fs) {
             fs.addFile("/f/a", "1234");
             fs.addSymbolicLink("/f/l", "a");
         },
         "4 B in 2 files"},
    };
    for (const auto& c : cases) {
        auto pane = std::make_shared<StatusPane>(true);
        c.fill(*pane->fs);
        pane->load("/f");
        // This handler has written its text by the time the call returns, so no queue has to run
        // before the check.
        FileInformationListModelHandler(std::make_shared<PlainMetrics>()).modelRefreshed(pane->context());
        EXPECT_EQ(pane->text("core.files.count"), c.text) << c.what;
    }
}

using test::panes::HeldQueue;
using test::panes::JoinedThreadQueue;

// A local pane and a free-space handler over a volume the test describes; counts the volume reads made
// on the main thread (there must be none).
struct FreeSpaceFixture {
    std::shared_ptr<StatusPane> pane;
    // What a read returns. Empty stands for a volume without information, which is a different
    // case from failRead, where the read throws.
    std::optional<StorageDeviceInfo> volume;
    bool failRead = false;
    int reads = 0;
    int mainThreadReads = 0;
    // The handler gets the address of both queues, so the fixture must outlive it and the work it
    // posts.
    JoinedThreadQueue background;
    // Holds the updates back until runAll(), which lets a test change the pane between the read
    // and the update.
    HeldQueue main;

    explicit FreeSpaceFixture(bool isLocal = true) : pane(std::make_shared<StatusPane>(isLocal)) {
        pane->fs->addFolder("/f");
        pane->fs->addFolder("/g");
        pane->load("/f");
    }

    // Both amounts are numbers of blocks: 1 and 3 with a block size of 1000 come out as 1000 B and
    // 3000 B. With the default size of 1 they are bytes.
    static StorageDeviceInfo device(std::uint64_t available, std::uint64_t total, bool removable,
                                    std::uint32_t blockSize = 1) {
        return StorageDeviceInfo({1, 2}, 0, blockSize, blockSize, total, available, available, 0, 0, "ext4",
                                 "/", "/dev/x",
                                 removable ? StorageDeviceFlags::removable : StorageDeviceFlags());
    }

    FreeSpaceListModelHandler handler(const std::string& configuration) {
        FreeSpaceListModelHandler::Environment environment;
        environment.configuration = std::make_shared<test::TwoLayerConfiguration>(configuration, "");
        environment.metrics = std::make_shared<PlainMetrics>();
        environment.background = &background;
        environment.main = &main;
        environment.readVolume = [this](const File&) -> std::optional<StorageDeviceInfo> {
            // Counted before the read can fail, so a read that throws is included.
            ++reads;
            if (platform::MainQueue::isMainThread())
                ++mainThreadReads;
            if (failRead)
                throw TovraError::posixRaw(EIO);
            return volume;
        };
        return FreeSpaceListModelHandler(std::move(environment));
    }

    // The handler is a temporary and is gone before runAll(), so the update it posted must not
    // depend on it. Repeated calls share the pane and the fixture but no handler.
    void refresh(const std::string& configuration) {
        handler(configuration).modelRefreshed(pane->context());
        main.runAll();
        EXPECT_EQ(mainThreadReads, 0);
    }
    std::string text() const { return pane->text("core.free.space"); }
};

// The inner quotes are needed: without them YAML would read the braces of ${availableSpace} as
// part of the map around it. A double quote inside the format would end the string early.
std::string withFormat(const std::string& show, const std::string& format) {
    return "behavior: {volumeSpace: {show: \"" + show + "\", format: \"" + format + "\"}}";
}

TEST(FreeSpaceHandlerTest, FillsTheFormatsVariables) {
    const std::string all = "${availableSpace}|${usedSpace}|${totalSpace}|${availablePercent}|${usedPercent}|"
                            "${availableSpace}|${other}";
    struct Case {
        const char* what;
        std::uint64_t available, total;
        std::uint32_t blockSize;
        std::string format;
        std::string text;
    };
    // Each percentage is rounded down by itself: 1 of 3 blocks is 33% and 2 of 3 is 66%, so the
    // two need not add up to 100. For the same reason 999 of 1000 is 99%, and 100% appears only
    // when everything is free. Used space is the total minus what is available, here 3000 - 1000 =
    // 2000 B.
    const std::vector<Case> cases = {
        {"every variable, twice, and an unknown one", 1, 3, 1000, all,
         "1000 B|2000 B|3000 B|33%|66%|1000 B|${other}"},
        {"99.9 % is 99 %", 999, 1000, 1, "${availablePercent} ${usedPercent}", "99% 0%"},
        {"all free", 5, 5, 4096, "${availablePercent}", "100%"},
        {"the empty default format", 1, 2, 1, "", ""},
    };
    for (const auto& c : cases) {
        FreeSpaceFixture fixture;
        fixture.volume = FreeSpaceFixture::device(c.available, c.total, false, c.blockSize);
        fixture.refresh(withFormat("always", c.format));
        EXPECT_EQ(fixture.text(), c.text) << c.what;
    }
}

TEST(FreeSpaceHandlerTest, ShowsOrHidesTheTextAsConfigured) {
    struct Case {
        const char* what;
        std::string show;
        bool removable;
        bool isLocal;
        std::string text;
    };
    // The value of show must match exactly, so "Always" hides the text. For "external" the answer
    // depends on the removable flag, which is known only after a read.
    const std::vector<Case> cases = {
        {"always", "always", false, true, "1 B"},
        {"external on a removable volume", "external", true, true, "1 B"},
        {"external on a fixed volume", "external", false, true, "-"},
        {"a misspelt value", "Always", false, true, "-"},
        {"a folder that is not local", "always", false, false, "-"},
    };
    for (const auto& c : cases) {
        FreeSpaceFixture fixture(c.isLocal);
        // With an old text in place, "-" proves that hiding removes it, not merely that nothing
        // was added.
        fixture.pane->view()->addStatusText(
            std::make_shared<StatusText>("core.free.space", "old", StatusText::Position::middle));
        fixture.volume = FreeSpaceFixture::device(1, 2, c.removable);
        fixture.refresh(withFormat(c.show, "${availableSpace}"));
        if (!c.isLocal || c.show == "Always") {
            // Decided on the main thread, without reading the volume.
            EXPECT_EQ(fixture.reads, 0) << c.what;
        }
        EXPECT_EQ(fixture.text(), c.text) << c.what;
    }
}

TEST(FreeSpaceHandlerTest, AnUnreadableVolumeOrAFolderLeftBehindChangesNothing) {
    const auto configuration = withFormat("always", "${availableSpace}");
    {
        // One pane goes through three reads without a usable figure, and "old" has to survive each
        // of them.
        FreeSpaceFixture fixture;
        fixture.pane->view()->addStatusText(
            std::make_shared<StatusText>("core.free.space", "old", StatusText::Position::middle));
        fixture.failRead = true;
        fixture.refresh(configuration);
        EXPECT_EQ(fixture.text(), "old") << "a failed read";
        fixture.failRead = false;
        fixture.volume.reset();
        fixture.refresh(configuration);
        EXPECT_EQ(fixture.text(), "old") << "no volume information";
        fixture.volume = FreeSpaceFixture::device(0, 0, false);
        fixture.refresh(configuration);
        EXPECT_EQ(fixture.text(), "old") << "a total of zero";
    }
    {
        // A new pane without any text, so "-" at the end means that the late update was dropped.
        FreeSpaceFixture fixture;
        fixture.volume = FreeSpaceFixture::device(1, 2, false);
        // refresh() would run the update straight away, but here it must wait while the folder
        // changes. load() runs the shared main queue and not the one of the fixture, so it does
        // not let the update through.
        fixture.handler(configuration).modelRefreshed(fixture.pane->context());
        // The pane moved to another folder while the volume was read.
        fixture.pane->load("/g");
        fixture.main.runAll();
        // The volume was read, so the missing text comes from the change of folder and not from a
        // skipped read.
        EXPECT_EQ(fixture.reads, 1);
        EXPECT_EQ(fixture.text(), "-");
    }
}

// A figure read for one pane reaches every pane that shows a folder of that volume, and only those: the
// two panes never show two figures for one disk.
TEST(FreeSpaceHandlerTest, PanesOnOneVolumeShowOneFigure) {
    // The handler keeps the addresses of these queues and its read function refers to available,
    // so all three are declared before it and outlive it.
    JoinedThreadQueue background;
    HeldQueue main;
    std::uint64_t available = 10;
    FreeSpaceListModelHandler::Environment environment;
    environment.configuration =
        std::make_shared<test::TwoLayerConfiguration>(withFormat("always", "${availableSpace}"), "");
    environment.metrics = std::make_shared<PlainMetrics>();
    environment.background = &background;
    environment.main = &main;
    // "/other" lies on a volume of its own.
    environment.readVolume = [&](const File& folder) -> std::optional<StorageDeviceInfo> {
        const bool other = folder.path().rawValue() == "/other";
        // Both volumes report the same sizes and the same "/dev/x", so neither may be enough to
        // take them for one. They differ in the pair of numbers and in the path.
        return StorageDeviceInfo({other ? 7 : 1, 2}, 0, 1, 1, 1000, available, available, 0, 0, "ext4",
                                 other ? "/other" : "/", "/dev/x", StorageDeviceFlags());
    };
    // One handler serves all the panes: it has to remember those it has seen to reach them when
    // another is refreshed.
    FreeSpaceListModelHandler handler(std::move(environment));

    struct Pane {
        const char* folder;
        std::shared_ptr<StatusPane> pane;
    };
    std::vector<Pane> panes;
    for (const char* folder : {"/f", "/g", "/other", "/moved"}) {
        auto pane = std::make_shared<StatusPane>(true);
        for (const char* made : {"/f", "/g", "/other", "/moved", "/elsewhere"})
            pane->fs->addFolder(made);
        pane->load(folder);
        panes.push_back({folder, pane});
        // Each pane shows 10 B before the next one is made, so a later "3 B" can only come from
        // the second round.
        handler.modelRefreshed(pane->context());
        main.runAll();
    }
    // The disk fills; the last pane goes to another folder of it without its list being refreshed yet.
    available = 3;
    panes[3].pane->load("/elsewhere");
    handler.modelRefreshed(panes[0].pane->context());
    main.runAll();
    // Only /f was refreshed again, and /g gets the new figure with it. /other keeps 10 B because
    // it lies on another volume, and the last pane because it no longer shows the folder it was
    // refreshed for.
    const std::vector<std::string> expected{"3 B", "3 B", "10 B", "10 B"};
    for (std::size_t i = 0; i < panes.size(); ++i)
        EXPECT_EQ(panes[i].pane->text("core.free.space"), expected[i]) << panes[i].folder;
}

TEST(FreeSpaceHandlerTest, ReadsTheVolumeOfALocalFolderOffTheMainThread) {
    const test::TempFolder folder;
    const auto disk =
        std::make_shared<LocalFileSystemImpl>(Path::get(folder.path()), LocalFileSystemImpl::Options{});
    const File shown = disk->get(Path::get(folder.path()));
    auto model = std::make_shared<test::panes::FolderModel>();
    // The test reads the folder itself on the main thread, so this one read is wrapped. The
    // handler's own read gets no such permission.
    model->shown = allowFileAccessInMainThread([&] { return shown.readInfo(FileInfoFields::stat); });
    auto viewController = std::make_shared<test::panes::FakeViewController>();
    auto pane =
        std::make_shared<test::panes::FakePane>(model, std::make_shared<PaneViewImpl>(viewController, model));

    JoinedThreadQueue background;
    HeldQueue main;
    // No readVolume is set here, so the handler uses its default and asks the real volume.
    FreeSpaceListModelHandler::Environment environment;
    environment.configuration = std::make_shared<test::TwoLayerConfiguration>(
        withFormat("always", "${availablePercent} of ${totalSpace}"), "");
    environment.metrics = std::make_shared<PlainMetrics>();
    environment.background = &background;
    environment.main = &main;
    FreeSpaceListModelHandler(std::move(environment)).modelRefreshed(ActionContext(nullptr, pane, nullptr));
    // Exactly one update must be waiting. Without it there would be no text to look at, so the
    // test ends here.
    ASSERT_EQ(main.runAll(), 1u);
    const std::string text = viewController->bar.text("core.free.space");
    // The figures of a real disk are not known beforehand, so only the form is checked, as in "41%
    // of 5000 B".
    EXPECT_NE(text.find("% of "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" B")) << text;
}

} // namespace
} // namespace tovra
