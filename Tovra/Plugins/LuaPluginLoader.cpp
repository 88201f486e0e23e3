/*
 * Turns a plug-ins folder into loaded Lua plug-ins. loadComponents calls loadPlugins, which hands
 * each location from findPluginPaths to loadPlugin. There the script's text is read, a new state
 * is set up and the script runs once, filling a builder from which LuaPlugin::make creates the
 * plug-in. The state has to be complete before the script runs, because top-level script code can
 * already use the API tables and package paths. A failed step gives a null pointer, which
 * loadPlugins drops.
 */
#include "Tovra/Plugins/LuaPluginLoader.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "Platform/Text/Ascii.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/LuaApiTables.h"
#include "Tovra/Plugins/LuaPlugin.h"
#include "Tovra/Plugins/LuaPluginBuilder.h"
#include "Tovra/Plugins/PluginActivity.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <QString>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace tovra {

using ostrel::LuaType;
using ostrel::LuaVirtualMachine;

namespace {

// A file descriptor closed when it goes.
class Descriptor {
public:
    // Takes the result of open as it is: a negative value means no file, and the destructor then
    // closes nothing.
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor number twice, the second time perhaps hitting a file
    // opened since.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// stat follows links, so a link whose target is gone counts as missing.
bool exists(const Path& path) {
    struct stat status {};
    return ::stat(path.rawValue().c_str(), &status) == 0;
}

bool isFolder(const Path& path) {
    struct stat status {};
    return ::stat(path.rawValue().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Drops a UTF-8 byte-order mark and converts UTF-16 text that starts with one.
std::string decodeScript(std::string bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return bytes.substr(3);
    const bool little = bytes.starts_with("\xFF\xFE");
    const bool big = bytes.starts_with("\xFE\xFF");
    if (!little && !big)
        return bytes;
    std::u16string units;
    // Starts behind the two mark bytes and leaves out an odd last byte. The bytes FF FE 41 00 give
    // the single unit 0x0041, "A"; FE FF 00 41 gives the same.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second));
    }
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
}

std::shared_ptr<LuaPlugin> loadPlugin(const LuaPluginPath& location,
                                      const LuaPluginLoader::Environment& env) {
    const Path& script = location.script();
    const auto text = LuaPluginLoader::readScript(script);
    if (!text)
        return nullptr;
    auto vm = vimbra::makeLuaVirtualMachine(true);
    vimbra::setLogPrefix(*vm, "[Lua plugin " + script.rawValue() + "] ");
    LuaPluginLoader::setPackagePaths(*vm, location.folder());
    auto storage = std::make_shared<FunctionStorage>();
    auto builder = std::make_shared<LuaPluginBuilder>();
    builder->pluginDirectoryPath = location.folder();
    // The API functions and the plug-in share this one counter, so modalDepth() shows what those
    // functions set.
    auto modalDepth = std::make_shared<std::int32_t>(0);
    createLuaApiTables(*vm);
    exposeContextToLua(*vm, env.globalContext, env.localFileSystem);
    registerLuaApi(*vm, storage, builder, modalDepth);
    if (!location.folder())
        exposeGlobals(*vm);

    // This only compiles the script; safeCallCollect below runs the chunk left on the stack.
    const auto loaded = vm->loadString(*text, script.name());
    if (const auto* failed = std::get_if<ostrel::LoadError>(&loaded)) {
        platform::logError("Unable to load Lua plugin from path " + script.rawValue() + ": " +
                           failed->message);
        vm->pop();
        return nullptr;
    }
    // The lambda ends the activity scope as soon as the script returns, so the version alert
    // further down is not reported as script loading.
    const auto ran = [&] {
        const PluginActivity activity("loading the Lua plug-in " + script.rawValue());
        return vm->safeCallCollect(0, 0);
    }();
    if (const auto* failed = std::get_if<ostrel::CollectedError>(&ran)) {
        platform::logError("Unable to run Lua plugin from path " + script.rawValue() + ": " +
                           failed->value.description());
        return nullptr;
    }
    // The local vm and storage are empty after these moves; later lines must reach the state
    // through plugin->vm().
    auto plugin = LuaPlugin::make(std::move(vm), std::move(storage), *builder, std::move(modalDepth));
    if (!plugin)
        return nullptr;
    // The versions come from the script's own declaration, so this check can only follow the run.
    // Whatever the script did at top level has happened even when the plug-in is refused here.
    if (!checkPluginVersion(*plugin, plugin->targetApiVersion(), env.apiVersion, env.presentAlert))
        return nullptr;
    vimbra::setLogPrefix(plugin->vm(), "[Plugin " + plugin->id() + "] ");
    platform::logInfo("Loaded Lua plugin " + plugin->name() + " (" + plugin->id() + ")");
    return plugin;
}

} // namespace

std::vector<LuaPluginPath> LuaPluginLoader::findPluginPaths(const Path& folder) {
    std::vector<LuaPluginPath> paths;
    DIR* directory = ::opendir(folder.rawValue().c_str());
    if (!directory)
        return paths;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const Path path = folder.appendingComponent(name);
        if (!exists(path))
            continue;
        // Folders are tested first, so a folder called "x.lua" without an init.lua is skipped and
        // not taken for a script. An init.lua of the wrong kind still passes here; readScript
        // turns it away later.
        if (isFolder(path)) {
            const Path init = path.appendingComponent("init.lua");
            if (exists(init))
                paths.push_back({path, init});
        } else if (platform::text::equalsIgnoringAsciiCase(path.simplePathExtension(), "lua")) {
            paths.push_back({path, std::nullopt});
        }
    }
    ::closedir(directory);
    return paths;
}

// Leaves the stack as it found it: the fetched global is popped on both ways out.
void LuaPluginLoader::setPackagePaths(LuaVirtualMachine& vm, const std::optional<Path>& folder) {
    vm.fetchGlobal("package");
    if (vm.getType(-1) != LuaType::Table) {
        vm.pop();
        return;
    }
    if (folder) {
        const std::string& f = folder->rawValue();
        vm.pushString(f);
        vm.setField(-2, "pluginPath");
        // For the folder /p/foo, require("a.b") tries /p/foo/a/b.lua and then /p/foo/a/b/init.lua.
        // setField takes the pushed string off the stack, so the table is at -2 again for the next
        // field.
        vm.pushString(f + "/?.lua;" + f + "/?/init.lua");
        vm.setField(-2, "path");
        vm.pushString(f + "/?.so");
        vm.setField(-2, "cpath");
    } else {
        vm.pushString("");
        vm.setField(-2, "path");
        vm.pushString("");
        vm.setField(-2, "cpath");
    }
    vm.pop();
}

std::optional<std::string> LuaPluginLoader::readScript(const Path& script) {
    // Non-blocking, so that opening a FIFO never waits for a writer; the kind is checked on the open file.
    const Descriptor file(::open(script.rawValue().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxScriptSize)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is repeated. Other errors discard the bytes read so far,
        // so a script is never run in part.
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
        // A file that grows while it is read is as good as endless.
        if (static_cast<std::int64_t>(bytes.size()) > kMaxScriptSize)
            return std::nullopt;
    }
    return decodeScript(std::move(bytes));
}

std::vector<std::shared_ptr<LuaPlugin>> LuaPluginLoader::loadPlugins(const Path& folder,
                                                                     const Environment& environment) {
    std::vector<std::shared_ptr<LuaPlugin>> plugins;
    for (const auto& location : findPluginPaths(folder)) {
        if (auto plugin = loadPlugin(location, environment))
            plugins.push_back(std::move(plugin));
    }
    return plugins;
}

std::vector<std::any> LuaPluginLoader::loadComponents(const Path& folder, const Environment& environment) {
    std::vector<std::any> entries;
    for (const auto& plugin : loadPlugins(folder, environment)) {
        // any_cast matches the exact stored type, so the pointer is stored as
        // std::shared_ptr<Plugin>, not as the derived one. This entry also keeps the plug-in alive
        // once the temporary list is gone, since its components hold it only weakly.
        entries.emplace_back(std::static_pointer_cast<Plugin>(plugin));
        for (const auto& component : plugin->components())
            entries.push_back(component);
    }
    return entries;
}

} // namespace tovra
