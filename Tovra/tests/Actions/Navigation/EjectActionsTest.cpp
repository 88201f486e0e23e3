/*
 * Drives the unmount and eject actions, and the EjectVolume routine behind them, against a fake
 * volume service, then once against the real GIO one. A call picks a folder, from the pane or from
 * a "src" argument, and looks its volume up on the background queue. The result waits on the main
 * queue, where it becomes either a refusal or an unmount request. The request's completion leads
 * to one notification and, on success, to loading another folder into the pane. Tests must
 * therefore run the held main queue before they look at requests or reports.
 */
#include "Tovra/Actions/Navigation/EjectActions.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/Panes/GioVolumeService.h"
#include "Tovra/Panes/PaneViewImpl.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/PaneFakes.h"
#include "Tovra/tests/TestQueues.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <thread>

namespace tovra {
namespace {

using test::panes::FakePane;
using test::panes::FakeViewController;
using test::panes::FolderModel;

// Volumes as the test describes them; unmount requests wait for the test to answer them.
class FakeVolumeService final : public VolumeService {
public:
    // Given as the answer for whatever path is asked about; left unset, it stands for a place
    // without a volume.
    std::optional<Volume> volume;
    std::vector<std::string> lookUps;
    // Counts look-ups made on the main thread, so that a test can show the routine kept them on
    // its background queue.
    int mainThreadLookUps = 0;
    std::vector<std::string> requests;
    // Holds just the latest completion: a second unmount request before the test answers would
    // replace the first one.
    Completion pending;

    std::optional<Volume> volumeAt(const Path& path) override {
        lookUps.push_back(path.rawValue());
        if (platform::MainQueue::isMainThread())
            ++mainThreadLookUps;
        return volume;
    }
    void unmount(const Volume& volume, bool eject, Completion done) override {
        // Records the kind of request and the volume's name, with "-" for a nameless one: "eject
        // USB" or "unmount -".
        requests.push_back(std::string(eject ? "eject " : "unmount ") + volume.name.value_or("-"));
        pending = std::move(done);
    }
};

// Ties one pane to a local disk, a second file system that is not marked local, and the two
// queues. Routines made here keep pointers to the queues and to the fixture itself, so they must
// not outlive it.
struct EjectFixture {
    std::shared_ptr<test::TestFileSystem> disk = test::TestFileSystem::make({.isLocal = true});
    std::shared_ptr<test::TestFileSystem> archive = test::TestFileSystem::make({.name = "Archive"});
    std::shared_ptr<FakeVolumeService> volumes = std::make_shared<FakeVolumeService>();
    test::panes::JoinedThreadQueue background;
    test::panes::HeldQueue main;
    std::shared_ptr<FolderModel> model = std::make_shared<FolderModel>();
    std::shared_ptr<FakeViewController> viewController = std::make_shared<FakeViewController>();
    std::shared_ptr<FakePane> pane =
        std::make_shared<FakePane>(model, std::make_shared<PaneViewImpl>(viewController, model));

