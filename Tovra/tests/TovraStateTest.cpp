/*
 * Checks how window and pane state is read from stored dictionaries, written to the store, read
 * after a reopen, and reset. The fixture builds a local and an archive file system whose providers
 * store a file as the bytes of its path, and makes a context from them and a user configuration.
 * Some tests pass that context to WindowState or PaneState directly; others go through the
 * TovraState accessors, which take no context, so the fixture also makes it the current one. Bad
 * stored values are expected to fall back one field or element at a time, not to fail the whole
 * window.
 */
#include "Tovra/FileSystems/StoredFilePointer.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/State/LastActionInfo.h"
#include "Tovra/State/WindowState.h"
#include "Tovra/tests/DefaultsValuePrinting.h"
#include "Tovra/tests/StandardStoreFixture.h"
#include "TovraApi/FileModel/FileSystemProvider.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <functional>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::TestFileSystem;
using Array = DefaultsValue::Array;
using Data = DefaultsValue::Data;
using Dictionary = DefaultsValue::Dictionary;
using SavedPane = TovraState::PaneState;
using WindowState = TovraState::WindowState;

using enum TabPosition;

// Stores a file as the bytes of its path, under a given id.
class PathBytesProvider final : public FileSystemProvider {
public:
    // The local file system is handed a provider that points back at it, so the pointer is weak to
    // keep the two from holding each other alive.
    PathBytesProvider(std::string id, std::weak_ptr<FileSystem> fileSystem)
        : m_id(std::move(id)), m_fileSystem(std::move(fileSystem)) {}

    std::string id() const override { return m_id; }
    // The bytes are taken as they are, so a name that is not UTF-8 survives unchanged.
    std::optional<std::vector<std::uint8_t>> serialize(const File& file) override {
        const auto& text = file.path().rawValue();
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    // Fails when the bytes are no path, as with "not a path", or when the file system is already
    // gone. Whether the file exists is left to the file system's get().
    std::optional<File> deserialize(std::span<const std::uint8_t> data) override {
        const auto path = Path::parse(std::string(data.begin(), data.end()));
        const auto fileSystem = m_fileSystem.lock();
        if (!path || !fileSystem)
            return std::nullopt;
        return fileSystem->get(*path);
    }

private:
    std::string m_id;
    std::weak_ptr<FileSystem> m_fileSystem;
};

Data bytes(const std::string& text) {
    return Data(text.begin(), text.end());
}

// Configured table defaults that differ from the built-in ones, and a default location.
constexpr const char* userConfiguration = R"(
behavior: {
    files: {defaultLocation: "/start"}
    table: {defaults: {columns: "<extension:60", showHiddenFiles: true,
                       ordering: {column: "size", isAscending: false, showFoldersOnTop: false}}}
}
)";

class TovraStateTest : public test::StandardStoreFixture {
protected:
    // The local file system must exist before its provider, which keeps a weak pointer to it. Two
    // providers are added under "core.archive", the archive's first, so that a test can tell which
    // of them is asked.
    TovraStateTest() {
        TestFileSystem::Options options;
        options.isLocal = true;
        m_local = TestFileSystem::make(options);
        m_local->setProvider(std::make_shared<PathBytesProvider>("core.local", m_local));
        m_archive = TestFileSystem::make();
        m_extensions->add(std::make_shared<PathBytesProvider>("core.archive", m_archive));
        m_extensions->add(std::make_shared<PathBytesProvider>("core.archive", m_local)); // never asked
        m_context = {std::make_shared<test::TwoLayerConfiguration>(userConfiguration, ""), m_local,
                     m_extensions};
    }
    // The base fixture is set up before the context is put in place, and TearDown undoes the two
    // in reverse order.
    void SetUp() override {
        StandardStoreFixture::SetUp();
        m_previousContext = StateContext::setCurrent(m_context);
    }
    void TearDown() override {
        // Puts back whatever context was current before the test, so nothing leaks into the next
        // one.
        StateContext::setCurrent(m_previousContext);
        StandardStoreFixture::TearDown();
    }

    std::shared_ptr<TestFileSystem> m_local;
    std::shared_ptr<TestFileSystem> m_archive;
    // Initialized here because the constructor body already adds providers to it.
    std::shared_ptr<ExtensionList> m_extensions = std::make_shared<ExtensionList>();
    StateContext m_context;
    StateContext m_previousContext;
};

std::string pointerPath(const std::shared_ptr<const FilePointer>& pointer) {
    return pointer ? pointer->path().rawValue() : "<none>";
}

