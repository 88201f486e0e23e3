#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace tovra {

class ApplicationProvisionService;
class Compressor;
class Configuration;
class ContextMenuItemProvider;
class OpenWithHandlerContributor;

// What the built-in actions get from the layers above them: the configuration, the application's services
// and the plug-ins' extensions (asked at each use), and the application's reload. Left as they are, the
// extension lists are empty and the reload does nothing.
struct BuiltInActionEnvironment {
    // The folder a pane goes to once its volume is unmounted.
    std::shared_ptr<Configuration> configuration;
    // The terminal application that "Open External Terminal Here" starts.
    std::shared_ptr<const ApplicationProvisionService> provision;
    std::function<std::vector<std::shared_ptr<Compressor>>()> compressors = [] {
        return std::vector<std::shared_ptr<Compressor>>();
    };
    std::function<std::vector<std::shared_ptr<OpenWithHandlerContributor>>()> openWithContributors = [] {
        return std::vector<std::shared_ptr<OpenWithHandlerContributor>>();
    };
    std::function<std::vector<std::shared_ptr<ContextMenuItemProvider>>()> contextMenuItemProviders = [] {
        return std::vector<std::shared_ptr<ContextMenuItemProvider>>();
    };
    // Reloads the configuration, with the theme or without it.
    std::function<void(bool reloadTheme)> reloadApplication = [](bool) {};
};

} // namespace tovra
