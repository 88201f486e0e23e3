/*
 * Builds the application's global context and wires its services together. Construction runs in a
 * fixed order: action repository, framework, plug-ins, extension service and the other services,
 * then the application-wide parts. Pieces made early often need pieces made later, so they receive
 * callables that hold the context weakly and look things up when called. The configuration
 * manager, metrics service and service manager are made at first use under one mutex, whichever
 * step asks first.
 */
#include "Tovra/Shell/GlobalContextImpl.h"

#include "Platform/Log/Log.h"
#include "Tovra/Actions/ActionRepositoryImpl.h"
#include "Tovra/Actions/Navigation/FavoritesServiceImpl.h"
#include "Tovra/Config/ApplicationProvisionService.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/ListView/DisplayModeFactoryService.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/Panes/EjectVolume.h"
#include "Tovra/Panes/VolumeEjector.h"
#include "Tovra/Plugins/LuaPluginSource.h"
#include "Tovra/Plugins/PluginSource.h"
#include "Tovra/Shell/CorePlugin.h"
#include "Tovra/Shell/ExtensionService.h"
#include "Tovra/Shell/FileListOverlayService.h"
#include "Tovra/Shell/KeyOverlay.h"
#include "Tovra/Shell/MetricsService.h"
#include "Tovra/Shell/ServiceManager.h"
#include "Tovra/State/StateContext.h"
#include "Tovra/Tasks/AsyncTaskQueueImpl.h"
#include "Tovra/Tasks/ConflictDialogPresenter.h"
#include "Tovra/UI/KeyOverlayService.h"
#include "Tovra/UI/RetainerService.h"
#include "TovraApi/Plugins/TovraApiManager.h"
#include "TovraApi/UI/ActionProvider.h"

namespace tovra {

namespace {

// The configuration's change counter, read through the context: the configuration manager is made after
// the action repository that follows it.
class ContextConfigurationCounter final : public Counter {
public:
    explicit ContextConfigurationCounter(std::weak_ptr<const GlobalContextImpl> context)
        : m_context(std::move(context)) {}

