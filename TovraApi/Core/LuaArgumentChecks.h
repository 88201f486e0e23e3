#pragma once

#include "Ostrel/values/LuaValues.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

// The checks with which the Lua members of API types reject bad arguments from scripts. Each raises a
// Lua error (a text) and so does not return to its caller when the check fails.
class LuaArgumentChecks {
public:
    // The host object of the proxy at index as a T. Anything else raises Lua's argument error:
    // "bad argument #1 to 'activate' (PaneContext expected, got FILE*)".
    template <class T>
    static std::shared_ptr<T> getWrappedValueCheck(ostrel::LuaVirtualMachine& vm, std::int32_t index) {
        if (const auto box = vm.getUserValue(index))
            if (auto object = std::dynamic_pointer_cast<T>(box->value()))
                return object;
        vm.unexpectedArgument(index, T::luaStaticTypeName);
    }

    // "Unexpected value for parameter #<index> '<name>'. Allowed types: a, b."
    [[noreturn]] static void unexpectedArgumentValueTypes(ostrel::LuaVirtualMachine& vm, std::int32_t index,
                                                          std::string_view name,
                                                          const std::vector<std::string>& allowedTypes);
    // "Unexpected value for parameter #<index> '<name>'. Allowed values: a, b."
    [[noreturn]] static void unexpectedArgumentValueValues(ostrel::LuaVirtualMachine& vm, std::int32_t index,
                                                           std::string_view name,
                                                           const std::vector<std::string>& allowedValues);
    // "Unexpected value for parameter #<index> '<name>'. The arguments contain a cycle."
    [[noreturn]] static void argumentsContainCycle(ostrel::LuaVirtualMachine& vm, std::int32_t index,
                                                   std::string_view name);
    // "Unexpected value for parameter #<index> '<name>'"
    [[noreturn]] static void unexpectedArgumentValue(ostrel::LuaVirtualMachine& vm, std::int32_t index,
                                                     std::string_view name);
};

} // namespace tovra
