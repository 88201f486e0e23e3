/*
 * Builds a plug-in object from what its script declared. make() creates the plug-in first and then
 * adds one component for each kind of extension the builder holds, as most components need a
 * pointer back to their plug-in.
 */
#include "Tovra/Plugins/LuaPlugin.h"

#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/LuaAction.h"
#include "Tovra/Plugins/LuaActionProvider.h"
#include "Tovra/Plugins/LuaConfigurationKeyProvider.h"
#include "Tovra/Plugins/LuaContextMenuItemProvider.h"
#include "Tovra/Plugins/LuaListModelHandler.h"
#include "Tovra/Plugins/LuaOpenWithHandlerContributor.h"
#include "Tovra/Plugins/LuaPluginBuilder.h"

namespace tovra {

std::shared_ptr<LuaPlugin> LuaPlugin::make(std::shared_ptr<ostrel::LuaVirtualMachine> vm,
                                           std::shared_ptr<FunctionStorage> functionStorage,
                                           const LuaPluginBuilder& builder,
                                           std::shared_ptr<std::int32_t> modalDepth) {
    // A script that never declared its plug-in gives null, and its other declarations are not
    // looked at.
    if (!builder.plugin)
        return nullptr;
    // The plug-in must already be owned by a shared pointer here, because the handlers below keep
    // weak pointers to it. Strong ones would form a cycle with m_components and keep the plug-in
    // alive for good.
    auto plugin = std::make_shared<LuaPlugin>(Private(), std::move(vm), std::move(functionStorage),
                                              *builder.plugin, std::move(modalDepth));
    // All actions share one provider, while the handlers below get a component each: three actions
    // and two list-model handlers make three components.
    if (!builder.actions.empty()) {
        std::vector<std::shared_ptr<Action>> actions;
        actions.reserve(builder.actions.size());
        for (const auto& info : builder.actions)
            actions.push_back(std::make_shared<LuaAction>(plugin->id(), info, plugin));
        plugin->m_components.emplace_back(
            std::shared_ptr<Extension>(std::make_shared<LuaActionProvider>(std::move(actions))));
    }
    for (const auto& info : builder.listModelHandlers)
        plugin->m_components.emplace_back(
            std::shared_ptr<Extension>(std::make_shared<LuaListModelHandler>(info, plugin)));
    for (const auto& info : builder.contextMenuItemProviders)
        plugin->m_components.emplace_back(
            std::shared_ptr<Extension>(std::make_shared<LuaContextMenuItemProvider>(info, plugin)));
    for (const auto& info : builder.openWithHandlerContributors)
        plugin->m_components.emplace_back(
            std::shared_ptr<Extension>(std::make_shared<LuaOpenWithHandlerContributor>(info, plugin)));
    // This component only holds the copied documentation and never calls into Lua, so it needs no
    // plug-in pointer.
    if (!builder.configurationKeyDocs.empty())
        plugin->m_components.emplace_back(std::shared_ptr<Extension>(
            std::make_shared<LuaConfigurationKeyProvider>(builder.configurationKeyDocs)));
    return plugin;
}

// Without a counter from the caller the plug-in gets its own, starting at 0, so m_modalDepth is
// not null after construction. For the busy check to work, the counter passed in must be the one
// the state's host functions change.
LuaPlugin::LuaPlugin(Private, std::shared_ptr<ostrel::LuaVirtualMachine> vm,
                     std::shared_ptr<FunctionStorage> functionStorage, PluginInfo info,
                     std::shared_ptr<std::int32_t> modalDepth)
    : m_vm(std::move(vm)), m_functionStorage(std::move(functionStorage)), m_info(std::move(info)),
      m_modalDepth(modalDepth ? std::move(modalDepth) : std::make_shared<std::int32_t>(0)) {}

} // namespace tovra
