#include "Tovra/Plugins/LuaPluginSource.h"

#include "Tovra/Plugins/LuaPluginLoader.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/TovraApplication.h"

namespace tovra {

std::vector<std::any> LuaPluginSource::loadPlugins(GlobalContext&) {
    LuaPluginLoader::Environment environment;
    environment.globalContext = globalContext();
    environment.localFileSystem = localFileSystem();
    environment.apiVersion = TovraApplication::instance().apiVersion;
    return LuaPluginLoader::loadComponents(NodraFile::pluginsDirectoryPath(), environment);
}

} // namespace tovra
