#pragma once

struct lua_State;

namespace vimbra::Internal {

// Puts forms of string.upper and string.lower in place of the library's that change ASCII letters only,
// whatever the process's locale and its character set: the library's follow the C library's toupper and
// tolower, which under a Turkish locale with a single-byte character set turn 'i' into a dotted capital I.
// Results and errors are otherwise the library's.
void installAsciiCase(lua_State* L);

} // namespace vimbra::Internal
