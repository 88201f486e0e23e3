#include "Tovra/Shell/CorePlugin.h"

#include "Tovra/Actions/CoreActionProvider.h"
#include "Tovra/Actions/Files/CompressAction.h"
#include "Tovra/Actions/Files/ExtractAction.h"
#include "Tovra/Actions/Files/FileActions.h"
#include "Tovra/Actions/Gadgets/GadgetActionProvider.h"
#include "Tovra/Actions/Menus/ContextMenuActions.h"
#include "Tovra/Actions/Menus/ShareAction.h"
#include "Tovra/Actions/Navigation/EjectActions.h"
#include "Tovra/Actions/Navigation/FavoritesAction.h"
#include "Tovra/Actions/Navigation/HierarchyAction.h"
#include "Tovra/Actions/Navigation/RecentLocationsAction.h"
#include "Tovra/Actions/Navigation/VolumesAction.h"
#include "Tovra/Actions/Open/CoreOpenWithHandlerContributor.h"
#include "Tovra/Actions/Open/OpenAsAction.h"
#include "Tovra/Actions/Open/OpenFileSystemTask.h"
#include "Tovra/Actions/Open/OpenFolderAction.h"
#include "Tovra/Actions/Search/ActionsAction.h"
#include "Tovra/Actions/Search/LookupAction.h"
#include "Tovra/Actions/Terminal/OpenTerminalHereAction.h"
#include "Tovra/Actions/View/SwitchThemeAction.h"
#include "Tovra/Actions/View/ViewActions.h"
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

template <class E> std::any component(std::shared_ptr<E> extension) {
    return std::shared_ptr<Extension>(std::move(extension));
}

// The compressors are those the plug-ins registered; the application has none of its own.
std::shared_ptr<Action> compressAction() {
    return std::make_shared<CompressAction>(CompressAction::standardEnvironment(
        [] { return ExtensionService::of(*globalContext())->compressors(); }));
}

// The running program's configuration reload; nothing without one (tests that build the plug-in alone).
void reloadApplication(bool reloadTheme) {
    if (auto* delegate = AppDelegate::running())
        delegate->reloadConfiguration(reloadTheme);
}

} // namespace

CorePlugin::CorePlugin(Environment environment) {
    OpenFolderAction::setWindowOpener([](const File& folder) {
        if (auto* application = AppDelegate::running())
            application->openNewWindow(TovraState::WindowState::withPointer(
                std::make_shared<ResolvedFilePointer>(folder), StateContext::current()));
    });
    OpenFileSystemTask::setContributorSource([]() -> std::vector<std::shared_ptr<FileSystemContributor>> {
        const auto service =
            Internal::isGlobalContextSet() ? globalContext()->findService<ExtensionService>() : nullptr;
        return service ? service->fileSystemContributors()
                       : std::vector<std::shared_ptr<FileSystemContributor>>();
    });
    FreeSpaceListModelHandler::Environment freeSpace;
    freeSpace.configuration = environment.configuration;
    freeSpace.metrics = environment.metrics;

    auto actions = fileActions();
    actions.push_back(std::make_shared<ExtractAction>(ExtractAction::Environment{
        FileActionEnvironment::standard(), OpenFileSystemTask::registeredContributors,
        FileCaching::copying(FileActionEnvironment::standard())}));
    actions.push_back(HierarchyAction::shared());
    actions.push_back(compressAction());
    for (auto& action : viewActions())
        actions.push_back(std::move(action));
    const auto application = makeApplicationActions();
    actions.insert(actions.end(), application.begin(), application.end());
    actions.push_back(std::make_shared<FavoritesAction>());
    actions.push_back(std::make_shared<AddToFavoritesAction>());
    actions.push_back(std::make_shared<VolumesAction>());
    const auto editors = makeEditorActions();
    actions.insert(actions.end(), editors.begin(), editors.end());
    actions.push_back(std::make_shared<ActionsAction>(ActionsAction::Environment::standard()));
    for (auto& action : makeContextMenuActions(
             [] { return ExtensionService::of(*globalContext())->openWithHandlerContributors(); },
             [] { return ExtensionService::of(*globalContext())->contextMenuItemProviders(); }))
        actions.push_back(std::move(action));
    actions.push_back(std::make_shared<RecentLocationsAction>());
    const auto help = makeHelpActions();
    actions.insert(actions.end(), help.begin(), help.end());
    actions.push_back(std::make_shared<LookupAction>(LookUpSearchBarItemProvider::Environment::standard()));
    actions.push_back(
        std::make_shared<LookupHereAction>(LookUpSearchBarItemProvider::Environment::standard()));
    actions.push_back(
        std::make_shared<SwitchThemeAction>(SwitchThemeAction::standardEnvironment(reloadApplication)));
    actions.push_back(std::make_shared<ShareAction>(ShareAction::Environment::standard()));
    actions.push_back(std::make_shared<OpenAsAction>(OpenAsAction::Environment::standard()));
    // A pane whose volume is gone goes to the configured default location.
    actions.push_back(std::make_shared<OpenTerminalHereAction>(
        OpenTerminalHereAction::standardLauncher(environment.provision)));
    actions.push_back(std::make_shared<UnmountAction>(
        EjectVolume(EjectVolume::standardEnvironment(environment.configuration))));
    actions.push_back(std::make_shared<EjectAction>(
        EjectVolume(EjectVolume::standardEnvironment(environment.configuration))));
    m_components = {
        component(std::make_shared<CoreActionProvider>(std::move(actions))),
        component(std::make_shared<GadgetActionProvider>([configuration = environment.configuration] {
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
    if (environment.terminalProvider)
        m_components.push_back(component(std::move(environment.terminalProvider)));
}

std::vector<std::any> NativePluginSource::loadPlugins(GlobalContext& context) {
    auto plugin = std::make_shared<CorePlugin>(CorePlugin::Environment{
        context.configuration(), context.metrics(), context.actionRepository(),
        VtermTerminalProvider::makeDefault(), context.findService<ApplicationProvisionService>()});
    std::vector<std::any> entries;
    NativePluginLoader::appendEntries(NativePlugin{plugin, NativePluginLoader::programPath()}, entries);
    auto modules =
        NativePluginLoader::loadPluginModules(m_folder ? *m_folder : NativePluginLoader::pluginFolder());
    entries.insert(entries.end(), std::make_move_iterator(modules.begin()),
                   std::make_move_iterator(modules.end()));
    return entries;
}

} // namespace tovra
