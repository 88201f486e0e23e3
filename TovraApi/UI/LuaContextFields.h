#pragma once

#include "Ostrel/members/LuaBox.h"
#include "Ostrel/values/LuaVirtualMachine.h"
#include "TovraApi/UI/ActionArgs.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace tovra {

class PaneContext;
class WindowContext;

namespace Internal {

// The host object of type T in the field of the table, or null. Raw access: reading a context never runs
// script code; the field is popped again.
template <class T>
std::shared_ptr<T> hostObjectField(ostrel::LuaVirtualMachine& vm, std::int32_t table, std::string_view name) {
    vm.fetchFieldRaw(table, name, true);
    std::shared_ptr<T> object;
    if (vm.getType(-1) == ostrel::LuaType::UserData) {
        if (const auto box = vm.getUserValue(-1))
            object = std::dynamic_pointer_cast<T>(box->value());
    }
    vm.pop();
    return object;
}

// The field "args" as arguments: empty when it is missing or no map, absent when it was refused (it
// contains itself or is too large).
inline std::optional<ActionArgs::Map> argsField(ostrel::LuaVirtualMachine& vm, std::int32_t table) {
    vm.fetchFieldRaw(table, "args", true);
    auto reading = ActionArgs::readMap(vm, -1);
    vm.pop();
    if (reading.refused)
        return std::nullopt;
    return reading.map ? std::move(*reading.map) : ActionArgs::Map();
}

// Whether the slot holds a context table whose "args" contain themselves: what refused it, for the message.
inline bool argsContainCycle(ostrel::LuaVirtualMachine& vm, std::int32_t index) {
    const std::int32_t slot = vm.absoluteIndex(index);
    if (vm.getType(slot) != ostrel::LuaType::Table)
        return false;
    vm.fetchFieldRaw(slot, "args", true);
    const bool cycle = ActionArgs::readMap(vm, -1).cycle;
    vm.pop();
    return cycle;
}

// The value of type T carried by a host object at the slot; nothing for another object.
template <class T> std::optional<T> carriedValue(ostrel::LuaVirtualMachine& vm, std::int32_t slot) {
    if (const auto box = vm.getUserValue(slot)) {
        if (const auto* value = dynamic_cast<const T*>(box->value().get()))
            return *value;
    }
    return std::nullopt;
}

// A context (ActionContext or WeakActionContext) from the Lua stack: a host object carrying one, or a table
// with the host objects "window", "activePane" (unless optional), optionally "inactivePane", and the
// arguments "args". Absent for anything else; leaves the stack as it found it.
template <class Context>
std::optional<Context> contextFromLua(ostrel::LuaVirtualMachine& vm, std::int32_t index,
                                      bool needsActivePane) {
    const std::int32_t slot = vm.absoluteIndex(index);
    const ostrel::LuaType type = vm.getType(slot);
    if (type == ostrel::LuaType::UserData)
        return carriedValue<Context>(vm, slot);
    if (type != ostrel::LuaType::Table)
        return std::nullopt;
    auto window = hostObjectField<WindowContext>(vm, slot, "window");
    if (!window)
        return std::nullopt;
    auto activePane = hostObjectField<PaneContext>(vm, slot, "activePane");
    if (!activePane && needsActivePane)
        return std::nullopt;
    auto inactivePane = hostObjectField<PaneContext>(vm, slot, "inactivePane");
    auto args = argsField(vm, slot);
    if (!args)
        return std::nullopt;
    return Context(std::move(window), std::move(activePane), std::move(inactivePane), std::move(*args));
}

} // namespace Internal

} // namespace tovra
