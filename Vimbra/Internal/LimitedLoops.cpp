#include "Vimbra/Internal/LimitedLoops.h"

#include "Vimbra/Internal/ScriptCall.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <lua.hpp>
#include <optional>

namespace vimbra::Internal {

namespace {

// A loop checks the clock once in this many steps.
constexpr unsigned kLoopStepsPerCheck = 1024;

class LoopSteps {
public:
    // pause: the count hook taken off while the loop calls script code, renewed at each check.
    explicit LoopSteps(lua_State* L, CountHookPause* pause = nullptr) : m_L(L), m_pause(pause) {}
    void step() {
        if (++m_steps % kLoopStepsPerCheck != 0)
            return;
        if (m_pause)
            m_pause->renew();
        else
            checkTimeLimit(m_L);
    }

private:
    lua_State* m_L;
    CountHookPause* m_pause;
    unsigned m_steps = 0;
};

// string.rep checks the clock once in this many bytes copied.
constexpr std::size_t kBytesPerCheck = std::size_t(64) * 1024 * 1024;

// Bytes string.rep copied on this thread since it last read the clock, carried over from call to call: a
// loop of calls that each copy less than kBytesPerCheck runs few instructions for the time it takes.
thread_local std::size_t bytesSinceCheck = 0;

// The longest string the library builds.
constexpr std::size_t kMaxSize = INT_MAX;

// string.rep(s, n [, sep]).
int rep(lua_State* L) {
    std::size_t length = 0, separatorLength = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    lua_Integer n = luaL_checkinteger(L, 2);
    const char* separator = luaL_optlstring(L, 3, "", &separatorLength);
    if (n <= 0 || length + separatorLength == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (length + separatorLength < length ||
        length + separatorLength > kMaxSize / static_cast<std::size_t>(n))
        return luaL_error(L, "resulting string too large");
    const std::size_t total =
        static_cast<std::size_t>(n) * length + static_cast<std::size_t>(n - 1) * separatorLength;
    luaL_Buffer b;
    char* p = luaL_buffinitsize(L, &b, total);
    // Every copy is at least a byte: the clock is checked by the bytes copied.
    while (n-- > 1) {
        std::memcpy(p, s, length);
        p += length;
        if (separatorLength > 0) {
            std::memcpy(p, separator, separatorLength);
            p += separatorLength;
        }
        bytesSinceCheck += length + separatorLength;
        if (bytesSinceCheck >= kBytesPerCheck) {
            bytesSinceCheck = 0;
            checkTimeLimit(L);
        }
    }
    std::memcpy(p, s, length);
    bytesSinceCheck += length;
    luaL_pushresultsize(&b, total);
    return 1;
}

enum TableUse { kRead = 1, kWrite = 2, kLength = 4 };

bool hasField(lua_State* L, const char* key, int metatable) {
    lua_pushstring(L, key);
    return lua_rawget(L, metatable) != LUA_TNIL;
}

// The argument must be a table, or have a metatable with the metamethods the use needs.
void checkTable(lua_State* L, int arg, int use) {
    if (lua_type(L, arg) == LUA_TTABLE)
        return;
    const int top = lua_gettop(L);
    if (lua_getmetatable(L, arg)) {
        const int metatable = lua_gettop(L);
        const bool fit = (!(use & kRead) || hasField(L, "__index", metatable)) &&
                         (!(use & kWrite) || hasField(L, "__newindex", metatable)) &&
                         (!(use & kLength) || hasField(L, "__len", metatable));
        lua_settop(L, top);
        if (fit)
            return;
    }
    luaL_checktype(L, arg, LUA_TTABLE);
}

lua_Integer lengthOf(lua_State* L, int arg, int use) {
    checkTable(L, arg, use | kLength);
    return luaL_len(L, arg);
}

// table.insert(list, [pos,] value).
int insert(lua_State* L) {
    const lua_Integer end = luaL_intop(+, lengthOf(L, 1, kRead | kWrite), 1); // the first empty element
    lua_Integer pos = end;
    switch (lua_gettop(L)) {
    case 2:
        break;
    case 3: {
        pos = luaL_checkinteger(L, 2);
        luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u < static_cast<lua_Unsigned>(end), 2,
                      "position out of bounds");
        LoopSteps steps(L);
        for (lua_Integer i = end; i > pos; --i) {
            lua_geti(L, 1, i - 1);
            lua_seti(L, 1, i);
            steps.step();
        }
        break;
    }
    default:
        return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_seti(L, 1, pos);
    return 0;
}

// table.remove(list [, pos]).
int remove(lua_State* L) {
    const lua_Integer size = lengthOf(L, 1, kRead | kWrite);
    lua_Integer pos = luaL_optinteger(L, 2, size);
    if (pos != size)
        // The library names argument 1 here.
        luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u <= static_cast<lua_Unsigned>(size), 1,
                      "position out of bounds");
    lua_geti(L, 1, pos);
    LoopSteps steps(L);
    for (; pos < size; ++pos) {
        lua_geti(L, 1, pos + 1);
        lua_seti(L, 1, pos);
        steps.step();
    }
    lua_pushnil(L);
    lua_seti(L, 1, pos);
    return 1;
}

// table.move(a1, f, e, t [, a2]).
int move(lua_State* L) {
    const lua_Integer f = luaL_checkinteger(L, 2);
    const lua_Integer e = luaL_checkinteger(L, 3);
    const lua_Integer t = luaL_checkinteger(L, 4);
    const int target = !lua_isnoneornil(L, 5) ? 5 : 1;
    checkTable(L, 1, kRead);
    checkTable(L, target, kWrite);
    if (e >= f) {
        luaL_argcheck(L, f > 0 || e < LUA_MAXINTEGER + f, 3, "too many elements to move");
        const lua_Integer n = e - f + 1;
        luaL_argcheck(L, t <= LUA_MAXINTEGER - n + 1, 4, "destination wrap around");
        LoopSteps steps(L);
        if (t > e || t <= f || (target != 1 && !lua_compare(L, 1, target, LUA_OPEQ))) {
            for (lua_Integer i = 0; i < n; ++i) {
                lua_geti(L, 1, f + i);
                lua_seti(L, target, t + i);
                steps.step();
            }
        } else {
            for (lua_Integer i = n - 1; i >= 0; --i) {
                lua_geti(L, 1, f + i);
                lua_seti(L, target, t + i);
                steps.step();
            }
        }
    }
    lua_pushvalue(L, target);
    return 1;
}

void addField(lua_State* L, luaL_Buffer& b, lua_Integer i) {
    lua_geti(L, 1, i);
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid value (%s) at index %I in table for 'concat'", luaL_typename(L, -1),
                   static_cast<LUAI_UACINT>(i));
    luaL_addvalue(&b);
}

// table.concat(list [, sep [, i [, j]]]).
int concat(lua_State* L) {
    lua_Integer last = lengthOf(L, 1, kRead);
    std::size_t separatorLength = 0;
    const char* separator = luaL_optlstring(L, 2, "", &separatorLength);
    lua_Integer i = luaL_optinteger(L, 3, 1);
    last = luaL_optinteger(L, 4, last);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    LoopSteps steps(L);
    for (; i < last; ++i) {
        addField(L, b, i);
        luaL_addlstring(&b, separator, separatorLength);
        steps.step();
    }
    if (i == last)
        addField(L, b, i);
    luaL_pushresult(&b);
    return 1;
}

// table.unpack(list [, i [, j]]).
int unpack(lua_State* L) {
    lua_Integer i = luaL_optinteger(L, 2, 1);
    const lua_Integer e = luaL_opt(L, luaL_checkinteger, 3, luaL_len(L, 1));
    if (i > e)
        return 0;
    lua_Unsigned n = static_cast<lua_Unsigned>(e) - static_cast<lua_Unsigned>(i);
    if (n >= static_cast<unsigned int>(INT_MAX) || !lua_checkstack(L, static_cast<int>(++n)))
        return luaL_error(L, "too many results to unpack");
    LoopSteps steps(L);
    for (; i < e; ++i) {
        lua_geti(L, 1, i);
        steps.step();
    }
    lua_geti(L, 1, e);
    return static_cast<int>(n);
}

// Whether the value at a sorts before the value at b: the order function at index 2, or "<".
bool sortsBefore(lua_State* L, int a, int b, LoopSteps& steps) {
    steps.step();
    if (lua_isnil(L, 2))
        return lua_compare(L, a, b, LUA_OPLT) != 0;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);
    lua_pushvalue(L, b - 2);
    lua_call(L, 2, 1);
    const bool before = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return before;
}