// A side without an entry and a side with an empty list both give an empty result. A test that
// needs the difference has to look at panes itself.
std::vector<std::string> paneIds(const WindowState& window, TabPosition side) {
    std::vector<std::string> ids;
    if (const auto found = window.panes.find(side); found != window.panes.end()) {
        for (const auto& pane : found->second)
            ids.push_back(pane.id);
    }
    return ids;
}

// With an id alone this is the smallest dictionary that is still read as a pane; one without an id
// is skipped.
Dictionary pane(std::string id, Dictionary more = {}) {
    more.emplace("id", std::move(id));
    return more;
}

// The side comes from the key "left", so tests find their pane at panes.at(left)[0].
Dictionary windowWithLeftPane(Dictionary paneDictionary) {
    return {{"panes", Dictionary{{"left", Array{std::move(paneDictionary)}}}}};
}

TEST_F(TovraStateTest, StoredWindowsReadAsTheirRulesSay) {
    using Tabs = std::map<TabPosition, std::int64_t>;
    using Ids = std::vector<std::string>;
    // Each case holds a stored dictionary and its own checks, as the fields worth looking at
    // differ from case to case.
    const struct {
        const char* what;
        Dictionary window;
        std::function<void(const WindowState&)> expect;
    } cases[] = {
        {"empty dictionary",
         {},
         [](const WindowState& w) {
             // Missing coordinates and sizes read as -1, not 0.
             EXPECT_EQ(w.x, -1);
             EXPECT_EQ(w.height, -1);
             EXPECT_FALSE(w.isFullScreen);
             EXPECT_EQ(w.separatorPosition, 50);
             EXPECT_EQ(w.activePosition, left);
             EXPECT_TRUE(w.panes.empty());
             // With nothing stored, both sides get an entry of 0.
             EXPECT_EQ(w.activeTabs, (Tabs{{left, 0}, {right, 0}}));
         }},
        {"separator 33.5 is no integer",
         {{"separatorPosition", 33.5}},
         [](const WindowState& w) { EXPECT_EQ(w.separatorPosition, 50); }},
        {"separator as text",
         {{"separatorPosition", "33"}},
         [](const WindowState& w) { EXPECT_EQ(w.separatorPosition, 50); }},
        {"integral numbers",
         {{"separatorPosition", 33.0}, {"x", 12}, {"isFullScreen", true}},
         [](const WindowState& w) {
             // A number with no fraction counts as an integer, so 33.0 reads as 33. The 33.5 above
             // is not rounded but replaced by the default 50, as is the text "33".
             EXPECT_EQ(w.separatorPosition, 33);
             EXPECT_EQ(w.x, 12.0);
             EXPECT_TRUE(w.isFullScreen);
         }},
        {"active side middle",
         {{"activePosition", "middle"}},
         [](const WindowState& w) { EXPECT_EQ(w.activePosition, left); }},
        {"active side right",
         {{"activePosition", "right"}},
         [](const WindowState& w) { EXPECT_EQ(w.activePosition, right); }},
        {"active tab of one side",
         {{"activeTabs", Dictionary{{"left", 2}}}},
         [](const WindowState& w) {
             // As soon as one side reads, the defaults are not filled in: left is 2 and right has
             // no entry.
             EXPECT_EQ(w.activeTabs, (Tabs{{left, 2}}));
         }},
        {"active tab of no side",
         {{"activeTabs", Dictionary{{"top", 1}, {"right", "1"}}}},
         [](const WindowState& w) {
             // "top" is no side and "1" is text, so nothing usable remains and both sides fall
             // back to 0.
             EXPECT_EQ(w.activeTabs, (Tabs{{left, 0}, {right, 0}}));
         }},
        {"a center side",
         {{"panes", Dictionary{{"left", Array{pane("a"), pane("b")}}, {"center", Array{pane("c")}}}}},
         [](const WindowState& w) {
             EXPECT_EQ(paneIds(w, left), (Ids{"a", "b"}));
             // The center panes are dropped, not moved to another side.
             EXPECT_EQ(w.panes.size(), 1u);
         }},
        {"panes without id and elements that are no dictionary",
         {{"panes", Dictionary{{"right", Array{pane("a"), Dictionary{{"columns", "x"}}, "b", pane("c")}}}}},
         [](const WindowState& w) {
             // The dictionary without an id and the bare text "b" are skipped one by one; the
             // panes around them keep their order.
             EXPECT_EQ(paneIds(w, right), (Ids{"a", "c"}));
         }},
        {"the older flat array",
         {{"panes", Array{pane("p1", {{"position", true}}), pane("p2", {{"position", false}}),
                          pane("p3", {{"position", true}})}}},
         [](const WindowState& w) {
             // In the flat array the side is a field of the pane: true means left and false means
             // right. So p1 and p3 go left in their stored order, and p2 goes right.
             EXPECT_EQ(paneIds(w, left), (Ids{"p1", "p3"}));
             EXPECT_EQ(paneIds(w, right), (Ids{"p2"}));
             EXPECT_EQ(w.panes.at(right)[0].position, right);
         }},
        {"panes of another form",
         {{"panes", "left"}},
         [](const WindowState& w) { EXPECT_TRUE(w.panes.empty()); }},
        {"missing pane fields take the configured table defaults or their own", windowWithLeftPane(pane("a")),
         [](const WindowState& w) {
             const SavedPane& p = w.panes.at(left)[0];
             EXPECT_EQ(p.position, left);
             EXPECT_EQ(pointerPath(p.ptr), "/start");
             // The configuration says true here, yet a stored pane without the field reads as
             // false. Of the table defaults, the columns and the ordering column are taken from
             // the configuration; the direction and folders on top read as true although both are
             // configured as false.
             EXPECT_FALSE(p.showHiddenFiles);
             EXPECT_EQ(p.columns, "<extension:60");
             EXPECT_EQ(p.orderingColumn, "size");
             EXPECT_TRUE(p.orderingIsAscending);
             EXPECT_TRUE(p.orderingShowFoldersOnTop);
             EXPECT_EQ(p.displayMode, "table");
             EXPECT_TRUE(p.recentLocations.empty());
             EXPECT_FALSE(p.isTerminalVisible);
             // An absent name and a stored empty name read the same, which matters because a pane
             // without a name is written with an empty one.
             EXPECT_EQ(p.nameToSelect, std::nullopt);
         }},
        {"empty name to select", windowWithLeftPane(pane("a", {{"nameToSelect", ""}})),
         [](const WindowState& w) { EXPECT_EQ(w.panes.at(left)[0].nameToSelect, std::nullopt); }},
        {"a recent location that is no absolute path",
         windowWithLeftPane(
             pane("a", {{"recentLocalDirectories", Array{"/one", "relative/two", "~/three"}}})),
         [](const WindowState& w) {
             // A relative path drops out alone and "~" expands to the home folder, so two of the
             // three remain. An element of another type is treated more strictly: in the next case
             // the number 2 empties the whole list.
             const auto& recent = w.panes.at(left)[0].recentLocations;
             ASSERT_EQ(recent.size(), 2u);
             EXPECT_EQ(recent[0].rawValue(), "/one");
             EXPECT_EQ(recent[1], Path::userHome().appendingComponent("three"));
         }},
        {"recent locations holding a number",
         windowWithLeftPane(pane("a", {{"recentLocalDirectories", Array{"/one", 2}}})),
         [](const WindowState& w) { EXPECT_TRUE(w.panes.at(left)[0].recentLocations.empty()); }},
        {"a provider id without file data",
         windowWithLeftPane(pane("a", {{"fileSystemProviderId", "core.local"}, {"filePath", "/docs"}})),
         [](const WindowState& w) { EXPECT_EQ(pointerPath(w.panes.at(left)[0].ptr), "/start"); }},
        {"file data stored as text",
         windowWithLeftPane(pane(
             "a", {{"fileSystemProviderId", "core.local"}, {"fileData", "/docs"}, {"filePath", "/docs"}})),
         [](const WindowState& w) { EXPECT_EQ(pointerPath(w.panes.at(left)[0].ptr), "/start"); }},
        {"the older local path",
         windowWithLeftPane(pane("a", {{"localDirectoryAbsolutePath", "/old/place"}})),
         [](const WindowState& w) {
             // The cast shows that the file is already resolved while reading, not kept as data
             // for later. The test adds no such folder to m_local, so the path need not exist.
             const auto* resolved = dynamic_cast<const ResolvedFilePointer*>(w.panes.at(left)[0].ptr.get());
             ASSERT_TRUE(resolved);
             EXPECT_EQ(resolved->file.path().rawValue(), "/old/place");
             EXPECT_TRUE(resolved->isLocal());
         }},
    };
    for (const auto& item : cases) {
        // Names the case in each failure, including those raised inside its lambda.
        SCOPED_TRACE(item.what);
        item.expect(WindowState::fromDictionary(item.window, m_context));
    }
}

