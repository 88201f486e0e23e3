/*
 * Runs a plug-in's stored function for a folder or for files and turns the list it returns into
 * menu items. Both requests go through items(), which hands callAsCoroutineReading a reader that
 * works on the result while it is still on the coroutine's stack. The reader fills a local list,
 * and only a successful call gives that list out. So an error raised half-way through the reading
 * drops the items already found too.
 */
#include "Tovra/Plugins/LuaContextMenuItemProvider.h"

#include "Ostrel/values/LuaValues.h"
#include "Platform/Log/Log.h"
#include "Tovra/Plugins/FunctionStorage.h"
#include "Tovra/Plugins/LuaCall.h"
#include "Tovra/Plugins/LuaPlugin.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionRepository.h"

namespace tovra {

namespace {

// At most this many lines per request about list elements, so that a hostile length does not flood the log.
constexpr int kMaxElementLinesPerMenuRequest = 100;

// The text field of the table at the stack top, when it is a text.
std::optional<std::string> menuItemTextField(ostrel::LuaVirtualMachine& vm, std::string_view name) {
    // The type is checked before the text is read, so {actionId = 5} gives no value rather than
    // "5". The pop takes off the field value again and leaves the table on top, ready for the next
    // field.
    vm.fetchField(-1, name);
    std::optional<std::string> text;
    if (vm.getType(-1) == ostrel::LuaType::String)
        text = vm.getString(-1);
    vm.pop();
    return text;
}

} // namespace

std::vector<ContextMenuItem> LuaContextMenuItemProvider::itemsForFolder(const ActionContext& context) {
    return items(m_forFolder, "forFolder", context);
}

std::vector<ContextMenuItem> LuaContextMenuItemProvider::itemsForFiles(const ActionContext& context) {
    return items(m_forFiles, "forFiles", context);
}

std::vector<ContextMenuItem> LuaContextMenuItemProvider::items(std::int64_t function, const char* name,
                                                               const ActionContext& context) {
    // The locked pointer keeps the plug-in, and with it the state, alive until the call has ended.
    // A plug-in that is gone and a function that was not declared both give an empty list without
    // a log line.
    const auto plugin = m_plugin.lock();
    if (!plugin || function == kNoFunction)
        return {};
    // Without a repository from the constructor, the global one is looked up anew for each
    // request. If neither exists, no action is found and each element is skipped.
    std::shared_ptr<const ActionRepository> actions = m_actions;
    if (!actions && Internal::isGlobalContextSet())
        actions = globalContext()->actionRepository();
    const std::string prefix = "[ContextMenuItemProvider " + plugin->id() + "] '" + name + "()' failed: ";
    const auto log = [&prefix](const std::string& text) { platform::logError(prefix + text); };

    std::vector<ContextMenuItem> found;
    // The captures by reference hold because the reader is disarmed once the call has returned,
    // even if the coroutine goes on later.
    const auto read = [&](ostrel::LuaVirtualMachine& vm, std::int32_t count) {
        // A function that returns nothing arrives here with count 0, while one that returns nil
        // has count 1 and fails the table check below.
        if (count != 1) {
            log("Unexpected return value count: expected a single value, got " + std::to_string(count));
            return;
        }
        if (vm.getType(1) != ostrel::LuaType::Table) {
            log("Table result expected, got " + std::string(ostrel::rawValue(vm.getType(1))));
            return;
        }
        // A missing length counts as 0. An empty list is a normal answer, so it ends here without
        // a log line.
        const auto length = vm.getLength(1).value_or(0);
        if (length <= 0 || !vm.isReadableLength(1, length))
            return;
        int lines = 0;
        for (std::int64_t index = 1; index <= length; ++index) {
            vm.fetchElement(1, index);
            if (vm.getType(-1) != ostrel::LuaType::Table) {
                // Only non-table elements count: a list of 250 numbers logs 100 lines and skips
                // the other 150 silently.
                if (lines++ < kMaxElementLinesPerMenuRequest)
                    log("Table menu item expected, got " + std::string(ostrel::rawValue(vm.getType(-1))));
                vm.pop();
                continue;
            }
            // Both fields must be read before the pop, while the element is still on top. Each
            // step needs the one before it: an unknown action leaves the category unread, and an
            // element without a usable action or category is skipped without a log line.
            const auto actionId = menuItemTextField(vm, "actionId");
            const auto action = actionId && actions ? actions->action(*actionId) : nullptr;
            const auto category = action ? menuItemTextField(vm, "category") : std::nullopt;
            vm.pop();
            const auto parsed = category ? ContextMenuItem::parseCategory(*category) : std::nullopt;
            if (parsed)
                found.emplace_back(action, *parsed);
        }
    };
    const auto outcome = callAsCoroutineReading(
        plugin->vm(), function, plugin->modalDepth(), 1,
        [&context](ostrel::LuaVirtualMachine& vm) { vm.push(context); }, read, prefix);
    switch (outcome.kind) {
    case LuaCallOutcome::Kind::Success:
        return found;
    case LuaCallOutcome::Kind::Failure:
        log(outcome.error);
        return {};
    // The menu needs its items now, so a suspended call counts as failed, and what it returns
    // later is not read.
    case LuaCallOutcome::Kind::Suspended:
        log("Handler suspended");
        return {};
    }
    return {};
}

} // namespace tovra
