#pragma once

#include "Tovra/Plugins/LuaPluginBuilder.h"
#include "TovraApi/UI/ContextMenuItemProvider.h"

#include <cstdint>
#include <memory>

namespace tovra {

class ActionRepository;
class LuaPlugin;

// Context-menu items a Lua plug-in declared: each request runs its forFolder or forFiles function in a
// fresh coroutine and turns the returned list of {actionId = …, category = …} tables into items for
// existing actions. Every failure is logged as "[ContextMenuItemProvider <plug-in>] '<function>()' failed:
// <text>" and gives no items or skips one element. Holds its plug-in weakly.
class LuaContextMenuItemProvider final : public ContextMenuItemProvider {
public:
    // actions: where action identifiers are looked up; null: the global context's repository.
    LuaContextMenuItemProvider(const LuaContextMenuItemProviderInfo& info, std::weak_ptr<LuaPlugin> plugin,
                               std::shared_ptr<const ActionRepository> actions = nullptr)
        : m_forFolder(info.forFolder), m_forFiles(info.forFiles), m_plugin(std::move(plugin)),
          m_actions(std::move(actions)) {}

    std::vector<ContextMenuItem> itemsForFolder(const ActionContext& context) override;
    std::vector<ContextMenuItem> itemsForFiles(const ActionContext& context) override;

private:
    std::vector<ContextMenuItem> items(std::int64_t function, const char* name, const ActionContext& context);

    std::int64_t m_forFolder;
    std::int64_t m_forFiles;
    std::weak_ptr<LuaPlugin> m_plugin;
    std::shared_ptr<const ActionRepository> m_actions;
};

} // namespace tovra
