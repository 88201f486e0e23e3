// The pattern functions of plug-in states (string.find, match, gmatch and gsub, which watch the time limit)
// against the library's own, run side by side in a state that has the library's functions.
#include "Platform/Text/Locale.h"
#include "Platform/tests/ScopedLocale.h"
#include "Vimbra/tests/LuaTestSupport.h"

#include <clocale>
#include <lua.hpp>
#include <memory>

namespace vimbra::test {
namespace {

// Runs Lua chunks in a plug-in state and compares what comes out, as text from chunkOutcome, with
// what the standard library gives. The first two tests open a second state with luaL_openlibs as
// the reference, so the expected results, including the errors, come from the library and are not
// written down here. The last test has no such reference and compares with literal text. The
// locale tests change the process locale through ScopedLocale objects, so there the order of
// creating a scope, running a chunk and leaving the scope matters.
TEST(PatternMatchingTest, SameResultsAndErrorsAsTheLibrary) {
    const std::unique_ptr<lua_State, void (*)(lua_State*)> library(luaL_newstate(), lua_close);
    luaL_openlibs(library.get());
    // The state pointer is borrowed from vm, which must therefore stay alive for the whole loop
    // below.
    const auto vm = makeLuaVirtualMachine(true);
    lua_State* ours = stateOf(*vm);
    // Start positions: in the 11 bytes of 'hello world', 6 finds the o at 8, -3 means 9 and finds
    // none, and -30 is clipped to 1 and finds 5. In 'hello' position 6, just past the end, still
    // matches the empty pattern, but 20 does not. The long subject has 10001 bytes and the
    // 401-byte pattern fits only at 9601; replacing 200 pairs at a time gives 25 replacements.
    // Among the errors, 33 captures are one more than the library's default limit, and 300
    // optional items exceed its default matching depth.
    const char* cases[] = {
        // find: plain, special, captures, positions
        "return ('hello world'):find('o w')",
        "return ('hello world'):find('l+')",
        "return ('hello world'):find('(l)(l)')",
        "return ('hello world'):find('()ll()')",
        "return ('hello world'):find('o', 6)",
        "return ('hello world'):find('o', -3)",
        "return ('hello world'):find('o', -30)",
        "return ('hello world'):find('x')",
        "return ('hello'):find('', 20)",
        "return ('hello'):find('', 6)",
        "return ('hello'):find('.', 0)",
        "return ('xa.b'):find('a.b', 1, true)",
        "return ('xa.b'):find('a.b', 1)",
        "return ('a\\0b'):find('\\0b')",
        "return ('a\\0b.'):find('\\0b.')",
        "return ('aaa'):find('a-', 2)",
        "return ('abc'):find('c', 3, true)",
        "return ('abc'):find('abcd', 1, true)",
        "return ('abcbc'):find('bc', -2, true)",
        "return ('a\\0b\\0c'):find('\\0c', 1, true)",
        "local s = ('ab'):rep(5000) .. 'c' return s:find(('ab'):rep(200) .. 'c')",
        "local s = ('ab'):rep(5000) .. 'c' return s:find(('ab'):rep(200) .. 'c', 2, true)",
        "local s = ('ab'):rep(5000) .. 'c' return s:match('()' .. ('ab'):rep(200) .. 'c()')",
        "local s = ('ab'):rep(5000) .. 'c' return s:gsub(('ab'):rep(200), 'x')",
        // match: anchors, classes, sets, balance, frontier, back references
        "return ('key = value'):match('^(%w+)%s*=%s*(%w+)$')",
        "return ('  trim me  '):match('^%s*(.-)%s*$')",
        "return ('THE (quick) fox'):match('%((%a+)%)')",
        "return ('f(a(b)c)d'):match('%b()')",
        "return ('f(a(b c'):match('%b()')",
        "return ('THE (quick) fox'):find('%f[%a]%a+', 5)",
        "return ('hello'):match('.-')",
        "return ('aaa'):match('a-b')",
        "return ('abc'):match('((a)(b))')",
        "return ('x=1, y=2'):match('(%w)=(%d)', 4)",
        "return ('abcabc'):match('(abc)%1')",
        "return ('abcab'):match('(abc)%1')",
        "return ('[]]'):match('[]]')",
        "return ('a-b+c'):match('[a%-b]+')",
        "return ('a-b'):match('[^%a]')",
        "return ('z09'):match('[0-9]+')",
        "return ('^x'):match('^^x')",
        "return ('x$'):match('x$$')",
        "return ('ab$c'):match('b$c')",
        "return ('Hello World 42'):match('%u%l+%s%U+')",
        "return ('\\t x'):match('%c%s%S')",
        "return ('a.b'):match('%p'), ('a.b'):match('%P+'), ('fF9g'):match('%x+'), ('!a'):match('%g+')",
        "return ('aaab'):match('a*b'), ('b'):match('a+b'), ('ab'):match('a?b'), ('b'):match('a?b')",
        "return ('abc'):match('()b()')",
        // gmatch
        "local t = {} for k, v in ('a=1, b=2, c=3'):gmatch('(%w+)=(%w+)') do t[#t + 1] = k .. v end "
        "return table.concat(t, ',')",
        "local t = {} for w in ('one two  three'):gmatch('%a*') do t[#t + 1] = '<' .. w .. '>' end "
        "return table.concat(t)",
        "local t = {} for w in ('abc'):gmatch('') do t[#t + 1] = '.' end return #t",
        "local t = {} for w in ('one two three'):gmatch('%a+', 5) do t[#t + 1] = w end return "
        "table.concat(t, ',')",
        "local t = {} for w in ('abc'):gmatch('^b') do t[#t + 1] = w end return #t",
        "local t = {} for a, b in ('xay'):gmatch('()a()') do t[#t + 1] = a .. b end return table.concat(t)",
        // gsub
        "return ('hello world'):gsub('o', '0')",
        "return ('hello world'):gsub('(%w+)', '<%1>')",
        "return ('hello world'):gsub('%w+', '%0 %0', 1)",
        "return ('abc'):gsub('', '-')",
        "return ('abc'):gsub('%w', {a = 1, b = true})",
        "return ('abc'):gsub('%w', function(c) if c == 'b' then return false end return c:upper() end)",
        "return ('hello'):gsub('l+', 5)",
        "return ('abc'):gsub('^a', 'x')",
        "return ('aaa'):gsub('^a', 'x')",
        "return ('abc'):gsub('.', 'x', 0)",
        "return ('abc'):gsub('.', 'x', -1)",
        "return ('abc'):gsub('(b)', '%%%1%%')",
        "return ('abc'):gsub('()b', '%1')",
        "return ('a b'):gsub('%s*', '_')",
        // errors
        "return ('abc'):gsub('b', '%2')",
        "return ('abc'):gsub('b', '%x')",
        "return ('abc'):gsub('b', '%')",
        "return ('abc'):gsub('b', {b = {}})",
        "return ('abc'):gsub('b', true)",
        "return ('abc'):find('[a')",
        "return ('abc'):find('%')",
        "return ('abc'):find('[a%')",
        "return ('abc'):match('(()')",
        "return ('abc'):match('a)')",
        "return ('abc'):match('%b')",
        "return ('abc'):match('%fx')",
        "return ('abc'):match('%1')",
        "return ('abc'):match('(a%1)')",
        "return ('a'):rep(40):match(('(a)'):rep(33))",
        "return ('a'):rep(300):find(('a?'):rep(300))",
        "return ('abc'):find({})",
        "return string.find()",
    };
    // Both states live through all the chunks, which keep their variables local so that none
    // affects the next. A mismatch prints its chunk and the loop goes on.
    for (const char* code : cases)
        EXPECT_EQ(chunkOutcome(ours, code), chunkOutcome(library.get(), code)) << code;
}

// Which of the 256 bytes each class and its complement (upper-case letter) matches.
constexpr const char* kEveryClass = R"(
    local out = {}
    for class in ('acdglpsuwxACDGLPSUWX'):gmatch('.') do
        local bytes = {}
        for c = 0, 255 do
            if string.char(c):find('%' .. class) then bytes[#bytes + 1] = c end
        end
        out[#out + 1] = class .. ':' .. table.concat(bytes, ',')
    end
    return table.concat(out, ' '))";

// The classes are the C locale's, whatever locale the process has: the library's under C, and the same
// under the Turkish and the German locale.
TEST(PatternMatchingTest, ClassesAreTheCLocalesInEveryLocale) {
    const std::unique_ptr<lua_State, void (*)(lua_State*)> library(luaL_newstate(), lua_close);
    luaL_openlibs(library.get());
    const auto vm = makeLuaVirtualMachine(true);
    // The reference is computed inside the lambda so that the C locale is in force just for this
    // run. The library's classes ask the C library's character functions, whose answers depend on
    // the process locale; under C, %a matches bytes 65 to 90 and 97 to 122 and nothing from 128
    // up.
    const std::string inC = [&] {
        const platform::test::ScopedLocale c("C");
        return chunkOutcome(library.get(), kEveryClass);
    }();
    // A first comparison before the loop sets any locale, so it counts even where neither of the
    // locales below is installed.
    EXPECT_EQ(chunkOutcome(stateOf(*vm), kEveryClass), inC);
    for (const char* locale : {platform::test::kTurkishLocale, platform::test::kGermanLocale}) {
        // Declared inside the loop body so that each locale's scope ends before the next one
        // begins.
        const platform::test::ScopedLocale scoped(locale);
        // Skipping returns from the whole test, so a missing locale also leaves out those after
        // it; the comparisons already made still stand.
        if (!scoped.available())
            GTEST_SKIP() << "no " << locale << " locale";
        EXPECT_EQ(chunkOutcome(stateOf(*vm), kEveryClass), inC) << locale;
    }
}

// Lua's own number conversions use the C library's locale, its case mappings would too: under the
// program's locale (Turkish or German from the environment, as Qt sets it, in UTF-8 or in a character set
// of one byte a character) they give what plug-ins expect.
TEST(PatternMatchingTest, CaseAndNumbersOfPlugInsUnderTheUsersLocale) {
    // One state serves all the locales and is created before the first switch, so its results may
    // not depend on the locale it was opened under.
    const auto vm = makeLuaVirtualMachine(true);
    for (const char* locale : {platform::test::kTurkishLocale, platform::test::kTurkishLatin5Locale,
                               platform::test::kGermanLocale}) {
        const platform::test::ScopedLocale scoped(locale);
        if (!scoped.available())
            GTEST_SKIP() << "no " << locale << " locale";
        // Called in each round and after the switch, because the next ScopedLocale sets the
        // process locale anew.
        platform::text::useProgramLocale();
        // The outcome lists each result as its type, a colon, its value and a bar, so string:1.5
        // and number:1.5 are told apart. The chunk takes several routes between numbers and text:
        // tostring, concatenation, string.format, tonumber, and the + 0 that makes arithmetic
        // convert the matched text '1.5'. With a decimal comma in force the first ones would write
        // 1,5.
        EXPECT_EQ(chunkOutcome(stateOf(*vm),
                               "return ('file'):upper(), ('FILE'):lower(), tostring(1.5), 2.5 .. '', "
                               "string.format('%.2f', 0.25), tonumber('1.5'), ('x=1.5'):match('[%d.]+') + 0"),
                  "string:FILE|string:file|string:1.5|string:2.5|string:0.25|number:1.5|number:1.5|")
            << locale;
        // Latin-5's dotless and dotted i and c cedilla: no case of theirs is ASCII's.
        EXPECT_EQ(chunkOutcome(stateOf(*vm), "return ('\\xFDi\\xE7'):upper(), ('\\xDDI\\xC7'):lower()"),
                  "string:\xFDI\xE7|string:\xDDi\xC7|")
            << locale;
    }
}

} // namespace
} // namespace vimbra::test
