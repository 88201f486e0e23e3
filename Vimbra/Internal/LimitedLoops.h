#pragma once

struct lua_State;

namespace vimbra::Internal {

// Puts forms of string.rep, table.concat, table.unpack, table.move, table.insert, table.remove and
// table.sort in place of the library's that give the same results and errors (table.sort with the
// library's algorithm, so the same comparisons in the same order) and end with the time limit's error when
// their loop runs past it. The library's loop as long as an argument or a length asks, reading and writing
// through metamethods that may be C functions: such a loop runs no Lua instruction, so the count hook never
// comes.
void installLimitedLoops(lua_State* L);

} // namespace vimbra::Internal
