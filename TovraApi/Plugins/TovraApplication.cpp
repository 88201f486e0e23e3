/*
 * Presents the application to Lua through one shared instance and a member table built once. The
 * version properties read fields of the instance, while the folder properties are worked out again
 * at each read. Reading cachesFolder can therefore create a directory, and pluginFolder depends on
 * the Lua state that asks.
 */
#include "TovraApi/Plugins/TovraApplication.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/LocalFileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace tovra {

namespace {

constexpr const char* applicationIdentifier = "org.dovel.tovra";

// The user's caches folder as the XDG base-directory rules give it.
Path userCachesFolder() {
    const char* variable = std::getenv("XDG_CACHE_HOME");
    // An empty value fails this test too, since its first character is the terminator; "cache"
    // also falls back to ~/.cache, while "/tmp/c" is used as given.
    if (variable && variable[0] == '/')
        return Path::get(variable);
    return Path::userHome().appendingComponent(".cache");
}

// package.pluginPath of the reading state: the plug-in loader stores each plug-in's folder there.
void pushPluginFolder(ostrel::LuaVirtualMachine& vm) {
    // Every path must leave exactly one value on the stack, the folder or nil, as the property's
    // result.
    vm.fetchGlobal("package");
    if (vm.getType(-1) != ostrel::LuaType::Table) {
        vm.pop();
        vm.pushNil();
        return;
    }
    vm.fetchFieldRaw(-1, "pluginPath", true);
    if (vm.getType(-1) == ostrel::LuaType::String) {
        // Drops the package table from beneath the string, leaving the string on top.
        vm.remove(-2);
        return;
    }
    vm.popSlots(2);
    vm.pushNil();
}

} // namespace

const TovraApplication& TovraApplication::instance() {
    // Function-local statics are made once, safely from any thread.
    static const TovraApplication application = [] {
        TovraApplication made;
        made.version = TOVRA_VERSION;
        return made;
    }();
    return application;
}

ostrel::LuaMembers TovraApplication::luaMembers() const {
    // The getters capture nothing and receive the application as an argument, so one table serves
    // every instance.
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<TovraApplication> builder;
        builder.addProperty("apiVersion", [](const TovraApplication& app) { return app.apiVersion; });
        builder.addProperty("version", [](const TovraApplication& app) { return app.version; });
        builder.addFunction("__tostring", false, std::nullopt, [](const TovraApplication& app) {
            return "TovraApplication(" + app.version + ", API " + app.apiVersion.renderVersion() + ")";
        });
        builder.addProperty("cachesFolder", [](const TovraApplication&) { return cachesFolder(); });
        builder.addProperty("configurationFolder",
                            [](const TovraApplication&) { return NodraFile::configurationDirectoryPath(); });
        builder.addProperty("themesFolder",
                            [](const TovraApplication&) { return NodraFile::themesDirectoryPath(); });
        builder.addProperty("pluginsFolder",
                            [](const TovraApplication&) { return NodraFile::pluginsDirectoryPath(); });
        // A raw property, because the value comes from the calling state's stack and not from the
        // application object.
        builder.addRawProperty("pluginFolder", [](const TovraApplication&, ostrel::LuaVirtualMachine& vm) {
            pushPluginFolder(vm);
        });
        return builder.build();
    }();
    return members;
}

Path TovraApplication::cachesFolder() {
    const Path folder = userCachesFolder().appendingComponent(applicationIdentifier);
    struct stat status;
    // Any stat failure leads here, not just a missing folder; makeFolders then returns zero or the
    // error code to log.
    if (::stat(folder.fileSystemRepresentation().data(), &status) != 0) {
        if (const int error = LocalFileSystem::makeFolders(folder))
            platform::logWarning("Cannot create the caches folder " + folder.rawValue() + ": " +
                                 TovraError::posixRaw(error).description());
    }
    return folder;
}

} // namespace tovra
