/*
 * Builds the texts of the Lua errors for bad script arguments and raises them. Each check starts
 * from parameterText(), adds its own ending and passes the result to raiseError(), which must not
 * return, as the checks are declared [[noreturn]].
 */
#include "TovraApi/Core/LuaArgumentChecks.h"

namespace tovra {

namespace {

std::string parameterText(std::int32_t index, std::string_view name) {
    // The quote before the name stays open here, so each caller's ending has to begin with the
    // closing one.
    return "Unexpected value for parameter #" + std::to_string(index) + " '" + std::string(name);
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    // The separator goes before each item but the first: {"a", "b"} gives "a, b", and an empty
    // list an empty text.
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ", " : "") + items[i];
    return text;
}

} // namespace

void LuaArgumentChecks::unexpectedArgumentValueTypes(ostrel::LuaVirtualMachine& vm, std::int32_t index,
                                                     std::string_view name,
                                                     const std::vector<std::string>& allowedTypes) {
    vm.raiseError(
        ostrel::AnyLuaValue(parameterText(index, name) + "'. Allowed types: " + joined(allowedTypes) + "."));
}

void LuaArgumentChecks::unexpectedArgumentValueValues(ostrel::LuaVirtualMachine& vm, std::int32_t index,
                                                      std::string_view name,
                                                      const std::vector<std::string>& allowedValues) {
    vm.raiseError(ostrel::AnyLuaValue(parameterText(index, name) +
                                      "'. Allowed values: " + joined(allowedValues) + "."));
}

void LuaArgumentChecks::argumentsContainCycle(ostrel::LuaVirtualMachine& vm, std::int32_t index,
                                              std::string_view name) {
    vm.raiseError(ostrel::AnyLuaValue(parameterText(index, name) + "'. The arguments contain a cycle."));
}

void LuaArgumentChecks::unexpectedArgumentValue(ostrel::LuaVirtualMachine& vm, std::int32_t index,
                                                std::string_view name) {
    // Unlike the other checks, this one ends at the quote, without a full stop.
    vm.raiseError(ostrel::AnyLuaValue(parameterText(index, name) + "'"));
}

} // namespace tovra
