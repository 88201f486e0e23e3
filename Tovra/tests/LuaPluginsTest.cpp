/*
 * Tests the Lua plug-in host from finding scripts to calling what they declare. Many tests run
 * declarations in a state that TestPlugin sets up, build the plug-in from the shared builder and
 * call its components through the application's interfaces; the loader tests write files to a
 * temporary folder and load that. Failures inside a plug-in show up as log lines and a neutral
 * result, so a log capture stands around most calls. The script clock belongs to the whole
 * process, so a test that replaces it has to put the real one back. Results of asynchronous
 * functions arrive when the main queue is run.
 */
#include "Ostrel/values/LuaValues.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/LuaAction.h"
#include "Tovra/Plugins/LuaApiTables.h"
#include "Tovra/Plugins/LuaCall.h"
#include "Tovra/Plugins/LuaContextMenuItemProvider.h"
#include "Tovra/Plugins/LuaPlugin.h"
#include "Tovra/Plugins/LuaPluginBuilder.h"
#include "Tovra/Plugins/LuaPluginLoader.h"
#include "Tovra/Plugins/PluginCallNesting.h"
#include "Tovra/tests/ActionsByIdRepository.h"
#include "Tovra/tests/DialogTestSupport.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Configuration/ConfigurationKeyProvider.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/UI/ActionProvider.h"
#include "TovraApi/UI/ContextMenuItem.h"
#include "TovraApi/UI/ContextMenuItemProvider.h"
#include "TovraApi/UI/ListModelHandler.h"
#include "TovraApi/UI/OpenWithHandler.h"
#include "TovraApi/UI/OpenWithHandlerContributor.h"
#include "TovraApi/UI/OpenWithHandlerPriority.h"
#include "TovraApi/UI/StatusText.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "Vimbra/LuaVirtualMachineFactory.h"
#include "Vimbra/ScriptTimeLimit.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <variant>

namespace tovra {
namespace {

using ostrel::LuaVirtualMachine;
using test::TempFolder;

// A plug-in state set up as the loader sets one up, for running declarations and building the plug-in.
struct TestPlugin {
    // A folder stands for a folder plug-in, whose script reaches the declaration functions through
    // the tovra table until it calls expose; without one they are also put among the globals, as
    // for a single file. The body may use storage, builder and modalDepth although they are
    // declared after vm, since members are initialised before it runs. The memory limit is a
    // parameter so that a test can reach it quickly.
    explicit TestPlugin(std::optional<Path> folder = std::nullopt,
                        std::size_t memoryLimit = vimbra::kStateMemoryLimit)
        : vm(vimbra::makeLuaVirtualMachine(true, memoryLimit)) {
        builder->pluginDirectoryPath = folder;
        // The module search paths of a folder plug-in point into its folder; without a folder they
        // are empty.
        LuaPluginLoader::setPackagePaths(*vm, folder);
        // The tables are made before the functions are registered.
        createLuaApiTables(*vm);
        exposeContextToLua(*vm, nullptr, nullptr);
        // The same three objects go to build, so the function numbers stored during declarations
        // can be found again by the plug-in's later calls.
        registerLuaApi(*vm, storage, builder, modalDepth);
        if (!folder)
            exposeGlobals(*vm);
    }

    // The error text of a failing run (with its traceback), nothing on success.
    std::optional<std::string> run(const std::string& code) {
        const auto loaded = vm->loadString(code, "test");
        // A failed load leaves its message on the stack; popping it keeps the stack height that
        // tests compare before and after a call.
        if (const auto* failed = std::get_if<ostrel::LoadError>(&loaded)) {
            vm->pop();
            return failed->message;
        }
        // No arguments go in and no results come out, so a script that wants to show a value to a
        // test raises it as an error or leaves it in a global.
        const auto ran = vm->safeCallCollect(0, 0);
        if (const auto* failed = std::get_if<ostrel::CollectedError>(&ran))
            return failed->value.description();
        return std::nullopt;
    }

    ostrel::AnyLuaValue global(const char* name) { return vm->getGlobal(name); }

    // May be called again after further declarations in the same state; PluginFields does so and
    // gets the values of the later plugin call.
    std::shared_ptr<LuaPlugin> build() { return LuaPlugin::make(vm, storage, *builder, modalDepth); }

    std::shared_ptr<LuaVirtualMachine> vm;
    std::shared_ptr<FunctionStorage> storage = std::make_shared<FunctionStorage>();
    std::shared_ptr<LuaPluginBuilder> builder = std::make_shared<LuaPluginBuilder>();
    // Above zero means that a modal host function is open. Tests set it by hand to have calls
    // refused without showing a dialog.
    std::shared_ptr<std::int32_t> modalDepth = std::make_shared<std::int32_t>(0);
};

// Gives the action when the plug-in has a single component holding a single action, and null
// otherwise, so a surplus component is noticed as well. A component is a std::any that holds a
// shared_ptr to Extension exactly; any other content makes any_cast throw.
std::shared_ptr<Action> onlyAction(const LuaPlugin& plugin) {
    const auto components = plugin.components();
    if (components.size() != 1)
        return nullptr;
    const auto provider =
        std::dynamic_pointer_cast<ActionProvider>(std::any_cast<std::shared_ptr<Extension>>(components[0]));
    return provider && provider->actions().size() == 1 ? provider->actions()[0] : nullptr;
}

// The line break at the end lets further declarations be appended directly.
constexpr const char* kDemo = R"(plugin { id = "demo", name = "Demo", apiVersion = "2.0" }
)";

// --- Loading -----------------------------------------------------------------------------------------

struct LoadedFolder {
    std::vector<std::shared_ptr<LuaPlugin>> plugins;
    std::vector<std::string> log;
    // Titles in the order the alerts were raised; their texts are not kept.
    std::vector<std::string> alerts;

