/*
 * Checks the menu OpenWithAction builds for a set of files and what its entries do when chosen,
 * along with the handlers for all applications and for file systems. OpenWithFixture supplies a
 * local and a non-local test file system, a fake workspace that records queries and launches, and
 * a callback that collects alerts. Tests first fill in the workspace's applications or the
 * contributors, then build a menu, compare its titles in order and trigger entries. Launches and
 * alerts are compared only after the main queue has run.
 */
#include "Tovra/Actions/Open/OpenWithAction.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Actions/Open/FileCaching.h"
#include "Tovra/Actions/Open/ShowAllApplicationsOpenWithHandler.h"
#include "Tovra/Popups/SmartMenu.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "Tovra/tests/OpenWithFakeWorkspace.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/UI/OpenWithHandlerContributor.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QMenu>
#include <gtest/gtest.h>
#include <map>

namespace tovra {
namespace {

using Titles = std::vector<std::string>;

WorkspaceApplication entryOf(const std::string& path, const std::string& title) {
    return {path, title, {}};
}

// Gives the named handlers, each with its priority; records what it runs.
class FakeOpenWithHandler final : public OpenWithHandler {
public:
    FakeOpenWithHandler(std::string name, OpenWithHandlerPriority priority, std::shared_ptr<Titles> runs)
        : m_name(std::move(name)), m_priority(priority), m_runs(std::move(runs)) {}
    std::string name() const override { return m_name; }
    OpenWithHandlerPriority priority() const override { return m_priority; }
    void apply(const std::vector<FileInfo>& infos, const WeakActionContext&) override {
        // Notes the number of files, not which ones: "Later 1" means the handler named Later ran
        // with one file.
        m_runs->push_back(m_name + " " + std::to_string(infos.size()));
    }

private:
    std::string m_name;
    OpenWithHandlerPriority m_priority;
    // Shared by the handlers of a test, so their runs land in one list in the order they happen,
    // and the test can read it while the handlers belong to the contributor.
    std::shared_ptr<Titles> m_runs;
};

class FakeOpenWithContributor final : public OpenWithHandlerContributor {
public:
    std::vector<std::shared_ptr<OpenWithHandler>> handlers(const std::vector<FileInfo>&,
                                                           const ActionContext&) override {
        // The files are ignored: whatever the test put in offered is given for any menu, in that
        // order.
        return offered;
    }
    std::vector<std::shared_ptr<OpenWithHandler>> offered;
};

// Accepts files with the extension it was made for; opens them as an empty test file system.
class ExtensionContributor final : public FileSystemContributor {
public:
    ExtensionContributor(std::string title, std::string extension)
        : m_title(std::move(title)), m_extension(std::move(extension)) {}
    std::string title() const override { return m_title; }
    FileSystemContributorKind kind() const override { return FileSystemContributorKind::archive; }
    // The whole extension has to match. For photos.tar.gz it is "tar.gz", so a contributor made
    // for "gz" would refuse that file.
    bool canOpen(const File& file) override { return file.path().pathExtension() == m_extension; }
    std::string formatName(const File&) override { return m_title; }
    std::shared_ptr<FileSystem> open(const CachedFile&) override { return test::TestFileSystem::make(); }

private:
    std::string m_title;
    std::string m_extension;
};

Titles openWithTitles(const QMenu& menu) {
    Titles result;
    // A filterable menu is read through customItems(), which leaves out its filter item; a plain
    // QMenu gives all its actions. The same expected titles can thus be used for both kinds.
    const auto* smart = dynamic_cast<const SmartMenu*>(&menu);
    for (const QAction* item : smart ? smart->customItems() : menu.actions())
        result.push_back(item->isSeparator() ? "—" : SmartMenu::plainTitle(*item).toStdString());
    return result;
}

QAction* openWithItem(const QMenu& menu, const std::string& title) {
    // Titles are compared exactly, including a suffix such as " (default)", and the first match
    // wins. Callers trigger the result without a null check, so the title they pass has to be in
    // the menu.
    for (QAction* item : menu.actions())
        if (SmartMenu::plainTitle(*item).toStdString() == title)
            return item;
    return nullptr;
}

struct OpenWithFixture {
    OpenWithFixture() {
        local->addFile("/home/me/a.txt");
        local->addFile("/home/me/b.txt");
        local->addFile("/home/me/c.md");
        local->addFile("/home/me/photos.tar.gz");
        local->addFolder("/home/me/docs");
        archive->addFile("/inner/readme.txt");
        archive->addFile("/inner/README");
        archive->addFolder("/inner/sub");
    }

