#include "Tovra/Plugins/LuaPluginSource.h"

#include "Tovra/Plugins/LuaPluginLoader.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/Plugin.h"
#include "TovraApi/Plugins/TovraApplication.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/Theme/ThemeAppearance.h"

#include <string>

namespace tovra {

std::vector<std::any> LuaPluginSource::loadPlugins(GlobalContext&) {
    LuaPluginLoader::Environment environment;
    environment.globalContext = globalContext();
    environment.localFileSystem = localFileSystem();
    environment.apiVersion = TovraApplication::instance().apiVersion;
    // Plug-ins load before start-up applies the theme's appearance: an alert about one takes it all the same
    // (the theme read before the first reload is the configured one).
    environment.presentAlert = [](const std::string& title, const std::string& text) {
        if (const auto configuration = config())
            ThemeAppearances::applyApplicationAppearance(configuration->theme().appearance());
        showPluginAlert(title, text);
    };
    return LuaPluginLoader::loadComponents(NodraFile::pluginsDirectoryPath(), environment);
}

} // namespace tovra
