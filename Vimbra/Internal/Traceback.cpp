#include "Vimbra/Internal/Traceback.h"

#include "Vimbra/Internal/ScriptCall.h"

#include <cstring>
#include <lua.hpp>

namespace vimbra::Internal {

namespace {

// The library's layout: every frame when there are at most kFirstFrames + kLastFrames + 1 of them,
// otherwise the first ones, a line of how many were skipped, and the last ones.
constexpr int kFirstFrames = 10;
constexpr int kLastFrames = 11;
constexpr int kMostFrames = kFirstFrames + kLastFrames + 1;

// The clock is read once in this many fields.
constexpr int kFieldsPerCheck = 1024;

// The deepest level that exists (the library's lastlevel).
int lastLevel(lua_State* L1) {
    lua_Debug frame;
    int below = 1, above = 1;
    while (lua_getstack(L1, above, &frame)) {
        below = above;
        above *= 2;
    }
    while (below < above) {
        const int middle = (below + above) / 2;
        if (lua_getstack(L1, middle, &frame))
            below = middle + 1;
        else
            above = middle;
    }
    return above - 1;
}

// The frames printed, in the library's order; skipped is the number its skip line gives (0: none).
struct Frames {
    lua_Debug frame[kMostFrames];
    int count = 0;
    int skipAfter = -1; // index of the frame after which the skip line comes
    int skipped = 0;
};

void collectFrames(lua_State* L1, int level, Frames& frames) {
    const int last = lastLevel(L1);
    int limitToShow = last - level > kFirstFrames + kLastFrames ? kFirstFrames : -1;
    lua_Debug frame;
    while (frames.count < kMostFrames && lua_getstack(L1, level++, &frame)) {
        if (limitToShow-- == 0) {
            const int skipped = last - level - kLastFrames + 1;
            frames.skipAfter = frames.count - 1;
            frames.skipped = skipped;
            level += skipped;
        } else {
            frames.frame[frames.count++] = frame;
        }
    }
}

// Reads package.loaded's tables as the library's name search does (each string key of package.loaded, its
// value, then the string keys of that value when it is a table), in one walk for the count functions at
// first … first + count - 1, putting the name of each that is found at names + its index (nil otherwise).
// The first place found is the library's: it walks in the same order and takes the first.
class NameSearch {
public:
    NameSearch(lua_State* L, int first, int names, int count, OnTimeLimit onTimeLimit)
        : m_L(L), m_first(first), m_names(names), m_count(count), m_onTimeLimit(onTimeLimit) {}

    void run() {
        lua_State* L = m_L;
        if (lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE) != LUA_TTABLE) {
            lua_pop(L, 1);
            return;
        }
        const int loaded = lua_gettop(L);
        lua_pushnil(L);
        while (!m_done && lua_next(L, loaded)) { // module name, module
            if (visit() && lua_type(L, -2) == LUA_TSTRING) {
                name(-1, -2, 0);
                if (lua_istable(L, -1))
                    walkModule(lua_gettop(L));
            }
            lua_pop(L, 1);
        }
        if (m_done)
            lua_settop(L, loaded - 1);
        else
            lua_pop(L, 1);
    }

private:
    // Counts a field; false once the budget or the time is spent (the walk ends).
    bool visit() {
        if (++m_visited > kNameSearchFields) {
            m_done = true;
            return false;
        }
        if (m_visited % kFieldsPerCheck == 0) {
            if (m_onTimeLimit == OnTimeLimit::Raise) {
                checkTimeLimit(m_L);
            } else if (timeLimitExpired(m_L)) {
                m_done = true;
                return false;
            }
        }
        return true;
    }

    void walkModule(int module) {
        lua_State* L = m_L;
        lua_pushnil(L);
        while (lua_next(L, module)) { // field name, value
            if (!visit()) {
                lua_pop(L, 2);
                return;
            }
            if (lua_type(L, -2) == LUA_TSTRING)
                name(-1, -2, module - 1);
            lua_pop(L, 1);
        }
    }

