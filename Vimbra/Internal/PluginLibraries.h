#pragma once

struct lua_State;

namespace vimbra::Internal {

// Narrows the standard libraries of a new state to what a plug-in may hold: the registry stays with the
// host (debug.getregistry answers a table of the script's own), no native code can be loaded
// (package.loadlib and the C searchers are gone, package.cpath is empty) and os.exit raises
// kExitRefused instead of ending the application. The rest of every library stays.
void restrictPluginLibraries(lua_State* L);

inline constexpr const char* kExitRefused = "os.exit is not available to plug-ins";

} // namespace vimbra::Internal
