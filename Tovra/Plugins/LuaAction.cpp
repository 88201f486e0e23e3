/*
 * Runs a Lua plug-in's action by calling its stored functions, each in a coroutine of the
 * plug-in's state with the action context as the one argument. Both entry points first lock the
 * weak plug-in pointer and hold it for the whole call, so the state can't go away under a running
 * function. A refusal reported by the call goes to ActionRefusal, and failures go to the log
 * rather than to the caller.
 */
#include "Tovra/Plugins/LuaAction.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/LuaCall.h"
#include "Tovra/Plugins/LuaPlugin.h"
#include "TovraApi/UI/ActionContext.h"

namespace tovra {

LuaAction::LuaAction(const std::string& pluginId, const LuaActionInfo& info, std::weak_ptr<LuaPlugin> plugin)
    : m_id(pluginId + "." + info.id), m_name(info.name), m_menuName(info.menuName),
      m_shortName(info.shortName), m_isApplicableId(info.isApplicable), m_applyId(info.apply),
      m_plugin(std::move(plugin)) {}

bool LuaAction::isApplicable(const ActionContext& context) const {
    const auto plugin = m_plugin.lock();
    if (!plugin)
        return false;
    if (m_isApplicableId == kNoFunction)
        return true;
    // Created before the function runs, so that it spans the whole call.
    ActionRefusal::Call call;
    const auto outcome = callAsCoroutine(
        plugin->vm(), m_isApplicableId, plugin->modalDepth(), 1,
        [&context](ostrel::LuaVirtualMachine& vm) { vm.push(context); },
        failurePrefix(*plugin, "isApplicable"));
    // Looked at before the outcome's kind, so a refusal is passed on whatever the kind turns out
    // to be.
    if (outcome.refused)
        call.refused(outcome.error);
    switch (outcome.kind) {
    case LuaCallOutcome::Kind::Success:
        // Exactly one result is accepted: a function that returns nothing, or two values, is
        // logged and counts as not applicable.
        if (outcome.values.size() != 1) {
            logFailure(*plugin, "isApplicable",
                       "Expected a single result value, got " + std::to_string(outcome.values.size()));
            return false;
        }
        // Any value that isn't a boolean is logged, so a forgotten condition that yields nil shows
        // up instead of passing for false.
        if (const auto answer = outcome.values.front().as<bool>())
            return *answer;
        logFailure(*plugin, "isApplicable", "Boolean expected");
        return false;
    case LuaCallOutcome::Kind::Failure:
        logFailure(*plugin, "isApplicable", outcome.error);
        return false;
    // The caller needs its answer now, so a function that suspends can't give one and counts as
    // not applicable.
    case LuaCallOutcome::Kind::Suspended:
        logFailure(*plugin, "isApplicable", "Handler suspended");
        return false;
    }
    return false;
}

void LuaAction::apply(const ActionContext& context) const {
    const auto plugin = m_plugin.lock();
    if (!plugin)
        return;
    ActionRefusal::Call call;
    const auto outcome = callAsCoroutine(
        plugin->vm(), m_applyId, plugin->modalDepth(), 1,
        [&context](ostrel::LuaVirtualMachine& vm) { vm.push(context); }, failurePrefix(*plugin, "apply"));
    if (outcome.refused)
        call.refused(outcome.error);
    // Suspension is no failure here, unlike in isApplicable: the function may finish later, and
    // results are ignored.
    if (outcome.kind == LuaCallOutcome::Kind::Failure)
        logFailure(*plugin, "apply", outcome.error);
}

std::string LuaAction::failurePrefix(const LuaPlugin& plugin, const char* function) const {
    return "[Action " + plugin.id() + "." + m_id + "] '" + function + "()' failed: ";
}

void LuaAction::logFailure(const LuaPlugin& plugin, const char* function, const std::string& text) const {
    platform::logError(failurePrefix(plugin, function) + text);
}

} // namespace tovra