    // Looks for a fragment, because lines also carry paths, positions and tracebacks.
    bool logged(const std::string& text) const {
        return std::ranges::any_of(log,
                                   [&](const auto& line) { return line.find(text) != std::string::npos; });
    }
    // Sorted, since the order in which a folder is read is not fixed.
    std::vector<std::string> ids() const {
        std::vector<std::string> result;
        for (const auto& plugin : plugins)
            result.push_back(plugin->id());
        std::ranges::sort(result);
        return result;
    }
};

// Loads a folder at API version 2.2, with alerts recorded instead of shown. The log lines are
// copied out while the capture still lives; afterwards the result stands on its own and holds the
// loaded plug-ins.
LoadedFolder loadFolder(const std::string& folder) {
    platform::ScopedLogCapture capture;
    LoadedFolder loaded;
    LuaPluginLoader::Environment environment;
    environment.apiVersion = ApiVersion(2, 2);
    environment.presentAlert = [&loaded](const std::string& title, const std::string&) {
        loaded.alerts.push_back(title);
    };
    loaded.plugins = LuaPluginLoader::loadPlugins(Path::get(folder), environment);
    loaded.log = capture.sink().texts();
    return loaded;
}

// Uses tovra.plugin, which works for single files and for folders alike. The texts are put between
// single quotes as they are, so they must not contain one.
std::string declaring(const std::string& id, const std::string& apiVersion = "2.0") {
    return "tovra.plugin { id = '" + id + "', name = '" + id + "', apiVersion = '" + apiVersion + "' }\n";
}

// A line about a loaded plug-in's state that no call of its own carries (a host read that fails outside
// any call) names the plug-in.
TEST(LuaPluginLoader, TheStateOfALoadedPluginIsNamedInItsLines) {
    TempFolder folder;
    // The plug-in makes each read of an undefined global raise. A read by the host has no
    // protected call around it, and that is the failure this test is after.
    folder.write("named.lua",
                 declaring("named") + "setmetatable(_G, {__index = function() error('no such') end})");
    const auto loaded = loadFolder(folder.path());
    ASSERT_EQ(loaded.ids(), std::vector<std::string>{"named"});
    // Starts after loading, so the one line expected below is that of the host's read.
    platform::ScopedLogCapture capture;
    EXPECT_TRUE(loaded.plugins.front()->vm().getGlobal("missing").isNull());
    ASSERT_EQ(capture.sink().texts().size(), 1u);
    EXPECT_TRUE(
        capture.sink().texts().front().starts_with("[Plugin named] Lua error outside a protected call"))
        << capture.sink().texts().front();
}

// Goes through discovery and loading on the same folder, because the two leave out different
// things. Discovery goes by names and kinds: it takes .lua files, also with the suffix in
// capitals, and folders that hold an init.lua, and drops the text file, the folder x.lua without
// an init.lua and the dangling link. Loading then drops the FIFO and the oversized file when it
// reads them.
TEST(LuaPluginLoader, FindsFilesAndFoldersAndSkipsEverythingElse) {
    TempFolder folder;
    folder.write("Tool.LUA", declaring("tool"));
    folder.write("init.lua", declaring("top"));
    folder.write("notes.txt", declaring("notes"));
    folder.write("x.lua/readme", "");
    folder.write("withinit/init.lua", declaring("withinit"));
    ::symlink((folder / "gone.lua").c_str(), (folder / "dangling.lua").c_str());
    ASSERT_EQ(::mkfifo((folder / "pipe.lua").c_str(), 0600), 0);
    // 20 MiB, above the size that a script may have.
    folder.write("huge.lua", std::string(20 * 1024 * 1024, '-'));

    std::vector<std::string> found;
    // A folder plug-in is told apart by its folder's name, which keeps the two init.lua files
    // distinct.
    for (const auto& location : LuaPluginLoader::findPluginPaths(Path::get(folder.path())))
        found.push_back(location.script().name() +
                        (location.folder() ? " in " + location.folder()->name() : ""));
    std::ranges::sort(found);
    // The FIFO and the large file are plug-in locations; reading them is what skips them.
    EXPECT_EQ(found, (std::vector<std::string>{"Tool.LUA", "huge.lua", "init.lua", "init.lua in withinit",
                                               "pipe.lua"}));

    const auto loaded = loadFolder(folder.path());
    EXPECT_EQ(loaded.ids(), (std::vector<std::string>{"tool", "top", "withinit"}));
    // What is skipped is skipped without an alert.
    EXPECT_TRUE(loaded.alerts.empty());
    EXPECT_TRUE(loaded.logged("Loaded Lua plugin tool (tool)"));
}

TEST(LuaPluginLoader, MissingOrEmptyFolderGivesNothingAndSaysNothing) {
    TempFolder folder;
    // The first path is an empty folder, the second does not exist; the loader treats both as
    // having no plug-ins.
    for (const auto& path : {folder.path(), folder / "absent"}) {
        const auto loaded = loadFolder(path);
        EXPECT_TRUE(loaded.plugins.empty());
        EXPECT_TRUE(loaded.log.empty());
    }
}

TEST(LuaPluginLoader, FailuresAreLoggedWithTheirPathAndTheOthersLoad) {
    TempFolder folder;
    folder.write("demo.lua", kDemo);
    folder.write("broken.lua", "plugin {");
    // The declaration succeeds before the error is raised, and still the plug-in is left out: a
    // script has to run to its end.
    folder.write("raising.lua", declaring("raising") + "error('boom')");
    folder.write("silent.lua", "action { id = 'a', name = 'A', apply = function() end }");
    // Version 3.0 is above the 2.2 that loadFolder offers.
    folder.write("future.lua", declaring("future", "3.0"));
    folder.write("invalid.lua", "plugin { id = 'x', name = 'X', apiVersion = '1.0.0' }");

    const auto loaded = loadFolder(folder.path());
    EXPECT_EQ(loaded.ids(), (std::vector<std::string>{"demo"}));
    EXPECT_TRUE(loaded.logged("Loaded Lua plugin Demo (demo)"));
    EXPECT_TRUE(loaded.logged("Unable to load Lua plugin from path " + (folder / "broken.lua") + ": "));
    EXPECT_TRUE(loaded.logged("Unable to run Lua plugin from path " + (folder / "raising.lua") + ": "));
    EXPECT_TRUE(loaded.logged("boom"));
    EXPECT_TRUE(loaded.logged("Unable to run Lua plugin from path " + (folder / "invalid.lua") +
                              ": Invalid 'plugin()' declaration"));
    // No plugin(): dropped without a word; a refused version: the alert only.
    EXPECT_FALSE(loaded.logged("silent.lua"));
    EXPECT_FALSE(loaded.logged("future"));
    EXPECT_EQ(loaded.alerts.size(), 1u);
    // One line tells of demo being loaded, and one each comes from broken, raising and invalid.
    // The exact count is what shows that silent and future wrote nothing under some other wording.
    EXPECT_EQ(loaded.log.size(), 4u);
}

TEST(LuaPluginLoader, ScriptsAreReadOnlyAsBoundedRegularFiles) {
    TempFolder folder;
    // The lengths are given because the text holds zero bytes, at which a plain C string would
    // end: two bytes of byte order mark and then six letters of two bytes each.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("r\0e\0t\0u\0r\0n\0", 12);
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> expected;
    };
    // A script of exactly the limit is still accepted and one byte more is refused. Either byte
    // order mark is removed from the result.
    const Case cases[] = {
        {"plain", "return 1", "return 1"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBFreturn 1", "return 1"},
        {"UTF-16 converted", utf16, "return"},
        {"at the limit", std::string(LuaPluginLoader::kMaxScriptSize, ' '),
         std::string(LuaPluginLoader::kMaxScriptSize, ' ')},
        {"over the limit", std::string(LuaPluginLoader::kMaxScriptSize + 1, ' '), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto path = folder.write("script.lua", c.bytes);
        EXPECT_EQ(LuaPluginLoader::readScript(Path::get(path)), c.expected) << c.what;
    }
    // Three things that have a path but are no regular files follow: a FIFO, where a blocking open
    // would wait for a writer, an endless device, and a folder. None of them gives a script.
    ASSERT_EQ(::mkfifo((folder / "pipe.lua").c_str(), 0600), 0);
    EXPECT_EQ(LuaPluginLoader::readScript(Path::get(folder / "pipe.lua")), std::nullopt);
    EXPECT_EQ(LuaPluginLoader::readScript(Path::get("/dev/zero")), std::nullopt);
    EXPECT_EQ(LuaPluginLoader::readScript(Path::get(folder.path())), std::nullopt);
}

// The assertions run inside Lua, so no error from run means that the paths are as expected. A
// single file gets empty search paths and no pluginPath, while a folder gets patterns for its own
// modules.
TEST(LuaPluginLoader, PackagePathsOfFilesAndFolders) {
    TestPlugin single;
    EXPECT_EQ(single.run("assert(package.path == '' and package.cpath == '' and package.pluginPath == nil)"),
              std::nullopt);
    TestPlugin folder(Path::get("/x/Plugins/p"));
    EXPECT_EQ(folder.run("assert(package.path == '/x/Plugins/p/?.lua;/x/Plugins/p/?/init.lua')\n"
                         "assert(package.cpath == '/x/Plugins/p/?.so')\n"
                         "assert(package.pluginPath == '/x/Plugins/p')"),
              std::nullopt);
    // useRocks puts its tree in front of the paths that are there, with rocks as the default name,
    // so after the second call deps comes first. The find calls pass true for a plain search,
    // since the dots and question marks would otherwise be read as a pattern, and compare with 1
    // to require the very start.
    EXPECT_EQ(
        folder.run("tovra.useRocks()\n"
                   "assert(package.path == "
                   "'/x/Plugins/p/rocks/share/lua/5.4/?.lua;/x/Plugins/p/rocks/share/lua/5.4/?/init.lua;'"
                   " .. '/x/Plugins/p/?.lua;/x/Plugins/p/?/init.lua')\n"
                   "assert(package.cpath:find('/x/Plugins/p/rocks/lib/lua/5.4/?.so;', 1, true) == 1)\n"
                   "tovra.useRocks('deps')\n"
                   "assert(package.path:find('/x/Plugins/p/deps/share/lua/5.4/?.lua;', 1, true) == 1)"),
        std::nullopt);
    // An empty text stands in for a missing error, so the search fails if the call succeeded.
    EXPECT_NE(single.run("tovra.useRocks()")
                  .value_or("")
                  .find("'useRocks()' is not available for single-file plugins"),
              std::string::npos);
}

TEST(LuaPluginLoader, FolderPluginRequiresItsOwnModule) {
    TempFolder folder;
    // The id is taken from the helper module, so the plug-in can load as ask only if require found
    // the file beside init.lua.
    folder.write("ask/init.lua", "local helper = require('helper')\n"
                                 "tovra.plugin { id = helper.id, name = 'Ask', apiVersion = '2.2' }");
    folder.write("ask/helper.lua", "return { id = 'ask' }");
    const auto loaded = loadFolder(folder.path());
    EXPECT_EQ(loaded.ids(), (std::vector<std::string>{"ask"}));
}

// --- Declarations ------------------------------------------------------------------------------------

TEST(LuaPluginDeclaration, PluginFields) {
    TestPlugin plugin;
    // Without minApiVersion the declared apiVersion is the minimum, and missing optional texts get
    // their defaults.
    ASSERT_EQ(plugin.run("plugin({id = 'x', name = 'X', apiVersion = '1.0'})"), std::nullopt);
    auto built = plugin.build();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->id(), "x");
    EXPECT_EQ(built->minApiVersion(), ApiVersion(1, 0));
    EXPECT_EQ(built->author(), "Anonymous");
    EXPECT_EQ(built->email(), "");
    EXPECT_EQ(built->url(), "");
    EXPECT_TRUE(built->components().empty());

    // The second declaration replaces the first in the same builder. An unreadable minApiVersion
    // falls back to apiVersion, and an optional field of the wrong type, such as the number for
    // email, counts as missing instead of failing the declaration.
    ASSERT_EQ(plugin.run("plugin({id = 'y', name = 'Y', apiVersion = '2.1', minApiVersion = 'abc', "
                         "author = 'Ann', email = 5, url = 'u'})"),
              std::nullopt);
    built = plugin.build();
    EXPECT_EQ(built->id(), "y");
    EXPECT_EQ(built->minApiVersion(), ApiVersion(2, 1));
    EXPECT_EQ(built->author(), "Ann");
    EXPECT_EQ(built->email(), "");
    EXPECT_EQ(built->url(), "u");
}

TEST(LuaPluginDeclaration, ArgumentErrors) {
    struct Case {
        const char* code;
        const char* error;
    };
    // Two kinds of refusal appear here: a value of the right type with unusable content, such as
    // an empty id or a version that does not have two parts, gives an invalid declaration, while a
    // wrong type names the argument or field. print is refused as a callback because it is a C
    // function, and a function written in Lua is required. For configurationKey the last argument
    // is the block and the ones before it form the path.
    const Case cases[] = {
        {"plugin {id = 'x', name = 'X', apiVersion = '1'}", "Invalid 'plugin()' declaration"},
        {"plugin {id = 'x', name = 'X', apiVersion = '1.0.0'}", "Invalid 'plugin()' declaration"},
        {"plugin {id = '', name = 'X', apiVersion = '1.0'}", "Invalid 'plugin()' declaration"},
        {"plugin {id = 'x', name = 'X', apiVersion = 1.0}",
         "bad argument #1 to 'plugin' (field 'apiVersion': string expected, got number)"},
        {"plugin 'text'", "Unexpected value for parameter #1 'block'. Allowed types: table."},
        {"plugin({}, {})", "Unexpected argument count: 1 expected, got 2"},
        {"action {id = 'a', name = '', apply = function() end}", "Invalid 'action()' declaration"},
        {"action {id = 'a', name = 'A', apply = 'no'}",
         "bad argument #1 to 'action' (field 'apply': Lua function expected, got string)"},
        {"action {id = 'a', name = 'A', apply = print}",
         "bad argument #1 to 'action' (field 'apply': Lua function expected, got function)"},
        {"action {id = 'a', name = 'A'}",
         "bad argument #1 to 'action' (field 'apply': Lua function expected, got nil)"},
        {"tovra.openWithContributor {}",
         "bad argument #1 to 'openWithContributor' (Lua function expected, got table)"},
        {"tovra.listModelHandler(1)", "Unexpected value for parameter #1 'block'. Allowed types: table."},
        {"tovra.plugin(nil)", "Unexpected value for parameter #1 'block'. Allowed types: table."},
        {"contextMenuItemProvider(print)",
         "Unexpected value for parameter #1 'block'. Allowed types: table."},
        {"tovra.expose(1)", "Unexpected argument count: 0 expected, got 1"},
        {"tovra.parsePath(1)", "bad argument #1 to 'parsePath' (string expected, got number)"},
        {"tovra.mobdebug('9000')", "bad argument #1 to 'mobdebug' (integer expected, got string)"},
        {"tovra.mobdebug(1, 2)", "Unexpected argument count: [0, 1] expected, got 2"},
        {"configurationKey {description = 'd'}", "Unexpected argument count: 2 or more expected, got 1"},
        {"configurationKey('a', 1, {description = 'd'})",
         "Unexpected value for parameter #2 'path'. Allowed types: string."},
        {"configurationKey('a', 'b')", "Unexpected value for parameter #2 'block'. Allowed types: table."},
        {"configurationKey('a', 'b', 'c', 5)",
         "Unexpected value for parameter #4 'block'. Allowed types: table."},
    };
    for (const auto& c : cases) {
        // A new state for each row keeps one refused declaration from affecting the next.
        TestPlugin plugin;
        const auto error = plugin.run(c.code);
        ASSERT_TRUE(error) << c.code;
        // Just a part is compared, because the message also carries a position and a traceback.
        EXPECT_NE(error->find(c.error), std::string::npos) << c.code << " gave " << *error;
    }
}

// A clock that moves a second on every reading: the time limit is reached after a few checks.
std::chrono::steady_clock::time_point racingClock() {
    // The count goes on from test to test and so never steps back, as a steady clock may not;
    // being atomic, it gives readings from different threads distinct values.
    static std::atomic<std::int64_t> seconds{0};
    return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds.fetch_add(1)));
}

// A clock at which no time passes: only the memory cap ends a script that takes memory without end (the
// state's allocator reads the clock as it goes).
std::chrono::steady_clock::time_point frozenClock() {
    return {};
}

// A debugger on this machine: accepts one connection and plays its side of the conversation, keeping
// every line the plug-in sent.
class DebuggerListener {
public:
    // The zeroed address asks for port 0, so the system picks a free one, which getsockname then
    // reads back. The socket is bound but does not listen yet: until play or serve is called, a
    // connection to this port is refused.
    DebuggerListener() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    // The thread is joined before the socket is closed, because it may still be using it.
    ~DebuggerListener() {
        finish();
        ::close(m_socket);
    }
    // Does nothing when no thread was started or it was joined before, so a test may call it and
    // the destructor may call it again.
    void finish() {
        if (m_thread.joinable())
            m_thread.join();
    }
    int port() const { return m_port; }

    // Sends each command and reads the lines it expects after it (the number given).
    void play(std::vector<std::pair<std::string, int>> script) {
        ::listen(m_socket, 1);
        // Listening starts before the thread does, so a connection made right after play returns
        // waits in the queue even if accept has not been reached.
        m_thread = std::thread([this, script = std::move(script)] {
            const int peer = ::accept(m_socket, nullptr, nullptr);
            std::string buffer;
            for (const auto& [command, replies] : script) {
                ::send(peer, command.data(), command.size(), MSG_NOSIGNAL);
                // Lines are cut from the buffer, not from single reads, because one read may bring
                // half a line or several. If 200 OK and the start of the next line arrive
                // together, the first is recorded and the remainder stays for the next turn.
                for (int i = 0; i < replies; ++i) {
                    std::size_t end;
                    char chunk[256];
                    ssize_t n = 1;
                    while ((end = buffer.find('\n')) == std::string::npos &&
                           (n = ::recv(peer, chunk, sizeof chunk, 0)) > 0)
                        buffer.append(chunk, static_cast<std::size_t>(n));
                    // The connection ended before the line was complete, so the remaining replies
                    // of this command are given up.
                    if (end == std::string::npos)
                        break;
                    heard.push_back(buffer.substr(0, end));
                    buffer.erase(0, end + 1);
                }
            }
            ::close(peer);
        });
    }

    // Accepts one connection and has talk play on it; the connection closes once talk has returned.
    void serve(std::function<void(int peer)> talk) {
        ::listen(m_socket, 1);
        // talk runs on the thread; what it captures by reference has to live until finish has
        // joined it.
        m_thread = std::thread([this, talk = std::move(talk)] {
            const int peer = ::accept(m_socket, nullptr, nullptr);
            talk(peer);
            ::close(peer);
        });
    }

    // Filled by the thread without a lock, so it is read after finish.
    std::vector<std::string> heard;

private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

// tovra.mobdebug connects to the debugger on this machine, which sets a breakpoint, runs to it and steps.
TEST(LuaDebugger, BreakpointsAndStepsOverTheConnection) {
    // The debugger module is read from this folder.
    NodraFile::setResourceFolder(Path::get(TOVRA_RESOURCE_FOLDER));
    DebuggerListener debugger;
    debugger.play({{"SETB test 3\n", 1}, {"RUN\n", 2}, {"STEP\n", 2}, {"EXIT\n", 1}});
    TestPlugin plugin;
    EXPECT_EQ(plugin.run("tovra.mobdebug(" + std::to_string(debugger.port()) +
                         ")\nlocal a = 1\nlocal b = 2\nlocal c = 3\nlocal d = 4"),
              std::nullopt);
    debugger.finish();
    EXPECT_EQ(debugger.heard, (std::vector<std::string>{"200 OK", "200 OK", "202 Paused test 3", "200 OK",
                                                        "202 Paused test 4", "200 OK"}));
}

// Nothing listening is the script's error. The debugger module is Tovra's own, run from its file: the
// script's package.preload, require and searchers play no part, package and package.path stay as they were,
// and require gives no socket.
TEST(LuaDebugger, TheModuleIsTheHostsOwnAndLeavesPackageAlone) {
    NodraFile::setResourceFolder(Path::get(TOVRA_RESOURCE_FOLDER));
    // The listener is a temporary that is destroyed at the end of this statement, which leaves a
    // port number where nothing listens.
    const std::string closedPort = std::to_string(DebuggerListener().port());
    TestPlugin plugin;
    // Each replaced piece of package records its use in ran, so an empty list shows that the host
    // went past them.
    const auto error =
        plugin.run("ran = {}\n"
                   "package.preload.mobdebug = function() ran[#ran + 1] = 'preload' end\n"
                   "local own = require\n"
                   "require = function(name) ran[#ran + 1] = 'require' return own(name) end\n"
                   "table.insert(package.searchers, 1, function() ran[#ran + 1] = 'searcher' end)\n"
                   "tovra.mobdebug(" +
                   closedPort + ")");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("Could not connect to localhost:" + closedPort), std::string::npos) << *error;
    // Every row ends in an error, because that is how run hands a text back. The first expects 0
    // and two empty paths: nothing was recorded, and path and cpath are as before the call. The
    // last sets its own preload entry and calls the debugger again, to see that the entry
    // survives.
    const struct {
        std::string code;
        const char* error;
    } cases[] = {
        {"error(#ran .. ' ' .. package.path .. ' ' .. package.cpath)", "0  "},
        {"error(tostring(package.loaded.mobdebug))", "nil"},
        {"require('socket')", "module 'socket' not found"},
        {"assert(package.preload.socket == nil and package.loaded.socket == nil) error('none')", "none"},
        {"package.preload.socket = function() return 'mine' end\n"
         "pcall(tovra.mobdebug, " +
             closedPort +
             ")\n"
             "error((package.preload.socket()))",
         "mine"},
    };
    for (const auto& c : cases) {
        const auto failure = plugin.run(c.code);
        ASSERT_TRUE(failure) << c.code;
        EXPECT_NE(failure->find(c.error), std::string::npos) << c.code << " gave " << *failure;
    }
}