// Texts that are too few or too many, an element of another type, or a bare text instead of an
// array all read as no last action.
TEST_F(TovraStateTest, LastActionIsExactlyTwoTexts) {
    const struct {
        DefaultsValue stored;
        std::optional<TovraState::LastActionInfo> expected;
    } cases[] = {
        {Array{"core.copy", "co"}, TovraState::LastActionInfo{"core.copy", "co"}},
        {Array{"core.copy"}, std::nullopt},
        {Array{}, std::nullopt},
        {Array{"core.copy", "co", "x"}, std::nullopt},
        {Array{"core.copy", 1}, std::nullopt},
        {"core.copy", std::nullopt},
    };
    for (const auto& item : cases) {
        // The raw value is put under the key directly, since setValue() could not produce the
        // malformed forms.
        store().set("core.lastActionInfo", item.stored);
        EXPECT_EQ(TovraState::lastActionInfo().value(), item.expected) << testing::PrintToString(item.stored);
    }
    TovraState::lastActionInfo().setValue(std::nullopt);
    // Clearing the value stores an empty array instead of removing the key. The table above shows
    // that an empty array reads back as no action.
    EXPECT_EQ(store().object("core.lastActionInfo"), DefaultsValue(Array{}));
}

TEST_F(TovraStateTest, PanePointersResolveThroughTheirProviders) {
    m_local->addFolder("/home/docs");
    m_archive->addFolder("/inner");
    // Uses one text both as the provider's bytes and as the shown path. A case where the two must
    // differ has to build its dictionary itself, as localRefused does below.
    const auto read = [&](const std::string& providerId, const std::string& data) {
        const auto window = WindowState::fromDictionary(
            windowWithLeftPane(pane(
                "a", {{"fileSystemProviderId", providerId}, {"fileData", bytes(data)}, {"filePath", data}})),
            m_context);
        return window.panes.at(left)[0].ptr;
    };

    const auto local = read("core.local", "/home/docs");
    const auto* resolved = dynamic_cast<const ResolvedFilePointer*>(local.get());
    ASSERT_TRUE(resolved) << "the local provider restores the file at once";
    EXPECT_EQ(resolved->file, m_local->file("/home/docs"));

    const auto other = read("core.archive", "/inner");
    // The pointer keeps the provider id and the bytes, and the file is looked up when
    // deserialize() is called.
    const auto* stored = dynamic_cast<const StoredFilePointer*>(other.get());
    ASSERT_TRUE(stored) << "other providers are asked when the pane loads";
    EXPECT_FALSE(stored->isLocal());
    EXPECT_EQ(stored->path().rawValue(), "/inner");
    // Both providers named "core.archive" could read these bytes, one into m_archive and one into
    // m_local. A result from m_archive shows that the order in which they were added decides.
    EXPECT_EQ(stored->deserialize(), m_archive->file("/inner")) << "the first provider with the id wins";
    // Serializing gives back the stored id and bytes, so a pane that was not resolved can be saved
    // again without loss.
    EXPECT_EQ(stored->serialize(), (SerializedFilePointer{"core.archive", bytes("/inner")}));

    // No provider has this id. The pane still keeps its pointer and can show its path, but there
    // is no file to resolve.
    const auto missing = read("plugin.gone", "/x");
    ASSERT_TRUE(dynamic_cast<const StoredFilePointer*>(missing.get()));
    EXPECT_EQ(missing->deserialize(), std::nullopt);
    EXPECT_EQ(missing->path().rawValue(), "/x");

    const auto unreadable = read("core.local", "relative");
    // The shown path is needed too: when it does not parse, the pane goes to the default location
    // even though file data is present.
    EXPECT_EQ(pointerPath(unreadable), "/start") << "a file path that does not parse";
    // Here the shown path parses and only the bytes are refused, so the pointer is kept and not
    // replaced by "/start".
    const auto localRefused =
        WindowState::fromDictionary(windowWithLeftPane(pane("a", {{"fileSystemProviderId", "core.local"},
                                                                  {"fileData", bytes("not a path")},
                                                                  {"filePath", "/shown"}})),
                                    m_context);
    const auto* kept = dynamic_cast<const StoredFilePointer*>(localRefused.panes.at(left)[0].ptr.get());
    ASSERT_TRUE(kept) << "local data the provider cannot read is kept for later";
    EXPECT_TRUE(kept->isLocal());
}

