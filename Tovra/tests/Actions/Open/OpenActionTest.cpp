/*
 * Drives the open, edit, reveal and navigate actions against a real temporary folder and in-memory
 * file systems, and checks what comes out at the far end. A fixture builds the pane's rows, the
 * test sets the cursor, selection or arguments, and the action is applied to a context made from
 * them. Tasks land in the fixture's queue and run when a test calls for it, while background steps
 * return through the main queue, so tests alternate between running the one and pumping the other.
 * Results are read from recorders for pane loads, workspace calls, alerts and tabs. These
 * recorders accumulate, so cases that must not see each other's results use a fresh fixture.
 */
#include "Tovra/Actions/Open/OpenAction.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Actions/Navigation/NavigateToOriginalFileActions.h"
#include "Tovra/Actions/Navigation/NavigationActions.h"
#include "Tovra/Actions/Open/EditAction.h"
#include "Tovra/Actions/Open/OpenFileSystemTask.h"
#include "Tovra/Actions/Open/OpenFolderAction.h"
#include "Tovra/Actions/Open/OpenFolderInNewTabAction.h"
#include "Tovra/Actions/Open/RevealActions.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/Editors/EditorActions.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/UI/StatusText.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// Records the paths it is asked to open, one call per entry; answers with failure when set.
class RecordingWorkspace final : public Workspace {
public:
    // The call is recorded before the completion runs, so a test sees the request even when
    // failure makes the answer an error. This is the one override that accepts an empty
    // completion; the others call theirs without checking.
    void openWithDefaultApplications(const std::vector<std::string>& paths, Completion done) override {
        calls.push_back(paths);
        if (done)
            done(failure);
    }
    // Builds one readable line per call from the application and the bare file names, for example
    // "ed note.txt a.txt". The temporary folder's path stays out of it, so expected values can be
    // plain literals.
    void openWithApplication(const std::string& application, const std::vector<std::string>& paths,
                             Completion done) override {
        std::string call = application;
        for (const auto& path : paths)
            call += " " + fs::path(path).filename().string();
        editorCalls.push_back(call);
        // The full paths go into one flat list that grows across calls. The write-back test needs
        // them, because the path of a cached copy is known only after the editor got it.
        editorPaths.insert(editorPaths.end(), paths.begin(), paths.end());
        done(failure);
    }
    // Leaves no record of the address or the mail and just answers the completion, so no test can
    // check these two requests through this class.
    void openUri(const std::string&, Completion done) override { done(failure); }
    void composeMail(const std::string&, const std::string&, Completion done) override { done(failure); }
    // Without a file manager the base class's fallback runs, as on a machine without one on the bus.
    void showItems(const std::vector<std::string>& paths, Completion done,
                   WithoutFileManager withoutFileManager) override {
        // Recorded in both modes. With fileManager true the method ends here and neither callback
        // is called, so a test must not wait for the completion of a successful request.
        shown.push_back(paths);
        if (!fileManager)
            Workspace::showItems(paths, std::move(done), std::move(withoutFileManager));
    }
    void showItemProperties(const std::vector<std::string>& paths, Completion done,
                            WithoutFileManager withoutFileManager) override {
        // Works like showItems but keeps its own list, which lets a test tell a reveal request
        // from a properties request.
        properties.push_back(paths);
        if (!fileManager)
            Workspace::showItemProperties(paths, std::move(done), std::move(withoutFileManager));
    }
    bool fileManager = true;
    std::vector<std::vector<std::string>> calls;
    std::vector<std::vector<std::string>> shown;
    std::vector<std::vector<std::string>> properties;
    std::vector<std::string> editorCalls;
    std::vector<std::string> editorPaths;
    std::string failure;
};

// Opens "*.marker" files as a TestFileSystem holding "inside.txt"; throws while failures remain.
class MarkerContributor final : public FileSystemContributor {
public:
    // This text is also what tests expect as the title of the queued task and inside the alert for
    // a copy that could not be made, so changing it means changing those checks.
    std::string title() const override { return "Show Marker Contents"; }
    FileSystemContributorKind kind() const override { return FileSystemContributorKind::archive; }
    // Goes by the extension alone and never looks at the content, so "box.marker" is accepted
    // whatever was written into it.
    bool canOpen(const File& file) override { return file.path().pathExtension() == "marker"; }
    std::string formatName(const File&) override { return "Marker"; }
    std::shared_ptr<FileSystem> open(const CachedFile& cached) override {
        // Noted before the failure check so that failed attempts count too. With failures = 1, a
        // retry leaves two entries and an abort leaves one.
        opened.push_back(cached.local.path().rawValue());
        if (failures > 0) {
            --failures;
            throw POSIXErrors::of<EIO>();
        }
        mounted = test::TestFileSystem::make({.name = cached.local.path().name()});
        // The parent is the original file, not the local copy. Going up from the mounted root must
        // lead to the folder the user came from, and for a non-local file the copy sits in a cache
        // folder instead.
        mounted->setParent(cached.original);
        mounted->addFile("/inside.txt", "inside");
        return mounted;
    }
    int failures = 0;
    std::vector<std::string> opened;
    // Null until an open succeeds, then the latest file system handed out. Tests use it to dispose
    // the mounted file system or to place the pane inside it.
    std::shared_ptr<test::TestFileSystem> mounted;
};

// Rows of a real folder; loads are recorded as "path|name to select".
class OpenTestList final : public test::CursorRowsModel {
public:
    // Only records; folder and rows stay as they were. A load without a name to select ends in a
    // bare bar, such as "/l|", and a test that needs the pane to be inside the loaded folder has
    // to set list->folder itself.
    void load(const std::shared_ptr<FilePointer>& ptr, const std::optional<std::string>& name) override {
        loads.push_back(ptr->path().rawValue() + "|" + name.value_or(""));
    }

    // The go-up row is skipped, since it stands for the parent folder and must not match by name.
    // Tests reach that row by setting the cursor to 0.
    std::int64_t indexOf(const std::string& name) const {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].isUp() && rows[i].info().path().name() == name)
                return std::int64_t(i);
        // The fixture's helpers pass this value on unchecked, so the names given to cursorOn and
        // selectFiles must exist in the rows.
        return -1;
    }

    std::vector<std::string> loads;
};

// The smallest pane the actions can work with. The list and the view are public with their
// concrete types, so tests can set rows and read records, while the window reaches the actions
// through the ActionContext and is null here.
class OpenTestPane final : public PaneContext {
public:
    explicit OpenTestPane(std::string id) : m_id(std::move(id)) {}
    std::string id() const override { return m_id; }
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return paneView; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<OpenTestList> list = std::make_shared<OpenTestList>();
    std::shared_ptr<test::FakePaneView> paneView = std::make_shared<test::FakePaneView>();

private:
    std::string m_id;
};

