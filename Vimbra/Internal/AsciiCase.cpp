/*
 * Replaces string.upper and string.lower in a Lua state with versions that map each byte through a
 * fixed ASCII function, where the standard ones follow the C locale.
 */
#include "Vimbra/Internal/AsciiCase.h"

#include "Platform/Text/Ascii.h"

#include <cstddef>
#include <lua.hpp>

namespace vimbra::Internal {

namespace {

template <char (*map)(char)> int mapped(lua_State* L) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    luaL_Buffer buffer;
    // The mapping is byte for byte, so length is the exact size needed, and embedded NULs are
    // kept.
    char* out = luaL_buffinitsize(L, &buffer, length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = map(text[i]);
    luaL_pushresultsize(&buffer, length);
    return 1;
}

} // namespace

void installAsciiCase(lua_State* L) {
    luaL_checkstack(L, 2, nullptr);
    if (lua_getglobal(L, "string") == LUA_TTABLE) {
        const luaL_Reg functions[] = {{"upper", mapped<platform::text::asciiUpper>},
                                      {"lower", mapped<platform::text::asciiLower>},
                                      {nullptr, nullptr}};
        luaL_setfuncs(L, functions, 0);
    }
    lua_pop(L, 1);
}

} // namespace vimbra::Internal
