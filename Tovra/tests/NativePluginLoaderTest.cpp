/*
 * Loads plug-in modules from folders that the tests fill themselves, and checks the entries that
 * come back together with the lines written to the log. The entries of one plug-in form a run: its
 * record, then the plug-in object, then its components in the plug-in's own order. Built modules
 * are copied into a temporary folder under the names a test needs, and a log capture is opened
 * before the load so that its lines can be compared whole. The later tests build the core plug-in
 * directly and hold its components against one table of types, where the position counts too.
 */
#include "Tovra/Plugins/NativePluginLoader.h"

#include "Platform/Log/Log.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Actions/CoreActionProvider.h"
#include "Tovra/Actions/Gadgets/GadgetActionProvider.h"
#include "Tovra/Actions/Open/CoreOpenWithHandlerContributor.h"
#include "Tovra/Config/CoreConfigurationSliceProvider.h"
#include "Tovra/FileSystems/DiskUsageContextMenuItemProvider.h"
#include "Tovra/FileSystems/DiskUsageStatusListModelHandler.h"
#include "Tovra/Panes/CoreLazyDataProvider.h"
#include "Tovra/Panes/FileInformationListModelHandler.h"
#include "Tovra/Panes/FreeSpaceListModelHandler.h"
#include "Tovra/Panes/SelectedCountListModelHandler.h"
#include "Tovra/Panes/WindowTitleHandler.h"
#include "Tovra/Plugins/PluginSource.h"
#include "Tovra/Shell/CorePlugin.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/PaneTerminalProvider.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// The test modules, as the build made them.
std::string builtModule(const std::string& name) {
    return std::string(TOVRA_TEST_MODULE_FOLDER) + "/" + name + ".plugin";
}

// Eleven things lie in the folder, and one of them is a plug-in to load. Good gives four entries:
// record, plug-in and two components. Five modules are ignored with a reason and Good is reported,
// which makes six lines; the two misnamed copies, the two broken files and the folder must add
// neither an entry nor a line.
TEST(NativePluginLoader, LoadsGoodModulesAndNamesWhyOthersAreIgnored) {
    test::TempFolder folder;
    for (const char* name : {"Good", "NoFactory", "OtherTag", "NoTag", "NotPlugin", "Throws"})
        fs::copy_file(builtModule(name), folder / (std::string(name) + ".plugin"));
    // Both are copies of a module that loads, so only their names can keep them out: the suffix is
    // matched with its case, and it must end the name.
    fs::copy_file(builtModule("Good"), folder / "X.Plugin");
    fs::copy_file(builtModule("Good"), folder / "Good.plugin.off");
    folder.write("junk.plugin", "not a shared object\n");
    // The start of a module whose section headers are cut off: no module, as the dynamic loader would say.
    const std::string good = test::readFile(builtModule("Good"));
    // The module has to be longer than 4096 bytes: substr gives the whole text of a shorter one,
    // and cut.plugin would then be one more good module.
    folder.write("cut.plugin", good.substr(0, 4096));
    // A folder whose whole name is the suffix: a match by name alone is not enough to load it.
    fs::create_directory(folder / ".plugin");

    platform::ScopedLogCapture log;
    const auto entries = NativePluginLoader::loadPluginModules(folder.path());

    ASSERT_EQ(entries.size(), 4u);
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // entry fails the assertion below.
    const auto* record = std::any_cast<NativePlugin>(&entries[0]);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->modulePath, folder / "Good.plugin");
    const auto* plugin = std::any_cast<std::shared_ptr<Plugin>>(&entries[1]);
    ASSERT_TRUE(plugin);
    // The same object, not a second instance: the record and the entry after it share one plug-in.
    EXPECT_EQ(*plugin, record->plugin);
    EXPECT_EQ((*plugin)->name(), "Good");
    EXPECT_TRUE(extensionOf(entries[1]));
    EXPECT_TRUE(extensionOf(entries[2]));
    EXPECT_TRUE(extensionOf(entries[3]));

    // A folder is listed in no promised order, so the lines are sorted before they are compared.
    // "Ignoring" sorts before "Loaded", and NoTag before NotPlugin, as a capital T sorts before a
    // small t.
    auto lines = log.sink().texts();
    std::sort(lines.begin(), lines.end());
    const std::string ignoring = "Ignoring plugin " + folder.path() + "/";
    // OtherTag and NoTag abort as they load: their tags were read from their files, never loaded.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], ignoring + "NoFactory.plugin: plugin must be of 'NSObject' type, got nil");
    EXPECT_EQ(lines[1], ignoring + "NoTag.plugin: built for another Tovra");
    EXPECT_EQ(
        lines[2],
        ignoring +
            "NotPlugin.plugin: plugin must be of 'Plugin' type, got (anonymous namespace)::TestComponent");
    EXPECT_EQ(lines[3], ignoring + "OtherTag.plugin: built for another Tovra");
    EXPECT_EQ(lines[4], ignoring + "Throws.plugin: the factory failed");
    // Named by its module, never by where the object happens to lie in memory.
    EXPECT_EQ(lines[5], "Loaded plugin Good (Good.plugin)");
}

