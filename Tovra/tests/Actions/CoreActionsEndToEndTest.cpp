// Every built-in action run by id through the real main window of the program, offscreen, over a temporary
// home holding a file, a folder, a link and a .tar.gz. Modal dialogs, alerts and menus are answered Cancel
// (Escape) as soon as they show; outside programs are recording stand-ins: the workspace service is
// replaced by one that records, and PATH starts with recording scripts. Its own executable: GLib reads
// HOME and the XDG variables once, and the global context may be made once per process.
#include "Kasbel/tests/ArchiveFixture.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Qt/QtMainQueuePoster.h"
#include "Platform/Text/Locale.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Actions/CoreActionProvider.h"
#include "Tovra/Actions/KeyBindings.h"
#include "Tovra/Actions/Navigation/EjectActions.h"
#include "Tovra/Config/ResourceFolder.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/Panes/PaneController.h"
#include "Tovra/Panes/VolumeService.h"
#include "Tovra/Shell/AppDelegate.h"
#include "Tovra/Shell/CorePlugin.h"
#include "Tovra/Shell/GlobalContextImpl.h"
#include "Tovra/Shell/HelpActions.h"
#include "Tovra/Shell/MainWindow.h"
#include "Tovra/Shell/RootViewController.h"
#include "Tovra/Shell/ServiceManager.h"
#include "Tovra/Shell/WindowControllerImpl.h"
#include "Tovra/State/UserDefaults.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionHandler.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/TabManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// The temporary tree: <root>/home is HOME, the XDG folders and the stand-ins sit beside it.
std::string root;

// Built from root on each call, so it is of use only after prepareEnvironment() has set root;
// before that it would give "/home".
std::string home() {
    return root + "/home";
}

// ofstream creates a file but not its folders, so these are made first. An existing file is
// overwritten.
void writeFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// Every outside program the actions could start, as a script that notes its name and arguments.
void writeStandIns() {
    for (const char* program : {"xdg-open", "xdg-email", "x-terminal-emulator", "gio", "sensible-editor"}) {
        const std::string path = root + "/bin/" + program;
        // The log's path is written into the script in full, so the line lands there whatever
        // folder the program is started in. Lines are appended, one for each start.
        writeFile(path, "#!/bin/sh\necho \"$0 $*\" >> '" + root + "/launched.log'\n");
        ::chmod(path.c_str(), 0755);
    }
}

// Makes the entries that nameOf() names. The checks in cases() rely on their names, their contents
// and their number, so a change here has to be followed there.
void prepareTree() {
    writeFile(home() + "/notes.txt", "notes\n");
    writeFile(home() + "/scratch.txt", "to be moved to the trash\n");
    writeFile(home() + "/folder/inner.txt", "inner\n");
    // The target is relative and resolves against the folder of the link, so it leads to
    // folder/inner.txt in the home folder, the path that the check of core.navigate.original waits
    // for.
    fs::create_symlink("folder/inner.txt", home() + "/link");
    kasbel::test::writeArchive(home() + "/archive.tar.gz",
                               {kasbel::test::FixtureEntry::file("packed.txt", "packed\n")},
                               kasbel::test::FixtureFormat::tarGz);
    // The runtime folder then gets mode 0700, as the XDG base directory specification wants it
    // open to its owner alone.
    for (const char* folder : {"config", "data", "state", "cache", "runtime"})
        fs::create_directories(root + "/" + folder);
    ::chmod((root + "/runtime").c_str(), 0700);
    writeStandIns();
}

// Points the environment at the tree before anything reads it. A death test's child inherits the tree.
void prepareEnvironment() {
    // Set by the first process and inherited by its children. A child that runs main() from the
    // start finds it and takes over the parent's tree instead of making one, so both work on the
    // same stored state.
    constexpr const char* marker = "TOVRA_END_TO_END_ROOT";
    if (const char* inherited = std::getenv(marker)) {
        root = inherited;
    } else {
        // mkdtemp() replaces the six X in place, so it needs a writable buffer that ends in them,
        // which a string literal isn't.
        std::string pattern = (fs::temp_directory_path() / "tovra-end-to-end-XXXXXX").string();
        // Going on without a root would leave home() at "/home", outside any temporary folder, so
        // the process ends here.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        ::setenv(marker, root.c_str(), 1);
        prepareTree();
    }
    ::setenv("HOME", home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root + "/config").c_str(), 1);
    ::setenv("PATH", (root + "/bin:/usr/bin:/bin").c_str(), 1);
    ::setenv("SHELL", "/bin/sh", 1);
    // No desktop session: nothing reaches a real bus, volume monitor or file manager.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    ::setenv("GIO_USE_VFS", "local", 1);
    ::setenv("GIO_USE_VOLUME_MONITOR", "unix", 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv(ResourceFolder::environmentVariable, TOVRA_RESOURCE_FOLDER, 1);
}

// The space goes in front of each part once there is text: {"a", "b"} gives "a b", and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

// Records what would start another program; answers the questions about content types and applications
// with GIO's.
class RecordingWorkspace final : public Workspace {
public:
    // One entry for each request, in the order made, such as "open " and the paths. The list grows
    // over the whole process and is not emptied between cases.
    std::vector<std::string> calls;