// A real folder "here" with docs/, note.txt, to-docs → docs, to-note → note.txt, dangling → missing,
// and 30 files f00 … f29.
struct OpenFixture : test::FileActionFixture {
    // Declared first because here and local are initialised from it in declaration order. For the
    // same reason it is destroyed after the members below it, so the folder outlives what works
    // inside it.
    test::TempFolder tmp;
    std::string here = tmp / "here";
    std::shared_ptr<LocalFileSystemImpl> local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    std::shared_ptr<OpenTestPane> pane = std::make_shared<OpenTestPane>("left");
    std::shared_ptr<OpenTestPane> other = std::make_shared<OpenTestPane>("right");
    std::shared_ptr<MarkerContributor> contributor = std::make_shared<MarkerContributor>();
    std::vector<std::string> notifications;
    // The lambdas capture this and read the members when called, so a test can change the
    // recorders after construction. The third entry is where another test passes its own
    // FileCaching; with null there, non-local files are still copied through the queue.
    OpenAction action{{environment(), [this] { return std::shared_ptr<Workspace>(workspace); }, nullptr,
                       [this] { return std::vector<std::shared_ptr<FileSystemContributor>>{contributor}; },
                       nullptr, [this](const std::string& text) { notifications.push_back(text); }}};

    OpenFixture() {
        // Creates "here" along with "docs", so the writes and links below have a folder to go
        // into.
        fs::create_directories(here + "/docs");
        tmp.write("here/note.txt", "note");
        tmp.write("here/box.marker", "box");
        // Link targets are relative and resolve from the folder holding the link, so "docs" means
        // here/docs. They need not exist when the link is made, which is what allows the dangling
        // one.
        fs::create_directory_symlink("docs", here + "/to-docs");
        fs::create_symlink("note.txt", here + "/to-note");
        fs::create_symlink("missing", here + "/dangling");
        // A link to a link: to-to-docs leads to to-docs, which leads to docs. It shows whether an
        // action follows the whole chain or stops after one step.
        fs::create_symlink("to-docs", here + "/to-to-docs");
        // The order here becomes the row order after the go-up row at 0: docs is 1, note.txt is 2,
        // box.marker is 7, f00 is 8 and f29 is 37. Tests that expect files in row order depend on
        // docs coming before note.txt.
        std::vector<std::string> names{"docs",     "note.txt",   "to-docs",   "to-note",
                                       "dangling", "to-to-docs", "box.marker"};
        for (int i = 0; i < 30; ++i) {
            // Pads to two digits, so 7 gives "f07" and 12 gives "f12". selectFiles builds names by
            // the same rule, and the two must stay in step.
            const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i);
            tmp.write("here/" + name, "x");
            names.push_back(name);
        }
        auto& list = *pane->list;
        list.folder = info(here);
        // Row 0 carries the info of the parent folder, so tests that set the cursor to 0 expect
        // the temporary folder itself as the target.
        list.rows.push_back(ListModelItem::up(info(tmp.path())));
        for (const auto& name : names)
            list.rows.push_back(ListModelItem::file(info(here + "/" + name)));
        // The same two panes are also passed to each ActionContext below. Code that asks the
        // manager and code that asks the context must get the same answer.
        window->manager->active = pane;
        window->manager->inactive = other;
    }

    // Reads through the fixture's own local file system. The constructor also calls it for the
    // dangling link, so it has to work without the link's target.
    FileInfo info(const std::string& path) const {
        return local->get(Path::get(path)).readInfo(FileInfoFields::stat);
    }
    ActionContext openContext(ActionArgs::Map args = {}) const {
        return ActionContext(window, pane, other, std::move(args));
    }
    void cursorOn(const std::string& name) { pane->list->cursor = pane->list->indexOf(name); }
    // Selects f00 up to the given count, at most 30, adding to what is already selected. The
    // cursor does not move, so a test decides separately whether it lies inside the selection.
    void selectFiles(int count) {
        for (int i = 0; i < count; ++i)
            pane->list->selected.insert(pane->list->indexOf((i < 10 ? "f0" : "f") + std::to_string(i)));
    }
    // Applies the action and lets its queued tasks and background work come back to the main thread.
    void open(const ActionContext& context) { open(action, context); }
    // Applies the action, then pumps the main queue until one of the listed effects is recorded or
    // the wait limit passes. A timeout is not reported here; it shows in the caller's checks.
    // Editor calls and status texts are not in the list, so an action whose sole effect is one of
    // these would wait out the full limit. Effects left by an earlier call on the same fixture end
    // the wait at once.
    void open(const Action& applied, const ActionContext& context) {
        applied.apply(context);
        platform::MainQueue::shared().runUntil(
            [&] {
                // Runs on each check of the condition, because one action can queue several tasks
                // in turn, with the later ones appearing only after background work has come back.
                queue->runAll();
                return !pane->list->loads.empty() || !other->list->loads.empty() ||
                       !workspace->calls.empty() || !alerts.empty() || !window->tabManager->opened.empty() ||
                       !pane->paneView->notifications.empty();
            },
            platform::test::waitLimit);
    }
};

