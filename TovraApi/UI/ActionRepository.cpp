/*
 * Implements the parts of the action repository that rest on its virtual look-ups: the
 * single-hotkey queries and the members offered to scripts. Both script functions for hotkeys pass
 * through hotkeysOfArgument, which accepts a text or an action object, and the single form then
 * keeps the first result.
 */
#include "TovraApi/UI/ActionRepository.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/Core/LuaArgumentChecks.h"
#include "TovraApi/UI/Action.h"

namespace tovra {

using ostrel::LuaMembers;
using ostrel::LuaMembersBuilder;
using ostrel::LuaType;
using ostrel::LuaVirtualMachine;

namespace {

// The order of the list decides which hotkey is shown as the single one; an action without hotkeys
// gives an absent value.
std::optional<Hotkey> first(std::vector<Hotkey> hotkeys) {
    if (hotkeys.empty())
        return std::nullopt;
    return std::move(hotkeys.front());
}

// The hotkeys named by the one argument of getHotkeys and getHotkey (called as methods): a base action's
// identifier, another action identifier, or an action object. Base identifiers come first, so an action
// registered under one is not reached by text.
std::vector<Hotkey> hotkeysOfArgument(const ActionRepository& repository, LuaVirtualMachine& vm) {
    vm.checkArgumentCount(true, 1);
    // Slot 1 holds the repository itself in a method call, so the script's one argument is in slot
    // 2.
    if (vm.getType(2) == LuaType::String) {
        const std::string identifier = vm.getString(2).value_or(std::string());
        if (const auto base = BaseAction::fromRawValue(identifier))
            return repository.getHotkeys(*base);
        if (const auto action = repository.action(identifier))
            return repository.getHotkeys(*action);
        // An unknown identifier is answered like an action without hotkeys, not as an error.
        return {};
    }
    if (const auto box = vm.getUserValue(2)) {
        // A host object of another type fails the cast and is reported below, together with values
        // that are no host objects.
        if (const auto action = std::dynamic_pointer_cast<Action>(box->value()))
            return repository.getHotkeys(*action);
    }
    // Numbered 1 as the script counts its arguments, although the slot is 2.
    LuaArgumentChecks::unexpectedArgumentValueTypes(vm, 1, "action", {"Action", "string"});
}

} // namespace

std::optional<Hotkey> ActionRepository::getHotkey(const Action& action) const {
    return first(getHotkeys(action));
}

std::optional<Hotkey> ActionRepository::getHotkey(BaseAction base) const {
    return first(getHotkeys(base));
}

LuaMembers ActionRepository::luaMembers() const {
    static const LuaMembers members = [] {
        LuaMembersBuilder<ActionRepository> builder;
        builder.addProperty("actions", [](const ActionRepository& self) { return self.actions(); });
        builder.addFunction("__tostring", false, std::nullopt, [](const ActionRepository& self) {
            return "ActionRepository(" + std::to_string(self.actions().size()) + " actions)";
        });
        builder.addFunction("getById", false, std::nullopt,
                            [](const ActionRepository& self, std::string id) { return self.action(id); });
        // Registered raw because the argument may be a text or an object, which one typed
        // parameter would not cover. The returned 1 is the number of results pushed: the list
        // counts as one.
        builder.addRawFunction("getHotkeys", false, [](const ActionRepository& self, LuaVirtualMachine& vm) {
            vm.push(hotkeysOfArgument(self, vm));
            return 1;
        });
        builder.addRawFunction("getHotkey", false, [](const ActionRepository& self, LuaVirtualMachine& vm) {
            vm.push(first(hotkeysOfArgument(self, vm)));
            return 1;
        });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