    void openWithDefaultApplications(const std::vector<std::string>& paths, Completion done) override {
        record("open " + joined(paths), done);
    }
    void openWithApplication(const std::string& application, const std::vector<std::string>& paths,
                             Completion done) override {
        record("open with " + application + " " + joined(paths), done);
    }
    std::optional<std::string> contentTypeOfFile(const std::string& path) override {
        return m_gio->contentTypeOfFile(path);
    }
    std::optional<std::string> contentTypeOfName(const std::string& name) override {
        return m_gio->contentTypeOfName(name);
    }
    ApplicationsForType applicationsForType(const std::string& type) override {
        return m_gio->applicationsForType(type);
    }
    std::vector<std::string> applicationFolders() override { return m_gio->applicationFolders(); }
    std::vector<WorkspaceApplication> applicationsInFolder(const std::string& folder) override {
        return m_gio->applicationsInFolder(folder);
    }
    void openUri(const std::string& uri, Completion done) override { record("uri " + uri, done); }
    void composeMail(const std::string& address, const std::string& subject, Completion done) override {
        record("mail " + address + " " + subject, done);
    }
    void showItems(const std::vector<std::string>& paths, Completion done, WithoutFileManager) override {
        record("show " + joined(paths), done);
    }
    void showItemProperties(const std::vector<std::string>& paths, Completion done,
                            WithoutFileManager) override {
        record("properties " + joined(paths), done);
    }

private:
    // Notes the call first, then completes it with a default-made result before the request
    // returns, so the caller's completion runs on the caller's own stack. An empty completion is
    // skipped.
    void record(std::string call, const Completion& done) {
        calls.push_back(std::move(call));
        if (done)
            done({});
    }
    // Asked just for content types and applications; the requests to open, mail or show something
    // end in record() and don't reach it.
    std::shared_ptr<Workspace> m_gio = Workspace::make();
};

// Notes every action the windows apply or find inapplicable.
class RecordingHandler final : public ActionHandler {
public:
    // Both lists hold identifiers in the order reported and grow over all tests, so a test
    // compares with the state before its run or looks at the last entry.
    std::vector<std::string> applied;
    std::vector<std::string> inapplicable;

    // Returns true for each action, so the handler watches without holding anything back.
    bool shouldApply(const std::shared_ptr<Action>&, const ActionContext&) override { return true; }
    void actionApplied(const std::shared_ptr<Action>& action, const ActionContext&) override {
        applied.push_back(action->id());
    }
    void actionInapplicable(const std::shared_ptr<Action>& action, const ActionContext&) override {
        inapplicable.push_back(action->id());
    }
};

// The plug-ins tovra loads, and the recording handler.
class PluginsWithHandler final : public PluginSource {
public:
    explicit PluginsWithHandler(std::shared_ptr<RecordingHandler> handler) : m_handler(std::move(handler)) {}
    std::vector<std::any> loadPlugins(GlobalContext& context) override {
        auto entries = NativePluginSource().loadPlugins(context);
        // Wrapped as a pointer to Extension on purpose: std::any gives its value back only as the
        // exact type put in, not as a base of it. Program keeps its own reference to read the
        // notes.
        entries.emplace_back(std::shared_ptr<Extension>(m_handler));
        return entries;
    }

private:
    std::shared_ptr<RecordingHandler> m_handler;
};

// One ejectable volume, "USB"; every request succeeds at once.
class FakeVolumeService final : public VolumeService {
public:
    std::vector<std::string> requests;

    // Gives the same volume for any path, so the home folder counts as lying on it.
    std::optional<Volume> volumeAt(const Path&) override { return Volume{"USB", true, nullptr}; }
    void unmount(const Volume& volume, bool eject, Completion done) override {
        // Gives "eject USB" or "unmount USB", the texts that cases() expects; a volume without a
        // name would show as "-".
        requests.push_back(std::string(eject ? "eject " : "unmount ") + volume.name.value_or("-"));
        done(std::nullopt);
    }
};

// Answers every modal dialog, alert and menu with Cancel (Escape) while the tests run.
class ModalAnswerer {
public:
    // A modal dialog runs an event loop of its own inside the action that opened it, so the test
    // can't go on until it closes. The timer also fires in that nested loop, every 10 ms, and ends
    // it. The connection lives as long as m_timer, a member, so the captured pointer stays valid.
    ModalAnswerer() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }
    // Handles one widget a call, a popup before a modal window, since a menu can be open on top of
    // a dialog. What lies below is left to the next tick or to the repeated calls in settle().
    void answer() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Clicking the button, rather than closing the box, lets code that asks which button was
        // clicked find Cancel. Without such a button the box is rejected below like other dialogs.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* cancel = cancelButton(*box)) {
                cancel->click();
                return;
            }
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

private:
    // Tries the box's escape button, then one with the reject role or the text "Cancel", then the
    // sole button of a box that has just one. Null when several buttons are left and none of them
    // cancels.
    static QAbstractButton* cancelButton(QMessageBox& box) {
        if (box.escapeButton())
            return box.escapeButton();
        for (QAbstractButton* button : box.buttons()) {
            const auto role = box.buttonRole(button);
            if (role == QMessageBox::RejectRole || button->text() == QStringLiteral("Cancel"))
                return button;
        }
        return box.buttons().size() == 1 ? box.buttons().front() : nullptr;
    }

    QTimer m_timer;
};

