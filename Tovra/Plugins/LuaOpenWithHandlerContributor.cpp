#include "Tovra/Plugins/LuaOpenWithHandlerContributor.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/LuaCall.h"
#include "Tovra/Plugins/LuaOpenWithHandler.h"
#include "Tovra/Plugins/LuaPlugin.h"
#include "Tovra/Plugins/PluginCallNesting.h"
#include "TovraApi/UI/ActionContext.h"

#include <memory>
#include <variant>

namespace tovra {

namespace {

// Runs lookup() with the two arguments on the main state and hands its one result to read, all under
// the protected call.
constexpr const char* kContributorTrampoline =
    "local lookup, read, infos, context = ... return read((lookup()(infos, context)))";

std::string openWithTypeName(ostrel::LuaVirtualMachine& vm, std::int32_t index) {
    return std::string(ostrel::luaName(vm.getType(index)));
}

} // namespace

std::vector<std::shared_ptr<OpenWithHandler>>
LuaOpenWithHandlerContributor::handlers(const std::vector<FileInfo>& infos, const ActionContext& context) {
    const auto plugin = m_plugin.lock();
    if (!plugin)
        return {};
    const std::string prefix = "[OpenWithHandlerContributor " + plugin->id() + "] ";
    if (plugin->modalDepth() > 0) {
        platform::logError(prefix + "Handler failed: " + kPluginBusy);
        return {};
    }
    const PluginCallNesting nesting;
    if (nesting.refused()) {
        platform::logError(prefix + "Handler failed: " + kPluginCallsNestedTooDeeply);
        return {};
    }
    auto& vm = plugin->vm();
    const std::weak_ptr<LuaPlugin> weakPlugin = plugin;
    auto& storage = plugin->functionStorage();
    std::vector<std::shared_ptr<OpenWithHandler>> found;

    const auto loaded = vm.loadString(kContributorTrampoline, "=openWith");
    if (const auto* failed = std::get_if<ostrel::LoadError>(&loaded)) {
        vm.pop();
        platform::logError(prefix + "Handler failed: " + failed->message);
        return {};
    }
    const std::int64_t id = m_handler;
    vm.pushClosure([id](ostrel::LuaVirtualMachine& state) {
        FunctionStorage::push(state, id);
        return 1;
    });
    // The reader may outlive this request (a script can keep it): it then does nothing.
    const auto reading = std::make_shared<bool>(true);
    vm.pushClosure([&, reading](ostrel::LuaVirtualMachine& state) {
        if (!*reading)
            return 0;
        if (state.getType(1) != ostrel::LuaType::Table) {
            platform::logError(prefix + "Unexpected value type: table expected, got " +
                               openWithTypeName(state, 1));
            return 0;
        }
        const auto length = state.getLength(1).value_or(0);
        if (length <= 0 || !state.isReadableLength(1, length))
            return 0;
        for (std::int64_t index = 1; index <= length; ++index) {
            state.fetchElement(1, index);
            if (state.getType(-1) != ostrel::LuaType::Table) {
                platform::logError(prefix + "Unexpected item value type: table expected, got " +
                                   openWithTypeName(state, -1));
                state.pop();
                continue;
            }
            state.fetchField(-1, "name");
            const auto name =
                state.getType(-1) == ostrel::LuaType::String ? state.getString(-1) : std::nullopt;
            state.pop();
            if (!name) {
                state.pop();
                continue;
            }
            state.fetchField(-1, "priority");
            const bool high = state.getType(-1) == ostrel::LuaType::String && state.getString(-1) == "high";
            state.pop();
            state.fetchField(-1, "apply");
            if (state.getType(-1) != ostrel::LuaType::LuaFunction) {
                platform::logError(prefix + "Unexpected value type for 'apply()': function expected, got " +
                                   openWithTypeName(state, -1));
                state.popSlots(2);
                continue;
            }
            const auto apply = storage.store(state);
            state.pop();
            found.push_back(std::make_shared<LuaOpenWithHandler>(
                *name, high ? OpenWithHandlerPriority::high : OpenWithHandlerPriority::low, apply,
                weakPlugin));
        }
        return 0;
    });
    vm.push(infos);
    vm.push(context);
    const auto result = vm.protectedCallClean(4, 0);
    *reading = false;
    if (std::holds_alternative<ostrel::CallError>(result)) {
        const auto error = vm.getValue(-1).description();
        vm.pop();
        platform::logError(prefix + "Handler failed: " + error);
        return {};
    }
    return found;
}

} // namespace tovra
