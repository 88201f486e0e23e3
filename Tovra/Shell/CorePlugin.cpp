/*
 * Assembles the built-in plug-in and loads it ahead of the plug-in folder's modules. Building the
 * plug-in does two things: it installs hooks through which lower-level code opens windows and
 * finds file-system contributors, and it fills the component list from the environment it is
 * given. Much of what the components need does not exist yet at that moment, so the hooks and
 * action sources are callables that look up the extension service or the application delegate when
 * they run.
 */
#include "Tovra/Shell/CorePlugin.h"

#include "Tovra/Actions/CoreActionProvider.h"
#include "Tovra/Actions/Gadgets/GadgetActionProvider.h"
#include "Tovra/Actions/Open/CoreOpenWithHandlerContributor.h"
#include "Tovra/Actions/Open/OpenFileSystemTask.h"
#include "Tovra/Actions/Open/OpenFolderAction.h"
#include "Tovra/Config/ApplicationProvisionService.h"
#include "Tovra/Config/CoreConfigurationSliceProvider.h"
#include "Tovra/Config/GadgetConfiguration.h"
#include "Tovra/Editors/EditorActions.h"
#include "Tovra/FileSystems/DiskUsageContextMenuItemProvider.h"
#include "Tovra/FileSystems/DiskUsageStatusListModelHandler.h"
#include "Tovra/Panes/CoreLazyDataProvider.h"
#include "Tovra/Panes/FileInformationListModelHandler.h"
#include "Tovra/Panes/FreeSpaceListModelHandler.h"
#include "Tovra/Panes/SelectedCountListModelHandler.h"
#include "Tovra/Panes/WindowTitleHandler.h"
#include "Tovra/Plugins/NativePluginLoader.h"
#include "Tovra/Shell/AppDelegate.h"
#include "Tovra/Shell/ApplicationActions.h"
#include "Tovra/Shell/ExtensionService.h"
#include "Tovra/Shell/HelpActions.h"
#include "Tovra/State/StateContext.h"
#include "Tovra/State/WindowState.h"
#include "Tovra/Terminal/VtermTerminalProvider.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"

