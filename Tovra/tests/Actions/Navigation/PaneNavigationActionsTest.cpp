/*
 * Exercises the actions that move a pane between folders and the action that runs several others
 * in turn. The navigation tests put a folder, rows and a cursor into fake panes, apply an action
 * and compare the "path|name" entries that the panes' lists recorded. A load also enters the
 * folder in the pane's history, which is what Back and Forward then walk. The tests of the run
 * action parse a binding from text, look its action up in a repository and run it through the
 * window. There the result is the shared log of steps plus the window's reports of what could not
 * run.
 */
#include "Tovra/Actions/KeyBindings.h"
#include "Tovra/Actions/Navigation/NavigationActions.h"
#include "Tovra/Actions/TabsAndPanes/PaneActions.h"
#include "Tovra/Actions/Window/RunActionsAction.h"
#include "Tovra/Panes/PaneHistory.h"
#include "Tovra/Panes/PaneWithHistory.h"
#include "Tovra/tests/ActionsByIdRepository.h"
#include "Tovra/tests/TabFixtures.h"
#include "TovraApi/FileModel/FileInfoFields.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"

namespace tovra {
namespace {

using L = std::vector<std::string>;
using enum TabPosition;

// A list that records its loads as "path|name" and, as a pane does, records each loaded folder in the
// pane's history.
class LoadRecordingList final : public MutableListModel {
public:
    using MutableListModel::load;

    std::optional<FileInfo> folderInfo() const override { return folder; }
    std::int64_t count() const override { return std::int64_t(rows.size()); }
    ListModelItem item(std::int64_t index) const override { return rows.at(std::size_t(index)); }
    std::int64_t currentIndex() const override { return cursor; }
    // The entry is made first, with an empty name after the bar when none is given, so "/a/b|c"
    // selects c and "/a/b|" selects nothing. Rows and cursor stay as they were; a test that needs
    // them for the new folder must set them itself.
    void load(const std::shared_ptr<FilePointer>& ptr, const std::optional<std::string>& name) override {
        loads.push_back(ptr->path().rawValue() + "|" + name.value_or(""));
        // The cast to a reference throws std::bad_cast when the pointer is not a resolved one, so
        // a test fails there instead of going on with a wrong folder.
        const auto& file = dynamic_cast<const ResolvedFilePointer&>(*ptr).file;
        folder = FileInfo(file);
        if (history)
            history->visit(file, true);
    }

    std::optional<FileInfo> folder;
    std::vector<ListModelItem> rows;
    // -1 stands for no row under the cursor; item(-1) would throw from rows.at().
    std::int64_t cursor = -1;
    L loads;
    // Not owned. HistoryPane points it at its own member, so the list must not load anything after
    // that pane is gone. Null leaves loads out of any history.
    PaneHistory* history = nullptr;
};

// Joins a recording list with a real history. The list writes to the same PaneHistoryImpl that
// recentLocations() hands out, so what a test loads is what Back and Forward see.
class HistoryPane final : public PaneContext, public PaneWithHistory {
public:
    explicit HistoryPane(std::string id) : m_id(std::move(id)) { list->history = &history; }

    std::string id() const override { return m_id; }
    std::shared_ptr<WindowContext> windowContext() const override { return window.lock(); }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    PaneHistory& recentLocations() const override { return history; }

