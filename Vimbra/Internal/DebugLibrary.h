#pragma once

struct lua_State;

namespace vimbra::Internal {

// Narrows the debug library of a new state to what a script owns: its Lua functions and their stack
// frames. A C function's upvalues and a C frame's stack slots hold the host's and the libraries' own values
// (a random generator's state, a matcher's state, a host object's proxy), which they read without checks:
// - getupvalue and upvalueid answer nothing for a C function, setupvalue refuses one (kLuaFunctionExpected,
//   as upvaluejoin already does);
// - getlocal answers nothing at the level of a C function, setlocal refuses it (kLuaLevelExpected); at the
//   level of a Lua function both see its named locals only, not the slots Lua calls "(temporary)", where
//   a C function it called may have left its working values;
// - getinfo gives the function at a level only when it is a Lua function (a C function there may be one
//   the host calls for itself);
// - getuservalue answers nothing and setuservalue is refused (kSetuservalueRefused): every full userdata
//   is the host's;
// - debug.debug, which reads the standard input on the calling thread, is refused (kDebugRefused).
// Everything else keeps the library's behaviour and error texts.
void restrictDebugLibrary(lua_State* L);

inline constexpr const char* kLuaFunctionExpected = "Lua function expected";
inline constexpr const char* kLuaLevelExpected = "level of a Lua function expected";
inline constexpr const char* kSetuservalueRefused = "debug.setuservalue is not available to plug-ins";
inline constexpr const char* kDebugRefused = "debug.debug is not available to plug-ins";

} // namespace vimbra::Internal
