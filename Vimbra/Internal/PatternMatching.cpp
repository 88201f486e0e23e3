/*
 * Runs string.find, match, gmatch and gsub on a recursive matcher that counts its work against the
 * time limit. The entry functions read their arguments, fill a MatchState with prepare, then call
 * restart and match for one starting place after another; a find without special characters goes
 * to findPlain instead. match answers for the whole rest of the pattern, and helpers such as
 * maxExpand and endCapture call it again for what follows them, undoing their captures when it
 * fails. Results leave through pushCaptures or, in gsub, a buffer.
 */
#include "Vimbra/Internal/PatternMatching.h"

#include "Platform/Text/Ascii.h"
#include "Platform/Text/Hex.h"
#include "Vimbra/Internal/ScriptCall.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <lua.hpp>

namespace vimbra::Internal {

namespace {

// Lua's pattern language (string.find, match, gmatch and gsub), matched by backtracking as the library
// does, with the same results and errors. Every loop counts the work it does (characters compared or
// copied, items and calls) and looks at the time limit every kWorkPerCheck units of it: a pattern that
// backtracks for ever, or a long literal compared at every place of a long text, ends like an endless loop.

constexpr int kMaxCaptures = 32;
// Bounds the nesting of match on the C stack: 200 nested calls pass, and the next one raises
// "pattern too complex".
constexpr int kMaxDepth = 200;
constexpr std::size_t kWorkPerCheck = 1u << 16;
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPosition = -2;
constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";

// Borrows the text and the pattern, so both Lua strings must stay alive on the stack or as
// upvalues. Each has a zero byte after its end, which lets the matcher read *patEnd. Only the
// capture entries below level hold values.
struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    const char* patEnd;
    lua_State* L;
    int depth;
    int level;
    struct {
        const char* init;
        std::ptrdiff_t len;
    } capture[kMaxCaptures];
};

void prepare(MatchState& ms, lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp) {
    ms.L = L;
    ms.srcInit = s;
    ms.srcEnd = s + ls;
    ms.patEnd = p + lp;
}

void restart(MatchState& ms) {
    ms.level = 0;
    ms.depth = kMaxDepth;
}

// Work done on this thread since the clock was last read. It carries over from call to call, so that many
// short matches in a loop of few instructions are counted too.
thread_local std::size_t workSinceCheck = 0;

void work(lua_State* L, std::size_t units) {
    workSinceCheck += units;
    if (workSinceCheck >= kWorkPerCheck) {
        // Cleared before the check, which may leave by an error: the next call then starts a fresh
        // count.
        workSinceCheck = 0;
        checkTimeLimit(L);
    }
}

void work(MatchState& ms, std::ptrdiff_t units) {
    work(ms.L, static_cast<std::size_t>(units));
}

const char* match(MatchState& ms, const char* s, const char* p);

// The innermost open capture is the highest one still unfinished. In ((a)b) the first ')' closes
// index 1; the second passes over it, as it has a length by then, and closes index 0.
int captureToClose(MatchState& ms) {
    for (int level = ms.level - 1; level >= 0; --level)
        if (ms.capture[level].len == kUnfinished)
            return level;
    return luaL_error(ms.L, "invalid pattern capture");
}

// Turns the digit into an index: '1' gives 0, and '0' gives -1, which is refused. So is a capture
// still open, as in (a%1).
int checkCapture(MatchState& ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms.level || ms.capture[l].len == kUnfinished)
        return luaL_error(ms.L, "invalid capture index %%%d", l + 1);
    return l;
}