// Indices into the list: the length is below INT_MAX.
using Index = unsigned int;

// Stores the value on top of the stack at i and the one below it at j.
void storeTwo(lua_State* L, Index i, Index j) {
    lua_seti(L, 1, i);
    lua_seti(L, 1, j);
}

// Partitions list[lo … up] around the pivot P on top of the stack, where list[lo] <= P == list[up - 1] <=
// list[up]. Returns i with list[lo … i - 1] <= list[i] == P <= list[i + 1 … up]; pops P.
Index partition(lua_State* L, Index lo, Index up, LoopSteps& steps) {
    Index i = lo;
    Index j = up - 1;
    for (;;) {
        // Up from lo while the value sorts before P; list[up - 1] is P, so passing it means the order
        // function contradicts itself.
        while (lua_geti(L, 1, ++i), sortsBefore(L, -1, -2, steps)) {
            if (i == up - 1)
                luaL_error(L, "invalid order function for sorting");
            lua_pop(L, 1);
        }
        // Down from up - 1 while P sorts before the value; below i it contradicts itself.
        while (lua_geti(L, 1, --j), sortsBefore(L, -3, -1, steps)) {
            if (j < i)
                luaL_error(L, "invalid order function for sorting");
            lua_pop(L, 1);
        }
        if (j < i) {
            // Stack: P, list[i], list[j]: P goes to i, list[i] to up - 1.
            lua_pop(L, 1);
            storeTwo(L, up - 1, i);
            return i;
        }
        storeTwo(L, i, j);
    }
}

