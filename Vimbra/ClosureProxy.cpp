/*
 * Calls a held callable and turns the C++ exceptions it throws into Lua errors.
 */
#include "Vimbra/ClosureProxy.h"

#include "Vimbra/LuaErrorImpl.h"

#include <cstdlib>
#include <cxxabi.h>

namespace vimbra {

std::int32_t ThrowableClosureProxyImpl::invoke(ostrel::LuaVirtualMachine& vm) {
    std::exception_ptr failure;
    try {
        return fn(vm);
    } catch (void*) {
        throw; // Lua's own error or yield unwinding
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Raised outside the catch blocks, so the handler has ended before Lua's error leaves this
    // function.
    vm.raiseError(ostrel::AnyLuaValue(LuaErrorImpl::from(std::move(failure))));
}

} // namespace vimbra
