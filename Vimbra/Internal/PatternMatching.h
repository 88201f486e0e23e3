#pragma once

struct lua_State;

namespace vimbra::Internal {

// Puts forms of string.find, string.match, string.gmatch and string.gsub in place of the library's that
// give the same results and errors and end with the time limit's error when their matching runs past it:
// a pattern can backtrack for longer than any script should run, inside one call that no hook interrupts.
void installLimitedPatterns(lua_State* L);

} // namespace vimbra::Internal
