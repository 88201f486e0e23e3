#pragma once

struct lua_State;

namespace vimbra::Internal {

// Narrows the standard libraries of a new state to what a plug-in may hold: the registry stays with the
// host (debug.getregistry answers a table of the script's own), no native code can be loaded
// (package.loadlib and the C searchers are gone, package.cpath is empty) and os.exit raises
// kExitRefused instead of ending the application; os.execute leaves SIGINT to the application while its
// command runs. The debug library acts on a script's own Lua values only (restrictDebugLibrary). Metatables
// go only where they belong: a userdata's metatable can only be removed and given back
// (kUserdataMetatableRefused), since the io library and the host read a userdata's memory as what its
// metatable says it is; a host metatable (the io library's file metatable among them) goes on no other value
// (kHostMetatableRefused). No script function can become a finaliser, since Lua runs finalisers with hooks
// off, out of the time limit's reach: setmetatable and debug.setmetatable refuse a metatable with a __gc
// field (kFinaliserRefused), and scripts reach the host metatables through stand-ins that refuse changes of
// __gc and __metatable (kHostMetatableFieldRefused). The rest of every library stays.
void restrictPluginLibraries(lua_State* L);

// Makes the table at the index a host metatable: a script sees it through its stand-in only.
void addHostMetatable(lua_State* L, int index);

inline constexpr const char* kExitRefused = "os.exit is not available to plug-ins";
inline constexpr const char* kFinaliserRefused = "__gc is not available to plug-ins";
inline constexpr const char* kUserdataMetatableRefused =
    "A userdata's metatable can only be removed or given back";
inline constexpr const char* kHostMetatableRefused = "A host metatable goes on the host's own values only";
inline constexpr const char* kHostMetatableFieldRefused =
    "__gc and __metatable of the host's metatables cannot be changed";

} // namespace vimbra::Internal