    // The callbacks capture this, so an action or menu made from the environment must not outlive
    // the fixture.
    OpenWithAction::Environment environment() {
        OpenWithApplicationOpenWithHandler::Environment applications{
            [this] { return std::shared_ptr<Workspace>(workspace); }, FileCaching::localOnly(),
            [this](const std::exception_ptr& error, const QString& message) {
                alerts.push_back(message.toStdString());
                // Filled together with alerts, so the same index in both lists belongs to the same
                // alert. A test that clears one should clear the other.
                alertDetails.push_back(errorText(error, std::nullopt));
            }};
        // The contributor list is copied when the action asks for it, so a change made to
        // contributors after the action was built still counts.
        return {applications, [this] { return contributors; }};
    }

    FileInfo info(test::TestFileSystem& fileSystem, const std::string& path) {
        // The tests run on the main thread, so the read is wrapped in this call, and it has to
        // happen inside the callback.
        return allowFileAccessInMainThread(
            [&] { return fileSystem.file(path).readInfo(FileInfoFields::stat); });
    }

    Titles menuOf(const std::vector<FileInfo>& infos, bool filterable = false) {
        // A new action for each call, so the menu reflects the workspace and contributors as they
        // are now. The titles are copied out as strings and don't depend on the menu afterwards.
        const OpenWithAction action(environment());
        return openWithTitles(*action.makeOpenWithMenu(panes.context().toWeak(), infos, filterable));
    }