// Compares a pane read back with the one written. Both must hold a pointer, since serialize() is
// called on it without a check.
void expectSamePane(const SavedPane& read, const SavedPane& written) {
    EXPECT_EQ(read.id, written.id);
    // Checked against left, not against the written pane: the third pane below is written with
    // right, under the key "right", and still reads as left. Code that needs the side of a read
    // pane must take it from the key.
    EXPECT_EQ(read.position, left) << "the side is the key of the panes dictionary, not a field";
    EXPECT_EQ(pointerPath(read.ptr), pointerPath(written.ptr));
    // The serialized form is compared because the objects themselves are different ones, and the
    // path alone would not show a changed provider id or changed bytes.
    EXPECT_EQ(read.ptr->serialize(), written.ptr->serialize());
    EXPECT_EQ(read.showHiddenFiles, written.showHiddenFiles);
    EXPECT_EQ(read.columns, written.columns);
    EXPECT_EQ(read.orderingColumn, written.orderingColumn);
    EXPECT_EQ(read.orderingIsAscending, written.orderingIsAscending);
    EXPECT_EQ(read.orderingShowFoldersOnTop, written.orderingShowFoldersOnTop);
    EXPECT_EQ(read.displayMode, written.displayMode);
    EXPECT_EQ(read.recentLocations, written.recentLocations);
    EXPECT_EQ(read.isTerminalVisible, written.isTerminalVisible);
    EXPECT_EQ(read.nameToSelect, written.nameToSelect);
}

