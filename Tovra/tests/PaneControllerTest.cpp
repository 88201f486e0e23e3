/*
 * Tests a PaneControllerImpl together with its view and a list model on a test file system, while
 * the window, view controller, terminals and actions around it are fakes that log what reaches
 * them. A pane test builds a PaneFixture, drives the pane or its model, and compares the model's
 * configuration, its rows, the saved state or the fakes' logs with what is expected. Loading a
 * folder only starts the work, so a test lets the list settle before it reads rows. The global
 * filter is also tested on its own, straight through makeGlobalFilter.
 */
#include "ListModelTestSupport.h"
#include "PaneFakes.h"
#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/tests/HangGuard.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/ListView/AbstractMultiColumnDisplayMode.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/ListView/TableColumnText.h"
#include "Tovra/Panes/GlobalFilter.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/PaneViewImpl.h"
#include "Tovra/Shell/ExtensionList.h"
#include "TovraApi/FileModel/FilePointer.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::panes::FakeTerminal;
using test::panes::FakeTerminalProvider;
using test::panes::FakeViewController;
using test::panes::FakeWindow;

// The configuration of a test, logging the paths it is asked for in order (a repeated ask counts once).
class RecordingConfiguration final : public Configuration {
public:
    // The text goes straight to the two-layer configuration, which does the lookup; this class
    // only adds the log.
    explicit RecordingConfiguration(const std::string& user) : m_layers(user, "") {}

    // Mutable because readValues is const and still has to append here.
    mutable std::vector<std::string> reads;

    // Can stay constant: write and remove do nothing, so the values do not change while a test
    // runs.
    std::int64_t counter() const override { return 0; }
    void readValues(ConfigurationKind kind, const ConfigurationPath& path,
                    const std::function<bool(const nodra::NodraValue&)>& use) const override {
        std::string text;
        // Joins the components with dots and puts none before the first: "behavior", "table"
        // becomes "behavior.table".
        for (const auto& component : path.path())
            text += (text.empty() ? "" : ".") + component;
        // Drops a repeat only when it directly follows the same path: asking for a, a, b, a logs
        // a, b, a.
        if (reads.empty() || reads.back() != text)
            reads.push_back(text);
        // Comes after the logging, so a key that has no value is in the log too.
        m_layers.readValues(kind, path, use);
    }
    void write(ConfigurationKind, const ConfigurationPath&, nodra::ValuePtr) override {}
    void remove(ConfigurationKind, const ConfigurationPath&) override {}
    const Theme& theme() const override { return m_layers.theme(); }

private:
    test::TwoLayerConfiguration m_layers;
};

// Serves for its id, which a saved state reports as the display mode. It creates no display mode,
// so nothing in these tests may need one.
class NamedDisplayMode final : public DisplayModeFactory {
public:
    std::string id() const override { return "3column"; }
    std::unique_ptr<DisplayMode> make(PaneState&, std::shared_ptr<DisplayModeListViewDataProvider>,
                                      DisplayModeEnvironment) override {
        return nullptr;
    }
};

// A pane on a test file system, in a fake window with a fake view controller.
struct PaneFixture {
    // Declared first and so destroyed last, after the pane and the view that were given its model.
    test::ModelFixture list;
    // The fixture holds its own references to the fakes, so a test can set them up and read their
    // logs after the pane has received them.
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    std::shared_ptr<FakeViewController> viewController = std::make_shared<FakeViewController>();
    std::shared_ptr<ExtensionList> extensions = std::make_shared<ExtensionList>();
    std::shared_ptr<test::panes::FakeActionRepository> actions =
        std::make_shared<test::panes::FakeActionRepository>();
    std::shared_ptr<RecordingConfiguration> configuration;
    std::shared_ptr<PaneControllerImpl> pane;