// The connection's functions, found among the upvalues of the module's hook, answer the module's own
// functions only: called by the script directly, through pcall or a coroutine, from a function that shares
// the module's upvalue, in a tail call, or from a chunk named as the module's file, each raises; trust
// takes no more functions once the module has run. The debugger heard only the module.
TEST(LuaDebugger, TheConnectionAnswersOnlyTheModule) {
    NodraFile::setResourceFolder(Path::get(TOVRA_RESOURCE_FOLDER));
    DebuggerListener debugger;
    // The first entry sends two commands at once and reads the two acknowledgements; the
    // breakpoint names a file that is not run, so nothing pauses. The second sends nothing and
    // waits for the line that respond sends at the end of the test.
    debugger.play({{"SETB nowhere 1\nRUN\n", 2}, {"", 1}});
    TestPlugin plugin;
    // walk starts from the hook function and follows upvalues that are functions, at most 255 for
    // each, the most a Lua function can have. A name that was already found is not entered again,
    // which also ends the recursion on functions that refer to each other. owner and index
    // remember where the socket upvalue sits, for upvaluejoin further down. They are globals, like
    // socket and respond, so that later runs in this state can use them.
    ASSERT_EQ(plugin.run("tovra.mobdebug(" + std::to_string(debugger.port()) +
                         ")\n"
                         "local found = {}\n"
                         "local function walk(f)\n"
                         "  for i = 1, 255 do\n"
                         "    local name, value = debug.getupvalue(f, i)\n"
                         "    if not name then return end\n"
                         "    if found[name] == nil then\n"
                         "      found[name] = value\n"
                         "      if name == 'socket' then owner, index = f, i end\n"
                         "      if type(value) == 'function' then walk(value) end\n"
                         "    end\n"
                         "  end\n"
                         "end\n"
                         "walk(debug.gethook())\n"
                         "socket, respond = found.socket, found.respond\n"
                         "assert(type(socket.receive) == 'function' and type(respond) == 'function')"),
              std::nullopt);
    const char* refused = "The debugger's socket is only for the debugger module of tovra.mobdebug";
    for (const char* name : {"connect", "send", "receive", "close", "trust"}) {
        SCOPED_TRACE(name);
        const std::string call = std::string("socket.") + name;
        // The second form first shows that pcall gets a failure and then calls again unprotected,
        // so that the text reaches run. The tail call replaces its caller's frame, the joined
        // function shares the very upvalue of the module, and the loaded chunk takes the source
        // name of the module's function. None of this makes the caller one of the module's own
        // functions.
        const std::string calls[] = {
            call + "('*l')",
            "assert(not pcall(" + call + ", 'x')) " + call + "('x')",
            "coroutine.wrap(" + call + ")('x')",
            "local function tail() return " + call + "('x') end\ntail()",
            "local mine\nlocal function joined() return mine end\n"
            "debug.upvaluejoin(joined, 1, owner, index)\n"
            "joined()." +
                std::string(name) + "('x')",
            "load('return " + call + "(...)', debug.getinfo(owner, 'S').source)('x')",
        };
        for (const std::string& code : calls) {
            const auto failure = plugin.run(code);
            ASSERT_TRUE(failure) << code;
            EXPECT_NE(failure->find(refused), std::string::npos) << code << " gave " << *failure;
        }
    }
    // The module's own function still reaches the debugger.
    EXPECT_EQ(plugin.run("respond('from the module')"), std::nullopt);
    // Joined before the comparison; a line sent by one of the refused calls would show up among
    // these three.
    debugger.finish();
    EXPECT_EQ(debugger.heard, (std::vector<std::string>{"200 OK", "200 OK", "from the module"}));
}

// A debugger that sends without end fails the script with the memory error once the state could hold no
// more, one that stops in the middle of a line with the time limit's, and so does one that takes nothing
// in while the module sends; the time limit stands still only while the debugger module waits for a
// command to begin.
TEST(LuaDebugger, ReadsAndSendsAreBoundedByTheStatesMemoryAndTheTimeLimit) {
    NodraFile::setResourceFolder(Path::get(TOVRA_RESOURCE_FOLDER));
    {
        DebuggerListener debugger;
        // No line break is sent, so the reader has to keep gathering one single line.
        debugger.serve([](int peer) {
            // 64 MiB at most, four times what the state may hold: a bound should the reader keep it all.
            const std::string chunk(1 << 16, 'x');
            for (int i = 0; i < 1024 && ::send(peer, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0; ++i) {
            }
        });
        // A cap of 16 MiB goes with a clock that stands still, so that the memory is what runs
        // out.
        TestPlugin plugin(std::nullopt, std::size_t(16) << 20);
        vimbra::setScriptClock(frozenClock);
        const auto error = plugin.run("tovra.mobdebug(" + std::to_string(debugger.port()) + ")");
        // Restored before the assertions, since a failing ASSERT leaves the test at once and the
        // clock is shared by the whole process.
        vimbra::setScriptClock(nullptr);
        ASSERT_TRUE(error);
        // The first line alone is compared; a traceback may follow it.
        EXPECT_EQ(error->substr(0, error->find('\n')), "not enough memory");
    }
    // One text breaks off inside its first command; the other completes SETB and then leaves RUN
    // without its line break.
    for (const char* sent : {"SETB test", "SETB test 3\nRUN"}) {
        SCOPED_TRACE(sent);
        DebuggerListener debugger;
        debugger.serve([sent](int peer) {
            ::send(peer, sent, std::strlen(sent), MSG_NOSIGNAL);
            char chunk[256];
            // Keeps the connection open and takes in the answers until the other end closes, so it
            // is the unfinished line that holds the script, not a closed socket.
            while (::recv(peer, chunk, sizeof chunk, 0) > 0) {
            }
        });
        TestPlugin plugin;
        vimbra::setScriptClock(racingClock);
        const auto error = plugin.run("tovra.mobdebug(" + std::to_string(debugger.port()) + ")");
        vimbra::setScriptClock(nullptr);
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(vimbra::kScriptTooLong), std::string::npos) << *error;
    }
    {
        SCOPED_TRACE("a debugger that reads nothing");
        // Commands without end, none of whose answers is read: the module's sends stop once the buffers
        // are full, and the time limit ends them (on the real clock: the reads must not meet it first).
        std::atomic<bool> ended{false};
        // Declared after ended, so its destructor joins the thread before the flag is gone.
        DebuggerListener debugger;
        debugger.serve([&ended](int peer) {
            // 4096 commands of seven bytes each, 28672 bytes to a send.
            const std::string commands = [] {
                std::string text;
                for (int i = 0; i < 4096; ++i)
                    text += "DELB *\n";
                return text;
            }();
            while (!ended && ::send(peer, commands.data(), commands.size(), MSG_NOSIGNAL) > 0) {
            }
        });
        TestPlugin plugin;
        const auto error = plugin.run("tovra.mobdebug(" + std::to_string(debugger.port()) + ")");
        // Set before the assertions, so the sending loop sees it whichever way this block is left.
        ended = true;
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(vimbra::kScriptTooLong), std::string::npos) << *error;
    }
}

TEST(LuaPluginDeclaration, ExposeCopiesTheDeclarationMembersOnly) {
    TestPlugin folder(Path::get("/p"));
    // In a folder plug-in the globals are missing until expose is called. It copies what the tovra
    // table holds at that moment, hence the replaced action, and it leaves out the members that
    // are no declarations: expose, parsePath and impl. An empty path gives nil rather than an
    // error.
    EXPECT_EQ(folder.run("assert(plugin == nil)\n"
                         "tovra.action = 'replaced'\n"
                         "tovra.expose()\n"
                         "assert(type(plugin) == 'function' and action == 'replaced')\n"
                         "assert(expose == nil and parsePath == nil and impl == nil)\n"
                         "assert(tostring(tovra.parsePath('/a/b')) == '/a/b')\n"
                         "assert(tovra.parsePath('') == nil)"),
              std::nullopt);
}

// Functions found in declarations are stored under numbers that start at 1 in each state, and the
// builder keeps just the number.
TEST(LuaPluginDeclaration, ActionsAndStoredFunctions) {
    TestPlugin first;
    TestPlugin second;
    const int top = first.vm->getTop();
    // print is no Lua function, so isApplicable is treated as absent and takes no number; that is
    // why the next free one below is 3 and not 4. The number given for menuName likewise counts as
    // absent, and the name takes its place.
    ASSERT_EQ(first.run(std::string(kDemo) +
                        "action { id = 'hello', name = 'Hello', apply = function() end }\n"
                        "action { id = 'two', name = 'Two', shortName = 'T', menuName = 5, "
                        "isApplicable = print, apply = function() end }"),
              std::nullopt);
    EXPECT_EQ(first.vm->getTop(), top);
    EXPECT_EQ(first.storage->nextId(), 3);
    // A second state counts from 1 on its own, so a number means something in its own state alone.
    ASSERT_EQ(second.run(std::string(kDemo) + "action { id = 'a', name = 'A', apply = function() end }"),
              std::nullopt);
    ASSERT_EQ(second.builder->actions.size(), 1u);
    EXPECT_EQ(second.builder->actions[0].apply, 1);

    const auto& actions = first.builder->actions;
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].apply, 1);
    EXPECT_EQ(actions[1].apply, 2);
    EXPECT_EQ(actions[1].isApplicable, kNoFunction);
    EXPECT_EQ(actions[1].shortName, "T");
    EXPECT_EQ(actions[1].menuName, "Two");

    const auto plugin = first.build();
    ASSERT_TRUE(plugin);
    const auto provider = std::dynamic_pointer_cast<ActionProvider>(
        std::any_cast<std::shared_ptr<Extension>>(plugin->components().at(0)));
    ASSERT_TRUE(provider);
    const auto hello = provider->actions().at(0);
    // The identifier joins the plug-in's id and the action's with a dot.
    EXPECT_EQ(hello->id(), "demo.hello");
    EXPECT_EQ(hello->shortName(), "Hello");
    EXPECT_EQ(hello->menuName(), "Hello");
    test::TwoPaneWindow window;
    // Without an isApplicable function the action counts as applicable.
    EXPECT_TRUE(hello->isApplicable(window.context()));
}

// --- Calls into actions --------------------------------------------------------------------------------

struct ActionCase {
    const char* what;
    // Lua source of the function, put into the declaration as it stands.
    const char* isApplicable;
    bool expected;
    const char* logged; // empty: nothing logged
};

TEST(LuaActionCalls, IsApplicableResults) {
    // The answer has to be a single boolean. The number 1 would be true to Lua and is refused all
    // the same, and so are no value and two values. A yield fails, since the host needs the answer
    // before it goes on. In the expected prefix the plug-in's id comes before the action's full
    // identifier, which itself starts with that id, hence demo.demo.hello.
    const ActionCase cases[] = {
        {"true", "function() return true end", true, ""},
        {"false", "function() return false end", false, ""},
        {"nothing", "function() end", false,
         "[Action demo.demo.hello] 'isApplicable()' failed: Expected a single result value, got 0"},
        {"two values", "function() return true, true end", false, "Expected a single result value, got 2"},
        {"a number", "function() return 1 end", false,
         "[Action demo.demo.hello] 'isApplicable()' failed: Boolean expected"},
        {"an error", "function() error('nope') end", false,
         "[Action demo.demo.hello] 'isApplicable()' failed: "},
        {"a yield", "function() coroutine.yield() end", false,
         "[Action demo.demo.hello] 'isApplicable()' failed: attempt to yield from outside a coroutine"},
        {"reads the context", "function(context) return context ~= nil end", true, ""},
    };
    test::TwoPaneWindow window;
    for (const auto& c : cases) {
        TestPlugin state;
        ASSERT_EQ(state.run(std::string(kDemo) + "action { id = 'hello', name = 'Hello', isApplicable = " +
                            c.isApplicable + ", apply = function() end }"),
                  std::nullopt);
        const auto plugin = state.build();
        const auto action = onlyAction(*plugin);
        ASSERT_TRUE(action);
        // Taken before the call, so a value left behind on the success or the failure path is
        // noticed.
        const int top = state.vm->getTop();
        platform::ScopedLogCapture capture;
        EXPECT_EQ(action->isApplicable(window.context()), c.expected) << c.what;
        EXPECT_EQ(state.vm->getTop(), top) << c.what;
        const auto lines = capture.sink().texts();
        if (std::string(c.logged).empty()) {
            EXPECT_TRUE(lines.empty()) << c.what;
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.what;
            // Some rows give the start of the line and others a part from its middle.
            EXPECT_TRUE(lines[0].starts_with(c.logged) || lines[0].find(c.logged) != std::string::npos)
                << c.what << ": " << lines[0];
        }
    }
}

