#include "Vimbra/CompatFunctions.h"

#include <cstdarg>
#include <cstring>
#include <lua.hpp>

extern "C" {

int lua_upvalueindex_compat(int n) {
    return lua_upvalueindex(n);
}

int lua_error_compat(lua_State* L, const char* format, ...) {
    // As luaL_error: the position, then the formatted message; the argument list ends before raising.
    va_list arguments;
    va_start(arguments, format);
    luaL_where(L, 1);
    lua_pushvfstring(L, format, arguments);
    va_end(arguments);
    lua_concat(L, 2);
    return lua_error(L);
}

int lua_custom_loadstring(lua_State* L, const char* text, const char* chunkName) {
    return luaL_loadbufferx(L, text, std::strlen(text), chunkName, nullptr);
}
}
