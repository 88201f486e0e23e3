/*
 * Builds a raw function member, refusing asynchronous ones, and pushes its closure unchanged,
 * ignoring the receiver.
 */
#include "Ostrel/members/RawFunction.h"

#include <stdexcept>

namespace ostrel {

RawFunction::RawFunction(std::string name, bool isAsync, LuaClosure fn)
    : m_name(std::move(name)), m_fn(std::move(fn)) {
    // The message uses m_name because name has already been moved from.
    if (isAsync)
        throw std::invalid_argument("Raw function '" + m_name +
                                    "' cannot be asynchronous: its host code works on the Lua stack");
}

void RawFunction::push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) const {
    vm.pushClosure(m_fn);
}

} // namespace ostrel