TEST(LuaActionCalls, ApplySuspendedInAnAsynchronousMemberFinishesLaterSilently) {
    TestPlugin state;
    // The leading true makes the function asynchronous: a Lua call to it suspends, and the result
    // arrives through the main queue. The script gets 41 plus 1.
    state.vm->pushFunction(true, std::nullopt, [](std::int64_t value) { return value + 1; });
    state.vm->setGlobal("later");
    ASSERT_EQ(state.run(std::string(kDemo) +
                        "action { id = 'hello', name = 'Hello', apply = function() done = later(41) end }"),
              std::nullopt);
    const auto plugin = state.build();
    const auto action = onlyAction(*plugin);
    test::TwoPaneWindow window;
    const int top = state.vm->getTop();
    platform::ScopedLogCapture capture;
    action->apply(window.context());
    // apply has returned while the script is still waiting.
    EXPECT_TRUE(state.global("done").isNull());
    // Runs the main queue until the script has gone on; the wait limit ends it if that does not
    // happen.
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return !state.global("done").isNull(); },
                                                       platform::test::waitLimit));
    EXPECT_EQ(state.global("done").as<std::int64_t>(), 42);
    EXPECT_EQ(state.vm->getTop(), top);
    EXPECT_TRUE(capture.sink().texts().empty());
}

// What an apply does after it suspended in an asynchronous member is logged under the action's id: a
// failure, and the result that nobody takes when the script closed the waiting coroutine meanwhile (which
// then reads as dead, as a closed coroutine does).
TEST(LuaActionCalls, WhatASuspendedApplyDoesLaterIsLoggedUnderItsId) {
    TestPlugin state;
    state.vm->pushFunction(true, std::nullopt, [](std::int64_t value) { return value + 1; });
    state.vm->setGlobal("later");
    // The actions share one state through globals: wait leaves its coroutine in waiting, and close
    // shuts that coroutine while its result is still on the way.
    ASSERT_EQ(
        state.run(std::string(kDemo) +
                  "action { id = 'fail', name = 'Fail', apply = function() later(1) error('after the wait') "
                  "end }\n"
                  "action { id = 'wait', name = 'Wait', apply = function() waiting = coroutine.running() "
                  "done = later(41) end }\n"
                  "action { id = 'close', name = 'Close', apply = function() closed = "
                  "coroutine.close(waiting) end }"),
        std::nullopt);
    const auto plugin = state.build();
    ASSERT_EQ(plugin->components().size(), 1u);
    const auto provider = std::dynamic_pointer_cast<ActionProvider>(
        std::any_cast<std::shared_ptr<Extension>>(plugin->components().front()));
    ASSERT_TRUE(provider);
    ASSERT_EQ(provider->actions().size(), 3u);
    test::TwoPaneWindow window;
    platform::ScopedLogCapture capture;

    provider->actions()[0]->apply(window.context());
    // The failure comes after the resumption, so the log stays empty until the main queue has run.
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !capture.sink().texts().empty(); },
                                                       platform::test::waitLimit));
    const std::string failed = capture.sink().texts().front();
    EXPECT_TRUE(failed.starts_with("[Action demo.demo.fail] 'apply()' failed: ")) << failed;
    EXPECT_NE(failed.find("after the wait"), std::string::npos) << failed;

    // The completion is posted to the main queue, which runs only once both calls have returned.
    provider->actions()[1]->apply(window.context());
    provider->actions()[2]->apply(window.context());
    // coroutine.close gives true for a suspended coroutine that is closed without an error.
    EXPECT_EQ(state.global("closed").as<bool>(), true);
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return capture.sink().texts().size() == 2; },
                                                       platform::test::waitLimit));
    EXPECT_EQ(capture.sink().texts()[1], "[Action demo.demo.wait] 'apply()' failed: Dropped the result of "
                                         "'fn()': the coroutine that waited for it was closed");
    // The assignment after the wait did not run.
    EXPECT_TRUE(state.global("done").isNull());
    EXPECT_EQ(state.run("assert(coroutine.status(waiting) == 'dead', coroutine.status(waiting))"),
              std::nullopt);
}

// Puts a clock that stands still in the time limit's place while it lives: the limit is never reached.
struct StillScriptClock {
    StillScriptClock() {
        // The lambda captures nothing, so it can serve as a plain function.
        vimbra::setScriptClock([] { return std::chrono::steady_clock::time_point(); });
    }
    // Puts the real clock back on every way out of the scope, a failed ASSERT included.
    ~StillScriptClock() { vimbra::setScriptClock(nullptr); }
    // A copy would put the real clock back when it is destroyed, while the original still counts
    // on the other one.
    StillScriptClock(const StillScriptClock&) = delete;
    StillScriptClock& operator=(const StillScriptClock&) = delete;
};

// An action that exhausts its state's memory fails with Lua's memory error, logged under its id, and the
// plug-in's next call runs once the memory is garbage. A small cap and a clock that stands still keep the
// time limit out of the way on a slow machine.
TEST(LuaActionCalls, ApplyThatExhaustsTheMemoryFails) {
    const StillScriptClock clock;
    TestPlugin state(std::nullopt, std::size_t(8) * 1024 * 1024);
    // done tells the two calls apart: the first sets it to 1 and fills the table until the memory
    // is used up, the second finds it at 2 and returns at once.
    ASSERT_EQ(state.run(std::string(kDemo) +
                        "action { id = 'grow', name = 'Grow', apply = function() done = (done or 0) + 1\n"
                        "    if done > 1 then return end\n"
                        "    local t = {} for i = 1, 1e12 do t[i] = {i, tostring(i)} end end }"),
              std::nullopt);
    const auto plugin = state.build();
    const auto action = onlyAction(*plugin);
    test::TwoPaneWindow window;
    platform::ScopedLogCapture capture;
    action->apply(window.context());
    ASSERT_EQ(capture.sink().texts().size(), 1u);
    EXPECT_NE(capture.sink().texts().front().find("'apply()' failed: not enough memory"), std::string::npos)
        << capture.sink().texts().front();
    EXPECT_NE(capture.sink().texts().front().find("grow"), std::string::npos);
    action->apply(window.context());
    EXPECT_EQ(state.global("done").as<std::int64_t>(), 2);
    // The second call added no line, so it ran without a failure.
    EXPECT_EQ(capture.sink().texts().size(), 1u);
}

TEST(LuaActionCalls, ActionsOfAReleasedPluginDoNothing) {
    TestPlugin state;
    ASSERT_EQ(
        state.run(std::string(kDemo) + "action { id = 'hello', name = 'Hello', apply = function() end }"),
        std::nullopt);
    auto plugin = state.build();
    const auto action = onlyAction(*plugin);
    // Here the plug-in goes while the action is still held. The calls below find no plug-in, which
    // gives not applicable and an apply that does nothing.
    plugin.reset();
    test::TwoPaneWindow window;
    EXPECT_FALSE(action->isApplicable(window.context()));
    action->apply(window.context());
}

TEST(LuaActionCalls, CoreIdentifiersAreNotReplaced) {
    TestPlugin state;
    ASSERT_EQ(state.run("plugin { id = 'core', name = 'Fake', apiVersion = '2.0' }\n"
                        "action { id = 'copy', name = 'Copy', apply = function() end }"),
              std::nullopt);
    const auto plugin = state.build();
    // Its action is core.copy of that plug-in; the repository keeps the built-in one first (see
    // ActionRepositoryTest), so only the identifier is checked here.
    EXPECT_EQ(onlyAction(*plugin)->id(), "core.copy");
}

// --- Hostile plug-ins ----------------------------------------------------------------------------------

class HostilePlugins : public testing::Test {
protected:
    // Each reading moves this clock by a second, so endless scripts are ended quickly in the tests
    // of this fixture. A test that wants the memory cap instead switches to the frozen clock after
    // this.
    void SetUp() override { vimbra::setScriptClock(racingClock); }
    void TearDown() override { vimbra::setScriptClock(nullptr); }
};

TEST_F(HostilePlugins, EndlessOrGreedyScriptsAtLoadAreLoggedAndLeftOut) {
    TempFolder folder;
    folder.write("demo.lua", kDemo);
    // pcall.lua, written next, catches each error raised in its inner loop and starts over, so the
    // time limit has to end the script although pcall sits in between.
    folder.write("loop.lua", declaring("loop") + "while true do end");
    folder.write("pcall.lua",
                 declaring("pcall") + "while true do pcall(function() while true do end end) end");
    // Lua runs finalisers and hook functions with hooks off: a plug-in cannot make either.
    const std::string finaliser =
        "setmetatable({}, {__gc = function() while true do end end}) collectgarbage()";
    const std::string hook = "debug.sethook(function() while true do end end, 'l')\nlocal a = 1";
    // The scripts try to install a finaliser or a hook from the main script, from a coroutine and
    // through the metatable of the host's file objects. They fail at the attempt, before the
    // endless function could run.
    const std::pair<const char*, std::string> refused[] = {
        {"finaliser.lua", finaliser},
        {"finaliserInACoroutine.lua", "coroutine.wrap(function() " + finaliser + " end)()"},
        {"fileFinaliser.lua", "getmetatable(io.stdout).__gc = function() while true do end end"},
        {"hook.lua", hook},
        {"hookInACoroutine.lua", "coroutine.wrap(function() " + hook + " end)()"},
    };
    // The id is the file name without the four characters of its suffix.
    for (const auto& [name, script] : refused)
        folder.write(name, declaring(std::string(name).substr(0, std::strlen(name) - 4)) + script);
    const auto loaded = loadFolder(folder.path());
    EXPECT_EQ(loaded.ids(), (std::vector<std::string>{"demo"}));
    for (const char* name : {"loop.lua", "pcall.lua"}) {
        EXPECT_TRUE(loaded.logged("Unable to run Lua plugin from path " + (folder / name) + ": " +
                                  vimbra::kScriptTooLong))
            << name;
    }
    for (const auto& [name, script] : refused)
        EXPECT_TRUE(loaded.logged("Unable to run Lua plugin from path " + (folder / name) + ": ")) << name;
    // Two separate refusals concern __gc: one for a plug-in's own metatable and one for changing a
    // metatable of the host.
    for (const char* text :
         {"__gc is not available to plug-ins", "debug.sethook is not available to plug-ins",
          "__gc and __metatable of the host's metatables cannot be changed"})
        EXPECT_TRUE(loaded.logged(text)) << text;
    // A folder of its own, so that the other scripts are not loaded again on the frozen clock,
    // where the endless ones would not end.
    TempFolder hogFolder;
    hogFolder.write("hog.lua", declaring("hog") +
                                   "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1 << 20) .. i end");
    // The racing clock would end the script before it filled the memory, and the line would tell
    // of the time limit.
    vimbra::setScriptClock(frozenClock);
    const auto hog = loadFolder(hogFolder.path());
    EXPECT_TRUE(hog.ids().empty());
    EXPECT_TRUE(
        hog.logged("Unable to run Lua plugin from path " + (hogFolder / "hog.lua") + ": not enough memory"));
}

