#pragma once

struct lua_State;

namespace vimbra::Internal {

// Replaces the loaders of the standard libraries by forms that load text chunks only: load, loadfile,
// dofile and the Lua file searcher of require. Precompiled chunks can corrupt the interpreter's memory, so
// no state of the application ever loads one, whatever a script passes.
void installTextOnlyLoaders(lua_State* L);

} // namespace vimbra::Internal
