#pragma once

struct lua_State;

// Plain functions for code that works with the library's states through the Lua library's own interface.
extern "C" {

// The pseudo-index of upvalue n: LUA_REGISTRYINDEX - n.
int lua_upvalueindex_compat(int n);

// Raises a Lua error as luaL_error does with the format and arguments; does not return.
int lua_error_compat(lua_State* L, const char* format, ...);

// luaL_loadbufferx of the C string (up to its first NUL) with the chunk name and no mode restriction.
int lua_custom_loadstring(lua_State* L, const char* text, const char* chunkName);
}