// A missing folder, an empty path and a missing module are ordinary cases: the result is empty or
// false, and the log gets no line for them.
TEST(NativePluginLoader, AFolderThatCannotBeListedGivesNothingAndSaysNothing) {
    platform::ScopedLogCapture log;
    EXPECT_TRUE(NativePluginLoader::loadPluginModules("/nonexistent/PlugIns").empty());
    EXPECT_TRUE(NativePluginLoader::loadPluginModules("").empty());
    EXPECT_FALSE(NativePluginLoader::loadPluginModule(builtModule("Missing")));
    EXPECT_TRUE(log.sink().texts().empty());
}

// A FIFO, a device or a link to either is skipped without being opened: opening a FIFO waits for a
// writer, and start-up with it. Should a load wait all the same, the check opens the FIFOs for writing
// after the wait limit until it ends, so that the test fails rather than hangs.
TEST(NativePluginLoader, FifosDevicesAndLinksToThemAreSkippedWithoutWaiting) {
    test::TempFolder folder;
    fs::copy_file(builtModule("Good"), folder / "Good.plugin");
    ASSERT_EQ(::mkfifo((folder / "fifo.plugin").c_str(), 0600), 0);
    // The name lacks the suffix, so the loader can come to this FIFO only through link.plugin.
    ASSERT_EQ(::mkfifo((folder / "target").c_str(), 0600), 0);
    fs::create_symlink(folder / "target", folder / "link.plugin");
    fs::create_symlink("/dev/null", folder / "null.plugin");
    fs::create_symlink("/dev/zero", folder / "zero.plugin");

    platform::ScopedLogCapture log;
    // The load runs on its own thread so that this one can time it. The lambda holds folder by
    // reference, so the load must end before the test returns.
    auto loading =
        std::async(std::launch::async, [&] { return NativePluginLoader::loadPluginModules(folder.path()); });
    // Noted before the loop below can free a waiting load: a load that ended only because of the
    // loop still counts as one that waited.
    const bool done = loading.wait_for(platform::test::waitLimit) == std::future_status::ready;
    // Opening a FIFO for writing without blocking fails while nobody reads it, so an open succeeds
    // only when a reader is there, and the close then gives that reader its end of file. A load
    // that is already done ends the loop before its body runs.
    while (loading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        for (const char* fifo : {"fifo.plugin", "target"})
            if (const int writer = ::open((folder / fifo).c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
                ::close(writer);
    // The result is taken before the first assertion can return: the future of std::async waits in
    // its destructor, so leaving with a load still held would hang the test.
    const auto entries = loading.get();
    ASSERT_TRUE(done) << "the load waited on a FIFO";
    ASSERT_EQ(entries.size(), 4u);
    const auto* record = std::any_cast<NativePlugin>(&entries[0]);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->modulePath, folder / "Good.plugin");
    EXPECT_EQ(log.sink().texts(), std::vector<std::string>{"Loaded plugin Good (Good.plugin)"});
}

TEST(NativePluginLoader, TheFolderIsBesideTheProgramUnlessTheEnvironmentNamesOne) {
    const char* saved = std::getenv("TOVRA_PLUGINS");
    // The value is copied because setenv and unsetenv may make the pointer from getenv invalid.
    // After that the pointer itself serves only to tell a variable that was set, even to nothing,
    // from one that was not.
    const std::string savedValue = saved ? saved : "";
    unsetenv("TOVRA_PLUGINS");
    const auto program = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(NativePluginLoader::pluginFolder(), (program.parent_path() / "PlugIns").string());
    setenv("TOVRA_PLUGINS", "/somewhere/else", 1);
    EXPECT_EQ(NativePluginLoader::pluginFolder(), "/somewhere/else");
    if (saved)
        setenv("TOVRA_PLUGINS", savedValue.c_str(), 1);
    else
        unsetenv("TOVRA_PLUGINS");
}

// False for a null extension as well, since the cast of a null pointer gives null.
template <class T> bool is(const std::shared_ptr<Extension>& extension) {
    return std::dynamic_pointer_cast<T>(extension) != nullptr;
}

// The core plug-in's components as the plug-in is documented to list them, one row per position.
struct CoreComponentRow {
    // Used only in the message of a failed match.
    const char* name;
    bool (*matches)(const std::shared_ptr<Extension>&);
};
// The order of the rows is part of what is tested: a component added to the plug-in needs its row
// at the same position. Both tests below take the expected count from here, eleven without a
// terminal provider.
const CoreComponentRow coreComponentTable[] = {
    {"CoreActionProvider", is<CoreActionProvider>},
    {"GadgetActionProvider", is<GadgetActionProvider>},
    {"CoreOpenWithHandlerContributor", is<CoreOpenWithHandlerContributor>},
    {"FreeSpaceListModelHandler", is<FreeSpaceListModelHandler>},
    {"CoreLazyDataProvider", is<CoreLazyDataProvider>},
    {"CoreConfigurationSliceProvider", is<CoreConfigurationSliceProvider>},
    {"FileInformationListModelHandler", is<FileInformationListModelHandler>},
    {"SelectedCountListModelHandler", is<SelectedCountListModelHandler>},
    {"DiskUsageContextMenuItemProvider", is<DiskUsageContextMenuItemProvider>},
    {"DiskUsageStatusListModelHandler", is<DiskUsageStatusListModelHandler>},
    {"WindowTitleHandler", is<WindowTitleHandler>},
};

TEST(NativePluginLoader, TheCorePluginComesAsItsRecordItselfAndItsComponentsInOrder) {
    // An empty environment brings no terminal provider, so the components are those of the table
    // and nothing more.
    auto core = std::make_shared<CorePlugin>(CorePlugin::Environment{});
    std::vector<std::any> entries;
    NativePluginLoader::appendEntries(NativePlugin{core, NativePluginLoader::programPath()}, entries);
    EXPECT_EQ(core->name(), "Tovra Core");
    EXPECT_EQ(core->url(), "");
    const auto components = core->components();
    // With eleven components this makes 13 entries, and component i lies at entry 2 + i.
    ASSERT_EQ(entries.size(), 2 + components.size());
    EXPECT_EQ(std::any_cast<NativePlugin>(entries[0]).modulePath,
              fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(std::any_cast<std::shared_ptr<Plugin>>(entries[1]), core);
    for (std::size_t i = 0; i < components.size(); ++i)
        EXPECT_EQ(extensionOf(entries[2 + i]), extensionOf(components[i])) << i;

    ASSERT_EQ(components.size(), std::size(coreComponentTable));
    for (std::size_t i = 0; i < components.size(); ++i) {
        const auto extension = extensionOf(components[i]);
        // The assertion has to stop a null here: the message of the next check calls description()
        // on the extension.
        ASSERT_TRUE(extension) << i + 1;
        EXPECT_TRUE(coreComponentTable[i].matches(extension))
            << "component " << i + 1 << " should be " << coreComponentTable[i].name << ", is "
            << extension->description();
    }
}

// The panes' terminal provider is the one component of its own on this desktop: it comes after the table.
class NoTerminals final : public PaneTerminalProvider, public CoreComponent {
public:
    // Null is enough, as the test below compares the provider object and asks it for no terminal.
    std::shared_ptr<PaneTerminal> makeTerminal(const std::shared_ptr<PaneContext>&, const Path&) override {
        return nullptr;
    }
};

TEST(NativePluginLoader, TheTerminalProviderFollowsTheCoreComponents) {
    const auto terminals = std::make_shared<NoTerminals>();
    // The provider is the fourth member of the environment; the others stay null.
    const CorePlugin core(CorePlugin::Environment{nullptr, nullptr, nullptr, terminals, nullptr});
    const auto components = core.components();
    // Eleven rows and the provider make twelve. Position 1 still holds the gadget provider, so
    // nothing was put in front, and the last component is the very object passed in.
    ASSERT_EQ(components.size(), std::size(coreComponentTable) + 1);
    EXPECT_TRUE(is<GadgetActionProvider>(extensionOf(components[1])));
    EXPECT_EQ(extensionOf(components.back()), terminals);
}

} // namespace
} // namespace tovra