    // The text becomes the configuration, and history seeds the locations that a saved state can
    // report as recent.
    explicit PaneFixture(const std::string& userConfiguration = "", std::vector<File> history = {})
        : configuration(std::make_shared<RecordingConfiguration>(userConfiguration)) {
        PaneControllerImpl::Environment environment;
        environment.configuration = configuration;
        environment.actions = actions;
        environment.extensions = extensions;
        // View and pane share one view controller, and the view gets the same model as the state
        // below, so a change made through list.model is what both of them see.
        auto view = std::make_shared<PaneViewImpl>(viewController, list.model);
        pane = std::make_shared<PaneControllerImpl>("pane-1", window, viewController, view,
                                                    std::make_unique<PaneHistoryImpl>(std::move(history)),
                                                    std::move(environment));
        // The constructor takes no state, so it is set in a second step. It brings the list model
        // and the display mode factory whose id "3column" appears in the saved state.
        pane->setState(std::make_shared<PaneStateImpl>(list.model, std::make_shared<NamedDisplayMode>(),
                                                       LazyPaneStateManagerImpl::Environment{}));
    }
};

// The configuration gives each list setting a value that differs from the default checked in the
// next test, for example 7 items instead of 30000, so a key that was not applied would show.
// Hidden files and the filter are set on the model first, and the reload must leave them alone.
TEST(PaneControllerTest, ReloadReadsTheListKeysInOrderAndKeepsThePanesOwnSettings) {
    PaneFixture fixture("behavior: {table: {circularSelection: true, showGoUpFolder: false, maxItemCount: 7, "
                        "selectGoUpFolderOnEnter: true}, files: {fileWatcher: false}, "
                        "quickSelect: {filterMatchedItems: true}}");
    fixture.list.fs->addFile("/f/a");
    fixture.list.loadAndSettle("/f");
    auto& model = *fixture.list.model;
    model.setShowHiddenFiles(true);
    ASSERT_TRUE(fixture.list.settle());
    // Changes a copy of the current configuration, so the hidden files setting made above is kept
    // when the copy is set back.
    ListModelConfiguration own = model.configuration();
    // Accepts every file: only its presence is tested, and the rows do not depend on it.
    own.filter = [](const FileInfo&) { return true; };
    model.setConfiguration(own);
    auto terminal = std::make_shared<FakeTerminal>();
    // Has to be attached before the reload, or the terminal's reload count below would stay at 0.
    fixture.pane->setPaneTerminal(terminal);
    fixture.list.takeCalls();

    fixture.pane->reloadConfiguration();

    // Compares the order as well as the keys. The two global filter keys are expected although the
    // text does not set them, because a path is logged when it is asked for, found or not.
    EXPECT_EQ(fixture.configuration->reads,
              (std::vector<std::string>{
                  "behavior.files.globalFilter.name", "behavior.files.globalFilter.alwaysShowFolders",
                  "behavior.table.circularSelection", "behavior.files.fileWatcher",
                  "behavior.table.showGoUpFolder", "behavior.table.selectGoUpFolderOnEnter",
                  "behavior.quickSelect.filterMatchedItems", "behavior.table.maxItemCount"}));
    const auto& applied = model.configuration();
    EXPECT_TRUE(applied.showHiddenFiles);
    EXPECT_TRUE(applied.filter);
    EXPECT_FALSE(applied.globalFilter); // no patterns configured
    EXPECT_TRUE(applied.isCircular);
    EXPECT_FALSE(applied.useFileWatcher);
    EXPECT_FALSE(applied.showGoUpFolder);
    EXPECT_TRUE(applied.selectGoUpFolderOnEnter);
    EXPECT_TRUE(applied.filterQuickSelectMatchedItems);
    EXPECT_EQ(applied.maxItemCount, 7);
    ASSERT_TRUE(fixture.list.settle());
    // The forced refresh listed the folder again, now without the go-up row.
    EXPECT_EQ(fixture.list.rows(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(fixture.viewController->configurationReloads, 1);
    EXPECT_EQ(terminal->configurationReloads, 1);
}

// Also shows that a reload works on a pane that has neither a folder nor a terminal yet.
TEST(PaneControllerTest, DefaultsApplyWhenNothingIsConfigured) {
    PaneFixture fixture;
    fixture.pane->reloadConfiguration();
    const auto& applied = fixture.list.model->configuration();
    EXPECT_FALSE(applied.isCircular);
    EXPECT_TRUE(applied.useFileWatcher);
    EXPECT_TRUE(applied.showGoUpFolder);
    EXPECT_FALSE(applied.selectGoUpFolderOnEnter);
    EXPECT_FALSE(applied.filterQuickSelectMatchedItems);
    EXPECT_EQ(applied.maxItemCount, 30000);
    EXPECT_EQ(fixture.viewController->configurationReloads, 1);
}

// A pattern has to cover the whole name and all usable patterns have to agree. Patterns that
// cannot be compiled are dropped, and alwaysShowFolders lets a folder through whatever the
// patterns say.
TEST(GlobalFilterTest, NamesPassOnlyWhenEveryPatternMatchesThemCompletely) {
    auto fs = test::TestFileSystem::make();
    fs->addFolder("/Folder.d");
    // The escapes are UTF-8: \xC3\xA9 is é as one code point, e\xCC\x81 is a plain e followed by a
    // combining accent, and the four bytes before x are one emoji. A hex escape takes in every hex
    // digit after it, so a letter from a to f must not directly follow one; t and x may.
    for (const char* name :
         {"abc", "Abc", "a.b", "abc1", "ab", "\xC3\xA9t\xC3\xA9", "e\xCC\x81t\xC3\xA9", "\xF0\x9F\x98\x80x"})
        fs->addFile(std::string("/") + name);
    // A filter judges a FileInfo, not a string, so the name of a case has to be one of the entries
    // created above.
    const auto info = [&](const std::string& name) {
        return fs->file("/" + name).readInfo(FileInfoFields::stat);
    };
    // The what text is printed when a case fails, as all cases share one expectation.
    struct Case {
        const char* what;
        std::vector<std::string> patterns;
        bool alwaysShowFolders;
        std::string name;
        bool passes;
    };
    // With "[a-z]+" and "ab.", abc passes both, while ab fails the second because the dot needs a
    // third character. The combining accent is a mark and not a letter, so \p{L}+ stops at it and
    // [\p{L}\p{M}]+ goes on. The dot takes the emoji whole: ".x" covers the name and "..x" wants
    // one character more.
    const std::vector<Case> cases = {
        {"lower-case pattern, lower-case name", {"[a-z]+"}, true, "abc", true},
        {"a capital letter", {"[a-z]+"}, true, "Abc", false},
        {"a dot", {"[a-z]+"}, true, "a.b", false},
        {"a folder shown whatever its name", {"[a-z]+"}, true, "Folder.d", true},
        {"folders filtered too", {"[a-z]+"}, false, "Folder.d", false},
        {"both patterns match", {"[a-z]+", "ab."}, true, "abc", true},
        {"the second does not", {"[a-z]+", "ab."}, true, "ab", false},
        {"the first does not", {"[a-z]+", "ab."}, true, "abc1", false},
        {"a broken pattern is left out", {"([", "ab."}, true, "abc", true},
        {"and the other one decides", {"([", "ab."}, true, "ab", false},
        {"only broken patterns: everything passes", {"(["}, false, "Abc", true},
        {"accented letters over the whole name", {"\\p{L}+"}, true, "\xC3\xA9t\xC3\xA9", true},
        {"a combining accent counts as its own unit", {"\\p{L}+"}, true, "e\xCC\x81t\xC3\xA9", false},
        {"a combining accent matched as a mark", {"[\\p{L}\\p{M}]+"}, true, "e\xCC\x81t\xC3\xA9", true},
        {"an emoji is one character of the whole name", {".x"}, true, "\xF0\x9F\x98\x80x", true},
        {"the name ends where its last unit does", {"..x"}, true, "\xF0\x9F\x98\x80x", false},
    };
    for (const auto& c : cases) {
        const auto filter = makeGlobalFilter(c.patterns, c.alwaysShowFolders);
        // An empty filter means that nothing is filtered, so it is tested before it is called.
        const bool passes = !filter || filter(info(c.name));
        EXPECT_EQ(passes, c.passes) << c.what;
    }
    EXPECT_FALSE(makeGlobalFilter({}, true)) << "no patterns: no filter at all";
}

// With alwaysShowFolders off, sub.d has to match too and fails at its dot, as Drop fails at its
// capital. The go-up row is not a file of the folder and stays.
TEST(PaneControllerTest, ReloadBuildsTheGlobalFilterFromTheConfiguration) {
    PaneFixture fixture("behavior: {files: {globalFilter: {name: [\"[a-z]+\"], alwaysShowFolders: false}}}");
    fixture.list.fs->addFile("/f/keep");
    fixture.list.fs->addFile("/f/Drop");
    fixture.list.fs->addFolder("/f/sub.d");
    // Runs before the load, so the first listing is already filtered.
    fixture.pane->reloadConfiguration();
    fixture.list.loadAndSettle("/f");
    EXPECT_EQ(fixture.list.rows(), (std::vector<std::string>{"..", "keep"}));
}

// A script may keep the window after it closed, and with it the pane's link to it: the pane no longer
// names it.
TEST(PaneControllerTest, APaneHasNoWindowOnceItsWindowHasClosed) {
    PaneFixture fixture;
    EXPECT_EQ(fixture.pane->windowContext(), fixture.window);
    // Only the flag changes. The fixture still holds the window, so a pane that merely tested
    // whether its link had expired would go on returning it.
    fixture.window->closed = true;
    EXPECT_EQ(fixture.pane->windowContext(), nullptr);
    // Both questions need the window's tabs; without a window the answers are no index and false.
    EXPECT_EQ(fixture.pane->tabIndex(), std::nullopt);
    EXPECT_FALSE(fixture.pane->activateTab());
}

TEST(PaneControllerTest, SavedStateDescribesThePane) {
    auto local = test::TestFileSystem::make({.isLocal = true});
    auto archive = test::TestFileSystem::make({.name = "Archive"});
    // Two local locations with an archive one between them: the saved state is expected to keep
    // the local ones in their order and leave the archive out.
    PaneFixture fixture("", {local->file("/home/b"), archive->file("/inside"), local->file("/home/a")});
    fixture.list.fs->addFile("/f/one");
    fixture.list.fs->addFile("/f/two");
    // Differs from the fake's initial left, so the saved position must have come from the window's
    // tabs.
    fixture.window->tabManager->position = TabPosition::right;
    // No terminal is attached here; the flag alone makes the saved state report a visible
    // terminal.
    fixture.pane->setTerminalShown(true);
    // The saved columns are expected to be this same text, so parsing and writing have to match.
    fixture.pane->state().setColumns(parseTableColumns(">size:80,|modified:135", TableColumnManager()));
    auto& model = *fixture.list.model;
    fixture.list.loadAndSettle("/f");
    // Keeps the comparator and turns off both ascending order and folders on top.
    model.setOrdering(ListOrdering(model.ordering().comparator, false, false));
    ASSERT_TRUE(fixture.list.settle());

    struct Case {
        const char* what;
        std::int64_t cursor;
        std::optional<std::string> nameToSelect;
    };
    // In descending order the rows are "..", "two", "one". Index 1 therefore saves the name "two",
    // while index 0 is the go-up row and gives no name to select later.
    for (const auto& c : std::vector<Case>{{"a file under the cursor (descending)", 1, "two"},
                                           {"the go-up row under the cursor", 0, std::nullopt}}) {
        model.setCurrentIndex(c.cursor);
        const auto saved = fixture.pane->saveState();
        EXPECT_EQ(saved.id, "pane-1") << c.what;
        // Stops the test here, as the next line dereferences the pointer.
        ASSERT_TRUE(saved.ptr) << c.what;
        EXPECT_EQ(saved.ptr->path().rawValue(), "/f") << c.what;
        EXPECT_EQ(saved.position, TabPosition::right) << c.what;
        EXPECT_FALSE(saved.showHiddenFiles) << c.what;
        EXPECT_EQ(saved.columns, ">size:80,|modified:135") << c.what;
        EXPECT_EQ(saved.orderingColumn, std::string(model.ordering().comparator->id())) << c.what;
        EXPECT_FALSE(saved.orderingIsAscending) << c.what;
        EXPECT_FALSE(saved.orderingShowFoldersOnTop) << c.what;
        EXPECT_EQ(saved.displayMode, "3column") << c.what;
        EXPECT_EQ(saved.recentLocations, (std::vector<Path>{Path::get("/home/b"), Path::get("/home/a")}))
            << c.what;
        EXPECT_TRUE(saved.isTerminalVisible) << c.what;
        EXPECT_EQ(saved.nameToSelect, c.nameToSelect) << c.what;
    }
}

// No load was ever asked for, so there is neither a shown folder nor a requested one to save.
TEST(PaneControllerTest, SavedStateOfAPaneWithoutFolderHasNoPointerAndNoName) {
    PaneFixture fixture;
    const auto saved = fixture.pane->saveState();
    EXPECT_FALSE(saved.ptr);
    EXPECT_FALSE(saved.nameToSelect);
    EXPECT_FALSE(saved.isTerminalVisible);
}

// Quitting before the first folder is applied keeps the place the pane was opened at.
TEST(PaneControllerTest, APaneStillLoadingItsFirstFolderSavesTheRequestedLocation) {
    PaneFixture fixture;
    fixture.list.fs->addFile("/big/a");
    // Only starts the load: the folder is still null on the next line, and the requested location
    // is all that saveState can use.
    fixture.list.model->load(fixture.list.fs->file("/big"), std::nullopt);
    ASSERT_FALSE(fixture.list.model->folder());
    const auto saved = fixture.pane->saveState();
    ASSERT_TRUE(saved.ptr);
    EXPECT_EQ(saved.ptr->path().rawValue(), "/big");

    // Once applied, the folder itself is saved; loading elsewhere keeps it until the next one is shown.
    ASSERT_TRUE(fixture.list.settle());
    // This load is still pending when the state is saved, so the folder on show wins over the
    // requested one.
    fixture.list.model->load(fixture.list.fs->file("/big/a"), std::nullopt);
    EXPECT_EQ(fixture.pane->saveState().ptr->path().rawValue(), "/big");
    // Lets the second load finish before the fixture goes away.
    ASSERT_TRUE(fixture.list.settle());
}

// Each block takes a fresh pane, so no provider or terminal carries over from the one before.
TEST(PaneControllerTest, RestoresTheTerminalOnlyForALocalFolderThroughTheFirstProvider) {
    auto local = test::TestFileSystem::make({.isLocal = true});
    auto archive = test::TestFileSystem::make({.name = "Archive"});
    TovraState::PaneState visible;
    visible.isTerminalVisible = true;
    TovraState::PaneState hidden;

    {
        PaneFixture fixture;
        auto first = std::make_shared<FakeTerminalProvider>(std::make_shared<FakeTerminal>());
        auto second = std::make_shared<FakeTerminalProvider>(std::make_shared<FakeTerminal>());
        // The order of adding decides: the first provider is asked, and as it answers, the second
        // is not.
        fixture.extensions->add(first);
        fixture.extensions->add(second);
        fixture.pane->restoreTerminal(visible, local->file("/home"));
        EXPECT_EQ(first->requests, (std::vector<std::string>{"pane-1 /home"}));
        EXPECT_TRUE(second->requests.empty());
        EXPECT_EQ(fixture.pane->paneTerminal(), first->terminal);
        EXPECT_TRUE(fixture.pane->isTerminalShown());
        // The pane has made itself the delegate of the terminal. The link is weak, so the terminal
        // does not keep the pane alive.
        EXPECT_EQ(first->terminal->delegate().lock(), fixture.pane);
    }
    {
        PaneFixture fixture;
        auto provider = std::make_shared<FakeTerminalProvider>(std::make_shared<FakeTerminal>());
        fixture.extensions->add(provider);
        // Each call lacks one of the two conditions: the first folder is not local, the second
        // state has no visible terminal. The provider must not even be asked.
        fixture.pane->restoreTerminal(visible, archive->file("/inside"));
        fixture.pane->restoreTerminal(hidden, local->file("/home"));
        EXPECT_TRUE(provider->requests.empty());
        EXPECT_FALSE(fixture.pane->paneTerminal());
        EXPECT_FALSE(fixture.pane->saveState().isTerminalVisible) << "an archive folder saves no terminal";
    }
    {
        PaneFixture fixture;
        // A provider may answer with null: it is asked once, and the pane stays without a terminal
        // and does not claim to show one.
        auto refusing = std::make_shared<FakeTerminalProvider>(nullptr);
        fixture.extensions->add(refusing);
        fixture.pane->restoreTerminal(visible, local->file("/home"));
        EXPECT_EQ(refusing->requests.size(), 1u);
        EXPECT_FALSE(fixture.pane->paneTerminal());
        EXPECT_FALSE(fixture.pane->isTerminalShown());
    }
    {
        PaneFixture fixture; // no provider at all
        fixture.pane->restoreTerminal(visible, local->file("/home"));
        EXPECT_FALSE(fixture.pane->isTerminalShown());
    }
}

TEST(PaneControllerTest, InsideTheTerminalOnlyTerminalActionsRun) {
    // Key events need the GUI application: it owns the keyboard device they name.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps referring to argc and argv, so both are locals that live longer than
    // app.
    int argc = 1;
    char name[] = "TovraTests";
    char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);
    PaneFixture fixture;
    std::vector<std::string> log;
    // One terminal action and one plain action, both bound, so the kind of action decides and not
    // whether a key is found.
    fixture.actions->bindings = {
        {*Hotkey::parse("ctrl+k"),
         std::make_shared<test::panes::LoggingAction<TerminalAction>>("clear", log)},
        {*Hotkey::parse("ctrl+d"), std::make_shared<test::panes::LoggingAction<Action>>("list", log)},
    };
    // The text is the control character that goes with the key: D is the fourth letter, hence
    // \x04, and K the eleventh, hence \x0b.
    const auto press = [&](Qt::Key key, const char* text) {
        const QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier, QString::fromLatin1(text));
        fixture.pane->keyDown(event);
    };
    press(Qt::Key_D, "\x04");
    press(Qt::Key_X, "\x18"); // bound to nothing
    EXPECT_TRUE(log.empty());
    // The window logs an action before it asks whether it applies, so an empty log shows that the
    // pane never handed one over.
    EXPECT_TRUE(fixture.window->ran.empty());
    press(Qt::Key_K, "\x0b");
    EXPECT_EQ(log, (std::vector<std::string>{"clear in pane-1"}));
}

