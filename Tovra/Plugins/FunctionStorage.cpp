/*
 * Keeps Lua functions in the plug-in's own state, so that the host needs only a number to call one
 * later. A declaration reads a function field through DslFunctionContext, which passes the value
 * to FunctionStorage::store and gets the identifier back; push later turns that identifier into
 * the function again. Both ways go through tovra.impl.fn, looked up afresh each time because a
 * script may have replaced any part of it.
 */
#include "Tovra/Plugins/FunctionStorage.h"

#include "Ostrel/values/LuaValues.h"

#include <string>

namespace tovra {

using ostrel::LuaType;
using ostrel::LuaVirtualMachine;

namespace {

// Pushes tovra.impl.fn and answers true, or leaves the stack as it was and answers false when one of the
// three is not a table. The fields are read raw: a script's metatable never runs here.
bool pushFunctionTable(LuaVirtualMachine& vm) {
    vm.fetchGlobal("tovra");
    if (vm.getType(-1) != LuaType::Table) {
        vm.pop();
        return false;
    }
    // Each round swaps the parent table for its field, so one slot is in use throughout: tovra,
    // then impl, then fn.
    for (const char* name : {"impl", "fn"}) {
        vm.fetchFieldRaw(-1, name, true);
        vm.remove(-2);
        if (vm.getType(-1) != LuaType::Table) {
            vm.pop();
            return false;
        }
    }
    return true;
}

} // namespace

std::int64_t FunctionStorage::store(LuaVirtualMachine& vm) {
    if (!pushFunctionTable(vm)) {
        vm.pop();
        vm.raiseError(ostrel::AnyLuaValue("The plug-in's function table tovra.impl.fn is missing"));
    }
    // The counter moves on only after the element is written, so a raise before that uses up no
    // identifier.
    const std::int64_t id = m_nextId;
    vm.pushValue(-2);
    vm.setElementRaw(-2, id, true);
    m_nextId = id + 1;
    // Drops the function table and the original function; the copy made above is what stays
    // stored.
    vm.popSlots(2);
    return id;
}

void FunctionStorage::push(LuaVirtualMachine& vm, std::int64_t id) {
    if (pushFunctionTable(vm)) {
        vm.fetchElementRaw(-1, id, true);
        vm.remove(-2);
        if (vm.getType(-1) == LuaType::LuaFunction)
            return;
        vm.pop();
    }
    vm.raiseError(ostrel::AnyLuaValue("Stored function " + std::to_string(id) + " is missing"));
}

// store() pops the function, so on return the declaration's table is at the top again, ready for
// the next field.
std::int64_t DslFunctionContext::requireFunction(std::string_view field) const {
    vm.fetchField(-1, field);
    if (vm.getType(-1) == LuaType::LuaFunction)
        return functionStorage.store(vm);
    const std::string found = vm.typeNameAt(-1);
    // With the field's value gone, -1 is the declaration's table, which is the argument the error
    // must name.
    vm.pop();
    vm.badArgument(-1, "field '" + std::string(field) + "': Lua function expected, got " + found);
}

std::int64_t DslFunctionContext::optionalFunction(std::string_view field) const {
    vm.fetchField(-1, field);
    if (vm.getType(-1) == LuaType::LuaFunction)
        return functionStorage.store(vm);
    vm.pop();
    // Identifiers start at 1, so 0 can't be mistaken for a stored function.
    return kNoFunction;
}

} // namespace tovra