// Runs the event loop until the condition holds; false when it did not within the limit.
bool waitFor(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(platform::test::waitLimitMs);
    // The condition is tested before the deadline, so one that already holds succeeds without
    // running an event, and the effect of the last events is still seen. It can be called many
    // times, so it must bear repeating.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Handles what is pending, for up to 20 ms, and doesn't wait for new events, so the
        // condition is polled.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The program as main() brings it up, once per process.
class Program {
public:
    // Made by the first test that asks, so a run filtered to a single test works too. All tests
    // share the instance, and with it the tabs, records and files that earlier ones left.
    static Program& shared() {
        if (!made())
            made() = std::make_unique<Program>();
        return *made();
    }
    // Closes the windows as main() does once its event loop has ended.
    static void shutDown() {
        if (!made())
            return;
        // The windows close while the delegate still exists, and only then is the program
        // destroyed. A later call finds nothing and returns.
        made()->delegate->closeWindows();
        made().reset();
    }

    Program() {
        auto options = GlobalContextImpl::Options::standard();
        // Goes into the options before the context is made from them, so that the handler is among
        // the plug-ins the context gets.
        options.nativePlugins = std::make_shared<PluginsWithHandler>(handler);
        delegate = std::make_unique<AppDelegate>(GlobalContextImpl::make(std::move(options)));
        installHelpLaunchPrompts();
        delegate->initialize(true);
        // Done before a test can run an action, so that the actions' requests land in the
        // recorder.
        delegate->globalContext()->serviceManager().registerService<Workspace>(workspace);
        // As wide as on a desktop screen: the offscreen one is 800 pixels, and a status line fits what it
        // shows to its pane's width.
        if (const auto first = window())
            first->rootViewController().window()->resize(1280, 800);
        // Answers what the launch shows and closes extra windows, so the first test starts from
        // the main window alone.
        settle();
    }

    // The delegate's first window is taken for the main one throughout this program. Null when
    // there is none or when it is of another class.
    std::shared_ptr<WindowControllerImpl> window() const {
        const auto windows = delegate->windows();
        return windows.empty() ? nullptr : std::dynamic_pointer_cast<WindowControllerImpl>(windows.front());
    }
    std::shared_ptr<Action> action(const std::string& id) const {
        return delegate->globalContext()->actionRepository()->action(id);
    }
    std::shared_ptr<PaneContext> activePane() const { return window()->panes()->activePane(); }
    // The current tab of a side.
    std::shared_ptr<PaneContext> paneOn(TabPosition side) const {
        const auto tabs = window()->tabs();
        return tabs->getTab(side, tabs->getActiveTabIndex(side));
    }

    // Modal answers given, tasks finished, every window but the first main one closed.
    void settle() {
        const auto queue = delegate->globalContext()->taskQueue();
        // A context without a queue counts as idle. The wait comes first, because a task can end
        // in a dialog, which the rounds below then answer.
        EXPECT_TRUE(waitFor([&] { return !queue || queue->count() == 0; })) << "a task still runs";
        // Closing one dialog or menu can bring up the next, and answer() handles just one a call,
        // hence several rounds with the events processed between them.
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
            answerer.answer();
        }
        const auto main = window();
        // The windows the delegate knows of, such as the one core.window.new opened.
        for (const auto& other : delegate->windows()) {
            if (other != main)
                other->nativeWindow()->window()->close();
        }
        QWidget* mainWidget = main ? main->nativeWindow()->window() : nullptr;
        // Closes the remaining visible top-level widgets, which the delegate's list doesn't hold.
        // A menu is a top-level widget too but is left to answer().
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget != mainWidget && !qobject_cast<QMenu*>(widget))
                widget->close();
        }
        QApplication::processEvents();
    }

    // The active pane, on that side, in the home folder with its cursor on the row of that name.
    bool atHomeOn(const std::string& name, TabPosition side = TabPosition::left, bool clearSelection = true) {
        const auto tabs = window()->tabs();
        // Activating the current tab of the wanted side moves the focus there. A pane that is
        // already on that side keeps it.
        if (tabs->getPosition(*activePane()) != side)
            tabs->activate(paneOn(side));
        // Read only after the step above, which can make another pane the active one.
        const auto pane = activePane();
        const auto model = pane ? pane->model() : nullptr;
        if (!model)
            return false;
        // The path alone wouldn't do, since a folder in another file system can have an equal one.
        // A pane without a folder yet counts as not at home.
        const auto atHome = [&] {
            const auto folder = model->folderInfo();
            return folder && folder->file.fileSystem() == localFileSystem() &&
                   folder->file.path().rawValue() == home();
        };
        // The pane's last load wins, so one load is enough: rows wait for the loads their actions start.
        if (!atHome())
            model->load(std::make_shared<ResolvedFilePointer>(localFileSystem()->get(Path::get(home()))),
                        name);
        // Moving the cursor is part of the condition, so it is tried again until the row is found.
        // It isn't tried before the pane is at home, where another folder could have a row of that
        // name.
        if (!waitFor([&] { return atHome() && model->moveCursor(name); }))
            return false;
        // Rows act on the selection when there is one.
        if (clearSelection)
            model->setSelectedIndices({});
        return true;
    }

    // The status line of the active pane shows the text.
    bool statusShows(const std::string& text) {
        QWidget* container = activePane()->view()->containerView();
        return waitFor([&] {
            // The labels are looked up in each round, so one that is made or replaced during the
            // wait is found too.
            for (const QLabel* label : container->findChildren<QLabel*>()) {
                // A part of the label's text is enough. A text shortened to fit a narrow pane
                // wouldn't match, hence the window's width set in the constructor.
                if (label->text().toStdString().find(text) != std::string::npos)
                    return true;
            }
            return false;
        });
    }

    // All that the scripts noted since the tree was made; cases don't clear it.
    std::string launched() const { return test::readFile(root + "/launched.log"); }

    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    // Made before the constructor's body runs, so its timer also answers dialogs that come up
    // during the launch.
    ModalAnswerer answerer;
    // Declared last and so destroyed first, while the handler, the workspace and the answerer that
    // its windows may still use exist.
    std::unique_ptr<AppDelegate> delegate;

