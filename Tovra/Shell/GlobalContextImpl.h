#pragma once

#include "TovraApi/Plugins/GlobalContext.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tovra {

class AsyncTaskQueueImpl;
class ConfigurationManager;
class Extension;
class ExtensionService;
class LocalFileSystem;
class MetricsService;
class PluginSource;
class ServiceManager;

// The application's global context: the configuration, the action repository, the task queue, date and
// size formatting and the registered services. Made once, at start-up on the main thread; it initialises
// the framework with itself, loads the plug-ins, keeps their extensions and registers the services.
//
// Services, each under its own type: DisplayModeFactoryService, MetricsService, RetainerService,
// KeyOverlayService, TableColumnManager, ExtensionService, FileListOverlayService and
// ApplicationProvisionService. The configuration manager, the metrics service and the service manager are
// made on first use (the file-list overlay service makes the configuration manager at the latest).
class GlobalContextImpl final : public GlobalContext, public std::enable_shared_from_this<GlobalContextImpl> {
public:
    struct Options {
        // Lua plug-ins, then native ones; either may be null (none).
        std::shared_ptr<PluginSource> luaPlugins;
        std::shared_ptr<PluginSource> nativePlugins;
        std::function<std::shared_ptr<LocalFileSystem>()> localFileSystem;
        // Called once with the local file system and the new context, before any plug-in loads.
        std::function<void(std::shared_ptr<LocalFileSystem>, std::shared_ptr<GlobalContext>)>
            initializeFramework;
        std::function<std::shared_ptr<ConfigurationManager>()> makeConfigurationManager;
        // Hands the process-wide users their shared parts: the display modes' icon cache, the breadcrumbs'
        // volume ejector, the task-error and conflict dialogs, and the state context of stored windows.
        bool installApplicationParts = true;

        // The Lua plug-ins of the configuration folder; the built-in plug-in; the shared local file system;
        // TovraApiManager::initialize; the configuration in the standard folders.
        static Options standard();
    };

    // Main thread; the framework initialisation it calls allows this once per process.
    static std::shared_ptr<GlobalContextImpl> make(Options options = Options::standard());

    std::shared_ptr<Configuration> configuration() const override;
    std::shared_ptr<ActionRepository> actionRepository() const override;
    std::shared_ptr<AsyncTaskQueue> taskQueue() const override;
    std::shared_ptr<Metrics> metrics() const override;
    using GlobalContext::getService;
    std::shared_ptr<Service> getService(std::type_index type) const override;

    ConfigurationManager& configurationManager() const;
    ServiceManager& serviceManager() const;
    const std::shared_ptr<ExtensionService>& extensionService() const { return m_extensionService; }
    const std::shared_ptr<LocalFileSystem>& localFileSystem() const { return m_localFileSystem; }

    // Every registered service re-reads the configuration, each once.
    void reloadServices() const;

    struct Private {};
    GlobalContextImpl(Private, Options options);
    ~GlobalContextImpl() override;

private:
    void construct();
    void registerServices(const std::vector<std::shared_ptr<Extension>>& extensions);
    void installApplicationParts();
    std::shared_ptr<MetricsService> metricsService() const;

    Options m_options;
    // Guards the members made on first use (reads may come from background queues).
    mutable std::recursive_mutex m_lazyMutex;
    std::shared_ptr<AsyncTaskQueueImpl> m_taskQueue;
    std::shared_ptr<ActionRepository> m_actionRepository;
    mutable std::shared_ptr<MetricsService> m_metricsService;
    mutable std::unique_ptr<ServiceManager> m_serviceManager;
    mutable std::shared_ptr<ConfigurationManager> m_configurationManager;
    std::shared_ptr<LocalFileSystem> m_localFileSystem;
    std::shared_ptr<ExtensionService> m_extensionService;
};

} // namespace tovra
