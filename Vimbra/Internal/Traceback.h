#pragma once

struct lua_State;

namespace vimbra::Internal {

// A traceback looks for the names of its functions through at most this many fields of the tables in
// package.loaded.
inline constexpr int kNameSearchFields = 1 << 18;

// What a traceback does when the time limit passes while it looks for names: a script's call raises the
// limit's error; the host's (the traceback of a failed call) stops looking and names the rest without.
enum class OnTimeLimit { Raise, StopLooking };

// Pushes onto L the traceback of L1 from level on, in the library's words (luaL_traceback), after the
// message when there is one. The library looks for each printed function through package.loaded's tables
// once per frame, however many fields they hold; here one walk looks for all of them, reading at most
// kNameSearchFields fields and checking the time limit as it goes. A function not found within that is
// named as its caller names it, as the library names a function that is in none of those tables.
void pushTraceback(lua_State* L, lua_State* L1, const char* message, int level, OnTimeLimit onTimeLimit);

// debug.traceback([thread,] [message [, level]]) as the library's, over pushTraceback.
int boundedTraceback(lua_State* L);

// Puts boundedTraceback in place of the library's debug.traceback.
void installBoundedTraceback(lua_State* L);

} // namespace vimbra::Internal