private:
    // Holds the one instance for shared() and shutDown(). The static would otherwise be destroyed
    // after main() has returned, when the QApplication is gone, so shutDown() empties it before.
    static std::unique_ptr<Program>& made() {
        static std::unique_ptr<Program> program;
        return program;
    }
};

enum class Row { file, folder, link, archive, scratch };

const char* nameOf(Row row) {
    switch (row) {
    case Row::file:
        return "notes.txt";
    case Row::folder:
        return "folder";
    case Row::link:
        return "link";
    case Row::archive:
        return "archive.tar.gz";
    case Row::scratch:
        return "scratch.txt";
    }
    // Reached by no enumerator. The switch has no default, so a compiler can warn when a new one
    // isn't handled.
    return "";
}

// The context a row runs in: the row under the cursor in the home folder, actions run first to make the
// context (tabs to close, a second window), and what can be seen afterwards where that is cheap.
struct Case {
    std::string id;
    Row cursor = Row::file;
    // Run in the first window with the cursor on the same row. core.forward, for example, needs
    // core.open.folder and core.back first to have a folder to go forward to.
    std::vector<std::string> before = {};
    // Called after the action and before settle(), so it sees the windows, tabs and panes as the
    // action left them. A case without one just has to apply once and throw nothing.
    std::function<void(Program&)> check = {};
    // Runs in the newest window instead of the first.
    bool newestWindow = false;
    // The side of the active pane.
    TabPosition side = TabPosition::left;
};