// Returns the place just after one item (a character, an escape or a set), where a repeat sign may
// stand. In [%]a] the escape takes the first ']' with it, so the set ends at the second. matchSet
// relies on the end found here.
const char* classEnd(MatchState& ms, const char* p) {
    const char* const start = p;
    switch (*p++) {
    case kEscape:
        if (p == ms.patEnd)
            luaL_error(ms.L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            ++p;
        do { // the first character of a set is itself even when it is ']'
            if (p == ms.patEnd)
                luaL_error(ms.L, "malformed pattern (missing ']')");
            if (*(p++) == kEscape && p < ms.patEnd)
                ++p;
        } while (*p != ']');
        work(ms, p - start);
        return p + 1;
    default:
        return p;
    }
}

// The classes as Lua's C locale has them, in every locale the process runs in: bytes above 0x7F belong to
// none.
bool matchClass(int c, int cl) {
    const auto ch = static_cast<char>(c);
    const bool graphic = c > ' ' && c < 0x7F;
    bool result = false;
    switch (platform::text::asciiLower(static_cast<char>(cl))) {
    case 'a':
        result = platform::text::isAsciiAlpha(ch);
        break;
    case 'c':
        result = (c >= 0 && c < ' ') || c == 0x7F;
        break;
    case 'd':
        result = platform::text::isAsciiDigit(ch);
        break;
    case 'g':
        result = graphic;
        break;
    case 'l':
        result = platform::text::isAsciiLower(ch);
        break;
    case 'p':
        result = graphic && !platform::text::isAsciiAlphanumeric(ch);
        break;
    case 's':
        result = platform::text::isAsciiSpace(ch);
        break;
    case 'u':
        result = platform::text::isAsciiUpper(ch);
        break;
    case 'w':
        result = platform::text::isAsciiAlphanumeric(ch);
        break;
    case 'x':
        result = platform::text::hexDigit(static_cast<unsigned char>(c)) >= 0;
        break;
    default:
        // Any other character after '%' stands for itself, so this returns before the upper-case
        // test that turns a class round.
        return cl == c;
    }
    return platform::text::isAsciiUpper(static_cast<char>(cl)) ? !result : result;
}

// The set from p ('[') to ec (its ']').
bool matchSet(int c, const char* p, const char* ec) {
    // The answer on a hit; running off the end gives the opposite. For [^0-9] it becomes false, so
    // '5' gives false and 'x' true.
    bool found = true;
    if (*(p + 1) == '^') {
        found = false;
        ++p;
    }
    while (++p < ec) {
        if (*p == kEscape) {
            ++p;
            if (matchClass(c, static_cast<unsigned char>(*p)))
                return found;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // Now p is at the upper bound and p - 2 at the lower. A '-' just before the closing
            // ']' makes no range: [a-] holds 'a' and '-'.
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
                return found;
        } else if (static_cast<unsigned char>(*p) == c) {
            return found;
        }
    }
    return !found;
}

bool singleMatch(MatchState& ms, const char* s, const char* p, const char* ep) {
    work(ms, ep - p); // a set is read to its end
    if (s >= ms.srcEnd)
        return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.':
        return true;
    case kEscape:
        return matchClass(c, static_cast<unsigned char>(*(p + 1)));
    case '[':
        return matchSet(c, p, ep - 1);
    default:
        return static_cast<unsigned char>(*p) == c;
    }
}

// p points at the two characters after %b. On (a(b)c) the depth goes 1, 2, 1, 0, and the result is
// the place after the last ')'. close is tested first, so with two equal characters the next one
// ends the match.
const char* matchBalance(MatchState& ms, const char* s, const char* p) {
    if (p >= ms.patEnd - 1)
        luaL_error(ms.L, "malformed pattern (missing arguments to '%%b')");
    if (s >= ms.srcEnd || *s != *p)
        return nullptr;
    const char open = *p, close = *(p + 1);
    int depth = 1;
    while (++s < ms.srcEnd) {
        work(ms, 1);
        if (*s == close) {
            if (--depth == 0)
                return s + 1;
        } else if (*s == open) {
            ++depth;
        }
    }
    return nullptr;
}

// Counts how often the item fits, then gives back one at a time until the rest of the pattern
// matches. For a*ab on aab, i starts at 2, where the rest fails, and succeeds at 1. i may fall to
// 0; for '+' the caller has already passed the one character it needs.
const char* maxExpand(MatchState& ms, const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (singleMatch(ms, s + i, p, ep))
        ++i;
    for (; i >= 0; --i) {
        if (const char* result = match(ms, s + i, ep + 1))
            return result;
    }
    return nullptr;
}

// Tries the rest of the pattern first and takes one more character only when that fails, so <.->
// on <a><b> ends at the first '>'.
const char* minExpand(MatchState& ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        if (const char* result = match(ms, s, ep + 1))
            return result;
        if (!singleMatch(ms, s, p, ep))
            return nullptr;
        ++s;
    }
}

// Fills the entry before match runs, since the rest of the pattern may close it. On failure level
// drops back, so another path starts with the captures it had.
const char* startCapture(MatchState& ms, const char* s, const char* p, std::ptrdiff_t what) {
    if (ms.level >= kMaxCaptures)
        luaL_error(ms.L, "too many captures");
    ms.capture[ms.level].init = s;
    ms.capture[ms.level].len = what;
    ++ms.level;
    const char* result = match(ms, s, p);
    if (!result)
        --ms.level;
    return result;
}

const char* endCapture(MatchState& ms, const char* s, const char* p) {
    const int l = captureToClose(ms);
    ms.capture[l].len = s - ms.capture[l].init;
    const char* result = match(ms, s, p);
    // Open again, so that another path, such as a shorter repeat inside the capture, can close it
    // elsewhere.
    if (!result)
        ms.capture[l].len = kUnfinished;
    return result;
}

