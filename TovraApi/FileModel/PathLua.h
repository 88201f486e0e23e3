#pragma once

#include "Ostrel/values/LuaValues.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tovra::Internal {

// A Lua string as path text: every byte as it is. The standard text read replaces ill-formed UTF-8,
// which would turn the name of an existing file into another name.
std::optional<std::string> pathTextAt(ostrel::LuaVirtualMachine& vm, std::int32_t index);
// The argument mapping of a path-text parameter (pathTextAt).
ostrel::LuaArgMapping pathTextMapping();

// Pushes whether the two operands of "__eq" are both T and equal; anything else compares unequal
// rather than raising, as Lua's own == does.
template <class T> std::int32_t pushUserValueEquality(ostrel::LuaVirtualMachine& vm) {
    vm.checkArgumentCount(true, 1);
    const auto lhs = vm.getWrappedValue<T>(1);
    const auto rhs = vm.getWrappedValue<T>(2);
    vm.pushBool(lhs && rhs && *lhs == *rhs);
    return 1;
}

} // namespace tovra::Internal