    // Declared before panes so that it is built first and destroyed last: Qt widgets need an
    // application object for as long as they exist.
    test::WidgetApplication app;
    test::TwoPaneWindow panes;
    std::shared_ptr<test::OpenWithFakeWorkspace> workspace = std::make_shared<test::OpenWithFakeWorkspace>();
    std::vector<std::shared_ptr<OpenWithHandlerContributor>> contributors;
    std::vector<std::string> alerts;
    std::vector<std::string> alertDetails;
    // Marked local, unlike archive below. This decides how applications are looked up: by path for
    // files here, by extension alone for files there.
    std::shared_ptr<test::TestFileSystem> local = test::TestFileSystem::make({.isLocal = true});
    std::shared_ptr<test::TestFileSystem> archive =
        test::TestFileSystem::make({.name = "a.zip", .features = {}});
};

TEST(OpenWithActionTest, ApplicationsThatOpenEveryFile) {
    const auto editor = entryOf("/apps/editor.desktop", "Editor");
    const auto viewer = entryOf("/apps/viewer.desktop", "Viewer");
    const auto notes = entryOf("/usr/apps/notes.desktop", "Notes");
    const auto downloaded = entryOf("/home/me/Downloads/x.desktop", "Downloaded");
    struct Case {
        const char* name;
        // The default application comes first, then the list of applications that open the type.
        ApplicationsForType txt;
        ApplicationsForType md;
        // A default shared by all the files comes first, marked and in a section of its own.
        // Downloaded lies in /home/me/Downloads, outside the application folders, so it is left
        // out even as the default of both types.
        Titles expected;
    };
    // Only applications listed for both types remain, in the order of the first file's list. In
    // the first case txt gives Viewer, Notes, Editor and md lacks Viewer, which leaves Notes,
    // Editor. The defaults are Editor and Notes, so neither is marked.
    const std::vector<Case> cases{
        {"differing defaults",
         {editor, {viewer, notes, editor}},
         {notes, {editor, notes}},
         {"Notes", "Editor", "—", "All Applications\u2026"}},
        {"a shared default is not repeated",
         {editor, {viewer, editor, notes}},
         {editor, {notes, editor, viewer}},
         {"Editor (default)", "—", "Viewer", "Notes", "—", "All Applications\u2026"}},
        {"outside the application folders",
         {downloaded, {downloaded, viewer}},
         {downloaded, {viewer, downloaded}},
         {"Viewer", "—", "All Applications\u2026"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithFixture f;
        f.workspace->byType = {{"type/txt", c.txt}, {"type/md", c.md}};
        EXPECT_EQ(f.menuOf({f.info(*f.local, "/home/me/a.txt"), f.info(*f.local, "/home/me/c.md")}),
                  c.expected);
        // Local files are asked by path, never by a made-up name.
        EXPECT_EQ(f.workspace->fileQueries, (Titles{"/home/me/a.txt", "/home/me/c.md"}));
        EXPECT_TRUE(f.workspace->nameQueries.empty());
    }
}

TEST(OpenWithActionTest, FilesOfOtherFileSystemsAndVirtualFilesGoByTheirExtension) {
    OpenWithFixture f;
    const auto viewer = entryOf("/apps/viewer.desktop", "Viewer");
    f.workspace->byType = {{"type/txt", {viewer, {viewer}}}};
    EXPECT_EQ(f.menuOf({f.info(*f.archive, "/inner/readme.txt")}),
              (Titles{"Viewer (default)", "—", "All Applications\u2026"}));
    EXPECT_EQ(f.workspace->nameQueries, Titles{"openWith.txt"});

    // A folder and a name without extension there have no applications, and nothing is asked.
    f.workspace->nameQueries.clear();
    EXPECT_EQ(f.menuOf({f.info(*f.archive, "/inner/sub")}), Titles{"All Applications\u2026"});
    EXPECT_EQ(f.menuOf({f.info(*f.archive, "/inner/README")}), Titles{"All Applications\u2026"});
    EXPECT_TRUE(f.workspace->nameQueries.empty());

    // A virtual file of the local disk goes by the extension it was given.
    auto renamed = f.info(*f.local, "/home/me/a.txt");
    renamed.flags = renamed.flags | FileFlags::isVirtual;
    // The given extension equals the real one, so the menu would look the same either way. Only
    // the two query lists below show that the virtual flag made the lookup go by name instead of
    // by path.
    renamed.setPathExtension("txt");
    EXPECT_EQ(f.menuOf({renamed}), (Titles{"Viewer (default)", "—", "All Applications\u2026"}));
    EXPECT_EQ(f.workspace->nameQueries, Titles{"openWith.txt"});
    EXPECT_TRUE(f.workspace->fileQueries.empty());
}

TEST(OpenWithActionTest, ContributedHandlersTakeTheirPlaces) {
    OpenWithFixture f;
    const auto viewer = entryOf("/apps/viewer.desktop", "Viewer");
    const auto notes = entryOf("/apps/notes.desktop", "Notes");
    // Viewer is the default but is missing from the list of applications, and the menu is still
    // expected to show it.
    f.workspace->byType = {{"type/txt", {viewer, {notes}}}};
    auto runs = std::make_shared<Titles>();
    auto contributor = std::make_shared<FakeOpenWithContributor>();
    contributor->offered = {
        std::make_shared<FakeOpenWithHandler>("Show Archive Contents", OpenWithHandlerPriority::high, runs),
        std::make_shared<FakeOpenWithHandler>("Later", OpenWithHandlerPriority::low, runs),
        std::make_shared<FakeOpenWithHandler>("Script", OpenWithHandlerPriority::high, runs)};
    f.contributors = {contributor};
    const std::vector<FileInfo> one{f.info(*f.local, "/home/me/a.txt")};
    // High-priority handlers follow the default in the order they were offered, even though Later
    // stands between them in the list. The remaining applications come next, and low-priority
    // handlers go below "All Applications…" after a separator of their own.
    EXPECT_EQ(f.menuOf(one), (Titles{"Viewer (default)", "Show Archive Contents", "Script", "—", "Notes", "—",
                                     "All Applications\u2026", "—", "Later"}));

    // With neither applications nor handlers the plain menu starts with "All Applications…"; the filterable
    // one has a separator after its filter item.
    f.contributors.clear();
    f.workspace->byType.clear();
    EXPECT_EQ(f.menuOf(one), Titles{"All Applications\u2026"});
    EXPECT_EQ(f.menuOf(one, true), (Titles{"—", "All Applications\u2026"}));

    // A chosen handler gets the menu's files.
    f.contributors = {contributor};
    const OpenWithAction action(f.environment());
    const auto menu = action.makeOpenWithMenu(f.panes.context().toWeak(), one, false);
    // The workspace knows no applications at this point, so this entry can only come from the
    // contributor, which was put back before the action was built.
    openWithItem(*menu, "Later")->trigger();
    EXPECT_EQ(*runs, Titles{"Later 1"});
}

TEST(OpenWithActionTest, ChoosingAnApplicationLaunchesItOnceWithTheFilesInOrder) {
    OpenWithFixture f;
    const auto viewer = entryOf("/apps/viewer.desktop", "Viewer");
    f.workspace->byType = {{"type/txt", {viewer, {viewer}}}, {"type/md", {viewer, {viewer}}}};
    const OpenWithAction action(f.environment());
    // The order is neither alphabetical nor grouped by type, so the launch line shows that the
    // files keep the order they were given in, and that one launch covers both types.
    const std::vector<FileInfo> infos{f.info(*f.local, "/home/me/c.md"), f.info(*f.local, "/home/me/a.txt"),
                                      f.info(*f.local, "/home/me/b.txt")};
    const auto menu = action.makeOpenWithMenu(f.panes.context().toWeak(), infos, true);
    openWithItem(*menu, "Viewer (default)")->trigger();
    platform::MainQueue::shared().drain();
    EXPECT_EQ(f.workspace->launches,
              Titles{"/apps/viewer.desktop /home/me/c.md /home/me/a.txt /home/me/b.txt"});

    // Files of other file systems need local copies: a failed copy is told and launches nothing.
    const auto archived =
        action.makeOpenWithMenu(f.panes.context().toWeak(), {f.info(*f.archive, "/inner/readme.txt")}, false);
    openWithItem(*archived, "Viewer (default)")->trigger();
    platform::MainQueue::shared().drain();
    // Caching is set to localOnly(), so no local copy of the archived file can be made. The launch
    // count below stays at the 1 left by the first choice.
    EXPECT_EQ(f.alerts, Titles{"File caching failed for \"/inner/readme.txt\""});
    EXPECT_EQ(f.workspace->launches.size(), 1u);

    // An application that does not start is told too.
    f.alerts.clear();
    f.alertDetails.clear();
    f.workspace->launchFailure = "Failed to execute child process";
    // The same menu is used a second time; its entries stay usable after one launch.
    openWithItem(*menu, "Viewer (default)")->trigger();
    platform::MainQueue::shared().drain();
    // The fake records the attempt even though it fails, so the count goes from 1 to 2.
    EXPECT_EQ(f.workspace->launches.size(), 2u);
    EXPECT_EQ(f.alerts, Titles{"Can't open with Viewer"});
    // The text set as launchFailure has no full stop; the one at the end is added on the way to
    // the alert.
    EXPECT_EQ(f.alertDetails, Titles{"Failed to execute child process."}) << "the launcher's own words";
}

TEST(OpenWithActionTest, EachContentTypeIsAskedOncePerMenu) {
    OpenWithFixture f;
    std::vector<FileInfo> infos;
    for (int i = 0; i < 1000; ++i) {
        // The remainder of i by 3 spreads the files over three types: 334 txt, 333 md and 333 png.
        const char* extension = i % 3 == 0 ? "txt" : i % 3 == 1 ? "md" : "png";
        // Built from the path alone: these files were never added to the file system and nothing
        // is read, so only the name is there to give the type.
        infos.push_back(FileInfo(f.local->file("/home/me/f" + std::to_string(i) + "." + extension)));
    }
    const OpenWithAction action(f.environment());
    // The result is dropped because only the number of queries matters: 1000 files of three types
    // must lead to 3 queries, not 1000.
    action.compatibleApplications(infos);
    EXPECT_EQ(f.workspace->typeQueries, 3);
}

TEST(OpenWithActionTest, AllApplicationsSortedByFileNameIgnoringCase) {
    OpenWithFixture f;
    // Both folders hold a dup.desktop, and both entries are kept, the one from /apps/ first. By
    // title "Dup" would come before "Dup Home", so the expected order shows that file names are
    // compared.
    f.workspace->inFolder["/apps/"] = {entryOf("/apps/zeta.desktop", "Zeta"),
                                       entryOf("/apps/dup.desktop", "Dup Home")};
    f.workspace->inFolder["/usr/apps/"] = {entryOf("/usr/apps/alpha.desktop", "alpha"),
                                           entryOf("/usr/apps/dup.desktop", "Dup")};
    const ShowAllApplicationsOpenWithHandler handler(
        {[&] { return std::shared_ptr<Workspace>(f.workspace); }, FileCaching::localOnly(), {}});
    const std::vector<FileInfo> one{f.info(*f.local, "/home/me/a.txt")};
    const auto menu = handler.makeMenu(one, f.panes.context().toWeak());
    EXPECT_EQ(menu->title(), "All Applications");
    EXPECT_EQ(openWithTitles(*menu), (Titles{"alpha", "Dup Home", "Dup", "Zeta"}));

    // The pane closed: the entry still opens the files.
    f.panes.window->manager->active.reset();
    // The menu was made with a weak context, so it has to cope with the pane being gone. The
    // launch below shows that its entry holds the files itself and doesn't fetch them from the
    // pane.
    f.panes.left.reset();
    openWithItem(*menu, "Zeta")->trigger();
    platform::MainQueue::shared().drain();
    EXPECT_EQ(f.workspace->launches, Titles{"/apps/zeta.desktop /home/me/a.txt"});
}

TEST(OpenWithActionTest, NamedFilesThatCannotBeReadShowOneAlertAndNoMenu) {
    OpenWithFixture f;
    std::vector<std::string> read;
    // Set after the fixture has added its files, and limited to readInfo, so that the list holds
    // just the reads of file information, in order.
    f.local->setCallHook([&](test::TestOperation operation, const Path& path) {
        if (operation == test::TestOperation::readInfo)
            read.push_back(path.rawValue());
    });
    f.panes.left->paneView->rect = ostrel::Rect{{0, 0}, {100, 20}};
    // The source entries below name their file system only as "active". With the pane's folder on
    // local, their reads go through the hook above.
    f.panes.left->list->folder = FileInfo(f.local->file("/home/me"));
    const OpenWithAction action(f.environment());
    std::vector<ostrel::AnyLuaValue> paths;
    for (const char* path : {"/home/me/a.txt", "/home/me/missing.txt", "/home/me/b.txt"})
        paths.emplace_back(ActionArgs::Map{{"path", std::string(path)}, {"fs", std::string("active")}});
    action.apply(f.panes.context({{"src", paths}}));
    // The alert arrives through the main queue at some later point, so the queue runs until there
    // is one or the limit is reached. ASSERT ends the test on a timeout, before the comparisons.
    ASSERT_TRUE(
        platform::MainQueue::shared().runUntil([&] { return !f.alerts.empty(); }, platform::test::waitLimit));
    EXPECT_EQ(f.alerts, Titles{"Can't get file information of \"/home/me/missing.txt\""});
    // Reading stops at the first failure: a.txt succeeds, missing.txt fails and b.txt is never
    // read, so there can't be a second alert.
    EXPECT_EQ(read, (Titles{"/home/me/a.txt", "/home/me/missing.txt"}));
}

} // namespace
} // namespace tovra

namespace tovra {
namespace {

TEST(OpenWithActionTest, FileSystemContributorsAcceptingTheOneFileFollowTheHandlers) {
    OpenWithFixture f;
    auto runs = std::make_shared<Titles>();
    auto contributor = std::make_shared<FakeOpenWithContributor>();
    contributor->offered = {
        std::make_shared<FakeOpenWithHandler>("Script", OpenWithHandlerPriority::high, runs)};
    f.contributors = {contributor};
    // Keeps the submitted tasks in a list, which lets the test look at a task's title.
    const auto queue = std::make_shared<test::RecordingTaskQueue>();
    auto environment = f.environment();
    // Set on this copy only. The fixture's environment leaves fileSystems at its default, so the
    // menus of the other tests have no such entries.
    environment.fileSystems = {
        {{[queue] { return std::shared_ptr<AsyncTaskQueue>(queue); }, nullptr, nullptr}, nullptr},
        FileCaching::localOnly(),
        [] {
            // New contributors are made on each call, so an entry can't be matched to its
            // contributor by pointer. The txt one stands between the two for tar.gz to show that a
            // refusal doesn't end the search.
            return std::vector<std::shared_ptr<FileSystemContributor>>{
                std::make_shared<ExtensionContributor>("Show Archive Contents", "tar.gz"),
                std::make_shared<ExtensionContributor>("Show Text Contents", "txt"),
                std::make_shared<ExtensionContributor>("Show Tar Contents", "tar.gz")};
        }};
    const OpenWithAction action(environment);
    // Does the work of menuOf(), but with this action, as menuOf() would build one without the
    // file-system contributors.
    const auto titles = [&](const std::vector<FileInfo>& infos) {
        return openWithTitles(*action.makeOpenWithMenu(f.panes.context().toWeak(), infos, false));
    };
    const auto archive = f.info(*f.local, "/home/me/photos.tar.gz");
    EXPECT_EQ(titles({archive}), (Titles{"Script", "Show Archive Contents", "Show Tar Contents", "—",
                                         "All Applications\u2026"}));
    // Two files: no file-system entries.
    EXPECT_EQ(titles({archive, f.info(*f.local, "/home/me/a.txt")}),
              (Titles{"Script", "—", "All Applications\u2026"}));

    // Choosing the entry opens the file through the first contributor that accepts it.
    const auto menu = action.makeOpenWithMenu(f.panes.context().toWeak(), {archive}, false);
    openWithItem(*menu, "Show Tar Contents")->trigger();
    ASSERT_EQ(queue->submitted.size(), 1u);
    // The contributors are asked again in list order when an entry is chosen. Both tar.gz ones
    // accept the file and "Show Archive Contents" comes first, so the task bears its title
    // although "Show Tar Contents" was clicked.
    EXPECT_EQ(queue->submitted[0]->context.title(), "Show Archive Contents");
    EXPECT_TRUE(runs->empty());

    // A file no contributor accepts any more: nothing is queued.
    OpenFileSystemHandler(std::make_shared<ExtensionContributor>("Show Archive Contents", "tar.gz"),
                          environment.fileSystems)
        .apply({f.info(*f.local, "/home/me/c.md")}, f.panes.context().toWeak());
    // The extension of c.md is "md", which matches neither "tar.gz" nor "txt", so the count stays
    // at the 1 from the entry chosen above.
    EXPECT_EQ(queue->submitted.size(), 1u);
    // The queued task's completion holds the queue.
    queue->submitted.clear();
}

} // namespace
} // namespace tovra
