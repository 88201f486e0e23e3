/*
 * Forwards three list-model events to the functions a plug-in stored for them. Each event passes
 * its function id and its name for the log to run(), which makes the call and logs whatever is not
 * a success.
 */
#include "Tovra/Plugins/LuaListModelHandler.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/LuaCall.h"
#include "Tovra/Plugins/LuaPlugin.h"
#include "TovraApi/UI/ActionContext.h"

namespace tovra {

void LuaListModelHandler::locationChanged(const ActionContext& context) {
    static const std::string event = "locationChanged";
    run(m_locationChanged, event, context);
}

void LuaListModelHandler::modelRefreshed(const ActionContext& context) {
    run(m_modelRefreshed, m_modelRefreshedName, context);
}

void LuaListModelHandler::stateUpdated(const ActionContext& context) {
    run(m_stateUpdated, m_stateUpdatedName, context);
}

void LuaListModelHandler::run(std::int64_t function, const std::string& event,
                              const ActionContext& context) const {
    const auto plugin = m_plugin.lock();
    // Not every event needs a function, so a missing one is skipped silently, as is a plug-in that
    // no longer exists.
    if (!plugin || function == kNoFunction)
        return;
    const std::string failed = "[ListModelHandler " + plugin->id() + "] '" + event + "()' failed: ";
    const auto outcome = callAsCoroutine(
        plugin->vm(), function, plugin->modalDepth(), 1,
        [&context](ostrel::LuaVirtualMachine& vm) { vm.push(context); }, failed);
    if (outcome.kind == LuaCallOutcome::Kind::Success)
        return;
    // A suspended call has no error text of its own, so it gets a fixed one here.
    const std::string text =
        outcome.kind == LuaCallOutcome::Kind::Suspended ? std::string("Handler suspended") : outcome.error;
    platform::logError(failed + text);
}

} // namespace tovra
