/*
 * Holds the conversion helpers that take no template parameter: reading a slot as AnyLuaValue,
 * putting an address into words, raising the error for an oversized table and turning a table key
 * into text for getMap.
 */
#include "Ostrel/values/StandardValues.h"

#include <cstdio>
#include <cstdlib>

namespace ostrel {

std::optional<AnyLuaValue> LuaValueTraits<AnyLuaValue>::get(LuaVirtualMachine& vm, std::int32_t index) {
    return vm.getValue(index);
}

namespace Internal {

std::string describeAddress(std::string_view typeName, const void* address) {
    if (!address)
        return std::string(typeName) + "(ptr: nil)";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", address);
    return std::string(typeName) + "(ptr: " + buffer + ")";
}

void raiseTooManyEntries(LuaVirtualMachine& vm) {
    vm.raiseError(AnyLuaValue("Too many entries to push as one table"));
}

std::optional<std::string> keyText(LuaVirtualMachine& vm) {
    switch (vm.getType(-1)) {
    case LuaType::Int:
        return std::to_string(*vm.getInt(-1));
    case LuaType::Double:
        return formatDouble(*vm.getDouble(-1));
    case LuaType::String:
        return vm.getString(-1);
    // Booleans, tables and other kinds have no text form here, so getMap leaves such entries out.
    default:
        return std::nullopt;
    }
}

} // namespace Internal

} // namespace ostrel