TEST_F(HostilePlugins, CallsThatMisbehaveAreLoggedAndNeutral) {
    struct Case {
        const char* what;
        const char* script; // declares action hello of plug-in demo
        const char* logged;
        bool memory = false; // ended by the memory cap: run at a clock where no time passes
    };
    // The rows fall into three groups. Endless or greedy functions are ended by the time limit or
    // the memory cap, also through pcall. Scripts that replace tovra, impl or fn, or overwrite the
    // stored element, leave the plug-in without function 1 when it is looked up for the call, and
    // the __index that raises trap does not change that message. The last group tries to install
    // finalisers and hooks while an action runs.
    const Case cases[] = {
        {"endless isApplicable",
         "action { id = 'hello', name = 'H', isApplicable = function() while true do end end, "
         "apply = function() end }",
         "'isApplicable()' failed: "},
        {"endless apply", "action { id = 'hello', name = 'H', apply = function() while true do end end }",
         "'apply()' failed: "},
        {"pcall loop in apply",
         "action { id = 'hello', name = 'H', apply = function() while true do pcall(function() while true do "
         "end end) end end }",
         "'apply()' failed: "},
        {"memory hog in apply",
         "action { id = 'hello', name = 'H', apply = function() local t = {} for i = 1, 1e9 do "
         "t[i] = string.rep('x', 1 << 20) .. i end end }",
         "'apply()' failed: not enough memory", true},
        {"tovra = nil", "action { id = 'hello', name = 'H', apply = function() end }\ntovra = nil",
         "'apply()' failed: Stored function 1 is missing"},
        {"impl.fn replaced",
         "action { id = 'hello', name = 'H', apply = function() end }\ntovra.impl.fn = 'x'",
         "'apply()' failed: Stored function 1 is missing"},
        {"impl replaced",
         "action { id = 'hello', name = 'H', apply = function() end }\n"
         "tovra.impl = setmetatable({}, {__index = function() error('trap') end})",
         "'apply()' failed: Stored function 1 is missing"},
        {"element set to 42",
         "action { id = 'hello', name = 'H', apply = function() end }\ntovra.impl.fn[1] = 42",
         "'apply()' failed: Stored function 1 is missing"},
        // Lua runs finalisers and hook functions with hooks off, out of the time limit's reach.
        {"finaliser in apply",
         "action { id = 'hello', name = 'H', apply = function() "
         "setmetatable({}, {__gc = function() while true do end end}) collectgarbage() end }",
         "__gc is not available to plug-ins"},
        {"finaliser in a coroutine of apply",
         "action { id = 'hello', name = 'H', apply = function() coroutine.wrap(function() "
         "setmetatable({}, {__gc = function() while true do end end}) end)() collectgarbage() end }",
         "__gc is not available to plug-ins"},
        {"file finaliser in apply",
         "action { id = 'hello', name = 'H', apply = function() "
         "debug.getmetatable(io.stderr).__gc = function() while true do end end end }",
         "__gc and __metatable of the host's metatables cannot be changed"},
        {"hook function in apply",
         "action { id = 'hello', name = 'H', apply = function() "
         "debug.sethook(function() while true do end end, 'l') end }",
         "'apply()' failed: debug.sethook is not available to plug-ins"},
        {"hook function in a coroutine of apply",
         "action { id = 'hello', name = 'H', apply = function() coroutine.wrap(function() "
         "debug.sethook(function() while true do end end, '', 1) end)() end }",
         "debug.sethook is not available to plug-ins"},
    };
    test::TwoPaneWindow window;
    for (const auto& c : cases) {
        // Chosen before the state is made, so its declarations run on the same clock.
        vimbra::setScriptClock(c.memory ? frozenClock : racingClock);
        TestPlugin state;
        ASSERT_EQ(state.run(std::string(kDemo) + c.script), std::nullopt) << c.what;
        const auto plugin = state.build();
        const auto action = onlyAction(*plugin);
        ASSERT_TRUE(action) << c.what;
        const int top = state.vm->getTop();
        platform::ScopedLogCapture capture;
        // Rows without an isApplicable function count as applicable; the one that declares an
        // endless function gives false.
        EXPECT_EQ(action->isApplicable(window.context()), std::string(c.what) != "endless isApplicable")
            << c.what;
        // In the row with the endless isApplicable this call succeeds, and the line looked for
        // comes from the call before.
        action->apply(window.context());
        EXPECT_EQ(state.vm->getTop(), top) << c.what;
        const auto lines = capture.sink().texts();
        // The last line has to name the action, while the expected message may be in any of the
        // lines.
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_NE(lines.back().find("[Action demo.demo.hello] "), std::string::npos) << lines.back();
        bool found = false;
        for (const auto& line : lines)
            found = found || line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": " << lines.back();
        // The state still works after the failure.
        EXPECT_EQ(state.run("x = 1 + 1"), std::nullopt) << c.what;
    }
}

TEST_F(HostilePlugins, EmptiedRegistryWhileSuspendedAndManyCalls) {
    TestPlugin state;
    state.vm->pushFunction(true, std::nullopt, [](std::int64_t value) { return value + 1; });
    state.vm->setGlobal("later");
    // suspend is undefined at first, so the action counts and returns; setting it later makes the
    // same function wait.
    ASSERT_EQ(state.run(std::string(kDemo) + "count = 0\n"
                                             "action { id = 'hello', name = 'H', apply = function() "
                                             "count = count + 1; if suspend then done = later(1) end end }"),
              std::nullopt);
    const auto plugin = state.build();
    const auto action = onlyAction(*plugin);
    test::TwoPaneWindow window;
    const int top = state.vm->getTop();
    // A stack value or a time budget carried over from call to call would add up here: the stack
    // height is compared afterwards, and the clock moves with each reading.
    for (int i = 0; i < 10000; ++i)
        action->apply(window.context());
    EXPECT_EQ(state.global("count").as<std::int64_t>(), 10000);
    EXPECT_EQ(state.vm->getTop(), top);

    ASSERT_EQ(state.run("suspend = true"), std::nullopt);
    action->apply(window.context());
    // Empties the registry, where Lua keeps references for host code, while a coroutine is
    // suspended. The result still arrives, as done shows with 1 plus 1, so the waiting coroutine
    // does not depend on entries that a script can remove.
    ASSERT_EQ(state.run("local r = debug.getregistry() for k in pairs(r) do r[k] = nil end"), std::nullopt);
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return !state.global("done").isNull(); },
                                                       platform::test::waitLimit));
    EXPECT_EQ(state.global("done").as<std::int64_t>(), 2);
    ASSERT_EQ(state.run("suspend = false"), std::nullopt);
    action->apply(window.context());
    // 10000 calls, the suspended one and this last one.
    EXPECT_EQ(state.global("count").as<std::int64_t>(), 10002);
}

TEST_F(HostilePlugins, CallsDuringAModalHostFunctionAreRefused) {
    TestPlugin state;
    ASSERT_EQ(state.run(std::string(kDemo) +
                        "action { id = 'hello', name = 'H', apply = function() ran = true end }"),
              std::nullopt);
    const auto plugin = state.build();
    const auto action = onlyAction(*plugin);
    test::TwoPaneWindow window;
    platform::ScopedLogCapture capture;
    *state.modalDepth = 1;
    // Refused before the plug-in's function runs, so ran stays unset and the one line gives the
    // reason.
    action->apply(window.context());
    EXPECT_TRUE(state.global("ran").isNull());
    EXPECT_EQ(capture.sink().texts(),
              std::vector<std::string>{"[Action demo.demo.hello] 'apply()' failed: Plug-in is busy"});
    *state.modalDepth = 0;
    // Back at zero the same action runs; being refused left nothing behind.
    action->apply(window.context());
    EXPECT_EQ(state.global("ran").as<bool>(), true);
}

TEST_F(HostilePlugins, AnOpenAlertHoldsOtherCallsAndDueResumes) {
    // A real message box is shown, which needs the widget application.
    test::WidgetApplication application;
    TestPlugin state;
    state.vm->pushFunction(true, std::nullopt, [](std::int64_t value) { return value + 1; });
    state.vm->setGlobal("later");
    ASSERT_EQ(
        state.run(std::string(kDemo) +
                  "action { id = 'wait', name = 'W', apply = function() done = later(1) end }\n"
                  "action { id = 'ask', name = 'A', apply = function() answer = tovrax.alert('Sure?') end }"),
        std::nullopt);
    const auto plugin = state.build();
    const auto provider = std::dynamic_pointer_cast<ActionProvider>(
        std::any_cast<std::shared_ptr<Extension>>(plugin->components().at(0)));
    const auto wait = provider->actions().at(0);
    const auto ask = provider->actions().at(1);
    test::TwoPaneWindow window;
    platform::ScopedLogCapture capture;

    wait->apply(window.context());
    // Starts as true, so the check below fails if the dialog never runs.
    bool resumedDuringAlert = true;
    // The callback runs inside the call of ask below, while its alert is open.
    test::whenDialogRuns([&](QDialog& dialog) {
        // The suspended call's result arrives while the alert is open: it is held back.
        platform::MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(300));
        resumedDuringAlert = !state.global("done").isNull();
        // A new call is refused with a log line, in contrast to the held result, which is just
        // delayed.
        wait->apply(window.context());
        // Ends the alert, and ask goes on with 1 for its first button.
        static_cast<QMessageBox&>(dialog).buttons().at(0)->click();
    });
    ask->apply(window.context());
    EXPECT_FALSE(resumedDuringAlert);
    EXPECT_EQ(state.global("answer").as<std::int64_t>(), 1);
    // With the alert closed, the held result is delivered and the waiting script goes on.
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return !state.global("done").isNull(); },
                                                       platform::test::waitLimit));
    EXPECT_EQ(state.global("done").as<std::int64_t>(), 2);
    EXPECT_EQ(capture.sink().texts(),
              std::vector<std::string>{"[Action demo.demo.wait] 'apply()' failed: Plug-in is busy"});
}

// --- List-model handlers, context-menu items, open-with handlers -----------------------------------------

// The logged lines without the tracebacks that follow error values.
std::vector<std::string> headLines(const std::vector<std::string>& lines) {
    std::vector<std::string> heads;
    for (const auto& line : lines)
        heads.push_back(line.substr(0, line.find('\n')));
    return heads;
}

// Filters by interface and keeps the order of the components. A plug-in may contribute several
// kinds, so what does not cast to T is passed over.
template <class T> std::vector<std::shared_ptr<T>> componentsOf(const LuaPlugin& plugin) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& component : plugin.components()) {
        if (auto cast = std::dynamic_pointer_cast<T>(std::any_cast<std::shared_ptr<Extension>>(component)))
            found.push_back(std::move(cast));
    }
    return found;
}

TEST(LuaListModelHandlers, DeclaredEventsRunAndLogUnderTheirOwnNames) {
    struct Case {
        const char* what;
        const char* block;
        std::vector<std::string> logged; // after firing the three events in order
    };
    // modelReloaded and modelUpdated take precedence over modelRefreshed and stateUpdated,
    // provided they are functions: the number 5 falls back to the other name. The log uses the
    // name that was declared, not the one of the host's event. error with level 0 adds no
    // position, which lets the rows compare the whole text.
    const Case cases[] = {
        {"modelReloaded wins over modelRefreshed",
         "{ modelReloaded = function() error('reloaded', 0) end, modelRefreshed = function() error('x') end "
         "}",
         {"[ListModelHandler demo] 'modelReloaded()' failed: reloaded"}},
        {"modelUpdated wins over stateUpdated",
         "{ modelUpdated = function() error('updated', 0) end, stateUpdated = function() error('x') end }",
         {"[ListModelHandler demo] 'modelUpdated()' failed: updated"}},
        {"stateUpdated alone",
         "{ stateUpdated = function() error('state', 0) end }",
         {"[ListModelHandler demo] 'stateUpdated()' failed: state"}},
        {"a non-function falls back to the other name",
         "{ modelReloaded = 5, modelRefreshed = function() error('refreshed', 0) end }",
         {"[ListModelHandler demo] 'modelRefreshed()' failed: refreshed"}},
        {"suspension",
         "{ locationChanged = function() coroutine.yield() end }",
         {"[ListModelHandler demo] 'locationChanged()' failed: attempt to yield from outside a coroutine"}},
        {"all three run with the context",
         "{ locationChanged = function(c) seen = (seen or '') .. (c and 'l' or '-') end, "
         "modelRefreshed = function(c) seen = seen .. (c and 'r' or '-') end, "
         "stateUpdated = function(c) seen = seen .. (c.activePane and 's' or '-') end }",
         {}},
    };
    test::TwoPaneWindow window;
    for (const auto& c : cases) {
        TestPlugin state;
        ASSERT_EQ(state.run(std::string(kDemo) + "listModelHandler " + c.block), std::nullopt) << c.what;
        const auto plugin = state.build();
        const auto handlers = componentsOf<ListModelHandler>(*plugin);
        ASSERT_EQ(handlers.size(), 1u) << c.what;
        const int top = state.vm->getTop();
        platform::ScopedLogCapture capture;
        // The three events are fired in the same order for each row; an event without a function
        // does nothing and logs nothing.
        handlers[0]->locationChanged(window.context());
        handlers[0]->modelRefreshed(window.context());
        handlers[0]->stateUpdated(window.context());
        EXPECT_EQ(headLines(capture.sink().texts()), c.logged) << c.what;
        EXPECT_EQ(state.vm->getTop(), top) << c.what;
    }
    // The last row runs once more in a state of its own, since its effect is in a global and not
    // in the log. Each letter stands for one event, and the s needs an active pane in the context.
    TestPlugin all;
    // Index 5 is the last row; a row added before it would shift it.
    ASSERT_EQ(all.run(std::string(kDemo) + "listModelHandler " + cases[5].block), std::nullopt);
    const auto plugin = all.build();
    const auto handler = componentsOf<ListModelHandler>(*plugin).at(0);
    handler->locationChanged(window.context());
    handler->modelRefreshed(window.context());
    handler->stateUpdated(window.context());
    EXPECT_EQ(all.global("seen").as<std::string>(), "lrs");
}

TEST(LuaListModelHandlers, EmptyOrFunctionlessBlocksDeclareNothing) {
    // The second block holds a number, a C function and a string under event names. The same
    // blocks go to contextMenuItemProvider, which finds neither forFiles nor forFolder in them.
    for (const char* block : {"{}", "{ locationChanged = 1, modelUpdated = print, stateUpdated = 'f' }"}) {
        TestPlugin state;
        ASSERT_EQ(state.run(std::string(kDemo) + "listModelHandler " + block +
                            "\n"
                            "contextMenuItemProvider " +
                            block),
                  std::nullopt)
            << block;
        // An empty declaration is dropped when it is made, before build, so no idle component is
        // registered.
        EXPECT_TRUE(state.builder->listModelHandlers.empty()) << block;
        EXPECT_TRUE(state.builder->contextMenuItemProviders.empty()) << block;
        EXPECT_TRUE(state.build()->components().empty()) << block;
    }
}