const char* matchCapture(MatchState& ms, const char* s, int l) {
    l = checkCapture(ms, l);
    const std::ptrdiff_t len = ms.capture[l].len;
    // A negative length here means a position capture, as checkCapture has refused open ones; it
    // has no text to compare, so it fails. The second test keeps memcmp inside the text.
    if (len < 0 || ms.srcEnd - s < len)
        return nullptr;
    work(ms, len);
    if (std::memcmp(ms.capture[l].init, s, static_cast<std::size_t>(len)) == 0)
        return s + len;
    return nullptr;
}

// Returns the end of a match of the pattern from p onwards at s, or null. Items without a choice
// move s and p on in the loop; captures and repeats call match again, and a result from there
// already covers the rest. Normal returns pass through done, which gives depth back; after an
// error, restart sets it anew.
const char* match(MatchState& ms, const char* s, const char* p) {
    if (ms.depth-- == 0)
        luaL_error(ms.L, "pattern too complex");
    work(ms, 1);
    while (p != ms.patEnd) {
        work(ms, 1);
        bool defaultItem = false;
        switch (*p) {
        case '(':
            if (p + 1 < ms.patEnd && *(p + 1) == ')')
                s = startCapture(ms, s, p + 2, kPosition);
            else
                s = startCapture(ms, s, p + 1, kUnfinished);
            goto done;
        case ')':
            s = endCapture(ms, s, p + 1);
            goto done;
        case '$':
            if (p + 1 != ms.patEnd) {
                defaultItem = true;
                break;
            }
            s = s == ms.srcEnd ? s : nullptr;
            goto done;
        case kEscape:
            if (p + 1 >= ms.patEnd) {
                defaultItem = true; // classEnd reports the malformed pattern
                break;
            }
            switch (*(p + 1)) {
            case 'b':
                s = matchBalance(ms, s, p + 2);
                if (!s)
                    goto done;
                p += 4;
                continue;
            case 'f': {
                p += 2;
                if (p >= ms.patEnd || *p != '[')
                    luaL_error(ms.L, "missing '[' after '%%f' in pattern");
                const char* ep = classEnd(ms, p);
                // The text counts as having a zero byte before it and after it, so %f[%w] can
                // match at its first letter and %f[%W] at its end. srcInit is the start of the
                // whole text, so a search from the middle sees the character before it.
                const int previous = s == ms.srcInit ? 0 : static_cast<unsigned char>(*(s - 1));
                const int current = s < ms.srcEnd ? static_cast<unsigned char>(*s) : 0;
                work(ms, 2 * (ep - p));
                if (!matchSet(previous, p, ep - 1) && matchSet(current, p, ep - 1)) {
                    p = ep;
                    continue;
                }
                s = nullptr;
                goto done;
            }
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                s = matchCapture(ms, s, static_cast<unsigned char>(*(p + 1)));
                if (!s)
                    goto done;
                p += 2;
                continue;
            default:
                defaultItem = true;
                break;
            }
            break;
        default:
            defaultItem = true;
            break;
        }
        if (defaultItem) {
            const char* ep = classEnd(ms, p);
            if (!singleMatch(ms, s, p, ep)) {
                // These signs allow the item to be absent, so matching goes on after the sign. '+'
                // needs it once and fails here.
                if (ep < ms.patEnd && (*ep == '*' || *ep == '?' || *ep == '-')) {
                    p = ep + 1;
                    continue;
                }
                s = nullptr;
                goto done;
            }
            switch (ep < ms.patEnd ? *ep : '\0') {
            case '?':
                if (const char* result = match(ms, s + 1, ep + 1)) {
                    s = result;
                    goto done;
                }
                p = ep + 1;
                continue;
            case '+':
                s = maxExpand(ms, s + 1, p, ep);
                goto done;
            case '*':
                s = maxExpand(ms, s, p, ep);
                goto done;
            case '-':
                s = minExpand(ms, s, p, ep);
                goto done;
            default:
                ++s;
                p = ep;
                continue;
            }
        }
    }
done:
    ++ms.depth;
    return s;
}