// A pivot index in the middle half of [lo, up], chosen by seed.
Index randomPivot(Index lo, Index up, unsigned int seed) {
    const Index quarter = (up - lo) / 4;
    return seed % (quarter * 2) + (lo + quarter);
}

// A seed from the clocks, for the pivots of a range whose partitions came out lopsided.
unsigned int pivotSeed() {
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto seconds = static_cast<std::uint64_t>(std::time(nullptr));
    const std::uint64_t mixed = ticks ^ (seconds * 0x9E3779B97F4A7C15ull);
    return static_cast<unsigned int>(mixed ^ (mixed >> 32));
}

// Ranges shorter than this take the middle element as their pivot's candidate even once seeded.
constexpr Index kRandomPivotMinimum = 100;

// Quicksort of list[lo … up] as the library's: the median of the first, middle and last values as pivot,
// recursion into the smaller part and a loop over the larger, and seeded pivots once a partition leaves
// one part more than 128 times the other.
void quicksort(lua_State* L, Index lo, Index up, unsigned int seed, LoopSteps& steps) {
    while (lo < up) {
        lua_geti(L, 1, lo);
        lua_geti(L, 1, up);
        if (sortsBefore(L, -1, -2, steps))
            storeTwo(L, lo, up);
        else
            lua_pop(L, 2);
        if (up - lo == 1)
            return;
        Index p = up - lo < kRandomPivotMinimum || seed == 0 ? (lo + up) / 2 : randomPivot(lo, up, seed);
        lua_geti(L, 1, p);
        lua_geti(L, 1, lo);
        if (sortsBefore(L, -2, -1, steps)) {
            storeTwo(L, p, lo);
        } else {
            lua_pop(L, 1);
            lua_geti(L, 1, up);
            if (sortsBefore(L, -1, -2, steps))
                storeTwo(L, p, up);
            else
                lua_pop(L, 2);
        }
        if (up - lo == 2)
            return;
        // The median P moves to up - 1, the value there to p; a copy of P stays on the stack.
        lua_geti(L, 1, p);
        lua_pushvalue(L, -1);
        lua_geti(L, 1, up - 1);
        storeTwo(L, p, up - 1);
        p = partition(L, lo, up, steps);
        Index smaller = 0;
        if (p - lo < up - p) {
            quicksort(L, lo, p - 1, seed, steps);
            smaller = p - lo;
            lo = p + 1;
        } else {
            quicksort(L, p + 1, up, seed, steps);
            smaller = up - p;
            up = p - 1;
        }
        if ((up - lo) / 128 > smaller)
            seed = pivotSeed();
    }
}

// table.sort(list [, comp]): the library's quicksort through the list's metamethods, checking the clock as
// it compares.
int sort(lua_State* L) {
    const lua_Integer n = lengthOf(L, 1, kRead | kWrite);
    if (n <= 1)
        return 0;
    luaL_argcheck(L, n < INT_MAX, 1, "array too big");
    const bool orderFunction = !lua_isnoneornil(L, 2);
    if (orderFunction)
        luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    luaL_checkstack(L, 8, nullptr);
    // The order function's instructions run without the count hook: the loop checks the clock itself.
    std::optional<CountHookPause> pause;
    if (orderFunction)
        pause.emplace(L);
    LoopSteps steps(L, pause ? &*pause : nullptr);
    quicksort(L, 1, static_cast<Index>(n), 0, steps);
    return 0;
}

void setFunctions(lua_State* L, const char* library, const luaL_Reg* functions) {
    if (lua_getglobal(L, library) == LUA_TTABLE)
        luaL_setfuncs(L, functions, 0);
    lua_pop(L, 1);
}

} // namespace

void installLimitedLoops(lua_State* L) {
    luaL_checkstack(L, 2, nullptr);
    const luaL_Reg stringFunctions[] = {{"rep", rep}, {nullptr, nullptr}};
    setFunctions(L, "string", stringFunctions);
    const luaL_Reg tableFunctions[] = {{"concat", concat}, {"unpack", unpack}, {"move", move},
                                       {"insert", insert}, {"remove", remove}, {"sort", sort},
                                       {nullptr, nullptr}};
    setFunctions(L, "table", tableFunctions);
}

} // namespace vimbra::Internal
