/*
 * Asks a plug-in's function which "Open With" entries fit the given files and builds a handler for
 * each usable element of its answer. The work happens in a host closure run by one protected call,
 * so an error in the script or in reading its tables ends up in the same place. The closure
 * returns nothing to Lua and hands its results over through a local list, which is dropped when
 * the call fails.
 */
#include "Tovra/Plugins/LuaOpenWithHandlerContributor.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/LuaCall.h"
#include "Tovra/Plugins/LuaOpenWithHandler.h"
#include "Tovra/Plugins/LuaPlugin.h"
#include "Tovra/Plugins/PluginActivity.h"
#include "Tovra/Plugins/PluginCallNesting.h"
#include "TovraApi/UI/ActionContext.h"

#include <memory>
#include <variant>

namespace tovra {

namespace {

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
    // This path does not use callAsCoroutine, so it makes the busy and nesting checks itself,
    // before it touches the main stack.
    if (plugin->modalDepth() > 0) {
        platform::logError(prefix + "Handler failed: " + kPluginBusy);
        return {};
    }
    const PluginCallNesting nesting;
    if (nesting.refused()) {
        platform::logError(prefix + "Handler failed: " + kPluginCallsNestedTooDeeply);
        return {};
    }
    const PluginActivity activity("running [OpenWithHandlerContributor " + plugin->id() + "]");
    auto& vm = plugin->vm();
    const std::weak_ptr<LuaPlugin> weakPlugin = plugin;
    auto& storage = plugin->functionStorage();
    std::vector<std::shared_ptr<OpenWithHandler>> found;

    // Calls the stored function with the two arguments and reads its one result, all under the protected
    // call. The arguments stay in this host function's frame, which the script it calls cannot read. Once
    // this request has ended, the function does nothing.
    const auto reading = std::make_shared<bool>(true);
    // The id and the flag are captured by value, as the closure may outlast this request. The
    // other captures are references into this frame and may be used only after the flag check.
    const std::int64_t id = m_handler;
    vm.pushClosure([&, id, reading](ostrel::LuaVirtualMachine& state) {
        if (!*reading)
            return 0;
        // The arguments are in slots 1 and 2, so the function goes to 3 and the copies to 4 and 5.
        // The call replaces those three with one result in slot 3, and removing slot 1 twice moves
        // it to slot 1.
        FunctionStorage::push(state, id);
        state.pushValue(1);
        state.pushValue(2);
        state.call(2, 1);
        state.remove(1);
        state.remove(1);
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
            // The field value is already popped, so one pop removes the element and restores the
            // stack for the next index. An element without a text name is skipped silently.
            if (!name) {
                state.pop();
                continue;
            }
            state.fetchField(-1, "priority");
            // Only the exact text "high" counts; "High", a number or a missing field gives the low
            // priority.
            const bool high = state.getType(-1) == ostrel::LuaType::String && state.getString(-1) == "high";
            state.pop();
            state.fetchField(-1, "apply");
            if (state.getType(-1) != ostrel::LuaType::LuaFunction) {
                platform::logError(prefix + "Unexpected value type for 'apply()': function expected, got " +
                                   openWithTypeName(state, -1));
                // Two slots go here: the field value that is no function and the element below it.
                state.popSlots(2);
                continue;
            }
            // The handler outlives this call, so it gets the id of the stored function, by which
            // it can run it later, and not a stack slot.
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
    // Two arguments and no results. On an error the error value is on top of the stack, so its
    // text is taken before the pop that restores the main stack.
    const auto result = vm.protectedCallClean(2, 0);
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