// Links are handled by what they lead to but passed on under their own name: to-note is handed
// over as "to-note", not "note.txt". A dangling link goes to the workspace like a file and raises
// no alert from the action itself.
TEST(OpenActionTest, TheRowUnderTheCursorDecidesWhatOpeningMeans) {
    struct Case {
        std::string cursor;
        std::vector<std::string> loads;
        std::vector<std::string> opened; // names handed to the workspace
    };
    const std::vector<Case> cases{
        {"docs", {"/here/docs|"}, {}},
        // A link to a folder enters the link's own path.
        {"to-docs", {"/here/to-docs|"}, {}},
        {"to-note", {}, {"to-note"}},
        {"dangling", {}, {"dangling"}},
        {"note.txt", {}, {"note.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        OpenFixture f;
        f.cursorOn(c.cursor);
        ASSERT_TRUE(f.action.isApplicable(f.openContext()));
        f.open(f.openContext());
        // Cuts off the temporary folder's path, whose name differs between runs. If that path has
        // 9 characters, substr(9) leaves "/here/docs|", where the empty part after the bar means
        // no name to select.
        std::vector<std::string> loads;
        for (const auto& load : f.pane->list->loads)
            loads.push_back(load.substr(f.tmp.path().size()));
        EXPECT_EQ(loads, c.loads);
        std::vector<std::string> opened;
        for (const auto& call : f.workspace->calls)
            for (const auto& path : call)
                opened.push_back(fs::path(path).filename().string());
        EXPECT_EQ(opened, c.opened);
        EXPECT_TRUE(f.alerts.empty());
    }
}

// The load names the parent and asks for "here" to be selected, so the cursor ends on the folder
// the user just left.
TEST(OpenActionTest, TheGoUpRowGoesUpSelectingTheFolderLeft) {
    OpenFixture f;
    f.pane->list->cursor = 0;
    f.open(f.openContext());
    EXPECT_EQ(f.pane->list->loads, (std::vector<std::string>{f.tmp.path() + "|here"}));
    EXPECT_TRUE(f.workspace->calls.empty());
}

// The limit is inclusive: 24 files open without a question, 25 ask, and a limit of 3 asks at
// exactly three. Limits of 0 and -1 turn the question off even for 30 files. An answer is the
// index of the button, so 0 is Open and 1 is Cancel.
TEST(OpenActionTest, ManyFilesAskFirstFromTheConfiguredLimit) {
    struct Case {
        std::string configuration;
        int files;
        std::deque<int> answers;
        bool asked;
        bool opened;
    };
    const std::vector<Case> cases{
        {"", 24, {}, false, true},
        {"", 25, {0}, true, true},
        {"", 25, {1}, true, false},
        {"behavior {actions {core.open.confirmationLimit: 3}}", 3, {0}, true, true},
        {"behavior {actions {core.open.confirmationLimit: 0}}", 30, {}, false, true},
        {"behavior {actions {core.open.confirmationLimit: -1}}", 30, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration + " " + std::to_string(c.files));
        OpenFixture f;
        f.configuration = c.configuration;
        f.answers = c.answers;
        f.cursorOn("f00");
        f.selectFiles(c.files);
        f.open(f.openContext());
        if (c.asked) {
            ASSERT_EQ(f.alerts.size(), 1u);
            EXPECT_EQ(f.alerts[0], "Are you sure you want to open " + std::to_string(c.files) +
                                       " items? |  | Open,Cancel");
            EXPECT_EQ(f.alertStyles[0], QMessageBox::Warning);
        } else {
            EXPECT_TRUE(f.alerts.empty());
        }
        // All files go over in a single call, and after Cancel there is no call at all rather than
        // a shorter one.
        ASSERT_EQ(f.workspace->calls.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(f.workspace->calls[0].size(), std::size_t(c.files));
        }
    }
}

// With the limit at 3 and three files selected, the question is asked only when Open opens those files: a
// file under the cursor that opens as a folder (an archive) or a folder is entered without it.
TEST(OpenActionTest, TheQuestionCountsWhatOpenWillOpen) {
    struct Case {
        const char* cursor;
        bool cursorSelected;
        bool asked;
        const char* outcome;
    };
    // For plain files the selection wins: with the cursor on the unselected note.txt, the three
    // selected files open and note.txt is not among them. For box.marker and docs the row under
    // the cursor wins, whether or not it is selected.
    const Case cases[] = {
        {"box.marker", false, false, "entered box.marker"},
        {"box.marker", true, false, "entered box.marker"},
        {"docs", false, false, "entered docs"},
        {"f00", true, true, "opened 3"},
        {"note.txt", false, true, "opened 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        OpenFixture f;
        f.configuration = "behavior {actions {core.open.confirmationLimit: 3}}";
        // Given to every case, although a case that asks nothing leaves it unused. Whether the
        // question came up is judged by the alerts below.
        f.answers = {0};
        f.selectFiles(3);
        f.cursorOn(c.cursor);
        if (c.cursorSelected)
            f.pane->list->selected.insert(f.pane->list->indexOf(c.cursor));
        // Applied directly because the fixture's open() also stops at an alert. Here the question
        // is just a step on the way, so the wait below ends only on a load or a workspace call.
        f.action.apply(f.openContext());
        platform::MainQueue::shared().runUntil(
            [&] {
                f.queue->runAll();
                return !f.pane->list->loads.empty() || !f.workspace->calls.empty();
            },
            platform::test::waitLimit);
        EXPECT_EQ(f.alerts.size(), c.asked ? 1u : 0u);
        // The contributor is checked first: entering an archive also records a load, but of the
        // mounted root, which does not carry the archive's name. For a folder, the trailing bar is
        // dropped before taking the file name, so a load ending in "/docs|" gives "docs".
        std::string outcome;
        if (!f.contributor->opened.empty())
            outcome = "entered " + fs::path(f.contributor->opened[0]).filename().string();
        else if (!f.pane->list->loads.empty())
            outcome =
                "entered " + fs::path(f.pane->list->loads[0].substr(0, f.pane->list->loads[0].size() - 1))
                                 .filename()
                                 .string();
        else if (!f.workspace->calls.empty())
            outcome = "opened " + std::to_string(f.workspace->calls[0].size());
        EXPECT_EQ(outcome, c.outcome);
    }
}

// Files named in "src" open in the order given, without regard to cursor or selection. Their info
// is read before anything is opened, so one missing file stops the whole request, even though
// note.txt beside it is readable.
TEST(OpenActionTest, NamedFilesAreReadFirstAndOneUnreadableOpensNothing) {
    OpenFixture f;
    f.open(f.openContext(
        {{"src", ostrel::AnyLuaValue(std::vector<ostrel::AnyLuaValue>{
                     ostrel::AnyLuaValue(f.here + "/note.txt"), ostrel::AnyLuaValue(f.here + "/f01")})}}));
    ASSERT_EQ(f.workspace->calls.size(), 1u);
    EXPECT_EQ(f.workspace->calls[0], (std::vector<std::string>{f.here + "/note.txt", f.here + "/f01"}));

    OpenFixture g;
    g.open(g.openContext(
        {{"src", ostrel::AnyLuaValue(std::vector<ostrel::AnyLuaValue>{
                     ostrel::AnyLuaValue(g.here + "/note.txt"), ostrel::AnyLuaValue(g.here + "/gone")})}}));
    EXPECT_TRUE(g.workspace->calls.empty());
    ASSERT_EQ(g.alerts.size(), 1u);
    EXPECT_TRUE(g.alerts[0].starts_with("Can't get file information of \"" + g.here + "/gone\""))
        << g.alerts[0];
}

TEST(OpenActionTest, FailuresAreReported) {
    // The workspace could not launch anything.
    OpenFixture f;
    // The workspace's text must reach the alert unchanged, under the action's own heading.
    f.workspace->failure = "No application is set to open \"text/plain\" files";
    f.cursorOn("note.txt");
    f.open(f.openContext());
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(f.alerts[0], "Can't open file | No application is set to open \"text/plain\" files | Close");

    // A file of a non-local file system is handed over as a local copy, once the copy task ran.
    OpenFixture g;
    const auto remote = test::TestFileSystem::make({.name = "remote"});
    remote->addFile("/a.txt", "a");
    g.pane->list->rows = {
        ListModelItem::file(remote->get(Path::get("/a.txt")).readInfo(FileInfoFields::stat))};
    g.pane->list->cursor = 0;
    // Not the fixture's open(), which would run the copy task at once. The test has to stop
    // between queuing and running, to show that nothing is handed over before the copy exists.
    g.action.apply(g.openContext());
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !g.queue->submitted.empty(); },
                                                       platform::test::waitLimit));
    EXPECT_TRUE(g.workspace->calls.empty());
    g.queue->runAll();
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !g.workspace->calls.empty(); },
                                                       platform::test::waitLimit));
    ASSERT_EQ(g.workspace->calls.size(), 1u);
    ASSERT_EQ(g.workspace->calls[0].size(), 1u);
    const fs::path copy = g.workspace->calls[0][0];
    EXPECT_EQ(copy.filename(), "a.txt");
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(g.alerts.empty());
    // The copy goes with the file system it came from.
    remote->disposable().dispose();
    // Disposing the remote file system only queues the deletion; the cache folder stays on disk
    // until the queue runs.
    g.queue->runAll();
    EXPECT_FALSE(fs::exists(copy.parent_path()));
}