// Searches all calls since the start for an exact match with the text that RecordingWorkspace puts
// together.
bool hasCall(const Program& program, const std::string& call) {
    const auto& calls = program.workspace->calls;
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Waits, because a pane loads its folder through the event loop and may still show the former one
// when the action returns.
void expectFolder(const std::shared_ptr<PaneContext>& pane, const std::string& path) {
    EXPECT_TRUE(waitFor([&] {
        const auto folder = pane->model()->folderInfo();
        return folder && folder->file.path().rawValue() == path;
    })) << "the pane is not in "
        << path;
}

// Counts the tabs on the side of the active pane, not those of the whole window.
std::int64_t tabCount(Program& program) {
    const auto window = program.window();
    const auto tabs = window->tabs();
    return tabs->getCount(tabs->getPosition(*program.activePane()));
}

// The text is captured by value, as the check runs long after cases() has returned. It looks once
// and doesn't wait, so the action must have made its request by the time run() returns.
std::function<void(Program&)> workspaceCall(std::string call) {
    return [call](Program& program) { EXPECT_TRUE(hasCall(program, call)) << call; };
}

// tabsNew(2) opens two tabs; added to the one a side starts with, that makes three.
std::vector<std::string> tabsNew(int count) {
    return std::vector<std::string>(std::size_t(count), "core.tab.new");
}

// The volume requests reach the service once the volume is looked up, off the main thread. The pane then
// goes to the default location and says so: the next row must not start before that load.
std::function<void(Program&)> volumeRequests(std::shared_ptr<FakeVolumeService> volumes,
                                             std::vector<std::string> expected, std::string done) {
    return [volumes, expected, done](Program& program) {
        // The whole list is compared, and one service collects for both cases: core.unmount
        // expects "unmount USB", and core.eject after it expects "unmount USB", "eject USB". The
        // two must keep this order.
        EXPECT_TRUE(waitFor([&] { return volumes->requests == expected; })) << volumes->requests.size();
        EXPECT_TRUE(program.statusShows(done)) << done;
    };
}

// The cases run from top to bottom on one program, so their order is part of the test: each starts
// with the tabs, panes and files that the earlier ones left. core.tab.new makes two tabs, for
// example, and core.tab.close brings the side back to one. A new case belongs where it doesn't
// disturb what a later check counts on.
std::vector<Case> cases(const std::shared_ptr<FakeVolumeService>& volumes) {
    const std::string notes = home() + "/notes.txt";
    return {
        {"core.open", Row::file, {}, workspaceCall("open " + notes)},
        {"core.open.with"},
        {"core.open.as"},
        {"core.open.folder",
         Row::folder,
         {},
         [](Program& p) { expectFolder(p.activePane(), home() + "/folder"); }},
        {"core.go.up", Row::file, {}, [](Program& p) { expectFolder(p.activePane(), root); }},
        {"core.select.all",
         Row::file,
         {},
         [](Program& p) {
             const auto model = p.activePane()->model();
             // The number of entries prepareTree() puts in the home folder. The case stands before
             // core.duplicate and core.extract, which add more.
             EXPECT_EQ(model->selectedCount(), 5)
                 << "the file, the scratch file, the folder, the link and the archive";
         }},
        {"core.select.none", Row::file, {"core.select.all"}},
        {"core.selection.invert"},
        {"core.display.hidden",
         Row::file,
         {},
         [](Program& p) { EXPECT_TRUE(p.activePane()->model()->showHiddenFiles()); }},
        {"core.preview"},
        {"core.ext.terminal.open",
         Row::folder,
         {},
         [](Program& p) {
             // The script is a process of its own and can write its line after the action has
             // returned, so the log is read again until the name is there.
             EXPECT_TRUE(waitFor([&] {
                 return p.launched().find("x-terminal-emulator") != std::string::npos;
             })) << p.launched();
         }},
        {"core.edit"},
        {"core.edit.folder", Row::folder},
        {"core.refresh"},
        {"core.finder.showInfo", Row::file, {}, workspaceCall("properties " + notes)},
        {"core.path.folder",
         Row::file,
         {},
         [](Program&) { EXPECT_EQ(QApplication::clipboard()->text().toStdString(), home()); }},
        {"core.path",
         Row::file,
         {},
         [notes](Program&) { EXPECT_EQ(QApplication::clipboard()->text().toStdString(), notes); }},
        {"core.clipboard.copy"},
        {"core.delete",
         Row::file,
         {},
         [notes](Program&) { EXPECT_TRUE(fs::exists(notes)) << "Cancel deleted"; }},
        {"core.new.file"},
        {"core.new.folder"},
        {"core.rename"},
        {"core.trash",
         Row::scratch,
         {},
         [](Program&) {
             EXPECT_TRUE(fs::exists(home() + "/scratch.txt")) << "Cancel moved it to the trash";
         }},
        {"core.actions"},
        {"core.finder.reveal", Row::file, {}, workspaceCall("show " + notes)},
        {"core.favorites.add", Row::folder},
        {"core.favorites"},
        {"core.preferences"},
        {"core.favorites.edit"},
        {"core.copy"},
        {"core.copy.inactive"},
        {"core.clipboard.paste"},
        {"core.move", Row::file, {}, [notes](Program&) { EXPECT_TRUE(fs::exists(notes)) << "Cancel moved"; }},
        {"core.move.inactive"},
        {"core.recent"},
        {"core.open.config.folder"},
        {"core.open.plugin.folder"},
        {"core.go"},
        {"core.feedback", Row::file, {}, workspaceCall("mail tovra@dovel.org Tovra Feedback")},
        {.id = "core.clone.left",
         .cursor = Row::folder,
         .check = [](Program& p) { expectFolder(p.paneOn(TabPosition::left), home() + "/folder"); },
         .side = TabPosition::right},
        {"core.clone.right",
         Row::folder,
         {},
         [](Program& p) { expectFolder(p.paneOn(TabPosition::right), home() + "/folder"); }},
        {.id = "core.clone.left.folder", .side = TabPosition::right},
        {"core.clone.right.folder"},
        {"core.display.columns"},
        {"core.recent.clear"},
        {"core.select.group"},
        {"core.deselect.group"},
        {"core.back", Row::folder, {"core.open.folder"}},
        {"core.forward", Row::folder, {"core.open.folder", "core.back"}},
        {"core.ordering"},
        {"core.ordering.inverse"},
        {"core.display.mode"},
        {"core.tab.new", Row::file, {}, [](Program& p) { EXPECT_EQ(tabCount(p), 2); }},
        {"core.tab.close", Row::file, {}, [](Program& p) { EXPECT_EQ(tabCount(p), 1); }},
        {"core.tabs.close.left", Row::file, tabsNew(2), [](Program& p) { EXPECT_EQ(tabCount(p), 1); }},
        {"core.tabs.close.right",
         Row::file,
         {"core.tab.new", "core.tab.new", "core.tab.1"},
         [](Program& p) { EXPECT_EQ(tabCount(p), 1); }},
        {"core.tab.close.other", Row::file, tabsNew(1), [](Program& p) { EXPECT_EQ(tabCount(p), 1); }},
        {"core.volumes"},
        // Nine tabs from here on.
        {"core.tab.1", Row::file, tabsNew(8)},
        {"core.tab.2",
         Row::file,
         {},
         [](Program& p) {
             // Tab numbers start at 1 and indices at 0, so core.tab.2 gives index 1. The case
             // before opened eight tabs beside the one that core.tab.close.other had left.
             const auto tabs = p.window()->tabs();
             EXPECT_EQ(tabs->getActiveTabIndex(tabs->getPosition(*p.activePane())), 1);
         }},
        {"core.tab.3"},
        {"core.tab.4"},
        {"core.tab.5"},
        {"core.tab.6"},
        {"core.tab.7"},
        {"core.tab.8"},
        {"core.tab.9"},
        {"core.pane.swap"},
        {"core.tab.next"},
        {"core.tab.previous"},
        {"core.unmount",
         Row::folder,
         {},
         volumeRequests(volumes, {"unmount USB"}, "Volume \"USB\" was unmount.")},
        {"core.eject",
         Row::folder,
         {},
         volumeRequests(volumes, {"unmount USB", "eject USB"}, "Volume \"USB\" was eject.")},
        {"core.navigate.original",
         Row::link,
         {},
         [](Program& p) {
             EXPECT_TRUE(waitFor([&] {
                 // Without a current item, as can happen while the folder loads, the condition
                 // counts as not yet met.
                 const auto current = p.activePane()->model()->currentItem();
                 return current && current->info().file.path().rawValue() == home() + "/folder/inner.txt";
             })) << "the cursor is not on the link's target";
         }},
        {"core.navigate.original.tab", Row::link},
        {"core.tutorial"},
        {"core.context.menu"},
        {"core.context.menu.folder"},
        {"core.about"},
        {"core.hierarchy"},
        {"core.terminal.toggle",
         Row::file,
         {},
         [](Program& p) {
             // isTerminalShown() is called on PaneController, so the pane's interface has to be
             // cast first.
             const auto pane = std::dynamic_pointer_cast<PaneController>(p.activePane());
             // Leaves only this lambda when it fails, so the loop still settles the program and
             // goes on with the next case.
             ASSERT_TRUE(pane);
             EXPECT_TRUE(pane->isTerminalShown());
         }},
        {"core.terminal.activate"},
        {"core.documentation", Row::file, {}, workspaceCall("uri https://tovra.dovel.org/docs")},
        {"core.changelog", Row::file, {}, workspaceCall("uri https://tovra.dovel.org/changelog/")},
        {"core.queue"},
        {"core.theme"},
        {"core.patreon", Row::file, {}, workspaceCall("uri https://tovra.dovel.org/support")},
        {"core.state.reset"},
        {"core.window.new", Row::file, {}, [](Program& p) { EXPECT_EQ(p.delegate->windows().size(), 2u); }},
        {"core.window.close",
         Row::file,
         {"core.window.new"},
         [](Program& p) { EXPECT_TRUE(waitFor([&] { return p.delegate->windows().size() == 1; })); },
         true},
        {"core.open.folder.tab", Row::folder},
        {"core.duplicate",
         Row::file,
         {},
         [](Program&) { EXPECT_TRUE(waitFor([] { return fs::exists(home() + "/notes (Copy).txt"); })); }},
        {"core.terminal.clear.buffer"},
        {"core.terminal.clear.scroll"},
        {"core.symlink"},
        {"core.lookup"},
        {"core.lookup.here"},
        {"core.share"},
        {"core.extract",
         Row::archive,
         {},
         [](Program&) {
             // The folder is named after the archive without .tar.gz, so packed.txt ends up as
             // archive/packed.txt beside it.
             EXPECT_TRUE(waitFor([] { return fs::exists(home() + "/archive/packed.txt"); }));
             EXPECT_EQ(test::readFile(home() + "/archive/packed.txt"), "packed\n");
         }},
        {"core.compress"},
        {"core.run.actions"},
        {"core.flatten", Row::folder},
        {"core.disk.usage", Row::folder},
        {"core.updates"},
        {"core.update.settings"},
    };
}

// Rows that end the process: each runs in a child of its own.
const std::set<std::string> exiting{
    "core.state.reset",
};

// What a key binding with arguments runs.
std::shared_ptr<Action> withArguments(const std::string& binding) {
    // parseBinding() takes a single value, so the binding is wrapped in a small document under
    // "key" and taken out again.
    const auto document = nodra::parse("{\"key\": " + binding + "}", nodra::Options::config);
    const auto parsed = KeyBindings::parseBinding(*document->root()->asObject()->value("key"));
    if (!parsed)
        return nullptr;
    auto action = Program::shared().action(parsed->first);
    // A binding without arguments runs the repository's action itself. The test counts runs by
    // identifier, so the wrapper is expected to report that of the action inside.
    return parsed->second.empty() ? action : std::make_shared<ActionWithArguments>(action, parsed->second);
}

// The row's action: the repository's, with arguments where it needs them; eject and unmount over the fake
// volume service.
std::shared_ptr<Action> actionFor(const std::string& id, const std::shared_ptr<FakeVolumeService>& volumes) {
    if (id == "core.unmount" || id == "core.eject") {
        // The actions are made anew on each call, but around the one service the caller holds, so
        // the requests of both cases collect there.
        EjectVolume eject(EjectVolume::Environment{
            volumes, [] { return std::optional(localFileSystem()->get(Path::get(home()))); }});
        if (id == "core.eject")
            return std::make_shared<EjectAction>(std::move(eject));
        return std::make_shared<UnmountAction>(std::move(eject));
    }
    // The repository's own action has no list of actions to run and is inapplicable, as the first
    // test shows. Here it gets two.
    if (id == "core.run.actions")
        return withArguments(
            R"({"id": "core.run.actions", "actions": {"core.select.all": null, "core.refresh": null}})");
    return Program::shared().action(id);
}

TEST(CoreActionsEndToEndTest, AnInapplicableActionIsReportedInTheStatusLine) {
    auto& program = Program::shared();
    ASSERT_TRUE(program.window());
    struct Inapplicable {
        std::string id;
        Row cursor;
    };
    // Each row lacks what its action needs: a tab to the left, another tab, an archive under the
    // cursor, actions to run. The first two rely on a single tab, so the test stands before the
    // one that opens nine.
    const Inapplicable rows[] = {
        {"core.tabs.close.left", Row::file},
        {"core.tab.close.other", Row::file},
        {"core.extract", Row::file},
        {"core.run.actions", Row::file},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        ASSERT_TRUE(program.atHomeOn(nameOf(row.cursor)));
        const auto action = program.action(row.id);
        ASSERT_TRUE(action);
        program.window()->run(action);
        EXPECT_TRUE(program.statusShows("'" + action->name() + "' can't be run in this context."));
        // Calling back() on an empty list is undefined, so the test stops here if nothing was
        // reported.
        ASSERT_FALSE(program.handler->inapplicable.empty());
        EXPECT_EQ(program.handler->inapplicable.back(), row.id);
        program.settle();
    }
}

// The window follows the application's task queue: its progress bar and the task list opened from it.
TEST(CoreActionsEndToEndTest, TheWindowShowsTheApplicationsTaskQueue) {
    auto& program = Program::shared();
    const auto window = program.window();
    ASSERT_TRUE(window);
    const auto& context = *program.delegate->globalContext();
    const auto& taskList = window->environment().taskPopover;
    EXPECT_EQ(taskList.queue, context.taskQueue());
    ASSERT_TRUE(taskList.theme);
    // Compares addresses, so the window has to give the configuration's own theme and not an equal
    // copy.
    EXPECT_EQ(&taskList.theme(), &context.configuration()->theme());
    ASSERT_TRUE(taskList.actions);
    EXPECT_EQ(taskList.actions(), context.actionRepository());
}

// Checks first that cases() and tableOrder() hold the same identifiers, then takes each case
// through the same steps: find the action, go to its row, run what it needs beforehand, run it,
// check and settle.
TEST(CoreActionsEndToEndTest, EveryBuiltInActionRunsInTheRealWindow) {
    auto& program = Program::shared();
    ASSERT_TRUE(program.window());
    const auto volumes = std::make_shared<FakeVolumeService>();
    const auto table = cases(volumes);
    // Each registered built-in action has its case, a deliberate guard: a new action gets a line in cases().
    std::set<std::string> withCase;
    for (const auto& c : table)
        EXPECT_TRUE(withCase.insert(c.id).second) << c.id << " has two cases";
    const auto& registered = CoreActionProvider::tableOrder();
    std::vector<std::string> withoutCase;
    std::ranges::copy_if(registered, std::back_inserter(withoutCase),
                         [&](const std::string& id) { return !withCase.contains(id); });
    EXPECT_EQ(withoutCase, std::vector<std::string>{})
        << "add a line for each of these actions to cases() in " << __FILE__
        << ": its id, the row under the cursor and, where cheap, a check of what it did";
    const std::set<std::string> registeredSet(registered.begin(), registered.end());
    for (const auto& c : table)
        EXPECT_TRUE(registeredSet.contains(c.id)) << c.id << " has a case but is not in tableOrder()";

    std::vector<std::string> missing;
    for (const auto& c : table) {
        SCOPED_TRACE(c.id);
        const auto action = actionFor(c.id, volumes);
        if (!action) {
            missing.push_back(c.id);
            continue;
        }
        // Comes after the lookup, so that an action that ends the process still has to exist. Its
        // run is left to the death test below.
        if (exiting.contains(c.id))
            continue;
        ASSERT_TRUE(program.atHomeOn(nameOf(c.cursor), c.side));
        if (!c.before.empty()) {
            for (const auto& id : c.before)
                program.window()->run(program.action(id));
            // The actions before may have left the folder, as core.open.folder does, so the pane
            // goes home again. The selection is kept this time: core.select.none needs the one
            // core.select.all made.
            ASSERT_TRUE(program.atHomeOn(nameOf(c.cursor), c.side, false));
        }
        // Chosen after the actions before, since one of them can open the window.
        // core.window.close thus closes the one core.window.new just made, the last in the list,
        // and the main window stays.
        const auto window =
            c.newestWindow
                ? std::dynamic_pointer_cast<WindowControllerImpl>(program.delegate->windows().back())
                : program.window();
        // Counted before the run, as an action can have been applied in another case already:
        // core.tab.1 serves core.tabs.close.right before its own case comes.
        const auto appliedBefore = std::ranges::count(program.handler->applied, c.id);
        const auto inapplicable = program.handler->inapplicable.size();
        // Turns an exception into a failure of this case, so that the later ones still run.
        try {
            window->run(action);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "escaped: " << error.what();
        }
        EXPECT_EQ(program.handler->inapplicable.size(), inapplicable) << "not applicable";
        // Exactly one more than before, so an action that is reported twice fails as well as one
        // that isn't reported.
        EXPECT_EQ(std::ranges::count(program.handler->applied, c.id), appliedBefore + 1);
        if (c.check)
            c.check(program);
        program.settle();
    }
    EXPECT_EQ(missing, std::vector<std::string>{}) << "rows without an action";
}

// Every action of the repository asked and applied with a context that lost its window or its active pane,
// as a step after one that closed the window would get: none crashes or throws.
TEST(CoreActionsEndToEndTest, EveryActionStaysSafeWithoutItsWindowOrActivePane) {
    auto& program = Program::shared();
    ASSERT_TRUE(program.window());
    ASSERT_TRUE(program.atHomeOn(nameOf(Row::file)));
    // A second window, closed: the window object and its former panes outlive it.
    const auto openWindow = [&program]() -> std::shared_ptr<WindowControllerImpl> {
        // Waits for one window more than there were, so it works whatever the number. Null when
        // the window doesn't come up in time.
        const auto count = program.delegate->windows().size();
        program.window()->run(program.action("core.window.new"));
        if (!waitFor([&] { return program.delegate->windows().size() == count + 1; }))
            return nullptr;
        return std::dynamic_pointer_cast<WindowControllerImpl>(program.delegate->windows().back());
    };
    auto closed = openWindow();
    ASSERT_TRUE(closed);
    // Made while the window is open, so that it holds the panes the window had before it closed.
    std::optional<ActionContext> former = closed->makeActionContext();
    ASSERT_TRUE(former->activePane);
    closed->nativeWindow()->window()->close();
    ASSERT_TRUE(waitFor([&] { return program.delegate->windows().size() == 1; }));

    struct Variant {
        std::string what;
        // A function and not a ready context, so that the last variant can open a new window for
        // each action.
        std::function<std::optional<ActionContext>()> context;
    };
    // The functions refer to closed and former and don't copy them, so both must keep their values
    // until the loop has ended.
    const std::vector<Variant> variants{
        {"no window", [] { return ActionContext(nullptr, nullptr, nullptr); }},
        {"a closed window", [&] { return ActionContext(closed, nullptr, nullptr); }},
        {"a closed window and its former panes", [&] { return former; }},
        // An open window of its own: an action may close it.
        {"an open window without an active pane",
         [&]() -> std::optional<ActionContext> {
             const auto window = openWindow();
             if (!window)
                 return std::nullopt;
             return ActionContext(window, nullptr, nullptr);
         }},
    };
    const auto actions = program.delegate->globalContext()->actionRepository()->actions();
    // The repository lists more than the built-in actions of tableOrder(), and the loop covers
    // those too.
    ASSERT_GT(actions.size(), CoreActionProvider::tableOrder().size());
    for (const auto& action : actions) {
        if (exiting.contains(action->id()))
            continue;
        for (const auto& variant : variants) {
            SCOPED_TRACE(action->id() + " with " + variant.what);
            const auto context = variant.context();
            ASSERT_TRUE(context);
            try {
                // The answer is ignored: apply() is called even where the action says it doesn't
                // apply, so each action has to check its window and pane itself. Both are called
                // directly, past the window's run().
                action->isApplicable(*context);
                action->apply(*context);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "escaped: " << error.what();
            }
            // Also closes the window the last variant opened, where the action hasn't done so,
            // which brings the count back to one.
            program.settle();
        }
    }
    EXPECT_EQ(program.delegate->windows().size(), 1u);
    // The closed window goes once nothing holds it.
    former.reset();
    closed.reset();
    program.settle();
    // Deletions asked for with deleteLater() can be left waiting by processEvents() when no event
    // loop runs, so they are sent here, and a crash in a destructor shows in this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The child resets the stored state and quits as the application does (the event loop ends, the windows
// close without saving their state); the parent finds the store emptied.
TEST(CoreActionsEndToEndTest, ResetStateQuitsInAChildProcessAndEmptiesTheStore) {
    // In this style the child starts the test program anew instead of going on in a fork of a
    // process that may have threads. It runs this test up to EXPECT_EXIT, so it brings up a
    // Program of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto& program = Program::shared();
    ASSERT_TRUE(program.window());
    // Puts a value into the store that the reset has to remove; with an empty store the checks at
    // the end would prove nothing.
    UserDefaults::standard()->set("core.terminalHeight", DefaultsValue(120));
    UserDefaults::standard()->synchronize();
    // A new object over the same folder reads what is on disk, where the shared one could answer
    // from memory.
    ASSERT_TRUE(UserDefaults(UserDefaults::standardFolder()).object("core.terminalHeight"));
    // The child exits with 0 only when the reset has made the application quit. std::_Exit() skips
    // the destructors of statics and the exit handlers, so none of them can write state after the
    // windows have closed.
    EXPECT_EXIT(
        {
            program.window()->run(program.action("core.state.reset"));
            const bool quitting = program.delegate->isBeingTerminated();
            program.delegate->closeWindows();
            std::_Exit(quitting ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Again a new object: the child emptied the store in another process, and the parent's shared
    // one can still hold the value set above.
    const UserDefaults stored(UserDefaults::standardFolder());
    EXPECT_FALSE(stored.object("core.terminalHeight"));
    EXPECT_FALSE(stored.object("core.launchedBefore"));
}

} // namespace
} // namespace tovra

int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform from QT_QPA_PLATFORM as it is
    // made.
    tovra::prepareEnvironment();
    QApplication app(argc, argv);
    // On Unix the QApplication sets the C locale from the environment, so the program's choice
    // comes after it.
    platform::text::useProgramLocale();
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    // This and the next step run on the main thread and before a test brings up the program.
    platform::installQtMainQueuePoster();
    platform::MainQueue::recordMainThread();
    tovra::ResourceFolder::setUp();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Must run before main() returns: app is destroyed then, and widgets can't outlive their
    // QApplication.
    tovra::Program::shutDown();
    // The flag is set in the child of a death test, which works in its parent's tree. Only the
    // process without it removes the tree.
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) {
        // With an error code a folder that can't be removed doesn't throw, and the result of the
        // tests stands.
        std::error_code ignored;
        std::filesystem::remove_all(tovra::root, ignored);
    }
    return result;
}
