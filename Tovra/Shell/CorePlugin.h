#pragma once

#include "Tovra/Plugins/PluginSource.h"
#include "Tovra/Shell/HelpActions.h"
#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/Plugins/Plugin.h"

#include <memory>
#include <optional>
#include <string>

namespace tovra {

class ActionRepository;
class ApplicationProvisionService;
class Configuration;
class Metrics;
class PaneTerminalProvider;

// The built-in plug-in "Tovra Core": the application's own actions, handlers and providers as components.
class CorePlugin final : public Plugin, public CoreComponent {
public:
    // What the components are made with.
    struct Environment {
        std::shared_ptr<Configuration> configuration;
        std::shared_ptr<Metrics> metrics;
        std::shared_ptr<ActionRepository> actions;
        // The panes' terminals.
        std::shared_ptr<PaneTerminalProvider> terminalProvider;
        // The terminal application that "Open External Terminal Here" starts.
        std::shared_ptr<const ApplicationProvisionService> provision;
    };

    explicit CorePlugin(Environment environment);

    std::string name() const override { return "Tovra Core"; }
    std::string author() const override { return "The Tovra developers"; }
    std::string email() const override { return HelpAddresses::feedback; }
    // Each a std::shared_ptr<Extension>: the core and gadget actions, the Open With contributor, then the
    // list-model handlers, lazy row data, configuration keys and disk-usage items; the terminal provider
    // last.
    std::vector<std::any> components() const override { return m_components; }

private:
    std::vector<std::any> m_components;
};

// The native plug-ins: the built-in one, then the modules of the plug-in folder (NativePluginLoader).
class NativePluginSource final : public PluginSource {
public:
    NativePluginSource() = default;
    // Modules from folder instead of the program's PlugIns folder.
    explicit NativePluginSource(std::string folder) : m_folder(std::move(folder)) {}

    // The core plug-in over the context's configuration, metrics and actions, with the terminal provider
    // over the framework's globals; each plug-in as its NativePlugin record, the plug-in and its components.
    std::vector<std::any> loadPlugins(GlobalContext& context) override;

private:
    std::optional<std::string> m_folder;
};

} // namespace tovra