TEST(LuaConfigurationKeys, DeclarationsBecomeOneProvider) {
    TestPlugin state;
    // The second declaration of size replaces the first. Within it the number 2 is dropped from
    // the examples, the unknown type whatever is ignored and null makes int nullable. For bare,
    // the page address that is none and the values of the wrong type are left out, and the rest of
    // the key stays. undocumented has no description and gives no key, so two keys remain of four
    // declarations.
    ASSERT_EQ(
        state.run(std::string(kDemo) +
                  "configurationKey('demo', 'size', {description = 'first'})\n"
                  "configurationKey('demo', 'size', {description = 'Size', examples = {'1', 2, '3'}, "
                  "typeConstraints = {'int', 'whatever', 'null'}, documentationPageUrl = 'https://x.org/d', "
                  "deprecation = 'Use width'})\n"
                  "configurationKey('demo', 'bare', {description = 'Bare', documentationPageUrl = 'no url', "
                  "typeConstraints = 'int', examples = 5})\n"
                  "configurationKey('demo', 'undocumented', {examples = {'1'}})"),
        std::nullopt);
    const auto plugin = state.build();
    const auto providers = componentsOf<ConfigurationKeyProvider>(*plugin);
    ASSERT_EQ(providers.size(), 1u);
    const auto conf = providers[0]->conf();
    ASSERT_EQ(conf.size(), 2u);
    EXPECT_EQ(conf.at({"demo", "size"}),
              KeyDoc("Size", KeyDoc::TypeConstraints::nullable(KeyDoc::TypeConstraints::int_),
                     std::vector<std::string>{"1", "3"}, "https://x.org/d",
                     KeyDoc::Deprecation("Use width")));
    EXPECT_EQ(conf.at({"demo", "bare"}), KeyDoc("Bare", KeyDoc::TypeConstraints()));

    TestPlugin none;
    // Without a usable key no provider is made at all.
    ASSERT_EQ(none.run(std::string(kDemo) + "configurationKey('a', {})"), std::nullopt);
    EXPECT_TRUE(componentsOf<ConfigurationKeyProvider>(*none.build()).empty());
}

// A provider of plug-in demo whose forFiles function has the given body, over a repository holding the
// actions demo.a, demo.b and demo.c.
struct MenuProviderFixture {
    // The provider is made directly from the builder's declaration, over a repository that the
    // test fills itself. forFolder is the same for all bodies and returns demo.c, so a test can
    // see that the other function still works after forFiles has failed.
    explicit MenuProviderFixture(const std::string& forFiles) {
        for (const char* id : {"demo.a", "demo.b", "demo.c"})
            actions->byId[id] = std::make_shared<test::TestAction>(id, id);
        const auto ran = state.run(std::string(kDemo) +
                                   "contextMenuItemProvider { forFiles = function(context) " + forFiles +
                                   " end, forFolder = function() return {{actionId = 'demo.c', "
                                   "category = 'new'}} end }");
        // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
        EXPECT_EQ(ran, std::nullopt);
        plugin = state.build();
        provider = std::make_shared<LuaContextMenuItemProvider>(state.builder->contextMenuItemProviders.at(0),
                                                                plugin, actions);
    }

    // Shows an item as its title, a slash and the number of its category, so one comparison covers
    // both.
    std::vector<std::string> titles(const std::vector<ContextMenuItem>& items) const {
        std::vector<std::string> result;
        for (const auto& item : items)
            result.push_back(item.title + "/" + std::to_string(static_cast<int>(item.category)));
        return result;
    }

    // Declared first, so this is destroyed after the plug-in and the provider made from it.
    TestPlugin state;
    std::shared_ptr<test::ActionsByIdRepository> actions = std::make_shared<test::ActionsByIdRepository>();
    std::shared_ptr<LuaPlugin> plugin;
    std::shared_ptr<LuaContextMenuItemProvider> provider;
};

TEST(LuaContextMenuItems, ResultsBecomeItemsOfExistingActions) {
    const std::string util = std::to_string(static_cast<int>(ContextMenuItem::Category::util));
    const std::string misc = std::to_string(static_cast<int>(ContextMenuItem::Category::misc));
    struct Case {
        const char* what;
        const char* body;
        std::vector<std::string> items;
        std::vector<std::string> logged; // after "[ContextMenuItemProvider demo] 'forFiles()' failed: "
    };
    // Entries are judged one by one: an action that is not in the repository, a category that is
    // missing, unknown or written with a capital, and an id that is no string are passed over in
    // silence, while an entry that is no table is logged and the rest still read. A failure of the
    // function itself, or of a metamethod while its result is read, gives no items and one line.
    const Case cases[] = {
        {"nothing", "return", {}, {"Unexpected return value count: expected a single value, got 0"}},
        {"two values",
         "return {}, {}",
         {},
         {"Unexpected return value count: expected a single value, got 2"}},
        {"a string", "return 'x'", {}, {"Table result expected, got string"}},
        {"missing action between valid ones",
         "return {{actionId = 'demo.a', category = 'util'}, {actionId = 'demo.zz', category = 'util'}, "
         "{actionId = 'demo.b', category = 'misc'}}",
         {"demo.a/" + util, "demo.b/" + misc},
         {}},
        {"the number 5 first",
         "return {5, {actionId = 'demo.a', category = 'util'}}",
         {"demo.a/" + util},
         {"Table menu item expected, got number"}},
        {"bad categories and ids",
         "return {{actionId = 'demo.a', category = 'processors'}, {actionId = 'demo.a', category = 'Util'}, "
         "{actionId = 1, category = 'util'}, {actionId = 'demo.b'}}",
         {},
         {}},
        {"an error", "error('broken', 0)", {}, {"broken"}},
        {"a yield", "coroutine.yield()", {}, {"attempt to yield from outside a coroutine"}},
        {"a raising __index while reading",
         "return setmetatable({}, {__len = function() return 1 end, __index = function() error('trap', 0) "
         "end})",
         {},
         {"trap"}},
        {"the context is passed",
         "return {{actionId = context and 'demo.a' or 'x', category = 'util'}}",
         {"demo.a/" + util},
         {}},
    };
    test::TwoPaneWindow window;
    for (const auto& c : cases) {
        MenuProviderFixture f(c.body);
        const int top = f.state.vm->getTop();
        platform::ScopedLogCapture capture;
        EXPECT_EQ(f.titles(f.provider->itemsForFiles(window.context())), c.items) << c.what;
        // An empty list in the row means that nothing may be logged.
        std::vector<std::string> expected;
        for (const auto& line : c.logged)
            expected.push_back("[ContextMenuItemProvider demo] 'forFiles()' failed: " + line);
        EXPECT_EQ(headLines(capture.sink().texts()), expected) << c.what;
        EXPECT_EQ(f.state.vm->getTop(), top) << c.what;
        // Runs after each forFiles, failed or not, and has to give its one item.
        EXPECT_EQ(f.titles(f.provider->itemsForFolder(window.context())),
                  std::vector<std::string>{"demo.c/" +
                                           std::to_string(static_cast<int>(ContextMenuItem::Category::new_))})
            << c.what;
    }
}

TEST(LuaContextMenuItems, OnlyDeclaredFunctionsRunAndAReleasedPluginGivesNothing) {
    TestPlugin state;
    ASSERT_EQ(
        state.run(std::string(kDemo) + "contextMenuItemProvider { forFolder = function() ran = true end }"),
        std::nullopt);
    auto plugin = state.build();
    const auto providers = componentsOf<ContextMenuItemProvider>(*plugin);
    ASSERT_EQ(providers.size(), 1u);
    test::TwoPaneWindow window;
    // forFiles was not declared, so the menu stays empty; ran shows that forFolder was not called
    // in its place.
    EXPECT_TRUE(providers[0]->itemsForFiles(window.context()).empty());
    EXPECT_TRUE(state.global("ran").isNull());
    // Now forFolder is declared but its plug-in is gone, which gives an empty menu.
    plugin.reset();
    EXPECT_TRUE(providers[0]->itemsForFolder(window.context()).empty());
}

// The open-with contributor of plug-in demo with the given function.
struct OpenWithScripts {
    // The text is put into the call as it stands, so it has to be a Lua expression for a function.
    // at throws if the declaration gave no contributor.
    explicit OpenWithScripts(const std::string& contributor) {
        EXPECT_EQ(state.run(std::string(kDemo) + "openWithContributor(" + contributor + ")"), std::nullopt);
        plugin = state.build();
        contributor_ = componentsOf<OpenWithHandlerContributor>(*plugin).at(0);
    }

    // Asks the contributor and keeps its handlers in the fixture, so a test can apply them
    // afterwards. Whatever is not high is written as low.
    std::vector<std::string> request(const test::TwoPaneWindow& window) {
        std::vector<std::string> result;
        handlers = contributor_->handlers(infos, window.context());
        for (const auto& handler : handlers)
            result.push_back(handler->name() +
                             (handler->priority() == OpenWithHandlerPriority::high ? "/high" : "/low"));
        return result;
    }

    TestPlugin state;
    std::shared_ptr<LuaPlugin> plugin;
    std::shared_ptr<OpenWithHandlerContributor> contributor_;
    // Declared before infos, whose initialisers use it; members are initialised in the order of
    // their declaration.
    std::shared_ptr<test::TestFileSystem> fileSystem = test::TestFileSystem::make();
    std::vector<FileInfo> infos{FileInfo(File(fileSystem, Path::get("/a.txt"), nullptr)),
                                FileInfo(File(fileSystem, Path::get("/b.txt"), nullptr))};
    std::vector<std::shared_ptr<OpenWithHandler>> handlers;
};

TEST(LuaOpenWithHandlers, ContributedListsBecomeHandlers) {
    struct Case {
        const char* what;
        const char* contributor;
        std::vector<std::string> handlers;
        std::vector<std::string> logged; // after "[OpenWithHandlerContributor demo] "
    };
    // Priority is compared exactly, so High counts as low, which is also the default. A missing
    // apply and an entry that is no table are logged, a name of the wrong type is dropped in
    // silence, and the entries after them are still read. The last row builds its name from the
    // second file and the number of files: b.txt and 2.
    const Case cases[] = {
        {"Edit, no priority",
         "function() return {{name = 'Edit', apply = function() end}} end",
         {"Edit/low"},
         {}},
        {"priorities",
         "function() return {{name = 'A', priority = 'high', apply = function() end}, "
         "{name = 'B', priority = 'High', apply = function() end}} end",
         {"A/high", "B/low"},
         {}},
        {"missing apply does not stop the rest",
         "function() return {{name = 'A'}, 'x', {name = 2, apply = function() end}, "
         "{name = 'B', apply = function() end}} end",
         {"B/low"},
         {"Unexpected value type for 'apply()': function expected, got nil",
          "Unexpected item value type: table expected, got string"}},
        {"not a table", "function() return 5 end", {}, {"Unexpected value type: table expected, got number"}},
        {"raises", "function() error('nope', 0) end", {}, {"Handler failed: nope"}},
        {"the files are passed",
         "function(infos, context) return {{name = infos[2].name .. #infos, apply = function() end}} end",
         {"b.txt2/low"},
         {}},
    };
    test::TwoPaneWindow window;
    for (const auto& c : cases) {
        OpenWithScripts f(c.contributor);
        const int top = f.state.vm->getTop();
        platform::ScopedLogCapture capture;
        EXPECT_EQ(f.request(window), c.handlers) << c.what;
        std::vector<std::string> expected;
        for (const auto& line : c.logged)
            expected.push_back("[OpenWithHandlerContributor demo] " + line);
        EXPECT_EQ(headLines(capture.sink().texts()), expected) << c.what;
        EXPECT_EQ(f.state.vm->getTop(), top) << c.what;
    }
}

TEST(LuaOpenWithHandlers, AYieldIsAnErrorAndTheStackStaysAsItWas) {
    test::TwoPaneWindow window;
    // The list has to be ready when the call returns, so a contributor cannot suspend.
    OpenWithScripts yielding("function() coroutine.yield() end");
    platform::ScopedLogCapture capture;
    EXPECT_TRUE(yielding.request(window).empty());
    ASSERT_EQ(capture.sink().texts().size(), 1u);
    EXPECT_TRUE(capture.sink().texts()[0].starts_with("[OpenWithHandlerContributor demo] Handler failed: "));

    OpenWithScripts many("function() return {{name = 'A', apply = function() end}, 7} end");
    const int top = many.state.vm->getTop();
    // Each round returns one handler and meets the entry 7, which is none; the stack must not grow
    // with either.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(many.request(window).size(), 1u);
    EXPECT_EQ(many.state.vm->getTop(), top);
}

TEST(LuaOpenWithHandlers, ApplyRunsWithTheFilesAndMaySuspend) {
    test::TwoPaneWindow window;
    OpenWithScripts f("function() return {{name = 'A', apply = function(infos, context) "
                      "opened = infos[1].name .. (context and '+' or '-') end}, "
                      "{name = 'B', apply = function() done = later(1) end}, "
                      "{name = 'C', apply = function() error('no', 0) end}} end");
    // later is registered after the declaration, which is early enough: the script looks the
    // global up when B is applied.
    f.state.vm->pushFunction(true, std::nullopt, [](std::int64_t value) { return value + 1; });
    f.state.vm->setGlobal("later");
    ASSERT_EQ(f.request(window).size(), 3u);
    platform::ScopedLogCapture capture;
    // The context is passed weakly, and the script still gets it, as the plus sign shows.
    f.handlers[0]->apply(f.infos, window.context().toWeak());
    EXPECT_EQ(f.state.global("opened").as<std::string>(), "a.txt+");
    f.handlers[1]->apply(f.infos, window.context().toWeak());
    // Unlike the contributor, a handler's apply may suspend; its result comes through the main
    // queue.
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return !f.state.global("done").isNull(); },
                                                       platform::test::waitLimit));
    f.handlers[2]->apply(f.infos, window.context().toWeak());
    EXPECT_EQ(headLines(capture.sink().texts()),
              std::vector<std::string>{"[OpenWithHandlerContributor demo] 'apply()' failed: no"});
    // The handlers are still held here, and the call below reaches one whose plug-in has been
    // released.
    f.plugin.reset();
    f.handlers[0]->apply(f.infos, window.context().toWeak());
}