// Without captures, index 0 stands for the whole match from s to e: %1 in a replacement then gives
// the match, and %2 raises an error.
void pushOneCapture(MatchState& ms, int i, const char* s, const char* e) {
    if (i >= ms.level) {
        if (i != 0)
            luaL_error(ms.L, "invalid capture index %%%d", i + 1);
        work(ms, e - s);
        lua_pushlstring(ms.L, s, static_cast<std::size_t>(e - s));
        return;
    }
    const std::ptrdiff_t len = ms.capture[i].len;
    if (len == kUnfinished)
        luaL_error(ms.L, "unfinished capture");
    if (len == kPosition) {
        lua_pushinteger(ms.L, ms.capture[i].init - ms.srcInit + 1);
    } else {
        work(ms, len);
        lua_pushlstring(ms.L, ms.capture[i].init, static_cast<std::size_t>(len));
    }
}

int pushCaptures(MatchState& ms, const char* s, const char* e) {
    // find passes null, as it gives positions and wants no whole match after them.
    const int count = ms.level == 0 && s ? 1 : ms.level;
    luaL_checkstack(ms.L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        pushOneCapture(ms, i, s, e);
    return count;
}

// A position argument made absolute (1 … length + 1 and beyond), as the library reads it.
std::size_t startPosition(lua_Integer position, std::size_t length) {
    if (position > 0)
        return static_cast<std::size_t>(position);
    if (position == 0)
        return 1;
    if (position < -static_cast<lua_Integer>(length))
        return 1;
    // Unsigned sums wrap to the right place: with length 5, position -2 gives 4.
    return length + static_cast<std::size_t>(position) + 1;
}

bool hasSpecials(lua_State* L, const char* p, std::size_t lp) {
    work(L, lp);
    std::size_t upto = 0;
    do { // a pattern may hold zeros: look past each
        if (std::strpbrk(p + upto, kSpecials))
            return true;
        // Goes past the zero just met. When the pattern itself ends in a zero, the last pass
        // starts on the string's closing zero.
        upto += std::strlen(p + upto) + 1;
    } while (upto <= lp);
    return false;
}

// The first place of p in s. Its first character is looked for a stretch at a time, and each place found
// is compared in full: both count as work.
const char* findPlain(lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp) {
    if (lp == 0)
        return s;
    if (lp > ls)
        return nullptr;
    const char* const last = s + (ls - lp); // the last place a match can start
    for (const char* at = s; at <= last;) {
        // The cap lets the clock be read between pieces of a long text, and stopping at last keeps
        // the full comparison inside it.
        const std::size_t stretch = std::min(static_cast<std::size_t>(last - at) + 1, kWorkPerCheck);
        const auto* found = static_cast<const char*>(std::memchr(at, *p, stretch));
        if (!found) {
            work(L, stretch);
            at += stretch;
            continue;
        }
        work(L, static_cast<std::size_t>(found - at) + lp);
        if (std::memcmp(found + 1, p + 1, lp - 1) == 0)
            return found;
        at = found + 1;
    }
    return nullptr;
}

int findOrMatch(lua_State* L, bool find) {
    std::size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const std::size_t init = startPosition(luaL_optinteger(L, 3, 1), ls) - 1;
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    if (find && (lua_toboolean(L, 4) || !hasSpecials(L, p, lp))) {
        if (const char* at = findPlain(L, s + init, ls - init, p, lp)) {
            lua_pushinteger(L, at - s + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(at - s + lp));
            return 2;
        }
    } else {
        MatchState ms;
        // The '^' must come off here, as match takes it for a plain character.
        const bool anchor = lp > 0 && *p == '^';
        if (anchor) {
            ++p;
            --lp;
        }
        prepare(ms, L, s, ls, p, lp);
        const char* s1 = s + init;
        // The end of the text is tried too, so an empty match can be found there: abc allows up to
        // 4 tries. An anchored pattern gets one.
        do {
            restart(ms);
            if (const char* e = match(ms, s1, p)) {
                if (find) {
                    // For l+ in hello, s1 is at offset 2 and e at 4, which gives 3 and 4, both
                    // counted from 1 and inclusive.
                    lua_pushinteger(L, s1 - s + 1);
                    lua_pushinteger(L, e - s);
                    return pushCaptures(ms, nullptr, nullptr) + 2;
                }
                return pushCaptures(ms, s1, e);
            }
        } while (s1++ < ms.srcEnd && !anchor);
    }
    luaL_pushfail(L);
    return 1;
}

int find(lua_State* L) {
    return findOrMatch(L, true);
}

int matchFunction(lua_State* L) {
    return findOrMatch(L, false);
}

struct GMatchState {
    const char* src;
    const char* pattern;
    const char* lastMatch;
    MatchState ms;
};

int gmatchStep(lua_State* L) {
    auto* gm = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than gmatch was; results and errors belong
    // on the caller's stack.
    gm->ms.L = L;
    for (const char* src = gm->src; src <= gm->ms.srcEnd; ++src) {
        restart(gm->ms);
        const char* e = match(gm->ms, src, gm->pattern);
        // Passes over an empty match where the last one ended: %w* on abc gives abc once, as the
        // next step finds only the empty match at offset 3.
        if (e && e != gm->lastMatch) {
            gm->src = gm->lastMatch = e;
            return pushCaptures(gm->ms, src, e);
        }
    }
    return 0;
}

int gmatch(lua_State* L) {
    std::size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    std::size_t init = startPosition(luaL_optinteger(L, 3, 1), ls) - 1;
    if (init > ls)
        init = ls + 1; // after the end: no match
    lua_settop(L, 2);  // the subject and the pattern stay alive as upvalues
    auto* gm = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
    prepare(gm->ms, L, s, ls, p, lp);
    gm->src = s + init;
    gm->pattern = p;
    gm->lastMatch = nullptr;
    lua_pushcclosure(L, gmatchStep, 3);
    return 1;
}

// Copies the replacement, expanding %%, %0 for the whole match and %1 to %9 for captures: with
// captures k and v, "%2=%1" adds v=k. A '%' at the end or before another character is an error.
void addReplacementText(MatchState& ms, luaL_Buffer& b, const char* s, const char* e) {
    std::size_t l = 0;
    lua_State* L = ms.L;
    const char* news = lua_tolstring(L, 3, &l);
    const char* end = news + l;
    work(ms, static_cast<std::ptrdiff_t>(l));
    for (const char* at = news; at < end; ++at) {
        if (*at != kEscape) {
            luaL_addchar(&b, *at);
            continue;
        }
        ++at;
        if (at < end && *at == kEscape) {
            luaL_addchar(&b, *at);
        } else if (at < end && *at == '0') {
            work(ms, e - s);
            luaL_addlstring(&b, s, static_cast<std::size_t>(e - s));
        } else if (at < end && platform::text::isAsciiDigit(*at)) {
            pushOneCapture(ms, *at - '1', s, e);
            luaL_tolstring(L, -1, nullptr);
            lua_remove(L, -2);
            luaL_addvalue(&b);
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEscape);
        }
    }
}