TEST(OpenActionTest, OpenFolderGoesWhereTheModeSays) {
    struct Case {
        std::optional<std::string> mode;
        std::vector<std::string> sameLoads, otherLoads, tabs;
    };
    // No mode and an unknown mode both behave as samePane. The two tab modes differ just in the
    // last two flags of the tab record, 1,1 against 0,0.
    const std::vector<Case> cases{
        {std::nullopt, {"docs"}, {}, {}},     {"bogus", {"docs"}, {}, {}},
        {"samePane", {"docs"}, {}, {}},       {"inactivePane", {}, {"docs"}, {}},
        {"newTab", {}, {}, {"left|-|1,1,1"}}, {"newTabBackground", {}, {}, {"left|-|1,0,0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.value_or("none"));
        OpenFixture f;
        f.cursorOn("docs");
        ActionArgs::Map args;
        if (c.mode)
            args["mode"] = *c.mode;
        // Through "core.open", which hands folders to "core.open.folder" with its arguments.
        f.open(f.openContext(args));
        // Reduces each recorded load to the folder's own name: everything from the bar on is cut,
        // then the last path component is taken, so a load of here/docs becomes "docs".
        const auto names = [](const std::vector<std::string>& loads) {
            std::vector<std::string> list;
            for (const auto& load : loads)
                list.push_back(fs::path(load.substr(0, load.find('|'))).filename().string());
            return list;
        };
        EXPECT_EQ(names(f.pane->list->loads), c.sameLoads);
        EXPECT_EQ(names(f.other->list->loads), c.otherLoads);
        EXPECT_EQ(f.window->tabManager->opened, c.tabs);
    }
}

TEST(OpenActionTest, OpenFolderInANewWindowGoesThroughTheApplication) {
    // A CorePlugin made by an earlier test in this process leaves the program's opener set.
    OpenFolderAction::setWindowOpener(nullptr);
    OpenFixture f;
    f.cursorOn("docs");
    // Without an application to open windows the folder opens in the active pane.
    f.open(f.openContext({{"mode", "newWindow"}}));
    EXPECT_EQ(f.pane->list->loads, (std::vector<std::string>{f.here + "/docs|"}));
    std::vector<std::string> windows;
    // The opener is shared by the whole process, not owned by the fixture, and this one captures a
    // local vector by reference. It has to be reset before the test ends, or later tests would
    // call into a vector that no longer exists.
    OpenFolderAction::setWindowOpener(
        [&windows](const File& folder) { windows.push_back(folder.path().rawValue()); });
    OpenFolderAction::shared()->apply(f.openContext({{"mode", "newWindow"}}));
    OpenFolderAction::setWindowOpener(nullptr);
    EXPECT_EQ(windows, (std::vector<std::string>{f.here + "/docs"}));
    // Still the one load from the first attempt: once the opener took the folder, the pane was not
    // loaded as well.
    EXPECT_EQ(f.pane->list->loads.size(), 1u);
}

// The dangling link counts as applicable, so applicability does not require the target to exist or
// to be a folder. A plain file is turned down at this point.
TEST(OpenActionTest, OpenFolderAppliesToFoldersLinksAndTheGoUpRow) {
    OpenFixture f;
    const auto& folder = *OpenFolderAction::shared();
    for (const auto& [name, applicable] : std::vector<std::pair<std::string, bool>>{
             {"docs", true}, {"to-docs", true}, {"dangling", true}, {"note.txt", false}}) {
        SCOPED_TRACE(name);
        f.cursorOn(name);
        EXPECT_EQ(folder.isApplicable(f.openContext()), applicable);
    }
    f.pane->list->cursor = 0;
    EXPECT_TRUE(folder.isApplicable(f.openContext()));
    folder.apply(f.openContext({{"mode", "newTab"}}));
    EXPECT_EQ(f.window->tabManager->opened, (std::vector<std::string>{"left|-|1,1,1"}));
    // "src" always loads into the active pane.
    folder.apply(f.openContext({{"src", f.here + "/docs"}, {"mode", "inactivePane"}}));
    // One load in the active pane although the mode says inactivePane, and the go-up row's new tab
    // before it added none.
    EXPECT_EQ(f.pane->list->loads, (std::vector<std::string>{f.here + "/docs|"}));
    EXPECT_TRUE(f.other->list->loads.empty());
}

TEST(OpenActionTest, EditHandsLocalFilesToTheEditorInOneCall) {
    struct Case {
        std::string name;
        std::optional<std::string> editor;
        bool selectTwo;
        std::vector<std::string> calls;
        std::string alert;
    };
    // With two files selected, note.txt under the cursor is left out and the editor gets "f00
    // f01". The alert column holds only the beginning of the expected text.
    const std::vector<Case> cases{
        {"cursor", "/usr/bin/ed", false, {"/usr/bin/ed note.txt"}, ""},
        {"selection in order", "/usr/bin/ed", true, {"/usr/bin/ed f00 f01"}, ""},
        {"no editor", "", false, {}, "Can't find a text editor | Set \"environment.textEditor\""},
        {"not resolved yet", std::nullopt, false, {}, "Can't find a text editor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFixture f;
        EditAction edit{{f.environment(), [&f] { return std::shared_ptr<Workspace>(f.workspace); },
                         [&c] { return c.editor; }}};
        f.cursorOn("note.txt");
        if (c.selectTwo)
            f.selectFiles(2);
        ASSERT_TRUE(edit.isApplicable(f.openContext()));
        // Nothing is pumped between this and the checks: local files must reach the editor, and a
        // missing editor must raise its alert, before apply() returns.
        edit.apply(f.openContext());
        EXPECT_EQ(f.workspace->editorCalls, c.calls);
        if (c.alert.empty()) {
            EXPECT_TRUE(f.alerts.empty());
        } else {
            ASSERT_EQ(f.alerts.size(), 1u);
            EXPECT_EQ(f.alerts[0].substr(0, c.alert.size()), c.alert);
        }
    }
}

TEST(OpenActionTest, EditWritesSavedCopiesOfOtherFileSystemsBack) {
    OpenFixture f;
    std::vector<std::string> notes;
    EditAction edit{{f.environment(), [&f] { return std::shared_ptr<Workspace>(f.workspace); },
                     [] { return std::optional<std::string>("ed"); }, nullptr,
                     [&notes](const std::string& text) { notes.push_back(text); }}};
    const auto remote = test::TestFileSystem::make({.name = "remote"});
    remote->addFile("/a.txt", "a");
    f.pane->list->rows.push_back(
        ListModelItem::file(remote->get(Path::get("/a.txt")).readInfo(FileInfoFields::stat)));
    f.cursorOn("note.txt");
    // One local row and the remote row appended last. The mix matters because the local file has
    // to wait for the other's copy if both are to reach the editor in one call.
    f.pane->list->selected = {f.pane->list->indexOf("note.txt"), std::int64_t(f.pane->list->rows.size() - 1)};
    edit.apply(f.openContext());
    const auto until = [](const std::function<bool()>& done) {
        return platform::MainQueue::shared().runUntil(done, platform::test::waitLimit);
    };
    ASSERT_TRUE(until([&] { return !f.queue->submitted.empty(); }));
    f.queue->runAll();
    ASSERT_TRUE(until([&] { return !f.workspace->editorCalls.empty(); }));
    // One call, in order: the local file itself, the other one's copy.
    EXPECT_EQ(f.workspace->editorCalls, (std::vector<std::string>{"ed note.txt a.txt"}));
    ASSERT_EQ(f.workspace->editorPaths.size(), 2u);
    // The local file is edited in place under its own path; only the remote one is replaced by a
    // copy.
    EXPECT_EQ(f.workspace->editorPaths[0], f.here + "/note.txt");
    const std::string copy = f.workspace->editorPaths[1];
    ASSERT_NE(copy, "/a.txt");

    // Saves the copy as editors do until a write-back is queued (the watch starts a moment after the
    // editor got the copy), then runs it.
    const auto save = [&](const std::function<void(const std::string&)>& write, const std::string& text) {
        bool queued = false;
        // Writes the same text again in each round, then waits up to a second for a write-back to
        // be queued. A save made before the watch began goes unnoticed, so a single write would
        // not be enough; the wait limit bounds the rounds.
        for (const auto giveUp = std::chrono::steady_clock::now() + platform::test::waitLimit;
             !queued && std::chrono::steady_clock::now() < giveUp;) {
            write(text);
            queued = platform::MainQueue::shared().runUntil([&] { return !f.queue->submitted.empty(); },
                                                            std::chrono::seconds(1));
        }
        // Carries the text to the remote file and empties the queue. Left in place, the entry
        // would make the next save() look queued before its own write had been noticed.
        f.queue->runAll();
        return queued;
    };
    // Keeps the same file on disk and replaces its content. The next two helpers put a different
    // file under the same name, so a watch tied to the file itself rather than to its name would
    // lose them.
    const auto inPlace = [&](const std::string& text) { std::ofstream(copy, std::ios::trunc) << text; };
    const auto renameOver = [&](const std::string& text) {
        std::ofstream(copy + ".new") << text;
        fs::rename(copy + ".new", copy);
    };
    // For a moment no file exists under this name. The write-back must treat that as part of a
    // save and still pick up the new file.
    const auto deleteAndCreate = [&](const std::string& text) {
        fs::remove(copy);
        std::ofstream(copy) << text;
    };
    ASSERT_TRUE(save(inPlace, "in place"));
    EXPECT_EQ(remote->content("/a.txt"), "in place");
    ASSERT_TRUE(save(renameOver, "renamed over"));
    EXPECT_EQ(remote->content("/a.txt"), "renamed over");
    ASSERT_TRUE(save(deleteAndCreate, "re-created"));
    EXPECT_EQ(remote->content("/a.txt"), "re-created");
    // The number of notes is left open, since the repeated writes in save() can lead to more than
    // one write-back. Only the latest text is compared.
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "File \"a.txt\" was updated");
    EXPECT_TRUE(f.alerts.empty());
    // The copies go with the file system they came from.
    remote->disposable().dispose();
    f.queue->runAll();
    EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
}

TEST(OpenActionTest, OpenInNewTabOpensTheFolderAfterTheActivePane) {
    struct Case {
        std::string name;
        std::optional<std::string> cursor; // none: the go-up row
        ActionArgs::Map args;
        std::string opened; // relative to the temporary folder
    };
    const std::vector<Case> cases{
        {"folder", "docs", {}, "/here/docs"},
        {"go-up row", std::nullopt, {}, ""},
        {"src wins", "note.txt", {{"src", "DOCS"}}, "/here/docs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFixture f;
        // A pane as the tab manager's answer means the tab could be opened. The second half of
        // this test leaves it unset, which stands for a side with no room for another tab.
        f.window->tabManager->answer = f.other;
        if (c.cursor)
            f.cursorOn(*c.cursor);
        else
            f.pane->list->cursor = 0;
        // "DOCS" in the table is just a marker. The real path lies in the fixture's temporary
        // folder and is not known until the fixture exists, so it is filled in here.
        auto args = c.args;
        if (args.contains("src"))
            args["src"] = f.here + "/docs";
        const auto& action = *OpenFolderInNewTabAction::shared();
        ASSERT_TRUE(action.isApplicable(f.openContext(args)));
        action.apply(f.openContext(args));
        EXPECT_EQ(f.window->tabManager->opened, (std::vector<std::string>{"left|-|1,1,1"}));
        ASSERT_EQ(f.window->tabManager->openedPaths.size(), 1u);
        EXPECT_EQ(f.window->tabManager->openedPaths[0], f.tmp.path() + c.opened);
        EXPECT_TRUE(f.pane->paneView->notifications.empty());
        EXPECT_TRUE(f.pane->paneView->statusTexts.empty());
    }

    // A plain file is no folder; a full side says so in a lasting status text, at the beginning of the line,
    // under the action's own message id.
    OpenFixture f;
    f.cursorOn("note.txt");
    EXPECT_FALSE(OpenFolderInNewTabAction::shared()->isApplicable(f.openContext()));
    f.cursorOn("docs");
    OpenFolderInNewTabAction::shared()->apply(f.openContext());
    EXPECT_TRUE(f.pane->paneView->notifications.empty()) << "a notification fades after a moment";
    ASSERT_EQ(f.pane->paneView->statusTexts.size(), 1u);
    const auto& text = *f.pane->paneView->statusTexts[0];
    EXPECT_EQ(text.id(), "core.open.folder.tab.message");
    EXPECT_EQ(text.text(), "Tab limit exceeded.");
    EXPECT_EQ(text.position(), StatusText::Position::beginning);
}

TEST(OpenActionTest, NavigateToOriginalShowsTheFileEveryLinkStandsFor) {
    struct Case {
        std::string cursor;
        std::optional<std::string> src;
        std::string load; // relative to "here"; empty: an alert
    };
    // Chains are followed to the end, so to-to-docs loads docs and not to-docs, and a file that is
    // no link stands for itself. "src" wins over the cursor. The dangling link has no original, so
    // it gives an alert and no load.
    const std::vector<Case> cases{
        // The list model shows a file in its folder with the cursor on it.
        {"note.txt", std::nullopt, "/note.txt"}, {"to-docs", std::nullopt, "/docs"},
        {"to-to-docs", std::nullopt, "/docs"},   {"to-note", std::nullopt, "/note.txt"},
        {"note.txt", "to-to-docs", "/docs"},     {"dangling", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor + " " + c.src.value_or(""));
        OpenFixture f;
        NavigateToOriginalFileAction navigate(f.environment());
        f.cursorOn(c.cursor);
        ActionArgs::Map args;
        if (c.src)
            args["src"] = f.here + "/" + *c.src;
        ASSERT_TRUE(navigate.isApplicable(f.openContext(args)));
        f.open(navigate, f.openContext(args));
        if (c.load.empty()) {
            EXPECT_TRUE(f.pane->list->loads.empty());
            ASSERT_EQ(f.alerts.size(), 1u);
            // 39 is the length of the expected text, quotes included, so the two must change
            // together. The rest of the alert is not compared.
            EXPECT_EQ(f.alerts[0].substr(0, 39), "Can't find original file for \"dangling\"");
        } else {
            EXPECT_EQ(f.pane->list->loads, (std::vector<std::string>{f.here + c.load + "|"}));
            EXPECT_TRUE(f.alerts.empty());
        }
    }
}

TEST(OpenActionTest, NavigateToOriginalInNewTabOpensTheOriginalOrSaysTheSideIsFull) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        OpenFixture f;
        NavigateToOriginalFileInNewTabAction navigate(f.environment());
        // Without an answer the tab manager still records the requested path, which is why the
        // path check below holds in both rounds; only the status text tells them apart.
        if (!full)
            f.window->tabManager->answer = f.other;
        f.cursorOn("to-docs");
        f.open(navigate, f.openContext());
        EXPECT_EQ(f.window->tabManager->openedPaths, (std::vector<std::string>{f.here + "/docs"}));
        EXPECT_TRUE(f.pane->list->loads.empty());
        EXPECT_TRUE(f.pane->paneView->notifications.empty());
        const auto& texts = f.pane->paneView->statusTexts;
        ASSERT_EQ(texts.size(), full ? 1u : 0u);
        if (full) {
            EXPECT_EQ(texts[0]->id(), "core.navigate.original.tab.message");
            EXPECT_EQ(texts[0]->text(), "Tab limit exceeded.");
            EXPECT_EQ(texts[0]->position(), StatusText::Position::beginning);
        }
    }
}

// Without a file manager on the session bus the pane shows the file itself (its folder, the file under the
// cursor), and no application is asked to open the folder.
TEST(OpenActionTest, WithoutAFileManagerRevealAndGetInfoShowTheFileInThePane) {
    OpenFixture f;
    f.workspace->fileManager = false;
    // Would surface as an alert if the fallback asked an application to open the folder. The empty
    // alert list at the end therefore shows that this was not tried.
    f.workspace->failure = "no application is set to open \"inode/directory\" files";
    RevealInFinderAction reveal([&f] { return std::shared_ptr<Workspace>(f.workspace); });
    OpenGetInfoAction info([&f] { return std::shared_ptr<Workspace>(f.workspace); });
    f.cursorOn("note.txt");
    reveal.apply(f.openContext());
    // Two files are selected but the pane can put its cursor on one, so the first in row order,
    // docs, is shown. That is the second of the four loads expected below.
    f.pane->list->selected = {f.pane->list->indexOf("docs"), f.pane->list->indexOf("note.txt")};
    info.apply(f.openContext());
    // The go-up row: the pane's folder in its parent.
    f.pane->list->selected.clear();
    f.pane->list->cursor = 0;
    reveal.apply(f.openContext());
    const ActionArgs::Map source{{"path", f.here + "/docs"}, {"fs", std::string("local")}};
    reveal.apply(f.openContext({{"src", source}}));
    EXPECT_EQ(f.pane->list->loads, (std::vector<std::string>{f.here + "|note.txt", f.here + "|docs",
                                                             f.tmp.path() + "|here", f.here + "|docs"}));
    EXPECT_TRUE(f.workspace->calls.empty());
    EXPECT_TRUE(f.alerts.empty());
}

TEST(OpenActionTest, RevealAndGetInfoHandOverLocalFilesOnly) {
    const auto remote = test::TestFileSystem::make({.name = "remote"});
    remote->addFolder("/inside");
    remote->addFile("/inside/a.txt", "a");
    const auto remoteInfo = [&](const std::string& path) {
        return remote->get(Path::get(path)).readInfo(FileInfoFields::stat);
    };
    {
        OpenFixture f;
        RevealInFinderAction reveal([&f] { return std::shared_ptr<Workspace>(f.workspace); });
        OpenGetInfoAction info([&f] { return std::shared_ptr<Workspace>(f.workspace); });
        // The file under the cursor is shown selected; the go-up row shows the pane's folder.
        f.cursorOn("note.txt");
        reveal.apply(f.openContext());
        f.pane->list->cursor = 0;
        ASSERT_TRUE(reveal.isApplicable(f.openContext()));
        // The two actions differ on the go-up row: reveal takes it as the pane's own folder, while
        // get info has no file to describe there.
        EXPECT_FALSE(info.isApplicable(f.openContext()));
        reveal.apply(f.openContext());
        EXPECT_EQ(f.workspace->shown,
                  (std::vector<std::vector<std::string>>{{f.here + "/note.txt"}, {f.here}}));
        EXPECT_TRUE(f.workspace->calls.empty());

        // A selection mixing local and non-local files: the local ones, in row order, in one request.
        f.pane->list->rows.push_back(ListModelItem::file(remoteInfo("/inside/a.txt")));
        // Listed out of row order and with the remote row in the middle. The expected request has
        // docs before note.txt and lacks the remote file, so both ordering and filtering are
        // covered.
        f.pane->list->selected = {f.pane->list->indexOf("note.txt"),
                                  std::int64_t(f.pane->list->rows.size() - 1), f.pane->list->indexOf("docs")};
        info.apply(f.openContext());
        EXPECT_EQ(f.workspace->properties,
                  (std::vector<std::vector<std::string>>{{f.here + "/docs", f.here + "/note.txt"}}));
    }
    {
        // A pane inside another file system: neither applies; a non-local "src" does nothing.
        OpenFixture f;
        RevealInFinderAction reveal([&f] { return std::shared_ptr<Workspace>(f.workspace); });
        OpenGetInfoAction info([&f] { return std::shared_ptr<Workspace>(f.workspace); });
        f.pane->list->folder = remoteInfo("/inside");
        f.pane->list->rows = {ListModelItem::up(remoteInfo("/")),
                              ListModelItem::file(remoteInfo("/inside/a.txt"))};
        for (const std::int64_t cursor : {0, 1}) {
            f.pane->list->cursor = cursor;
            EXPECT_FALSE(reveal.isApplicable(f.openContext()));
            EXPECT_FALSE(info.isApplicable(f.openContext()));
            // Applied although both actions just said they do not apply. Each must also check for
            // itself and do nothing, as the empty records below confirm.
            reveal.apply(f.openContext());
            info.apply(f.openContext());
        }
        const ActionArgs::Map inPane{{"path", std::string("a.txt")}, {"fs", std::string("active")}};
        // Having a "src" is enough to be applicable, even if it turns out not to be local. That is
        // found out in apply(), which then hands nothing over.
        EXPECT_TRUE(reveal.isApplicable(f.openContext({{"src", inPane}})));
        reveal.apply(f.openContext({{"src", inPane}}));
        info.apply(f.openContext(
            {{"src", ostrel::AnyLuaValue(std::vector<ostrel::AnyLuaValue>{ostrel::AnyLuaValue(inPane)})}}));
        EXPECT_TRUE(f.workspace->shown.empty());
        EXPECT_TRUE(f.workspace->properties.empty());
        EXPECT_TRUE(f.workspace->calls.empty());
    }
}

TEST(OpenActionTest, EditFolderAndTheConfigurationFilesGoToTheEditor) {
    OpenFixture f;
    const auto edit = std::make_shared<EditAction>(
        EditAction::Environment{f.environment(), [&f] { return std::shared_ptr<Workspace>(f.workspace); },
                                [] { return std::optional<std::string>("ed"); }});
    EditFolderAction editFolder(edit);
    f.cursorOn("note.txt");
    ASSERT_TRUE(editFolder.isApplicable(f.openContext()));
    // The cursor is on note.txt, yet the editor gets "here": this action edits the pane's folder,
    // not the row. A "src" replaces that folder, as the next call shows.
    editFolder.apply(f.openContext());
    editFolder.apply(f.openContext({{"src", f.here + "/docs"}}));
    EXPECT_EQ(f.workspace->editorCalls, (std::vector<std::string>{"ed here", "ed docs"}));

    // Edit: a "src" that is not a list, and the go-up row alone, hand over nothing.
    edit->apply(f.openContext({{"src", f.here + "/note.txt"}}));
    f.pane->list->cursor = 0;
    ASSERT_TRUE(edit->isApplicable(f.openContext()));
    edit->apply(f.openContext());
    // Still the two calls made through editFolder, so neither of the last two applies reached the
    // editor, although the action counts as applicable on the go-up row.
    EXPECT_EQ(f.workspace->editorCalls.size(), 2u);
}

TEST(OpenActionTest, EditFolderLeavesFoldersOfOtherFileSystemsAlone) {
    OpenFixture f;
    const auto edit = std::make_shared<EditAction>(
        EditAction::Environment{f.environment(), [&f] { return std::shared_ptr<Workspace>(f.workspace); },
                                [] { return std::optional<std::string>("ed"); }});
    EditFolderAction editFolder(edit);
    const auto remote = test::TestFileSystem::make({.name = "remote"});
    remote->addFolder("/inside");
    f.pane->list->folder = remote->get(Path::get("/inside")).readInfo(FileInfoFields::stat);
    EXPECT_FALSE(editFolder.isApplicable(f.openContext()));
    editFolder.apply(f.openContext());
    // A non-local "src" has no local path to hand over.
    const ActionArgs::Map inPane{{"path", std::string("/inside")}, {"fs", std::string("active")}};
    // Makes sure the source is understood in the first place. Otherwise the missing editor call
    // below could come from unread arguments instead of from the folder not being local.
    ASSERT_TRUE(f.openContext({{"src", inPane}}).args.getSource().has_value());
    editFolder.apply(f.openContext({{"src", inPane}}));
    EXPECT_TRUE(f.workspace->editorCalls.empty());
}

TEST(OpenActionTest, AFileAContributorRecognisesUnderTheCursorIsShownAsAFolder) {
    OpenFixture f;
    f.cursorOn("box.marker");
    f.selectFiles(3);
    // Four files are now selected, the marker file among them. The row under the cursor still
    // decides, so one file system is opened and the three others are ignored.
    f.pane->list->selected.insert(f.pane->list->indexOf("box.marker"));
    f.action.apply(f.openContext());
    ASSERT_EQ(f.queue->submitted.size(), 1u);
    EXPECT_EQ(f.titles(), std::vector<std::string>{"Show Marker Contents"});
    EXPECT_EQ(f.queue->submitted[0]->options,
              std::vector<AsyncTaskRunOption>{AsyncTaskRunOption::runImmediately()});
    f.queue->runAll();
    platform::MainQueue::shared().drain();
    // Only the cursor file opens, in place: it is local.
    EXPECT_EQ(f.contributor->opened, std::vector<std::string>{f.here + "/box.marker"});
    // The load is the root of the mounted file system, with no name to select.
    EXPECT_EQ(f.pane->list->loads, std::vector<std::string>{"/|"});
    EXPECT_TRUE(f.workspace->calls.empty());
    EXPECT_TRUE(f.alerts.empty());

    // Go Up from the root leaves onto the file in its folder.
    f.pane->list->folder = f.contributor->mounted->get(Path::root()).readInfo(FileInfoFields::stat);
    GoUpAction().apply(f.openContext());
    EXPECT_EQ(f.pane->list->loads.back(), f.here + "|box.marker");

    // Named files carry no cursor: the same file goes to its default application.
    OpenFixture g;
    g.open(g.openContext({{"src", ostrel::AnyLuaValue(std::vector<ostrel::AnyLuaValue>{
                                      ostrel::AnyLuaValue(g.here + "/box.marker")})}}));
    EXPECT_TRUE(g.contributor->opened.empty());
    EXPECT_EQ(g.workspace->calls, (std::vector<std::vector<std::string>>{{g.here + "/box.marker"}}));
}

TEST(OpenActionTest, AContributorThatThrowsAsksAbortOrRetry) {
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "retry" : "abort");
        OpenFixture f;
        // One failure is enough for both outcomes: the first run uses it up, so a second run
        // succeeds.
        f.contributor->failures = 1;
        f.cursorOn("box.marker");
        f.action.apply(f.openContext());
        ASSERT_EQ(f.queue->submitted.size(), 1u);
        // Driven by hand, out of the queue, whose environment the task's completion holds.
        const auto owned = std::move(f.queue->submitted.front());
        // Moving the entry out leaves an empty slot in the queue, which has to go as well. From
        // here on owned keeps the task and its context alive.
        f.queue->submitted.clear();
        auto& entry = *owned;
        // The contributor's exception does not leave run(). It comes back as the error step, and
        // the task holds it as an error with a question to answer.
        ASSERT_EQ(entry.task->run(entry.context), AnyAsyncTask::Step::error);
        const auto* error =
            dynamic_cast<const AbortRetryTaskError<OpenFileSystemTask>*>(entry.task->error().get());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message, "Can't initialize a file system for \"box.marker\"");
        EXPECT_EQ(error->alert().buttons.size(), 2u);
        auto step =
            entry.task->resolve(error->result(retry ? TaskErrorChoice::retry : TaskErrorChoice::abort));
        if (retry) {
            // Retry does not run the work by itself. The task goes back to pause and has to be run
            // again, and this time the contributor no longer throws.
            ASSERT_EQ(step, AnyAsyncTask::Step::pause);
            EXPECT_EQ(entry.task->run(entry.context), AnyAsyncTask::Step::success);
        } else {
            EXPECT_EQ(step, AnyAsyncTask::Step::abort);
        }
        // Called after success and abort alike, as the task's end. The drain lets whatever was
        // sent to the main queue arrive before the pane is checked.
        entry.task->complete();
        platform::MainQueue::shared().drain();
        // Retry opens the same copy again; Abort leaves the pane as it was.
        EXPECT_EQ(f.contributor->opened, std::vector<std::string>(retry ? 2 : 1, f.here + "/box.marker"));
        EXPECT_EQ(f.pane->list->loads, retry ? std::vector<std::string>{"/|"} : std::vector<std::string>{});
        EXPECT_TRUE(f.alerts.empty());
    }

    // A copy that cannot be made is reported with the contributor's title; nothing is queued.
    class FailingCaching final : public FileCaching {
    public:
        // Answers before returning and with no files, so the action gets the error while still
        // inside apply(), and the checks need no waiting.
        void cache(const std::vector<File>&, std::function<void(Result)> done) override {
            Result result;
            result.error = std::make_exception_ptr(POSIXErrors::of<EIO>());
            done(std::move(result));
        }
    };
    OpenFixture f;
    OpenAction action{{f.environment(), [&f] { return std::shared_ptr<Workspace>(f.workspace); },
                       std::make_shared<FailingCaching>(),
                       [&f] { return std::vector<std::shared_ptr<FileSystemContributor>>{f.contributor}; }}};
    f.cursorOn("box.marker");
    action.apply(f.openContext());
    EXPECT_TRUE(f.queue->submitted.empty());
    ASSERT_EQ(f.alerts.size(), 1u);
    // Compares the first 47 characters, exactly the length of the expected text; the cause that
    // may follow is left open.
    EXPECT_EQ(f.alerts[0].substr(0, 47), "Can't open box.marker as \"Show Marker Contents\"");
}

