#pragma once

#include "Ostrel/members/LuaBox.h"
#include "Ostrel/values/LuaVirtualMachine.h"
#include "TovraApi/UI/ActionArgs.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace tovra {

namespace Internal {

// The host object of type T in the field of the table, or null. Raw access: reading a context never runs
// script code and never raises; the field is popped again.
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

inline ActionArgs::Map argsField(ostrel::LuaVirtualMachine& vm, std::int32_t table) {
    vm.fetchFieldRaw(table, "args", true);
    auto args = ActionArgs::readMap(vm, -1);
    vm.pop();
    return args ? std::move(*args) : ActionArgs::Map();
}

// The value of type T carried by a host object at the slot; nothing for another object.
template <class T> std::optional<T> carriedValue(ostrel::LuaVirtualMachine& vm, std::int32_t slot) {
    if (const auto box = vm.getUserValue(slot)) {
        if (const auto* value = dynamic_cast<const T*>(box->value().get()))
            return *value;
    }
    return std::nullopt;
}

} // namespace Internal

} // namespace tovra