// Adds the replacement of the match s … e; false when the match itself stays.
void addReplacement(MatchState& ms, luaL_Buffer& b, const char* s, const char* e, int kind) {
    lua_State* L = ms.L;
    switch (kind) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = pushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        pushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        addReplacementText(ms, b, s, e);
        return;
    }
    if (!lua_toboolean(L, -1)) {
        // Popped first, as the buffer may keep its own value on the stack and expects to find it
        // on top.
        lua_pop(L, 1);
        work(ms, e - s);
        luaL_addlstring(&b, s, static_cast<std::size_t>(e - s));
        return;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    work(ms, static_cast<std::ptrdiff_t>(lua_rawlen(L, -1)));
    luaL_addvalue(&b);
}

int gsub(lua_State* L) {
    std::size_t srcl = 0, lp = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* lastMatch = nullptr;
    const int kind = lua_type(L, 3);
    // One replacement for each place and one at the end is the most there can be: an empty pattern
    // on abc with "-" gives -a-b-c- and 4.
    const lua_Integer maxCount = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    luaL_argexpected(
        L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
        "string/function/table");
    const bool anchor = lp > 0 && *p == '^';
    if (anchor) {
        ++p;
        --lp;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    prepare(ms, L, src, srcl, p, lp);
    lua_Integer count = 0;
    while (count < maxCount) {
        restart(ms);
        const char* e = match(ms, src, p);
        // An empty match where the last one ended does not count, so %w* on abc with x gives x and
        // 1. Otherwise one character is copied, so the loop moves on.
        if (e && e != lastMatch) {
            ++count;
            addReplacement(ms, b, src, e, kind);
            src = lastMatch = e;
        } else if (src < ms.srcEnd) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor)
            break;
    }
    work(ms, ms.srcEnd - src);
    luaL_addlstring(&b, src, static_cast<std::size_t>(ms.srcEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, count);
    return 2;
}

} // namespace

// Fills the existing table, so code that already holds it gets these functions too. When the
// global is no table, nothing changes, and its value is still popped.
void installLimitedPatterns(lua_State* L) {
    luaL_checkstack(L, 2, nullptr);
    if (lua_getglobal(L, "string") == LUA_TTABLE) {
        const luaL_Reg functions[] = {
            {"find", find}, {"match", matchFunction}, {"gmatch", gmatch}, {"gsub", gsub}, {nullptr, nullptr}};
        luaL_setfuncs(L, functions, 0);
    }
    lua_pop(L, 1);
}

} // namespace vimbra::Internal
