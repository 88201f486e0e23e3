#include "Tovra/Plugins/NativePluginLoader.h"

#include "Platform/Log/Log.h"
#include "TovraApi/Plugins/NativePluginModule.h"

#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <exception>
#include <typeinfo>
#include <unistd.h>

namespace tovra {

namespace {

constexpr std::string_view kModuleSuffix = ".plugin";

void ignoreModule(const std::string& path, const std::string& reason) {
    platform::logError("Ignoring plugin " + path + ": " + reason);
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

std::vector<std::any> NativePluginLoader::loadPluginModules(const std::string& folder) {
    std::vector<std::any> entries;
    DIR* listing = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!listing)
        return entries;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() > kModuleSuffix.size() && name.ends_with(kModuleSuffix))
            names.emplace_back(name);
    }
    closedir(listing);
    for (const auto& name : names)
        if (const auto plugin = loadPluginModule(folder + "/" + name))
            appendEntries(*plugin, entries);
    return entries;
}

std::optional<NativePlugin> NativePluginLoader::loadPluginModule(const std::string& path) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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
    // Named by its module file, as a Lua plug-in is by its id.
    platform::logInfo("Loaded plugin " + plugin->name() + " (" + path.substr(path.rfind('/') + 1) + ")");
    return NativePlugin{std::move(plugin), path};
}

} // namespace tovra