    // Asking for the counter makes the configuration manager if there is none yet. Once the
    // context is gone the counter reads 0.
    std::int64_t counter() const override {
        const auto context = m_context.lock();
        return context ? context->configurationManager().counter() : 0;
    }

private:
    std::weak_ptr<const GlobalContextImpl> m_context;
};

} // namespace

// The parts of the real program. Each can be replaced or left empty: construct() skips a null
// plug-in source, file system or framework initializer, and configuration() falls back to a
// default manager.
GlobalContextImpl::Options GlobalContextImpl::Options::standard() {
    Options options;
    options.luaPlugins = std::make_shared<LuaPluginSource>();
    options.nativePlugins = std::make_shared<NativePluginSource>();
    options.localFileSystem = [] { return LocalFileSystemImpl::shared(); };
    options.initializeFramework = &TovraApiManager::initialize;
    options.makeConfigurationManager = [] { return std::make_shared<ConfigurationManager>(); };
    return options;
}

// Two steps, because weak_from_this() and shared_from_this(), which construct() relies on, work
// only once a shared_ptr owns the object. That is not yet so inside the constructor.
std::shared_ptr<GlobalContextImpl> GlobalContextImpl::make(Options options) {
    auto context = std::make_shared<GlobalContextImpl>(Private(), std::move(options));
    context->construct();
    return context;
}

GlobalContextImpl::GlobalContextImpl(Private, Options options) : m_options(std::move(options)) {}

GlobalContextImpl::~GlobalContextImpl() = default;

void GlobalContextImpl::construct() {
    m_taskQueue = AsyncTaskQueueImpl::make(1);

    // The context owns the repository, which keeps these callables; a strong pointer in them would
    // form a cycle and neither would ever be destroyed.
    const std::weak_ptr<const GlobalContextImpl> weakSelf = weak_from_this();
    ActionRepositoryImpl::Sources sources;
    sources.providers = [weakSelf]() -> std::vector<std::shared_ptr<ActionProvider>> {
        const auto self = weakSelf.lock();
        // The extension service is null until registerServices() makes it, so actions asked for
        // while plug-ins load find no providers.
        if (!self || !self->m_extensionService)
            return {};
        return self->m_extensionService->actionProviders();
    };
    sources.configuration = std::make_shared<ContextConfigurationCounter>(weakSelf);
    sources.layers = [weakSelf]() -> std::vector<nodra::ValuePtr> {
        const auto self = weakSelf.lock();
        if (!self)
            return {};
        auto& configuration = self->configurationManager();
        // The bundled configuration goes first, then the current one; the order of the layers is
        // part of what the repository is given.
        return {configuration.bundledConf(), configuration.conf()};
    };
    m_actionRepository = std::make_shared<ActionRepositoryImpl>(std::move(sources));

    m_localFileSystem = m_options.localFileSystem ? m_options.localFileSystem() : nullptr;
    // The framework must be ready before any plug-in loads. It receives a context that is only
    // partly built: task queue, repository and file system are set, while the extension service is
    // not.
    if (m_options.initializeFramework)
        m_options.initializeFramework(m_localFileSystem, shared_from_this());

    // Before the plug-ins: the core plug-in hands it to "Open External Terminal Here".
    serviceManager().registerService(
        std::make_shared<ApplicationProvisionService>([weakSelf]() -> std::shared_ptr<const Configuration> {
            const auto self = weakSelf.lock();
            return self ? self->configuration() : nullptr;
        }));

    const auto load = [this](const std::shared_ptr<PluginSource>& source) {
        return source ? source->loadPlugins(*this) : std::vector<std::any>();
    };
    // Lua plug-ins load first, yet their entries go behind the native ones. ExtensionService keeps
    // the order of arrival for ties, so a native extension precedes a Lua one of equal rank and
    // description.
    const auto luaEntries = load(m_options.luaPlugins);
    auto entries = load(m_options.nativePlugins);
    entries.insert(entries.end(), luaEntries.begin(), luaEntries.end());

    std::vector<std::shared_ptr<Extension>> extensions;
    extensions.reserve(entries.size());
    for (const auto& entry : entries) {
        // Entries that yield no extension are left out.
        if (auto extension = extensionOf(entry))
            extensions.push_back(std::move(extension));
    }

    registerServices(extensions);
    // Comes last because it needs the key overlay and the extension service registered just
    // before. Without this option the context stays free of the installs made there, such as the
    // current StateContext.
    if (m_options.installApplicationParts)
        installApplicationParts();
}

void GlobalContextImpl::registerServices(const std::vector<std::shared_ptr<Extension>>& extensions) {
    auto& services = serviceManager();
    services.registerService(std::make_shared<DisplayModeFactoryService>());
    services.registerService(metricsService());
    services.registerService(std::make_shared<RetainerService>());
    // Registered under the interface type, not as KeyOverlay, because lookups ask for
    // KeyOverlayService. FavoritesService below is handled the same way.
    services.registerService<KeyOverlayService>(std::make_shared<KeyOverlay>());
    services.registerService(std::make_shared<TableColumnManager>());
    // Kept in a member as well as registered: the repository's provider source reads the member,
    // and from here on it finds the action providers.
    m_extensionService = std::make_shared<ExtensionService>(extensions);
    services.registerService(m_extensionService);
    services.registerService(std::make_shared<FileListOverlayService>(configuration()));
    // Makes sure the manager exists, since the next statement reads m_configurationManager
    // directly instead of going through the accessor.
    configuration();
    services.registerService<FavoritesService>(
        std::make_shared<FavoritesServiceImpl>(m_configurationManager));
    // Desktop entries that run in a terminal start through the terminal "Open External Terminal Here" uses.
    services.registerService(Workspace::make(
        [provision =
             std::weak_ptr(findService<ApplicationProvisionService>())]() -> std::optional<std::string> {
            // Held weakly, so Workspace does not keep the provision service alive; once that is
            // gone there is no terminal to name.
            const auto service = provision.lock();
            return service ? service->cachedTerminal() : std::nullopt;
        }));
}

void GlobalContextImpl::installApplicationParts() {
    VolumeEjector::install(std::make_shared<EjectVolume>(EjectVolume::standardEnvironment(configuration())));
    const std::weak_ptr<const GlobalContextImpl> weakSelf = weak_from_this();
    // The metrics are captured strongly. This does not keep the context alive, because
    // MetricsService itself refers back to it only weakly.
    installTaskDialogPresenters(
        ConflictDialogPresenter::Services{[metrics = metrics()] { return metrics; },
                                          [weakSelf]() -> std::shared_ptr<KeyOverlayService> {
                                              const auto self = weakSelf.lock();
                                              return self ? self->findService<KeyOverlayService>() : nullptr;
                                          },
                                          {}});
    // Publishes the configuration, file system and extension service together, which is why all
    // three must be set by now.
    StateContext::setCurrent(StateContext{configuration(), m_localFileSystem, m_extensionService});
}

std::shared_ptr<Configuration> GlobalContextImpl::configuration() const {
    // The lock makes concurrent first callers share one manager. The factory runs while the lock
    // is held, and it must return an object, as configurationManager() dereferences the result.
    std::lock_guard lock(m_lazyMutex);
    if (!m_configurationManager)
        m_configurationManager = m_options.makeConfigurationManager
                                     ? m_options.makeConfigurationManager()
                                     : std::make_shared<ConfigurationManager>();
    return m_configurationManager;
}

ConfigurationManager& GlobalContextImpl::configurationManager() const {
    // Called for its effect of making the manager. The lock is released on return, before the
    // member is read.
    configuration();
    return *m_configurationManager;
}

std::shared_ptr<ActionRepository> GlobalContextImpl::actionRepository() const {
    return m_actionRepository;
}

std::shared_ptr<AsyncTaskQueue> GlobalContextImpl::taskQueue() const {
    return m_taskQueue;
}

std::shared_ptr<MetricsService> GlobalContextImpl::metricsService() const {
    std::lock_guard lock(m_lazyMutex);
    if (!m_metricsService) {
        // Only the callable is made under the lock; configuration(), which takes the same mutex,
        // is called when the service uses it. The weak pointer avoids a cycle with the context
        // that owns the service.
        const std::weak_ptr<const GlobalContextImpl> weakSelf = weak_from_this();
        m_metricsService =
            std::make_shared<MetricsService>([weakSelf]() -> std::shared_ptr<const Configuration> {
                const auto self = weakSelf.lock();
                return self ? self->configuration() : nullptr;
            });
    }
    return m_metricsService;
}

std::shared_ptr<Metrics> GlobalContextImpl::metrics() const {
    return metricsService();
}

ServiceManager& GlobalContextImpl::serviceManager() const {
    // The lock covers making the manager, not using it: calls on the returned reference run
    // outside this mutex, so services may ask the context for its configuration meanwhile.
    std::lock_guard lock(m_lazyMutex);
    if (!m_serviceManager)
        m_serviceManager = std::make_unique<ServiceManager>();
    return *m_serviceManager;
}

std::shared_ptr<Service> GlobalContextImpl::getService(std::type_index type) const {
    return serviceManager().getService(type);
}

void GlobalContextImpl::reloadServices() const {
    serviceManager().reloadConfiguration();
}

} // namespace tovra
