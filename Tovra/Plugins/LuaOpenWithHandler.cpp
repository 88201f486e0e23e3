/*
 * Runs the stored function of one "Open With" entry when the user's files are handed to it, and
 * logs a call that failed.
 */
#include "Tovra/Plugins/LuaOpenWithHandler.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "Tovra/Plugins/LuaCall.h"
#include "Tovra/Plugins/LuaPlugin.h"
#include "TovraApi/UI/WeakActionContext.h"

namespace tovra {

void LuaOpenWithHandler::apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) {
    const auto plugin = m_plugin.lock();
    if (!plugin)
        return;
    const std::string failed = "[OpenWithHandlerContributor " + plugin->id() + "] 'apply()' failed: ";
    const auto outcome = callAsCoroutine(
        plugin->vm(), m_apply, plugin->modalDepth(), 2,
        [&](ostrel::LuaVirtualMachine& vm) {
            // The push order is the script's parameter order, and the two pushes must match the
            // count 2 above.
            vm.push(infos);
            vm.push(context);
        },
        failed);
    // Suspending is allowed here, so it logs nothing now; a later failure is logged with the same
    // prefix.
    if (outcome.kind == LuaCallOutcome::Kind::Failure)
        platform::logError(failed + outcome.error);
}

} // namespace tovra