// --- The guide's example plug-ins --------------------------------------------------------------------

// The Lua blocks of docs/plugins.md that are whole plug-in files, by the file name of their first line
// ("-- Plugins/<file>").
std::map<std::string, std::string> guidePluginFiles() {
    const std::string guide = test::readFile(TOVRA_SOURCE_ROOT "/docs/plugins.md");
    const std::string opening = "```lua\n-- Plugins/";
    std::map<std::string, std::string> files;
    // Each turn finds an opening fence whose first line names a plug-in file, and goes on from the
    // closing fence. The fence with lua and its line break is 7 characters and the comment up to
    // the name another 11, so the name starts 11 characters into the file's text and ends at the
    // line break, as in copy-names.lua. The comment line stays part of the file.
    for (auto start = guide.find(opening); start != std::string::npos; start = guide.find(opening, start)) {
        start += 7; // the file's text starts with its comment line
        // The next three backquotes end the block, so an example must not contain them.
        const auto end = guide.find("```", start);
        const auto nameStart = start + 11;
        const auto name = guide.substr(nameStart, guide.find('\n', nameStart) - nameStart);
        files[name] = guide.substr(start, end - start);
        start = end;
    }
    return files;
}

// Each example plug-in of the guide, loaded from a plug-ins folder as the application loads it, registers
// its components, and each component does what the guide says when the application calls it.
TEST(LuaPluginsGuide, ExamplePluginsLoadAndTheirComponentsRun) {
    const auto files = guidePluginFiles();
    // Fixed at three, so a block whose first line no longer has the expected form is noticed here
    // and not silently left out.
    ASSERT_EQ(files.size(), 3u);
    TempFolder folder;
    for (const auto& [name, text] : files)
        folder.write(name, text);
    const auto loaded = loadFolder(folder.path());
    ASSERT_EQ(loaded.ids(), (std::vector<std::string>{"copynames", "openineditor", "selectioncount"}));
    EXPECT_TRUE(loaded.alerts.empty());
    // Looks a plug-in up by id and dereferences the result; the ids were asserted above, so it is
    // found.
    const auto plugin = [&](const std::string& id) {
        return *std::ranges::find_if(loaded.plugins, [&](const auto& p) { return p->id() == id; });
    };
    test::TwoPaneWindow window;
    const auto& view = *window.left->paneView;
    // Open until the end of the test, where it has to be empty: the examples may not log a single
    // failure.
    platform::ScopedLogCapture capture;

    // The list handler: the selection's size in the status line, removed without a selection.
    const auto handlers = componentsOf<ListModelHandler>(*plugin("selectioncount"));
    ASSERT_EQ(handlers.size(), 1u);
    window.left->list->selected = {1, 2};
    handlers[0]->stateUpdated(window.context());
    ASSERT_EQ(view.statusTexts.size(), 1u);
    EXPECT_EQ(view.statusTexts[0]->text(), "2 selected");
    EXPECT_EQ(view.statusTexts[0]->position(), StatusText::Position::ending);
    window.left->list->selected.clear();
    // Two events without a selection, each of which removes the status text: hence the same id
    // twice.
    handlers[0]->modelRefreshed(window.context());
    handlers[0]->locationChanged(window.context());
    EXPECT_EQ(view.removedIds, (std::vector<std::string>{"selectioncount.count", "selectioncount.count"}));

    // The menu items: the plug-in's action in the files' menu, and in the folder's while something is
    // selected. The loaded provider runs; its items are read against a repository holding the action.
    const auto copyNames = plugin("copynames");
    ASSERT_EQ(componentsOf<ActionProvider>(*copyNames).size(), 1u);
    const auto menuProviders = componentsOf<ContextMenuItemProvider>(*copyNames);
    ASSERT_EQ(menuProviders.size(), 1u);
    menuProviders[0]->itemsForFiles(window.context());
    menuProviders[0]->itemsForFolder(window.context());
    // Runs the same script text once more in a state whose builder is at hand, so that a provider
    // can be made over a repository with the action.
    TestPlugin state;
    ASSERT_EQ(state.run(files.at("copy-names.lua")), std::nullopt);
    const auto built = state.build();
    const auto actions = std::make_shared<test::ActionsByIdRepository>();
    // Registered under the full identifier, by which the provider finds the action for its item.
    actions->byId["copynames.copy"] = componentsOf<ActionProvider>(*built).at(0)->actions().at(0);
    LuaContextMenuItemProvider provider(state.builder->contextMenuItemProviders.at(0), built, actions);
    const auto forFiles = provider.itemsForFiles(window.context());
    ASSERT_EQ(forFiles.size(), 1u);
    EXPECT_EQ(forFiles[0].title, "Copy Names");
    EXPECT_EQ(forFiles[0].category, ContextMenuItem::Category::util);
    // Nothing is selected at this point, so the folder's menu gets no item; one selected row
    // brings it in below.
    EXPECT_TRUE(provider.itemsForFolder(window.context()).empty());
    window.left->list->selected = {1};
    const auto forFolder = provider.itemsForFolder(window.context());
    ASSERT_EQ(forFolder.size(), 1u);
    EXPECT_EQ(forFolder[0].category, ContextMenuItem::Category::misc);

    // The open-with handler: high, and its apply opens the files' paths with the editor (the opening itself
    // recorded, not done).
    const auto openInEditor = plugin("openineditor");
    const auto contributors = componentsOf<OpenWithHandlerContributor>(*openInEditor);
    ASSERT_EQ(contributors.size(), 1u);
    const auto fileSystem = test::TestFileSystem::make();
    const std::vector<FileInfo> infos{FileInfo(File(fileSystem, Path::get("/a.txt"), nullptr)),
                                      FileInfo(File(fileSystem, Path::get("/b.txt"), nullptr))};
    const auto contributed = contributors[0]->handlers(infos, window.context());
    ASSERT_EQ(contributed.size(), 1u);
    EXPECT_EQ(contributed[0]->name(), "Text Editor");
    EXPECT_EQ(contributed[0]->priority(), OpenWithHandlerPriority::high);
    auto& vm = openInEditor->vm();
    // The stub replaces tovrax.openFiles in the loaded plug-in's own state, before apply looks it
    // up, and writes the paths and the application's id to a global. The equals sign makes Lua use
    // stub itself as the chunk's name.
    ASSERT_TRUE(std::holds_alternative<ostrel::LoadSuccess>(vm.loadString(
        "tovrax.openFiles = function(paths, id) opened = table.concat(paths, ',') .. ' ' .. id end",
        "=stub")));
    ASSERT_TRUE(std::holds_alternative<ostrel::CollectedSuccess>(vm.safeCallCollect(0, 0)));
    contributed[0]->apply(infos, window.context().toWeak());
    EXPECT_EQ(vm.getGlobal("opened").as<std::string>(), "/a.txt,/b.txt org.gnome.TextEditor.desktop");

    EXPECT_EQ(capture.sink().texts(), std::vector<std::string>{});
}

TEST_F(HostilePlugins, EndlessHandlersAndHugeListsAreBounded) {
    test::TwoPaneWindow window;
    TestPlugin state;
    // Two handlers of one plug-in, the first endless, and a provider whose lists claim 1048576 and
    // 1 << 40 elements without holding one.
    ASSERT_EQ(
        state.run(std::string(kDemo) +
                  "listModelHandler { stateUpdated = function() while true do end end }\n"
                  "listModelHandler { stateUpdated = function() count = (count or 0) + 1 end }\n"
                  "contextMenuItemProvider { forFiles = function() "
                  "return setmetatable({}, {__len = function() return 1 << 20 end}) end, "
                  "forFolder = function() return setmetatable({}, {__len = function() return 1 << 40 end}) "
                  "end }"),
        std::nullopt);
    const auto plugin = state.build();
    const auto handlers = componentsOf<ListModelHandler>(*plugin);
    ASSERT_EQ(handlers.size(), 2u);
    platform::ScopedLogCapture capture;
    // The endless handler fails in each round and the counting one after it still runs: three
    // lines and a count of three.
    for (int move = 0; move < 3; ++move) {
        for (const auto& handler : handlers)
            handler->stateUpdated(window.context());
    }
    EXPECT_EQ(state.global("count").as<std::int64_t>(), 3);
    const auto lines = headLines(capture.sink().texts());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              std::string("[ListModelHandler demo] 'stateUpdated()' failed: ") + vimbra::kScriptTooLong);

    const auto provider = componentsOf<ContextMenuItemProvider>(*plugin).at(0);
    platform::ScopedLogCapture menuCapture;
    // Reading a result is bounded too, both for a long list of missing entries and for a length
    // that could not be walked in any reasonable time.
    EXPECT_TRUE(provider->itemsForFiles(window.context()).empty());
    EXPECT_TRUE(provider->itemsForFolder(window.context()).empty());
    // Every element of the 2^20 is nil: a bounded number of lines tells so.
    EXPECT_LE(menuCapture.sink().texts().size(), 100u);
    EXPECT_EQ(state.run("x = 1"), std::nullopt);
}

// --- Calls back into plug-ins ---------------------------------------------------------------------------

// Each route from the host into a plug-in, entered again from inside the plug-in's own function: through the
// window's runAction, and through a host function (reenter) standing for the host code that calls the
// component (the menu asking its providers, a pane reporting its state, the open-with list).
TEST(LuaPluginCallNesting, EveryRouteBackIntoAPluginIsBoundedAndLogged) {
    struct Case {
        const char* what;
        const char* declaration; // its function counts depth up and enters the route again
        const char* logged;
        // Calls the component from outside, and reenter calls the same thing from inside the
        // script.
        std::function<void(const LuaPlugin&, const test::TwoPaneWindow&, const std::vector<FileInfo>&)> enter;
        // The refused call's line; through runAction also the line of the call whose runAction it failed.
        std::size_t lines = 1;
    };
    // Each script counts depth up before it enters again, so depth ends as the number of calls
    // that ran.
    const Case cases[] = {
        {"an action running itself through the window",
         "action { id = 'again', name = 'A', apply = function(context) depth = depth + 1 "
         "context.window:runAction(self, context) end }",
         "[Action demo.demo.again] 'apply()' failed: ",
         [](const LuaPlugin& plugin, const test::TwoPaneWindow& window, const std::vector<FileInfo>&) {
             onlyAction(plugin)->apply(window.context());
         },
         2},
        {"isApplicable",
         "action { id = 'again', name = 'A', apply = function() end, "
         "isApplicable = function() depth = depth + 1 reenter() return true end }",
         "[Action demo.demo.again] 'isApplicable()' failed: ",
         [](const LuaPlugin& plugin, const test::TwoPaneWindow& window, const std::vector<FileInfo>&) {
             onlyAction(plugin)->isApplicable(window.context());
         }},
        {"a context-menu item provider",
         "contextMenuItemProvider { forFiles = function() depth = depth + 1 reenter() return {} end }",
         "[ContextMenuItemProvider demo] 'forFiles()' failed: ",
         [](const LuaPlugin& plugin, const test::TwoPaneWindow& window, const std::vector<FileInfo>&) {
             componentsOf<ContextMenuItemProvider>(plugin).at(0)->itemsForFiles(window.context());
         }},
        {"a list-model handler",
         "listModelHandler { locationChanged = function() depth = depth + 1 reenter() end }",
         "[ListModelHandler demo] 'locationChanged()' failed: ",
         [](const LuaPlugin& plugin, const test::TwoPaneWindow& window, const std::vector<FileInfo>&) {
             componentsOf<ListModelHandler>(plugin).at(0)->locationChanged(window.context());
         }},
        {"an open-with contributor",
         "openWithContributor(function() depth = depth + 1 reenter() return {} end)",
         "[OpenWithHandlerContributor demo] Handler failed: ",
         [](const LuaPlugin& plugin, const test::TwoPaneWindow& window, const std::vector<FileInfo>& infos) {
             componentsOf<OpenWithHandlerContributor>(plugin).at(0)->handlers(infos, window.context());
         }},
        // Each level asks the contributor (which returns) and then applies its handler; the deepest ask is
        // the refused call.
        {"an open-with handler",
         "openWithContributor(function() return {{name = 'A', apply = function() depth = depth + 1 reenter() "
         "end}} end)",
         "[OpenWithHandlerContributor demo] Handler failed: ",
         [](const LuaPlugin& plugin, const test::TwoPaneWindow& window, const std::vector<FileInfo>& infos) {
             const auto handlers =
                 componentsOf<OpenWithHandlerContributor>(plugin).at(0)->handlers(infos, window.context());
             // The list is empty when the ask itself was refused, and then the recursion ends
             // here.
             if (!handlers.empty())
                 handlers.front()->apply(infos, window.context().toWeak());
         }},
    };
    test::TwoPaneWindow window;
    const auto fileSystem = test::TestFileSystem::make();
    const std::vector<FileInfo> infos{FileInfo(File(fileSystem, Path::get("/a.txt"), nullptr))};
    for (const auto& c : cases) {
        // A new state for each route, so the counters and globals of one do not reach the next.
        TestPlugin state;
        std::shared_ptr<LuaPlugin> plugin;
        // The leading false makes it a plain, synchronous function. plugin is captured by
        // reference and still empty here; it is set once the declarations have run, and the
        // scripts call reenter from their components, which are entered after that.
        state.vm->pushFunction(false, std::nullopt, [&] { c.enter(*plugin, window, infos); });
        state.vm->setGlobal("reenter");
        ASSERT_EQ(state.run(std::string(kDemo) + c.declaration), std::nullopt) << c.what;
        plugin = state.build();
        // self is what the first row passes to runAction. Rows without an action leave it unset.
        if (const auto action = onlyAction(*plugin)) {
            state.vm->push(action);
            state.vm->setGlobal("self");
        }
        const int top = state.vm->getTop();
        // Twice: the depth is back at zero once the calls have returned.
        for (int round = 0; round < 2; ++round) {
            // Resets the script's own counter; the host's depth has to have gone back by itself.
            ASSERT_EQ(state.run("depth = 0"), std::nullopt);
            platform::ScopedLogCapture capture;
            c.enter(*plugin, window, infos);
            // The call that would be one deeper is refused before its function runs, so the count
            // stops at the limit.
            EXPECT_EQ(state.global("depth").as<std::int64_t>(), PluginCallNesting::kMaxDepth) << c.what;
            // The row with two lines sees the same text twice: the refused call logs it, and the
            // call whose runAction raised it fails with it in turn. Both belong to the same
            // action, so the prefix is the same as well.
            EXPECT_EQ(headLines(capture.sink().texts()),
                      std::vector<std::string>(c.lines, std::string(c.logged) + kPluginCallsNestedTooDeeply))
                << c.what;
        }
        EXPECT_EQ(state.vm->getTop(), top) << c.what;
    }
}