    // Weak because the window owns the panes through its managers; a strong pointer back would
    // keep both alive for good. Until it is set, windowContext() returns null.
    std::weak_ptr<WindowContext> window;
    std::shared_ptr<LoadRecordingList> list = std::make_shared<LoadRecordingList>();
    // Mutable because recentLocations() is const but has to give out a reference that can be
    // changed.
    mutable PaneHistoryImpl history;

private:
    std::string m_id;
};

// A window with the panes "left" and "right", one tab a side, over a local test file system holding
// /a/b/c/{sub/, file.txt}.
class PaneNavigationTest : public testing::Test {
protected:
    PaneNavigationTest() {
        files->addFolder("/a/b/c/sub");
        files->addFile("/a/b/c/file.txt");
        window->tabManager->sides[0] = {leftPane};
        window->tabManager->sides[1] = {rightPane};
        leftPane->window = window;
        rightPane->window = window;
        activate(left);
    }
    // Sets both roles together, so that the active and the inactive pane are never the same one.
    // Calling it again with the other side swaps them.
    void activate(TabPosition side) {
        window->manager->active = side == left ? leftPane : rightPane;
        window->manager->inactive = side == left ? rightPane : leftPane;
    }
    const std::shared_ptr<HistoryPane>& active() const {
        return window->manager->active == leftPane ? leftPane : rightPane;
    }
    // Built anew on each call, so a context reflects the latest activate(); one kept from before
    // would still name the old panes.
    ActionContext context() const {
        return ActionContext(window, window->manager->active, window->manager->inactive);
    }
    FileInfo info(const std::string& path) const { return files->file(path).readInfo(FileInfoFields::stat); }
    // The active pane shows /a/b/c: the go-up row, sub/, file.txt; the cursor on the row.
    void showC(std::int64_t cursor) {
        auto& list = *active()->list;
        list.folder = info("/a/b/c");
        // The order fixes the cursor values used by the tests: 0 is the go-up row, 1 is sub and 2
        // is file.txt.
        list.rows = {ListModelItem::up(info("/a/b")), ListModelItem::file(info("/a/b/c/sub")),
                     ListModelItem::file(info("/a/b/c/file.txt"))};
        list.cursor = cursor;
    }

