#pragma once

#include <cstdint>
#include <string_view>

namespace ostrel {
class LuaVirtualMachine;
}

namespace vimbra {

// The host's own Lua code in a script's state (the debugger module), with host functions that only that
// code may call. For machines of this implementation; others are ignored (and are trusted by no one).

// Runs text, the host's own Lua source, as a chunk over the state's globals, with the argCount values on
// top of the stack as its arguments, in a thread of its own where no script's hook function runs: no
// script code runs while the chunk does (its functions, once it has returned, run as any others). The
// arguments are replaced by the chunk's first result; its error is raised as the script's.
void runHostChunk(ostrel::LuaVirtualMachine& vm, std::string_view text, std::string_view chunkName,
                  std::int32_t argCount);

// Marks the Lua function at index as one that may call the host functions that check key; the state keeps
// it for as long as it lives, out of every script's reach. Anything else at index is ignored.
void trustCaller(ostrel::LuaVirtualMachine& vm, const void* key, std::int32_t index);

// Whether the function that called the running host function was marked for key: called from it directly,
// not through a C function (pcall, coroutine.wrap) nor from code that only holds it.
bool calledByTrusted(ostrel::LuaVirtualMachine& vm, const void* key);

} // namespace vimbra
