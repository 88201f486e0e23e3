#pragma once

#include "Ostrel/values/LuaVirtualMachine.h"

#include <string_view>
#include <utility>

namespace tovra {

// Stores fn as the field name of the table on top of the stack.
template <class Fn> void setFunction(ostrel::LuaVirtualMachine& vm, std::string_view name, Fn fn) {
    vm.pushClosure(std::move(fn));
    vm.setField(-2, name);
}

} // namespace tovra