    std::shared_ptr<test::TestFileSystem> files = test::TestFileSystem::make({.isLocal = true});
    std::shared_ptr<test::FakeWindow> window = test::FakeWindow::make();
    std::shared_ptr<HistoryPane> leftPane = std::make_shared<HistoryPane>("left");
    std::shared_ptr<HistoryPane> rightPane = std::make_shared<HistoryPane>("right");
};

TEST_F(PaneNavigationTest, CloneAppliesFromTheSideItsTargetNames) {
    const std::vector<std::shared_ptr<Action>> clones{
        std::make_shared<CloneToLeftPaneAction>(), std::make_shared<CloneToRightPaneAction>(),
        std::make_shared<CloneCurrentFolderToLeftPaneAction>(),
        std::make_shared<CloneCurrentFolderToRightPaneAction>()};
    struct Case {
        TabPosition side;
        // One flag for each entry of clones, in the same order. With the left pane active just the
        // two actions that aim at the right pane apply, hence false, true, false, true.
        std::vector<bool> applicable;
    };
    for (const auto& c : {Case{left, {false, true, false, true}}, Case{right, {true, false, true, false}}}) {
        activate(c.side);
        for (std::size_t i = 0; i < clones.size(); ++i)
            EXPECT_EQ(clones[i]->isApplicable(context()), c.applicable[i])
                << clones[i]->id() << " " << int(c.side);
    }
    // Without an inactive pane there is nothing to clone into, whichever side is named.
    const ActionContext alone(window, leftPane, nullptr);
    for (const auto& clone : clones)
        EXPECT_FALSE(clone->isApplicable(alone)) << clone->id();
}

TEST_F(PaneNavigationTest, CloneLoadsTheFolderUnderTheCursorIntoTheOtherPaneOnly) {
    struct Case {
        std::string what;
        TabPosition side;
        std::int64_t cursor;
        // Picks the action that ignores the cursor. With the cursor on sub, false loads /a/b/c/sub
        // and true loads /a/b/c.
        bool currentFolder;
        std::string loaded;
    };
    const std::vector<Case> cases{
        {"subfolder", left, 1, false, "/a/b/c/sub|"},
        {"file: the folder", left, 2, false, "/a/b/c|"},
        {"go-up row: the parent", left, 0, false, "/a/b|"},
        {"subfolder, to the left", right, 1, false, "/a/b/c/sub|"},
        {"current folder", left, 1, true, "/a/b/c|"},
        {"current folder, to the left", right, 0, true, "/a/b/c|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        activate(c.side);
        showC(c.cursor);
        // Both panes live through all the cases, so entries of the case before have to go first.
        leftPane->list->loads.clear();
        rightPane->list->loads.clear();
        std::shared_ptr<Action> action;
        // The target is the side opposite the active one. One branch of each choice is converted
        // to a pointer to Action, since the two action types have no common type otherwise.
        if (c.currentFolder)
            action = c.side == left
                         ? std::shared_ptr<Action>(std::make_shared<CloneCurrentFolderToRightPaneAction>())
                         : std::make_shared<CloneCurrentFolderToLeftPaneAction>();
        else
            action = c.side == left ? std::shared_ptr<Action>(std::make_shared<CloneToRightPaneAction>())
                                    : std::make_shared<CloneToLeftPaneAction>();
        window->run(action);
        const auto& other = c.side == left ? rightPane : leftPane;
        EXPECT_EQ(other->list->loads, L{c.loaded});
        EXPECT_EQ(active()->list->loads, L{});
        // Cloning leaves the focus where it was, and the empty reports show that the window found
        // the action applicable.
        EXPECT_EQ(window->manager->active, c.side == left ? leftPane : rightPane);
        EXPECT_EQ(window->reports, L{});
    }
}

TEST_F(PaneNavigationTest, CloneWithoutCursorOrFolderDoesNothing) {
    // The folder is still set here, so it is the lack of a row under the cursor that keeps the
    // first action from loading.
    showC(-1);
    // Applied directly rather than through the window, so apply() itself has to cope with the lack
    // of a row or folder.
    CloneToRightPaneAction().apply(context());
    active()->list->folder.reset();
    CloneCurrentFolderToRightPaneAction().apply(context());
    EXPECT_EQ(rightPane->list->loads, L{});
}

TEST_F(PaneNavigationTest, GoUpSelectsTheFolderLeftAndLeavesAnOpenedFileSystemAtItsRoot) {
    const auto archive = test::TestFileSystem::make({.name = "Archive"});
    archive->addFolder("/inner");
    files->addFile("/x/pack.zip");
    // Makes pack.zip the parent of the archive's root. Going up from there therefore leads to /x
    // on the outer file system with pack.zip selected, while going up from /inner stays within the
    // archive.
    archive->setParent(files->file("/x/pack.zip"));
    // Has neither a parent file nor the local flag, so its root is a dead end like the local one.
    const auto plain = test::TestFileSystem::make({.name = "Plain"});
    struct Case {
        std::string what;
        File folder;
        bool applicable;
        L loads;
    };
    const std::vector<Case> cases{
        {"a/b/c", files->file("/a/b/c"), true, {"/a/b|c"}},
        {"local root", files->file("/"), false, {}},
        {"inside an archive", archive->file("/inner"), true, {"/|inner"}},
        {"archive root", archive->file("/"), true, {"/x|pack.zip"}},
        {"root of a file system opened from nothing", plain->file("/"), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        leftPane->list->loads.clear();
        leftPane->list->folder = FileInfo(c.folder);
        GoUpAction up;
        EXPECT_EQ(up.isApplicable(context()), c.applicable);
        // Runs in the inapplicable cases too, where it must load nothing.
        up.apply(context());
        EXPECT_EQ(leftPane->list->loads, c.loads);
    }
    leftPane->list->folder.reset();
    EXPECT_FALSE(GoUpAction().isApplicable(context()));
}

TEST_F(PaneNavigationTest, BackAndForwardWalkThePanesHistory) {
    for (const auto* path : {"/A", "/B", "/C", "/D"})
        files->addFolder(path);
    auto& list = *leftPane->list;
    BackAction back;
    ForwardAction forward;
    // "-" means that nothing was loaded yet, which tells a fresh pane from one that shows the
    // root.
    const auto shown = [&] { return list.folder ? list.folder->file.path().rawValue() : std::string("-"); };
    const auto run = [&](const Action& action) {
        action.apply(context());
        return shown();
    };

    EXPECT_EQ(run(back), "-") << "a fresh pane";
    EXPECT_EQ(run(forward), "-");
    // Leaves /A, /B, /C in the history with /C as the current one.
    for (const auto* path : {"/A", "/B", "/C"})
        list.load(files->file(path));
    EXPECT_EQ(run(back), "/B");
    EXPECT_EQ(run(back), "/A");
    // Already at the oldest folder, so the step changes nothing.
    EXPECT_EQ(run(back), "/A");
    // Back went through the list's load(), which visits the folder in the history again. Such a
    // visit must not drop the folders ahead, or /B could not be reached from /A here.
    EXPECT_EQ(run(forward), "/B");
    EXPECT_EQ(run(forward), "/C");
    EXPECT_EQ(run(forward), "/C");

    EXPECT_EQ(run(back), "/B");
    // Loaded while /B is current, so /C is dropped and the history becomes /A, /B, /D. Forward
    // then has nowhere to go and Back returns to /B.
    list.load(files->file("/D"));
    EXPECT_EQ(run(forward), "/D") << "a new folder after going back clears what lay ahead";
    EXPECT_EQ(run(back), "/B");
}

TEST_F(PaneNavigationTest, HistorySkipsOtherFileSystemsAndKeepsTwentyFolders) {
    const auto remote = test::TestFileSystem::make({.name = "Remote"});
    remote->addFolder("/R");
    files->addFolder("/A");
    files->addFolder("/B");
    auto& list = *leftPane->list;
    list.load(files->file("/A"));
    list.load(remote->file("/R"));
    list.load(files->file("/B"));
    // From /B the folder before is /R on the other file system; Back passes over it and lands on
    // /A.
    BackAction().apply(context());
    EXPECT_EQ(list.loads.back(), "/A|");

    // Drops the folders visited above, so that the count below starts from nothing.
    leftPane->history.clear();
    // Loads 21 folders, /F0 to /F20, one more than the history keeps, so /F0 falls out.
    for (int i = 0; i <= 20; ++i) {
        files->addFolder("/F" + std::to_string(i));
        list.load(files->file("/F" + std::to_string(i)));
    }
    int steps = 0;
    // Steps back until a step adds no load. From /F20 down to /F1 that takes 19 steps, which
    // matches 20 kept folders.
    for (std::size_t before = list.loads.size();; before = list.loads.size()) {
        BackAction().apply(context());
        if (list.loads.size() == before)
            break;
        ++steps;
    }
    EXPECT_EQ(steps, 19);
    EXPECT_EQ(list.loads.back(), "/F1|");
}

// Records the order in which actions of a test ran, with their arguments.
class LoggedAction final : public Action {
public:
    // The log is shared with the test and with the other actions, so entries stay in one sequence
    // even when an action is replaced in the repository during a run.
    LoggedAction(std::string id, std::shared_ptr<L> log, bool applicable = true)
        : m_id(std::move(id)), m_log(std::move(log)), m_applicable(applicable) {}

    std::string id() const override { return m_id; }
    std::string name() const override { return m_id; }
    bool isApplicable(const ActionContext&) const override { return m_applicable; }
    void apply(const ActionContext& context) const override {
        std::string entry = m_id;
        // Each argument adds " name=value", so action a with x set to 1 gives "a x=1", and no
        // arguments leave the bare id.
        for (const auto& [name, value] : context.args.raw())
            entry += " " + name + "=" + value.description();
        m_log->push_back(entry);
        // Called after the entry is written, so an action that changes the repository or closes
        // the window is itself still in the log.
        if (onApply)
            onApply();
    }

    std::function<void()> onApply;

private:
    std::string m_id;
    std::shared_ptr<L> m_log;
    bool m_applicable;
};

class RunActionsTest : public testing::Test {
protected:
    RunActionsTest() {
        for (const auto* id : {"core.refresh", "a", "b"})
            repository->byId[id] = std::make_shared<LoggedAction>(id, log);
        repository->byId["off"] = std::make_shared<LoggedAction>("off", log, false);
        // Registered under its own id as well, which is what lets a step be another run of steps.
        repository->byId["core.run.actions"] = runActions;
        window.window->manager->active = window.left;
    }
    // Runs the binding's action with its arguments as a key press does.
    void press(const std::string& binding) {
        // Wrapping the binding as a value lets a bare id and an object with arguments go through
        // the same parser.
        const auto document = nodra::parse("{\"key\": " + binding + "}", nodra::Options::config);
        const auto parsed = KeyBindings::parseBinding(*document->root()->asObject()->value("key"));
        // A failed check returns from press() alone; the test goes on and then fails on its empty
        // log.
        ASSERT_TRUE(parsed);
        std::shared_ptr<Action> action = repository->action(parsed->first);
        // A binding without arguments runs the bare action, as the first case of the table needs.
        if (!parsed->second.empty())
            action = std::make_shared<ActionWithArguments>(action, parsed->second);
        window.window->run(action);
    }

    std::shared_ptr<test::ActionsByIdRepository> repository = std::make_shared<test::ActionsByIdRepository>();
    // The repository is fetched through a callback when it is needed, so actions that a test adds
    // after this point are found too.
    std::shared_ptr<RunActionsAction> runActions =
        std::make_shared<RunActionsAction>([this] { return repository; });
    std::shared_ptr<L> log = std::make_shared<L>();
    test::TwoPaneWindow window;
};

TEST_F(RunActionsTest, RunsTheStepsOfTheObjectInOrder) {
    struct Case {
        std::string what;
        std::string binding;
        L ran;
        L reports;
    };
    // Two kinds of bad input differ here. Without any argument the action is not applicable and
    // the window reports it. With an argument of the wrong form, or an empty object, it runs no
    // step and reports nothing. An unknown id is passed over just as quietly, and null arguments
    // count as not given, so the step logs a bare "a".
    const std::vector<Case> cases{
        {"no argument", R"("core.run.actions")", {}, {"'Run Actions' can't be run in this context."}},
        {"an array", R"({"id": "core.run.actions", "actions": ["core.refresh", "a"]})", {}, {}},
        {"a text", R"({"id": "core.run.actions", "actions": "core.refresh"})", {}, {}},
        {"an empty object", R"({"id": "core.run.actions", "actions": {}})", {}, {}},
        {"unknown, then refresh",
         R"({"id": "core.run.actions", "actions": {"core.nothing": null, "core.refresh": null}})",
         {"core.refresh"},
         {}},
        {"a step with an argument",
         R"({"id": "core.run.actions", "actions": {"a": {"x": 1}, "b": null}})",
         {"a x=1", "b"},
         {}},
        {"a step of nulls",
         R"({"id": "core.run.actions", "actions": {"a": {"x": null, "y": null}}})",
         {"a"},
         {}},
        {"a step value of another form", R"({"id": "core.run.actions", "actions": {"a": 5}})", {"a"}, {}},
        {"nested",
         R"({"id": "core.run.actions", "actions": {"core.run.actions": {"actions": {"a": null, "b": null}}, "core.refresh": null}})",
         {"a", "b", "core.refresh"},
         {}},
        {"an inapplicable step is reported, the next runs",
         R"({"id": "core.run.actions", "actions": {"off": null, "a": null}})",
         {"a"},
         {"'off' can't be run in this context."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log->clear();
        window.window->reports.clear();
        press(c.binding);
        EXPECT_EQ(*log, c.ran);
        EXPECT_EQ(window.window->reports, c.reports);
    }
}

TEST_F(RunActionsTest, EveryStepIsLookedUpBeforeTheFirstRuns) {
    auto rebinding = std::make_shared<LoggedAction>("rebind", log);
    // Swaps b while the run is under way. Looking each step up just before running it would log
    // "other" instead of "b".
    rebinding->onApply = [this] { repository->byId["b"] = std::make_shared<LoggedAction>("other", log); };
    repository->byId["rebind"] = rebinding;
    press(R"({"id": "core.run.actions", "actions": {"rebind": null, "b": null}})");
    EXPECT_EQ(*log, (L{"rebind", "b"}));
}

// A step that closed the window (its last tab) leaves it without panes: the steps after it do not run.
TEST_F(RunActionsTest, AStepThatClosedTheWindowEndsTheRun) {
    auto closing = std::make_shared<LoggedAction>("close", log);
    closing->onApply = [this] {
        // Clearing both panes is how the fake window looks once it has closed.
        window.window->manager->active = nullptr;
        window.window->manager->inactive = nullptr;
    };
    repository->byId["close"] = closing;
    press(
        R"({"id": "core.run.actions", "actions": {"a": null, "close": null, "b": null, "core.refresh": null}})");
    EXPECT_EQ(*log, (L{"a", "close"}));
    // The steps left over are dropped quietly, not reported one by one as inapplicable.
    EXPECT_EQ(window.window->reports, L{});
}

TEST(RunActionsActionTest, Texts) {
    // The callback gives no repository, so the texts and the parameter list must be available
    // without one.
    const RunActionsAction action([] { return nullptr; });
    EXPECT_EQ(action.id(), "core.run.actions");
    EXPECT_EQ(action.name(), "Run Actions");
    EXPECT_FALSE(action.displayInActionsPanel());
    ASSERT_EQ(action.parameters().size(), 1u);
    EXPECT_EQ(action.parameters().begin()->first, "actions");
}

} // namespace
} // namespace tovra