    // Names the functions equal to the value at index: the key at key, after moduleName's key and a dot
    // when moduleName is not 0.
    void name(int value, int key, int moduleName) {
        lua_State* L = m_L;
        if (lua_type(L, value) != LUA_TFUNCTION || m_found == m_count)
            return;
        value = lua_absindex(L, value);
        key = lua_absindex(L, key);
        for (int i = 0; i < m_count; ++i) {
            if (lua_type(L, m_names + i) != LUA_TNIL || !lua_rawequal(L, m_first + i, value))
                continue;
            if (moduleName != 0) {
                lua_pushvalue(L, moduleName);
                lua_pushliteral(L, ".");
                lua_pushvalue(L, key);
                lua_concat(L, 3);
            } else {
                lua_pushvalue(L, key);
            }
            lua_replace(L, m_names + i);
            if (++m_found == m_count)
                m_done = true; // all named
        }
    }

    lua_State* m_L;
    int m_first;
    int m_names;
    int m_count;
    OnTimeLimit m_onTimeLimit;
    int m_visited = 0;
    int m_found = 0;
    bool m_done = false;
};

// Adds the name of the frame's function, as the library's pushfuncname gives it; the name found in
// package.loaded is at index name (nil when none).
void addFunctionName(lua_State* L, luaL_Buffer& b, const lua_Debug& frame, int name) {
    if (lua_type(L, name) == LUA_TSTRING) {
        const char* text = lua_tostring(L, name);
        if (std::strncmp(text, LUA_GNAME ".", 3) == 0)
            text += 3;
        lua_pushfstring(L, "function '%s'", text);
    } else if (*frame.namewhat != '\0') {
        lua_pushfstring(L, "%s '%s'", frame.namewhat, frame.name);
    } else if (*frame.what == 'm') {
        lua_pushliteral(L, "main chunk");
    } else if (*frame.what != 'C') {
        lua_pushfstring(L, "function <%s:%d>", frame.short_src, frame.linedefined);
    } else {
        lua_pushliteral(L, "?");
    }
    luaL_addvalue(&b);
}

} // namespace

void pushTraceback(lua_State* L, lua_State* L1, const char* message, int level, OnTimeLimit onTimeLimit) {
    Frames frames;
    collectFrames(L1, level, frames);
    luaL_checkstack(L, 2 * frames.count + 8, "too many levels");
    // The functions of the frames, then a slot for the name of each.
    const int first = lua_gettop(L) + 1;
    for (int i = 0; i < frames.count; ++i)
        lua_getinfo(L, "f", &frames.frame[i]);
    const int names = lua_gettop(L) + 1;
    for (int i = 0; i < frames.count; ++i)
        lua_pushnil(L);
    NameSearch(L, first, names, frames.count, onTimeLimit).run();

    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (message) {
        luaL_addstring(&b, message);
        luaL_addchar(&b, '\n');
    }
    luaL_addstring(&b, "stack traceback:");
    for (int i = 0; i < frames.count; ++i) {
        lua_Debug& frame = frames.frame[i];
        lua_getinfo(L1, "Slnt", &frame);
        if (frame.currentline <= 0)
            lua_pushfstring(L, "\n\t%s: in ", frame.short_src);
        else
            lua_pushfstring(L, "\n\t%s:%d: in ", frame.short_src, frame.currentline);
        luaL_addvalue(&b);
        addFunctionName(L, b, frame, names + i);
        if (frame.istailcall)
            luaL_addstring(&b, "\n\t(...tail calls...)");
        if (i == frames.skipAfter) {
            lua_pushfstring(L, "\n\t...\t(skipping %d levels)", frames.skipped);
            luaL_addvalue(&b);
        }
    }
    luaL_pushresult(&b);
    lua_copy(L, -1, first);
    lua_settop(L, first);
}

int boundedTraceback(lua_State* L) {
    lua_State* L1 = L;
    int arg = 0;
    if (lua_isthread(L, 1)) {
        L1 = lua_tothread(L, 1);
        arg = 1;
    }
    const char* message = lua_tostring(L, arg + 1);
    if (!message && !lua_isnoneornil(L, arg + 1)) {
        lua_pushvalue(L, arg + 1); // not a text: given back untouched
        return 1;
    }
    const int level = static_cast<int>(luaL_optinteger(L, arg + 2, L == L1 ? 1 : 0));
    pushTraceback(L, L1, message, level, OnTimeLimit::Raise);
    return 1;
}

void installBoundedTraceback(lua_State* L) {
    luaL_checkstack(L, 2, nullptr);
    if (lua_getglobal(L, "debug") == LUA_TTABLE) {
        lua_pushcfunction(L, boundedTraceback);
        lua_setfield(L, -2, "traceback");
    }
    lua_pop(L, 1);
}

} // namespace vimbra::Internal
