#pragma once

struct lua_State;

namespace vimbra::Internal {

// Replaces the loaders of the standard libraries by forms that load text chunks only: load, loadfile,
// dofile and the Lua file searcher of require. Precompiled chunks can corrupt the interpreter's memory, so
// no state of the application ever loads one, whatever a script passes.
void installTextOnlyLoaders(lua_State* L);

// luaL_loadfilex, except that the file is opened without waiting (a FIFO with nobody at its other end) and
// refused, with the library's LUA_ERRFILE and "cannot open <path>: not a regular file", unless it is a
// regular file; a null path reads the standard input, which must be one too. The same loads loadfile,
// dofile and require's Lua searcher, whose package.searchpath opens each candidate without waiting.
int loadFileWithoutWaiting(lua_State* L, const char* path, const char* mode);

} // namespace vimbra::Internal
