#pragma once

#include "Tovra/Plugins/PluginInfo.h"
#include "TovraApi/Plugins/Plugin.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

class FunctionStorage;
struct LuaPluginBuilder;

// A loaded Lua plug-in: its own state, its stored functions, its declaration and the components made from
// what its script declared (held weakly by each of them). Main thread only.
class LuaPlugin final : public Plugin, public std::enable_shared_from_this<LuaPlugin> {
public:
    struct Private {};

    // Null when the script never declared the plug-in. modalDepth counts the modal host functions (alerts)
    // the state is inside; calls are refused while it is above 0.
    static std::shared_ptr<LuaPlugin> make(std::shared_ptr<ostrel::LuaVirtualMachine> vm,
                                           std::shared_ptr<FunctionStorage> functionStorage,
                                           const LuaPluginBuilder& builder,
                                           std::shared_ptr<std::int32_t> modalDepth);

    LuaPlugin(Private, std::shared_ptr<ostrel::LuaVirtualMachine> vm,
              std::shared_ptr<FunctionStorage> functionStorage, PluginInfo info,
              std::shared_ptr<std::int32_t> modalDepth);

    std::string name() const override { return m_info.name; }
    std::string id() const { return m_info.id; }
    std::string author() const override { return m_info.author.value_or("Anonymous"); }
    std::string email() const override { return m_info.email.value_or(""); }
    std::string url() const override { return m_info.url.value_or(""); }
    ApiVersion targetApiVersion() const { return m_info.targetApiVersion; }
    ApiVersion minApiVersion() const { return m_info.minApiVersion; }
    // An ActionProvider when actions were declared, then one list-model handler, context-menu item
    // provider and open-with contributor per declaration, and a configuration-key provider when keys were
    // documented (std::shared_ptr<Extension> each).
    std::vector<std::any> components() const override { return m_components; }

    ostrel::LuaVirtualMachine& vm() const { return *m_vm; }
    FunctionStorage& functionStorage() const { return *m_functionStorage; }
    std::int32_t modalDepth() const { return *m_modalDepth; }

private:
    std::vector<std::any> m_components;
    std::shared_ptr<ostrel::LuaVirtualMachine> m_vm;
    std::shared_ptr<FunctionStorage> m_functionStorage;
    PluginInfo m_info;
    std::shared_ptr<std::int32_t> m_modalDepth;
};

} // namespace tovra
