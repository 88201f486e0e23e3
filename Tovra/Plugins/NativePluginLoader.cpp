#include "Tovra/Plugins/NativePluginLoader.h"

#include "Platform/Log/Log.h"
#include "TovraApi/Plugins/NativePluginModule.h"

#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <exception>
#include <future>
#include <mutex>
#include <sstream>
#include <system_error>
#include <typeinfo>
#include <unistd.h>

namespace tovra {

namespace {

constexpr std::string_view kModuleSuffix = ".plugin";

// "<kasbel::ArchivePlugin: 0x…>"
std::string describeObject(const Extension& object) {
    std::ostringstream text;
    text << "<" << demangledTypeName(typeid(object)) << ": " << static_cast<const void*>(&object) << ">";
    return text.str();
}

void ignoreModule(const std::string& path, const std::string& reason) {
    platform::logError("Ignoring plugin " + path + ": " + reason);
}

// A module file of a folder and its handle; null where it is no loadable module.
struct OpenedModule {
    std::string path;
    void* module = nullptr;
};

void* openModule(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::vector<OpenedModule> openModules(const std::string& folder) {
    std::vector<OpenedModule> modules;
    DIR* listing = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!listing)
        return modules;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() > kModuleSuffix.size() && name.ends_with(kModuleSuffix))
            modules.push_back({folder + "/" + std::string(name), nullptr});
    }
    closedir(listing);
    for (auto& opened : modules)
        opened.module = openModule(opened.path);
    return modules;
}

// The modules opened in the background, until loadPluginModules of their folder takes them.
struct BackgroundOpening {
    std::mutex mutex;
    bool started = false;
    std::string folder;
    std::future<std::vector<OpenedModule>> modules;
};

BackgroundOpening& backgroundOpening() {
    // Never destroyed: a start that ends before the plug-ins load leaves the thread alone at exit.
    static auto* opening = new BackgroundOpening;
    return *opening;
}

std::optional<std::vector<OpenedModule>> takeBackgroundModules(const std::string& folder) {
    auto& opening = backgroundOpening();
    std::future<std::vector<OpenedModule>> modules;
    {
        std::lock_guard lock(opening.mutex);
        if (!opening.modules.valid() || opening.folder != folder)
            return std::nullopt;
        modules = std::move(opening.modules);
    }
    return modules.get();
}

std::optional<NativePlugin> instantiateModule(void* module, const std::string& path) {
    if (!module)
        return std::nullopt;
    // The module is never unloaded: objects it made may outlive any point at which closing were safe.
    const auto factory =
        reinterpret_cast<NativePluginFactory>(dlsym(module, TOVRA_NATIVE_PLUGIN_FACTORY_SYMBOL));
    if (!factory) {
        ignoreModule(path, "plugin must be of 'NSObject' type, got nil");
        return std::nullopt;
    }
    const auto tag = reinterpret_cast<NativePluginTagFunction>(dlsym(module, TOVRA_NATIVE_PLUGIN_TAG_SYMBOL));
    if (!tag || std::string_view(tag()) != TOVRA_NATIVE_PLUGIN_ABI_TAG) {
        ignoreModule(path, "built for another Tovra");
        return std::nullopt;
    }
    std::shared_ptr<Extension> object;
    try {
        factory(&object);
    } catch (const std::exception& failure) {
        ignoreModule(path, failure.what());
        return std::nullopt;
    } catch (...) {
        ignoreModule(path, "unknown error");
        return std::nullopt;
    }
    if (!object) {
        ignoreModule(path, "plugin must be of 'NSObject' type, got nil");
        return std::nullopt;
    }
    auto plugin = std::dynamic_pointer_cast<Plugin>(object);
    if (!plugin) {
        const auto& made = *object;
        ignoreModule(path, "plugin must be of 'Plugin' type, got " + demangledTypeName(typeid(made)));
        return std::nullopt;
    }
    platform::logInfo("Loaded plugin " + plugin->name() + " (" + describeObject(*plugin) + ")");
    return NativePlugin{std::move(plugin), path};
}

} // namespace

std::string NativePluginLoader::programPath() {
    char buffer[4096];
    const auto length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::string NativePluginLoader::pluginFolder() {
    if (const char* folder = std::getenv("TOVRA_PLUGINS"); folder && *folder)
        return folder;
    const auto program = programPath();
    return program.empty() ? std::string() : program.substr(0, program.rfind('/') + 1) + "PlugIns";
}

void NativePluginLoader::appendEntries(const NativePlugin& plugin, std::vector<std::any>& entries) {
    entries.emplace_back(plugin);
    entries.emplace_back(plugin.plugin);
    for (auto& component : plugin.plugin->components())
        entries.push_back(std::move(component));
}

void NativePluginLoader::openModulesInBackground(const std::string& folder) {
    auto& opening = backgroundOpening();
    std::lock_guard lock(opening.mutex);
    if (opening.started)
        return;
    opening.started = true;
    opening.folder = folder;
    try {
        opening.modules = std::async(std::launch::async, [folder] { return openModules(folder); });
    } catch (const std::system_error& error) {
        // No thread to spare: loadPluginModules opens them itself.
        platform::logWarning(std::string("cannot open the plug-ins in the background: ") + error.what());
    }
}

std::vector<std::any> NativePluginLoader::loadPluginModules(const std::string& folder) {
    auto modules = takeBackgroundModules(folder);
    if (!modules)
        modules = openModules(folder);
    std::vector<std::any> entries;
    for (const auto& opened : *modules)
        if (const auto plugin = instantiateModule(opened.module, opened.path))
            appendEntries(*plugin, entries);
    return entries;
}

std::optional<NativePlugin> NativePluginLoader::loadPluginModule(const std::string& path) {
    return instantiateModule(openModule(path), path);
}

} // namespace tovra