// Calls the pane as a terminal would after changing its folder. None has to be attached for the
// list to follow.
TEST(PaneControllerTest, FolderFromTheTerminalIsLoaded) {
    PaneFixture fixture;
    fixture.list.fs->addFile("/t/x");
    fixture.pane->terminalChangedFolder(fixture.list.fs->file("/t"));
    ASSERT_TRUE(fixture.list.settle());
    EXPECT_EQ(fixture.list.rows(), (std::vector<std::string>{"..", "x"}));
}

// Calling terminalClosed from another thread may only queue the work. The window's terminal area
// and the pane's own terminal are touched later, when the main queue runs.
TEST(PaneControllerTest, TerminalClosedOnAnotherThreadIsHiddenOnTheMainThread) {
    PaneFixture fixture;
    fixture.pane->setPaneTerminal(std::make_shared<FakeTerminal>());
    fixture.pane->setTerminalShown(true);
    const platform::test::HangGuard guard("terminalClosed");

    // The join makes sure that terminalClosed has returned, so the empty log below means that the
    // work was queued and not that the thread was slow. The lambda holds its own reference to the
    // pane.
    std::thread([pane = fixture.pane] { pane->terminalClosed(); }).join();
    EXPECT_TRUE(fixture.window->terminals->calls.empty()) << "nothing happens before the main queue runs";
    EXPECT_TRUE(fixture.pane->paneTerminal());

    // Runs the main queue on this thread until the pane has let go of its terminal; the time limit
    // turns a lost task into a failure.
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !fixture.pane->paneTerminal(); },
                                                       platform::test::waitLimit));
    // "hide focus" means that the list was to get the focus back.
    EXPECT_EQ(fixture.window->terminals->calls, (std::vector<std::string>{"hide focus"}));
    EXPECT_EQ(fixture.window->terminals->threads, (std::vector<std::thread::id>{std::this_thread::get_id()}));
    EXPECT_FALSE(fixture.pane->isTerminalShown());
}

} // namespace
} // namespace tovra