TEST_F(TovraStateTest, WindowsRoundTripThroughTheStoreFile) {
    // A valid two-byte UTF-8 letter followed by two bytes that cannot occur in UTF-8. A conversion
    // to Unicode text on the way would change the name.
    const std::string oddName = "/home/caf\xc3\xa9/\xff\xfe";
    SavedPane first = SavedPane::make("first", left, m_context);
    first.ptr = std::make_shared<ResolvedFilePointer>(m_local->file(oddName));
    // From here on the fields get values other than those a missing field reads as, so a field
    // lost in writing shows up as a difference.
    first.showHiddenFiles = true;
    first.columns = "|permissions:75";
    first.orderingColumn = "modified";
    first.orderingIsAscending = false;
    first.displayMode = "2columns";
    first.recentLocations = {Path::get("/a"), Path::get(oddName)};
    first.isTerminalVisible = true;
    first.nameToSelect = "report.txt";
    SavedPane second = SavedPane::make("second", left, m_context);
    // Refers to the archive by id and bytes and is not resolved before writing, so this covers
    // saving a pane that was never loaded.
    second.ptr = std::make_shared<StoredFilePointer>("core.archive", bytes("/inner"), Path::get("/inner"),
                                                     m_extensions);
    // Left as made, to cover the default location and the absent name to select.
    SavedPane third = SavedPane::make("third", right, m_context);

    WindowState window;
    // Fractional and whole numbers are mixed on purpose, as both must come back with the same
    // value.
    window.x = 10.5;
    window.y = 20;
    window.width = 800;
    window.height = 600.25;
    window.isFullScreen = true;
    window.separatorPosition = 37;
    window.activePosition = right;
    window.panes = {{left, {first, second}}, {right, {third}}};
    window.activeTabs = {{left, 1}, {right, 0}};
    // Has no active tabs, unlike the first window; the check on windows[1] depends on that.
    WindowState other = WindowState::makeDefault(m_context);

    TovraState::windowConfiguration().setValue({window, other});
    // Reopening between write and read makes the checks below cover what was stored, not the
    // objects built above.
    reopen();
    const auto windows = TovraState::windowConfiguration().value();
    // Stops here when a window is missing, since both are accessed by index below.
    ASSERT_EQ(windows.size(), 2u);
    const WindowState& read = windows[0];
    EXPECT_EQ(read.x, 10.5);
    EXPECT_EQ(read.y, 20);
    EXPECT_EQ(read.width, 800);
    EXPECT_EQ(read.height, 600.25);
    EXPECT_TRUE(read.isFullScreen);
    EXPECT_EQ(read.separatorPosition, 37);
    EXPECT_EQ(read.activePosition, right);
    EXPECT_EQ(read.activeTabs, window.activeTabs);
    ASSERT_EQ(paneIds(read, left), (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(paneIds(read, right), (std::vector<std::string>{"third"}));
    expectSamePane(read.panes.at(left)[0], first);
    expectSamePane(read.panes.at(left)[1], second);
    expectSamePane(read.panes.at(right)[0], third);
    EXPECT_EQ(windows[1].activeTabs, (std::map<TabPosition, std::int64_t>{{left, 0}, {right, 0}}))
        << "a window without active tabs reads both sides as 0";

    // Looks past the accessors at the raw stored form, which a round trip alone cannot pin down.
    const auto stored = store().object("core.windowConfiguration");
    ASSERT_TRUE(stored);
    const auto& firstPane = stored->get<Array>()
                                ->at(0)
                                .get<Dictionary>()
                                ->at("panes")
                                .get<Dictionary>()
                                ->at("left")
                                .get<Array>()
                                ->at(0);
    // The older flat array carried this field; the form written now leaves it out, as the key
    // holds the side.
    EXPECT_EQ(firstPane.get<Dictionary>()->count("position"), 0u);
    // The same path is stored twice: as the provider's bytes, from which the file is restored, and
    // as text for showing it. Both keep the bytes that are not UTF-8.
    EXPECT_EQ(firstPane.get<Dictionary>()->at("fileData"), DefaultsValue(bytes(oddName)));
    EXPECT_EQ(firstPane.get<Dictionary>()->at("filePath"), DefaultsValue(oddName));
    const auto& thirdPane = stored->get<Array>()
                                ->at(0)
                                .get<Dictionary>()
                                ->at("panes")
                                .get<Dictionary>()
                                ->at("right")
                                .get<Array>()
                                ->at(0);
    // An absent name is written as an empty text, not left out.
    EXPECT_EQ(thirdPane.get<Dictionary>()->at("nameToSelect"), DefaultsValue(""));
}

TEST_F(TovraStateTest, DefaultWindowShowsTheDefaultLocationWithTheConfiguredTableDefaults) {
    const WindowState window = WindowState::makeDefault(m_context);
    EXPECT_EQ(window.separatorPosition, 50);
    // Stays empty in memory; the zeros for both sides appear only once the window has been stored
    // and read.
    EXPECT_TRUE(window.activeTabs.empty());
    // The panes of a default window take the name of their side as id.
    ASSERT_EQ(paneIds(window, left), std::vector<std::string>{"left"});
    ASSERT_EQ(paneIds(window, right), std::vector<std::string>{"right"});
    const SavedPane& pane = window.panes.at(right)[0];
    EXPECT_EQ(pane.position, right);
    EXPECT_EQ(pointerPath(pane.ptr), "/start");
    // Here all the configured table defaults apply, including the hidden files, the direction and
    // the folders on top that a stored pane with missing fields does not take.
    EXPECT_TRUE(pane.showHiddenFiles);
    EXPECT_EQ(pane.columns, "<extension:60");
    EXPECT_EQ(pane.orderingColumn, "size");
    EXPECT_FALSE(pane.orderingIsAscending);
    EXPECT_FALSE(pane.orderingShowFoldersOnTop);

    const SavedPane made = SavedPane::make("new", right, m_context);
    EXPECT_EQ(made.position, right);
    EXPECT_FALSE(made.showHiddenFiles) << "only a window made from a pointer takes the hidden-file default";
    EXPECT_TRUE(made.orderingIsAscending);
    // Asks for the pointer through the context, which gives the configured default location for a
    // pane that was given none.
    EXPECT_EQ(pointerPath(made.resolvedPointer(m_context)), "/start");
}

TEST_F(TovraStateTest, ResetAllKeepsTheBetaFlag) {
    // Each value is first set to something other than what it reads as after a reset, since
    // otherwise a reset that did nothing would pass.
    TovraState::launchedBefore().setValue(true);
    TovraState::supportPromptLaunches().setValue(6);
    TovraState::isBetaUser().setValue(true);
    TovraState::lastActionInfo().setValue(TovraState::LastActionInfo{"core.copy", "co"});
    TovraState::terminalHeight().setValue(180);
    TovraState::windowConfiguration().setValue({WindowState::makeDefault(m_context)});

    TovraState::resetAll();
    // The store is reopened after the reset, so the old values must be gone from what was saved
    // too.
    reopen();
    EXPECT_FALSE(TovraState::launchedBefore().value());
    EXPECT_EQ(TovraState::supportPromptLaunches().value(), 0);
    EXPECT_EQ(TovraState::lastActionInfo().value(), std::nullopt);
    EXPECT_EQ(TovraState::terminalHeight().value(), 0);
    EXPECT_TRUE(TovraState::windowConfiguration().value().empty());
    // The one value set above that the reset leaves alone.
    EXPECT_TRUE(TovraState::isBetaUser().value());
}

} // namespace
} // namespace tovra