    EjectFixture() {
        disk->addFolder("/media/usb/photos");
        disk->addFolder("/home/u");
        archive->addFolder("/inside");
        // The pane starts inside the volume, below its mount point, so an action without arguments
        // has a local folder to look up.
        model->shown = disk->file("/media/usb/photos").readInfo(FileInfoFields::stat);
    }
    EjectVolume routine() {
        // The second member supplies the folder the pane is sent to once the volume is gone. A
        // successful unmount therefore shows up as a load of "/home/u".
        return EjectVolume(EjectVolume::Environment{
            volumes, [this] { return std::optional(disk->file("/home/u")); }, &background, &main});
    }
    ActionContext context(ActionArgs::Map args = {}) {
        return ActionContext(nullptr, pane, nullptr, std::move(args));
    }
    // The notifications shown, as "id: text".
    std::vector<std::string> reports() const {
        std::vector<std::string> texts;
        for (const auto& message : viewController->bar.notifications)
            texts.push_back(message.id + ": " + message.text);
        return texts;
    }
};

// Each row runs on a fresh fixture, stepping through look-up, request and answer, so a row can
// tell at which stage the routine stopped.
TEST(EjectActionsTest, ReportsEveryOutcome) {
    struct Case {
        const char* what;
        bool ejecting;
        std::optional<VolumeService::Volume> volume;
        // The inner optional is what the service answers: a text is the reason for a failure, and
        // an empty one means success. An empty std::optional<std::string> thus still fills the
        // outer optional and expects a request.
        std::optional<std::optional<std::string>> answer; // none: no request expected
        std::vector<std::string> reports;
        std::vector<std::string> loads;
    };
    const VolumeService::Volume usb{"USB", true, nullptr};
    const VolumeService::Volume nameless{std::nullopt, true, nullptr};
    const std::vector<Case> cases = {
        {"no volume to unmount",
         false,
         std::nullopt,
         std::nullopt,
         {"core.unmount.message: There is no volume to unmount here."},
         {}},
        {"no disk to eject",
         true,
         std::nullopt,
         std::nullopt,
         {"core.unmount.message: There is no disk to eject here."},
         {}},
        {"a fixed disk",
         true,
         VolumeService::Volume{"System", false, nullptr},
         std::nullopt,
         {"core.unmount.message: Volume \"System\" is not ejectable."},
         {}},
        {"a fixed disk without name",
         false,
         VolumeService::Volume{std::nullopt, false, nullptr},
         std::nullopt,
         {"core.unmount.message: Volume is not ejectable."},
         {}},
        {"a volume in use",
         false,
         usb,
         std::optional<std::string>("Device or resource busy"),
         {"core.unmount.message: Can't unmount volume \"USB\": Device or resource busy"},
         {}},
        {"a nameless volume in use",
         true,
         nameless,
         std::optional<std::string>("Device or resource busy"),
         {"core.unmount.message: Can't unmount volume: Device or resource busy"},
         {}},
        {"ejected",
         true,
         usb,
         std::optional<std::string>(),
         {"core.unmount.message: Volume \"USB\" was eject."},
         {"/home/u"}},
        {"unmounted",
         false,
         usb,
         std::optional<std::string>(),
         {"core.unmount.message: Volume \"USB\" was unmount."},
         {"/home/u"}},
        {"a nameless volume ejected",
         true,
         nameless,
         std::optional<std::string>(),
         {"core.unmount.message: Volume was eject."},
         {"/home/u"}},
    };
    for (const auto& c : cases) {
        EjectFixture fixture;
        fixture.volumes->volume = c.volume;
        // The first branch names the base pointer type because the two action pointers have no
        // common type of their own for the conditional operator.
        const std::shared_ptr<Action> action =
            c.ejecting ? std::shared_ptr<Action>(std::make_shared<EjectAction>(fixture.routine()))
                       : std::make_shared<UnmountAction>(fixture.routine());
        ASSERT_TRUE(action->isApplicable(fixture.context())) << c.what;
        action->apply(fixture.context());
        // The look-up has finished by the time apply returns, although it ran on another thread,
        // so the list can be read without waiting.
        EXPECT_EQ(fixture.volumes->lookUps, (std::vector<std::string>{"/media/usb/photos"})) << c.what;
        EXPECT_EQ(fixture.volumes->mainThreadLookUps, 0) << c.what;
        EXPECT_TRUE(fixture.volumes->requests.empty()) << "the request is made on the main queue: " << c.what;
        // Lets the routine act on the volume it found. For a missing or fixed volume this already
        // gives the final report; otherwise it makes the request.
        fixture.main.runAll();
        if (c.answer) {
            ASSERT_EQ(fixture.volumes->requests.size(), 1u) << c.what;
            EXPECT_EQ(fixture.volumes->requests[0].starts_with(c.ejecting ? "eject" : "unmount"), true)
                << c.what;
            // Answers as the service would. The queue is run once more, because what follows the
            // completion may be posted there instead of running at once.
            fixture.volumes->pending(*c.answer);
            fixture.main.runAll();
        } else {
            EXPECT_TRUE(fixture.volumes->requests.empty()) << c.what;
        }
        EXPECT_EQ(fixture.reports(), c.reports) << c.what;
        // Only a successful unmount moves the pane; a refusal or a busy volume leaves it where it
        // was.
        EXPECT_EQ(fixture.model->loads, c.loads) << c.what;
    }
}

TEST(EjectActionsTest, ApplicableToLocalFoldersOrWithASource) {
    test::installLocalFileSystem(); // "src" texts resolve on the local file system
    EjectFixture fixture;
    fixture.volumes->volume = VolumeService::Volume{"USB", true, nullptr};
    const UnmountAction unmount(fixture.routine());
    const EjectAction eject(fixture.routine());
    EXPECT_EQ(unmount.id(), "core.unmount");
    EXPECT_EQ(eject.name(), "Eject Disk");
    EXPECT_EQ(eject.parameters().at("src").description(), "Folder");

    fixture.model->shown = fixture.archive->file("/inside").readInfo(FileInfoFields::stat);
    EXPECT_FALSE(unmount.isApplicable(fixture.context())) << "an archive folder";
    // apply is called although the action is not applicable: it has to check the folder itself.
    // The empty look-up list further down covers this call too.
    unmount.apply(fixture.context());
    fixture.model->shown.reset();
    EXPECT_FALSE(eject.isApplicable(fixture.context())) << "no folder";

    // A relative path on the "active" file system resolves against what the pane shows, here the
    // archive. A source is enough to make the action applicable, even if apply then finds nothing
    // local to look up.
    const ActionArgs::Map relativeInArchive{
        {"src", ActionArgs::Map{{"path", std::string("x")}, {"fs", std::string("active")}}}};
    fixture.model->shown = fixture.archive->file("/inside").readInfo(FileInfoFields::stat);
    EXPECT_TRUE(eject.isApplicable(fixture.context(relativeInArchive))) << "with a source";
    eject.apply(fixture.context(relativeInArchive));
    EXPECT_TRUE(fixture.volumes->lookUps.empty()) << "a source on another file system does nothing";

    // A plain text source goes to the local file system, whatever the pane shows; it still shows
    // the archive folder here.
    const ActionArgs::Map local{{"src", std::string("/media/usb")}};
    EXPECT_TRUE(eject.isApplicable(fixture.context(local)));
    eject.apply(fixture.context(local));
    // The single entry also proves that none of the earlier apply calls reached the service.
    EXPECT_EQ(fixture.volumes->lookUps, (std::vector<std::string>{"/media/usb"}));
}

TEST(EjectActionsTest, TheBreadcrumbsReachTheSameRoutine) {
    EjectFixture fixture;
    fixture.volumes->volume = VolumeService::Volume{"Data", false, nullptr};
    const std::shared_ptr<VolumeEjector> ejector = std::make_shared<EjectVolume>(fixture.routine());
    // Calls through the VolumeEjector interface from a thread other than the main one. The join
    // makes sure the look-up is done and its result is queued before the main queue runs.
    std::thread([&] { ejector->ejectVolume(Path::get("/media/data"), fixture.pane, false); }).join();
    fixture.main.runAll();
    EXPECT_EQ(fixture.volumes->lookUps, (std::vector<std::string>{"/media/data"}));
    EXPECT_EQ(fixture.reports(),
              (std::vector<std::string>{"core.unmount.message: Volume \"Data\" is not ejectable."}));
}

TEST(GioVolumeServiceTest, TheRootFolderIsNotEjectable) {
    GioVolumeService service;
    // What GIO knows about the root depends on the machine, so the test asks first and accepts
    // either outcome below.
    const auto volume = service.volumeAt(Path::root());
    if (volume) {
        EXPECT_FALSE(volume->isEjectable);
    }
    // Through the whole routine: "not ejectable", or that there is no disk when GIO knows no volume there.
    EjectFixture fixture;
    auto pane = fixture.pane;
    // The folder supplier can stay empty, since it matters only after a successful unmount and
    // both outcomes expected here stop before a request.
    EjectVolume routine(EjectVolume::Environment{
        std::make_shared<GioVolumeService>(), {}, &fixture.background, &fixture.main});
    routine(Path::root(), pane, true);
    fixture.main.runAll();
    const auto reports = fixture.reports();
    // Exactly one notification must appear whichever way the look-up went; this also guards the
    // indexing below.
    ASSERT_EQ(reports.size(), 1u);
    if (volume) {
        EXPECT_TRUE(reports[0].starts_with("core.unmount.message: Volume"));
        EXPECT_TRUE(reports[0].ends_with(" is not ejectable.")) << reports[0];
    } else {
        EXPECT_EQ(reports[0], "core.unmount.message: There is no disk to eject here.");
    }
}

} // namespace
} // namespace tovra