// No callback finds a host function through the debug library: probe() walks every level of the call it
// runs in (its function, locals and varargs, and the upvalues of the Lua functions found) and notes each C
// function that the script could not reach from its globals.
TEST(LuaPluginCallbacks, NoHostFunctionIsWithinReachOfTheDebugLibrary) {
    // learn collects the functions reachable from the globals; its seen table ends the recursion
    // on tables that contain themselves. In probe, level 1 is probe itself, so the walk begins at
    // its caller on level 2. debug.getlocal takes positive indices for locals and negative ones
    // for varargs, hence the two steps. Upvalues are added for the functions found on the levels:
    // the loop's bound is fixed before they are appended, so they are not searched in turn.
    constexpr const char* kProbe = R"(
        local known, seen = {}, {}
        local function learn(t)
            seen[t] = true
            for _, v in pairs(t) do
                if type(v) == 'function' then known[v] = true
                elseif type(v) == 'table' and not seen[v] then learn(v) end
            end
        end
        learn(_G)
        probes, found = 0, {}
        function probe()
            probes = probes + 1
            local values = {}
            local level = 2
            while debug.getinfo(level, 'l') do
                values[#values + 1] = debug.getinfo(level, 'f').func
                for _, step in ipairs({1, -1}) do
                    local index = step
                    while true do
                        local name, value = debug.getlocal(level, index)
                        if not name then break end
                        values[#values + 1] = value
                        index = index + step
                    end
                end
                level = level + 1
            end
            for i = 1, #values do
                local f = values[i]
                if type(f) == 'function' and debug.getinfo(f, 'S').what ~= 'C' then
                    for up = 1, 255 do
                        local name, value = debug.getupvalue(f, up)
                        if not name then break end
                        values[#values + 1] = value
                    end
                end
            end
            for _, f in ipairs(values) do
                if type(f) == 'function' and not known[f] and debug.getinfo(f, 'S').what == 'C' then
                    found[#found + 1] = tostring(f)
                end
            end
        end
    )";
    using Enter =
        std::function<void(const LuaPlugin&, const test::TwoPaneWindow&, const std::vector<FileInfo>&)>;
    const Enter applyAction = [](const LuaPlugin& plugin, const test::TwoPaneWindow& window,
                                 const std::vector<FileInfo>&) {
        onlyAction(plugin)->apply(window.context());
    };
    // Asks the contributor and applies each handler it returned; a contributor that failed returns
    // none.
    const Enter contribute = [](const LuaPlugin& plugin, const test::TwoPaneWindow& window,
                                const std::vector<FileInfo>& infos) {
        for (const auto& handler :
             componentsOf<OpenWithHandlerContributor>(plugin).at(0)->handlers(infos, window.context()))
            handler->apply(infos, window.context().toWeak());
    };
    // The last element is the number of probes the route has to make. For table.sort, two elements
    // take one comparison, which with the probe in apply itself makes two. In the list-model row
    // modelReloaded answers modelRefreshed, so three events make three. In the last row the
    // replaced debug.traceback runs as the message handler, while the failing call is still on the
    // stack.
    const std::tuple<const char*, const char*, Enter, int> cases[] = {
        {"action apply and a comparator of table.sort",
         "action { id = 'a', name = 'A', apply = function(context) probe() "
         "table.sort({2, 1}, function(a, b) probe() return a < b end) end }",
         applyAction, 2},
        {"action isApplicable",
         "action { id = 'a', name = 'A', apply = function() end, isApplicable = function() probe() return "
         "true "
         "end }",
         [](const LuaPlugin& plugin, const test::TwoPaneWindow& window, const std::vector<FileInfo>&) {
             onlyAction(plugin)->isApplicable(window.context());
         },
         1},
        {"list-model handlers",
         "listModelHandler { locationChanged = probe, modelReloaded = probe, stateUpdated = function() "
         "probe() "
         "end }",
         [](const LuaPlugin& plugin, const test::TwoPaneWindow& window, const std::vector<FileInfo>&) {
             const auto handler = componentsOf<ListModelHandler>(plugin).at(0);
             handler->locationChanged(window.context());
             handler->modelRefreshed(window.context());
             handler->stateUpdated(window.context());
         },
         3},
        {"context-menu item providers",
         "contextMenuItemProvider { forFiles = function() probe() return {} end, forFolder = function() "
         "probe() return {} end }",
         [](const LuaPlugin& plugin, const test::TwoPaneWindow& window, const std::vector<FileInfo>&) {
             const auto provider = componentsOf<ContextMenuItemProvider>(plugin).at(0);
             provider->itemsForFiles(window.context());
             provider->itemsForFolder(window.context());
         },
         2},
        {"an open-with contributor and its handler",
         "openWithContributor(function() probe() return {{name = 'A', apply = function() probe() end}} end)",
         contribute, 2},
        {"the message handler of a failing contributor",
         "openWithContributor(function() debug.traceback = function(m) probe() return m end error('x') end)",
         contribute, 1},
    };
    test::TwoPaneWindow window;
    const auto fileSystem = test::TestFileSystem::make();
    const std::vector<FileInfo> infos{FileInfo(File(fileSystem, Path::get("/a.txt"), nullptr))};
    for (const auto& [what, declaration, enter, probes] : cases) {
        TestPlugin state;
        ASSERT_EQ(state.run(std::string(kDemo) + kProbe + declaration), std::nullopt) << what;
        const auto plugin = state.build();
        const platform::ScopedLogCapture capture;
        enter(*plugin, window, infos);
        // Without the count, a probe that never ran would look like one that found nothing.
        EXPECT_EQ(state.global("probes").as<std::int64_t>(), probes) << what;
        // If something was found, the raised text lists it.
        EXPECT_EQ(state.run("return #found == 0 or error(table.concat(found, ' '))"), std::nullopt) << what;
    }
    // The message handler of a failure at load.
    TestPlugin state;
    // The script is expected to fail here; what counts is that the probe ran once during it.
    EXPECT_NE(
        state.run(std::string(kProbe) + "debug.traceback = function(m) probe() return m end error('x')"),
        std::nullopt);
    EXPECT_EQ(state.global("probes").as<std::int64_t>(), 1);
    EXPECT_EQ(state.run("return #found == 0 or error(table.concat(found, ' '))"), std::nullopt);
}

// Two plug-ins whose actions run each other share one depth.
TEST(LuaPluginCallNesting, CallsOfAllPluginsCountTowardsOneDepth) {
    test::TwoPaneWindow window;
    TestPlugin ping;
    TestPlugin pong;
    // The text is the same for both, and other is set afterwards to the partner's action, so the
    // calls alternate.
    const std::string body = "count = 0\naction { id = 'run', name = 'R', apply = function(context) "
                             "count = count + 1 context.window:runAction(other, context) end }";
    ASSERT_EQ(ping.run(std::string(kDemo) + body), std::nullopt);
    ASSERT_EQ(pong.run("plugin { id = 'pong', name = 'Pong', apiVersion = '2.0' }\n" + body), std::nullopt);
    const auto pingPlugin = ping.build();
    const auto pongPlugin = pong.build();
    // The actions exist only after build, so they are handed over crosswise at this point.
    ping.vm->push(onlyAction(*pongPlugin));
    ping.vm->setGlobal("other");
    pong.vm->push(onlyAction(*pingPlugin));
    pong.vm->setGlobal("other");
    platform::ScopedLogCapture capture;
    onlyAction(*pingPlugin)->apply(window.context());
    // A count that could not be read is taken as 0, and the sum then misses the limit.
    EXPECT_EQ(ping.global("count").as<std::int64_t>().value_or(0) +
                  pong.global("count").as<std::int64_t>().value_or(0),
              PluginCallNesting::kMaxDepth);
    // ping makes the first call and the two take turns, so each has half. The call over the limit
    // is ping's again, and it is refused; pong, whose runAction raised that refusal, fails next.
    // That gives the two lines below in their order.
    EXPECT_EQ(ping.global("count").as<std::int64_t>(), PluginCallNesting::kMaxDepth / 2);
    // The refused call, then the call whose runAction failed with the refusal; the calls around it go on.
    EXPECT_EQ(headLines(capture.sink().texts()),
              (std::vector<std::string>{
                  std::string("[Action demo.demo.run] 'apply()' failed: ") + kPluginCallsNestedTooDeeply,
                  std::string("[Action pong.pong.run] 'apply()' failed: ") + kPluginCallsNestedTooDeeply}));
}

// A runAction whose action's plug-in call is refused fails in the script with the refusal, as a failed call
// does (pcall gives false and the text); one whose action ran returns, also when the action itself failed
// (that failure is logged).
TEST(LuaPluginCallNesting, ARefusedRunActionFailsInTheScript) {
    struct Case {
        const char* what;
        // The modal depth set for the target, not for the caller.
        std::int32_t busy;
        int held; // calls already running around the caller's
        bool fails;
        bool ok;
        std::optional<std::string> message;
        std::int64_t ran;
    };
    // In the second row the action fails by itself, which does not count as a refusal: ok is true
    // and there is no message. In the last row the held calls leave room for one more, which the
    // caller takes, so the target's call is the one over the limit.
    const std::vector<Case> cases = {
        {"runs", 0, 0, false, true, {}, 1},
        {"fails in itself", 0, 0, true, true, {}, 1},
        {"its plug-in busy in an alert", 1, 0, false, false, kPluginBusy, 0},
        {"nested too deeply", 0, PluginCallNesting::kMaxDepth - 1, false, false, kPluginCallsNestedTooDeeply,
         0},
    };
    for (const auto& c : cases) {
        test::TwoPaneWindow window;
        TestPlugin caller;
        TestPlugin target;
        // runAction is taken as a plain function for pcall, so the window is passed explicitly as
        // its first argument. ok and message become globals for the checks.
        ASSERT_EQ(
            caller.run(std::string(kDemo) +
                       "action { id = 'call', name = 'C', apply = function(context) "
                       "ok, message = pcall(context.window.runAction, context.window, other, context) end }"),
            std::nullopt);
        ASSERT_EQ(target.run("plugin { id = 'target', name = 'Target', apiVersion = '2.0' }\n"
                             "ran = 0 action { id = 'run', name = 'R', apply = function() ran = ran + 1 "
                             "if fails then error('its own failure') end end }"),
                  std::nullopt);
        const auto callerPlugin = caller.build();
        const auto targetPlugin = target.build();
        caller.vm->push(onlyAction(*targetPlugin));
        caller.vm->setGlobal("other");
        // Set after the build and before the call; the script reads the global when it runs.
        target.vm->pushBool(c.fails);
        target.vm->setGlobal("fails");
        *target.modalDepth = c.busy;
        // Each object counts as one running call for as long as it lives, and the vector gives
        // them back at the end of the row.
        std::vector<std::unique_ptr<PluginCallNesting>> held;
        for (int i = 0; i < c.held; ++i)
            held.push_back(std::make_unique<PluginCallNesting>());
        platform::ScopedLogCapture capture;
        onlyAction(*callerPlugin)->apply(window.context());
        EXPECT_EQ(caller.global("ok").as<bool>(), c.ok) << c.what;
        EXPECT_EQ(caller.global("message").as<std::string>(), c.message) << c.what;
        EXPECT_EQ(target.global("ran").as<std::int64_t>(), c.ran) << c.what;
        // A target that fails or is refused logs one line. The caller adds none, because pcall has
        // taken the error.
        EXPECT_EQ(capture.sink().texts().size(), c.ok && !c.fails ? 0u : 1u) << c.what;
    }
}

TEST_F(HostilePlugins, AContributorInsideAnAlertIsRefused) {
    test::TwoPaneWindow window;
    OpenWithScripts f("function() ran = true return {} end");
    platform::ScopedLogCapture capture;
    *f.state.modalDepth = 1;
    // The same refusal by way of the open-with list: the contributor does not run, the list is
    // empty and the log gives the reason.
    EXPECT_TRUE(f.request(window).empty());
    EXPECT_TRUE(f.state.global("ran").isNull());
    EXPECT_EQ(capture.sink().texts(),
              std::vector<std::string>{"[OpenWithHandlerContributor demo] Handler failed: Plug-in is busy"});
}

} // namespace
} // namespace tovra