TEST(OpenActionTest, AFileOfAnotherFileSystemIsMountedFromACopyThatGoesWithIt) {
    OpenFixture f;
    const auto remote = test::TestFileSystem::make({.name = "remote"});
    remote->addFile("/in/box.marker", "box");
    f.pane->list->rows = {
        ListModelItem::file(remote->get(Path::get("/in/box.marker")).readInfo(FileInfoFields::stat))};
    f.pane->list->cursor = 0;
    // One call covers several stages: the copy is queued and run, the contributor opens it, and
    // the load ends the wait.
    f.open(f.openContext());
    ASSERT_EQ(f.pane->list->loads, std::vector<std::string>{"/|"});
    ASSERT_EQ(f.contributor->opened.size(), 1u);
    const fs::path copy = f.contributor->opened[0];
    EXPECT_EQ(copy.filename(), "box.marker");
    EXPECT_TRUE(fs::exists(copy));

    // Closing the opened file system removes the unchanged copy and writes nothing back.
    f.contributor->mounted->disposable().dispose();
    // The deletion may be queued some time after dispose() has returned, so the test waits for it
    // instead of looking at the queue straight away.
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !f.queue->submitted.empty(); },
                                                       platform::test::waitLimit));
    EXPECT_EQ(f.titles(), std::vector<std::string>{"Delete Cached"});
    f.queue->runAll();
    EXPECT_FALSE(fs::exists(copy.parent_path()));
    EXPECT_TRUE(f.notifications.empty());
    EXPECT_EQ(remote->content("/in/box.marker"), "box");
}

