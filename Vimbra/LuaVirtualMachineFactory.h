#pragma once

#include "Ostrel/values/LuaValues.h"

#include <cstddef>
#include <memory>
#include <string>

namespace vimbra {

// The most memory one state may hold; an allocation of script code beyond it fails with Lua's memory error
// (the host may go a little past it around a call, so that its own allocations there never fail).
inline constexpr std::size_t kStateMemoryLimit = std::size_t(256) * 1024 * 1024;

// The factory: a new Lua 5.4 state and an owning machine over it; with registerStdlib the
// standard libraries are opened (the application always asks for them: the traceback handler uses the
// debug library). The state is closed when the last reference to the machine goes: every proxy's host
// object and every closure is released then, exactly once. A state that cannot be made stops the process.
// memoryLimit is the state's cap (tests give a small one).
std::shared_ptr<ostrel::LuaVirtualMachine> makeLuaVirtualMachine(bool registerStdlib,
                                                                 std::size_t memoryLimit = kStateMemoryLimit);

// What script code of the state may still allocate before its memory error: host code that holds data for
// a script (a socket's buffer) keeps within it. Unbounded for machines of other implementations.
std::size_t availableMemory(ostrel::LuaVirtualMachine& vm);

// Names the state in the log lines about it that no caller's own line carries (a host read of its values
// that failed outside any call, an error of its debugger's hook function): they begin with prefix, such as
// "[Plugin h] ". For machines of this implementation; others are ignored.
void setLogPrefix(ostrel::LuaVirtualMachine& vm, std::string prefix);

// Marks the state as one whose calls from the host cannot take a script's yield: from now on
// coroutine.yield suspends only a coroutine that a script resumes (coroutine.resume, coroutine.wrap) and
// anywhere else raises Lua's "attempt to yield from outside a coroutine", which the script can catch and
// its caller sees as the call's failure; coroutine.isyieldable answers false there. The host's own yields
// (asynchronous members) are not affected. For machines of this implementation; others are ignored.
void yieldOnlyToScripts(ostrel::LuaVirtualMachine& vm);

} // namespace vimbra