namespace tovra {

namespace {

// The upcast comes before the wrapping because std::any remembers the exact type stored: a
// std::any_cast to std::shared_ptr<Extension> would fail on a shared_ptr to the derived class.
template <class E> std::any component(std::shared_ptr<E> extension) {
    return std::shared_ptr<Extension>(std::move(extension));
}

// The running program's configuration reload; nothing without one (tests that build the plug-in alone).
void reloadApplication(bool reloadTheme) {
    if (auto* delegate = AppDelegate::running())
        delegate->reloadConfiguration(reloadTheme);
}

// What the actions of Actions/ get from here; the compressors are those the plug-ins registered, the
// application has none of its own.
BuiltInActionEnvironment actionEnvironment(const CorePlugin::Environment& environment) {
    // The three lists are callables because the extension service is built from the very plug-ins
    // being loaded here. Asking for it now, rather than when an action runs, would be too early.
    return {.configuration = environment.configuration,
            .provision = environment.provision,
            .compressors = [] { return ExtensionService::of(*globalContext())->compressors(); },
            .openWithContributors =
                [] { return ExtensionService::of(*globalContext())->openWithHandlerContributors(); },
            .contextMenuItemProviders =
                [] { return ExtensionService::of(*globalContext())->contextMenuItemProviders(); },
            .reloadApplication = reloadApplication};
}

// The built-in actions that need the editors' windows or the application's windows and delegate, which lie
// above Actions/: the editors', the application's and the Help menu's.
std::vector<std::shared_ptr<Action>> shellActions() {
    std::vector<std::shared_ptr<Action>> actions;
    // The order of the lists is kept: editor actions, then application actions, then Help actions.
    for (const auto& list : {makeEditorActions(), makeApplicationActions(), makeHelpActions()})
        actions.insert(actions.end(), list.begin(), list.end());
    return actions;
}

} // namespace

// The window opener and the contributor source are set through the classes, not on this object,
// and neither captures it, so they do not depend on the plug-in's lifetime.
CorePlugin::CorePlugin(Environment environment) {
    // Without a running application the request to open a window is dropped silently.
    OpenFolderAction::setWindowOpener([](const File& folder) {
        if (auto* application = AppDelegate::running())
            application->openNewWindow(TovraState::WindowState::withPointer(
                std::make_shared<ResolvedFilePointer>(folder), StateContext::current()));
    });
    OpenFileSystemTask::setContributorSource([]() -> std::vector<std::shared_ptr<FileSystemContributor>> {
        // Both the global context and the service may be absent here, and either case gives an
        // empty list. The action sources above assume that both exist.
        const auto service =
            Internal::isGlobalContextSet() ? globalContext()->findService<ExtensionService>() : nullptr;
        return service ? service->fileSystemContributors()
                       : std::vector<std::shared_ptr<FileSystemContributor>>();
    });
    FreeSpaceListModelHandler::Environment freeSpace;
    freeSpace.configuration = environment.configuration;
    freeSpace.metrics = environment.metrics;

    // ExtensionService later sorts by rank and description, so the order here decides only between
    // components of the same extension point that tie on both.
    m_components = {
        component(std::make_shared<CoreActionProvider>(actionEnvironment(environment), shellActions())),
        component(std::make_shared<GadgetActionProvider>([configuration = environment.configuration] {
            // Read at each call, so gadgets follow the configuration; a null configuration gives a
            // null value.
            return configuration ? configuration->get(GadgetConfiguration::gadgets()) : nullptr;
        })),
        component(std::make_shared<CoreOpenWithHandlerContributor>(
            CoreOpenWithHandlerContributor::Environment::standard())),
        component(std::make_shared<FreeSpaceListModelHandler>(std::move(freeSpace))),
        component(std::make_shared<CoreLazyDataProvider>()),
        component(std::make_shared<CoreConfigurationSliceProvider>()),
        component(std::make_shared<FileInformationListModelHandler>(environment.metrics)),
        component(std::make_shared<SelectedCountListModelHandler>()),
        component(std::make_shared<DiskUsageContextMenuItemProvider>(environment.actions)),
        component(std::make_shared<DiskUsageStatusListModelHandler>(environment.metrics)),
        component(std::make_shared<WindowTitleHandler>()),
    };
    // A missing provider must be skipped: wrapped, it would become a std::any that holds a null
    // extension.
    if (environment.terminalProvider)
        m_components.push_back(component(std::move(environment.terminalProvider)));
}

// Runs while the context is still being constructed. ApplicationProvisionService has to be
// registered by then, since it is looked up here for the core plug-in.
std::vector<std::any> NativePluginSource::loadPlugins(GlobalContext& context) {
    // The values are positional and must follow the field order of Environment: configuration,
    // metrics, actions, terminalProvider, provision.
    auto plugin = std::make_shared<CorePlugin>(CorePlugin::Environment{
        context.configuration(), context.metrics(), context.actionRepository(),
        VtermTerminalProvider::makeDefault(), context.findService<ApplicationProvisionService>()});
    std::vector<std::any> entries;
    NativePluginLoader::appendEntries(NativePlugin{plugin, NativePluginLoader::programPath()}, entries);
    // A folder given to the constructor wins, even an empty string, because only the optional's
    // presence is tested.
    auto modules =
        NativePluginLoader::loadPluginModules(m_folder ? *m_folder : NativePluginLoader::pluginFolder());
    // The modules go behind the core plug-in's entries, which keeps the built-in components first
    // among those that tie later on.
    entries.insert(entries.end(), std::make_move_iterator(modules.begin()),
                   std::make_move_iterator(modules.end()));
    return entries;
}

} // namespace tovra