TEST(OpenActionTest, ALinkTargetInTheRowDataNeedsNoFileSystemCall) {
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known ? "in the row data" : "read");
        OpenFixture f;
        const auto remote = test::TestFileSystem::make({.name = "remote"});
        remote->addFolder("/docs");
        remote->addSymbolicLink("/l", "docs");
        const auto target = remote->get(Path::get("/docs")).readInfo(FileInfoFields::stat);
        f.pane->list->rows = {
            ListModelItem::file(remote->get(Path::get("/l")).readInfo(FileInfoFields::stat))};
        f.pane->list->cursor = 0;
        OpenAction action{
            {f.environment(), [&f] { return std::shared_ptr<Workspace>(f.workspace); }, nullptr, nullptr,
             [&](const ActionContext&) { return known ? std::optional<FileInfo>(target) : std::nullopt; }}};
        // Taken after the rows were built, because reading their info already counts as calls.
        // Only the difference from this number belongs to the action.
        const auto reads = remote->callCount(test::TestOperation::readInfo) +
                           remote->callCount(test::TestOperation::readSymbolicLink);
        action.apply(f.openContext());
        // The task is queued in both rounds; knowing the target saves the calls, not the task.
        EXPECT_EQ(f.titles(), std::vector<std::string>{"Resolve l"});
        f.queue->runAll();
        platform::MainQueue::shared().drain();
        // The pane enters the link's own path, "/l", and not "/docs", whichever way the target
        // became known.
        EXPECT_EQ(f.pane->list->loads, std::vector<std::string>{"/l|"});
        const auto after = remote->callCount(test::TestOperation::readInfo) +
                           remote->callCount(test::TestOperation::readSymbolicLink);
        if (known) {
            // Equal counts mean the target supplied by the lookup was used as it is. In the other
            // round, at least one of the two kinds of read has to happen.
            EXPECT_EQ(after, reads);
        } else {
            EXPECT_GT(after, reads);
        }
    }
}

} // namespace
} // namespace tovra
