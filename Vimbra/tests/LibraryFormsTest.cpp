// The library functions that plug-in states replace by forms of their own (bounded loops, text-only loaders,
// the time limit's coroutine and xpcall, the narrowed metatable functions) against the functions of the
// linked Lua library, run side by side in a plain state: the same errors, word for word, and for table.sort
// the same comparisons in the same order. (The pattern functions have a test of their own.)
#include "Vimbra/tests/LuaTestSupport.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vimbra::test {
namespace {

class LibraryFormsTest : public ::testing::Test {
protected:
    LibraryFormsTest() : library(luaL_newstate(), lua_close), vm(makeLuaVirtualMachine(true)) {
        luaL_openlibs(library.get());
        ours = stateOf(*vm);
    }

    std::unique_ptr<lua_State, void (*)(lua_State*)> library;
    std::shared_ptr<LuaVirtualMachine> vm;
    lua_State* ours = nullptr;
};

TEST_F(LibraryFormsTest, ErrorsAreTheLibrarys) {
    const char* cases[] = {
        // string.rep
        "string.rep()",
        "string.rep('x')",
        "string.rep('x', 'y')",
        "string.rep('x', 1.5)",
        "string.rep('x', 2, {})",
        "('x'):rep({})",
        "string.rep('x', math.maxinteger)",
        "string.rep('x', 1 << 40, 'y')",
        // table.concat
        "table.concat()",
        "table.concat(1)",
        "table.concat({}, {})",
        "table.concat({1, {}, 3})",
        "table.concat({1, 2, true})",
        "table.concat({1, 2}, ', ', 1, 3)",
        "table.concat({}, '', 'x')",
        "table.concat({}, '', 1, 'y')",
        "table.concat(setmetatable({}, {__len = function() return 'x' end}))",
        "table.concat(setmetatable({}, {__index = function() error('read') end}), '', 1, 1)",
        // table.unpack
        "table.unpack()",
        "table.unpack(1)",
        "table.unpack({}, 'x')",
        "table.unpack({}, 1, 'y')",
        "table.unpack({}, 1, 1e8)",
        "table.unpack({}, math.mininteger, math.maxinteger)",
        // table.move
        "table.move()",
        "table.move({}, 1)",
        "table.move({}, 1, 2)",
        "table.move({}, 1.5, 2, 1)",
        "table.move(1, 1, 2, 1)",
        "table.move({}, 1, 2, 1, 5)",
        "table.move({}, -1, math.maxinteger, 1)",
        "table.move({}, 1, 2, math.maxinteger)",
        // table.insert
        "table.insert()",
        "table.insert(1, 2)",
        "table.insert({})",
        "table.insert({}, 1, 2, 3)",
        "table.insert({}, 'x', 1)",
        "table.insert({1, 2, 3}, 10, 1)",
        "table.insert({1, 2, 3}, 0, 1)",
        // table.remove
        "table.remove()",
        "table.remove(1)",
        "table.remove({}, 'x')",
        "table.remove({1, 2, 3}, 10)",
        "table.remove({1, 2, 3}, -1)",
        "table.remove({}, 2)",
        // table.sort
        "table.sort()",
        "table.sort(1)",
        "table.sort({2, 1}, 42)",
        "table.sort({1, 'x', 2})",
        "table.sort({{}, {}})",
        "table.sort({3, 2, 1}, function() error('in order') end)",
        "table.sort({5, 4, 3, 2, 1, 6, 7, 8, 9, 10, 11, 12}, function() return true end)",
        "local t = {} for i = 1, 200 do t[i] = i % 7 end table.sort(t, function(a, b) return a <= b end)",
        "table.sort(setmetatable({}, {__len = function() return 1 << 31 end}))",
        "table.sort(setmetatable({}, {__len = function() return 2.5 end}))",
        // string.upper, string.lower
        "string.upper()",
        "string.lower({})",
        "return (15):upper(), ('aBc\\0dEf'):upper(), ('aBc\\0dEf'):lower(), (''):lower()",
        // the pattern functions' arguments
        "string.gmatch('x')",
        "for _ in string.gmatch('x', '(') do end",
        "string.gsub('x', 'x', 'y', 'z')",
        "string.match('x', 'x', {})",
        // load, loadfile, dofile
        "load()",
        "load(1)",
        "return load('return +', 'chunk')",
        "return load('\\27Lua', 'chunk', 't')",
        "return load('x = 1', 'chunk', 'b')",
        "return load(function() return true end)",
        "return load('x = 1', 'chunk', '')",
        "return loadfile('/nonexistent-folder/x.lua', 'b')",
        "return load(function() return {} end)",
        "return load(function() error('reading') end)",
        "return load('x', 'chunk', 'q')",
        "return loadfile('/nonexistent-folder/x.lua')",
        "dofile('/nonexistent-folder/x.lua')",
        // xpcall
        "xpcall()",
        "xpcall(print)",
        "return xpcall(error, function(m) return 'handled: ' .. m end, 'x')",
        "return xpcall(error, function(m) error('again') end, 'x')",
        // setmetatable, debug.setmetatable, debug.getmetatable
        "setmetatable(1, {})",
        "setmetatable({}, 1)",
        "setmetatable({})",
        "setmetatable(setmetatable({}, {__metatable = 1}), {})",
        "return debug.setmetatable(1, 2)",
        "return debug.getmetatable()",
        "return debug.getmetatable('').__index == string",
        // coroutine.close, wrap, resume; debug.gethook
        "coroutine.close()",
        "coroutine.close(coroutine.running())",
        "local co co = coroutine.create(function() coroutine.close(co) end) return coroutine.resume(co)",
        "local co = coroutine.create(function() error('x') end) coroutine.resume(co) "
        "return coroutine.close(co)",
        "local co = coroutine.create(function() local x <close> = setmetatable({}, {__close = function() "
        "error('closing') end}) coroutine.yield() end) coroutine.resume(co) return coroutine.close(co)",
        "coroutine.wrap(1)",
        "local f = coroutine.wrap(function() end) f() f()",
        "coroutine.wrap(function() error('x') end)()",
        "coroutine.wrap(function() error(setmetatable({}, {__tostring = function() return 'object' end})) "
        "end)()",
        "local f f = coroutine.wrap(function() f() end) f()",
        "coroutine.resume()",
        "return coroutine.resume(coroutine.running())",
        "local co = coroutine.create(function() end) coroutine.resume(co) return coroutine.resume(co)",
        "return coroutine.resume(coroutine.create(function() error('x') end))",
        "return coroutine.resume(coroutine.create(function() error() end))",
        "return debug.gethook()",
    };
    for (const char* code : cases)
        EXPECT_EQ(chunkOutcome(ours, code), chunkOutcome(library.get(), code)) << code;
}

// Files load as the library loads them (a first line of '#', a byte-order mark, the lines of errors, a
// missing file, package.searchpath's answers, require over it); a FIFO (where the library's would wait
// for a writer), a link to one, a device and a folder are refused at once, with an error the script
// catches.
TEST_F(LibraryFormsTest, FilesLoadAsTheLibrarysAndOnlyRegularOnes) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vimbra-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string f = folder.string();
    std::ofstream(folder / "shebang.lua") << "#!/usr/bin/lua\nreturn debug.getinfo(1, 'l').currentline";
    std::ofstream(folder / "bom.lua") << "\xEF\xBB\xBFreturn 'bom'";
    std::ofstream(folder / "broken.lua") << "\n\nreturn +";
    std::ofstream(folder / "mod.lua") << "return ...";
    const std::string same[] = {
        "return loadfile('" + f + "/shebang.lua')()",
        "return dofile('" + f + "/bom.lua')",
        "return loadfile('" + f + "/broken.lua')",
        "return loadfile('" + f + "/missing.lua')",
        "dofile('" + f + "/missing.lua')",
        "return package.searchpath('mod', '" + f + "/?.x;" + f + "/?.lua')",
        "return package.searchpath('a.mod', '" + f + "/?.lua')",
        "return package.searchpath('mod', ';;" + f + "/?.lua;')",
        "return package.searchpath('mod', '')",
        "return package.searchpath('x-mod', '" + f + "/?.lua', '-', '/')",
        "return package.searchpath()",
        "package.path = '" + f + "/?.lua' return require('mod')",
    };
    for (const std::string& code : same)
        EXPECT_EQ(chunkOutcome(ours, code), chunkOutcome(library.get(), code)) << code;

    ASSERT_EQ(::mkfifo((folder / "fifo.lua").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "fifo.lua", folder / "link.lua");
    std::filesystem::create_directories(folder / "folder.lua");
    for (const std::string path :
         {f + "/fifo.lua", f + "/link.lua", std::string("/dev/null"), f + "/folder.lua"}) {
        const std::string refused = "cannot open " + path + ": not a regular file";
        EXPECT_EQ(chunkOutcome(ours, "local chunk, message = loadfile('" + path +
                                         "') return chunk, message, pcall(dofile, '" + path + "')"),
                  "nil:nil|string:" + refused + "|boolean:false|string:" + refused + "|")
            << path;
    }
    for (const char* name : {"fifo", "link"})
        EXPECT_EQ(
            chunkOutcome(ours, "package.path = '" + f + "/?.lua' return pcall(require, '" + name + "')"),
            std::string("boolean:false|string:error loading module '") + name + "' from file '" + f + "/" +
                name + ".lua':\n\tcannot open " + f + "/" + name + ".lua: not a regular file|");
    std::filesystem::remove_all(folder);
}

// The same list sorted by each: the order function sees the same pairs in the same order, and the lists end
// the same (an order function that is not one gives the same arrangement or the same error).
TEST_F(LibraryFormsTest, SortComparesAsTheLibrarysSortDoes) {
    const std::string sortAndLog = R"lua(
        local n, seed, order = ...
        local list, x = {}, seed
        for i = 1, n do
            x = (x * 1103515245 + 12345) % 2147483648
            list[i] = x % (n // 3 + 1)
        end
        local seen = {}
        local orders = {
            less = function(a, b) return a < b end,
            greater = function(a, b) return a > b end,
            inconsistent = function(a, b) return (a * 7 + b * 3) % 5 < 2 end,
        }
        local before = orders[order]
        local ok, message = pcall(table.sort, list, function(a, b)
            seen[#seen + 1] = a .. ':' .. b
            return before(a, b)
        end)
        return tostring(message), #seen, table.concat(seen, ' '), table.concat(list, ' ')
    )lua";
    for (const int n : {2, 3, 4, 10, 99, 100, 129, 1000})
        for (const char* order : {"less", "greater", "inconsistent"}) {
            const std::string code = "return (function(...) " + sortAndLog + " end)(" + std::to_string(n) +
                                     ", " + std::to_string(n * 31 + 7) + ", '" + order + "')";
            EXPECT_EQ(chunkOutcome(ours, code), chunkOutcome(library.get(), code)) << n << " " << order;
        }

    // Lists ordered already, reversed and of equal values, with "<" through __lt, read and written through
    // metamethods. (Both sorts take clock-seeded pivots once a partition comes out lopsided in a range of
    // more than 128 values, as a long reversed list makes them: the reversed list is shorter.)
    const std::pair<const char*, int> fills[] = {{"i", 1000}, {"100 - i", 100}, {"7", 1000}};
    for (const auto& [fill, n] : fills) {
        const std::string code =
            "local t, count = {}, 0 for i = 1, " + std::to_string(n) + " do t[i] = " + fill +
            " end "
            "local wrapped = setmetatable({}, {__index = t, __newindex = t, "
            "__len = function() return #t end}) "
            "local meta = {__lt = function(a, b) count = count + 1 return a[1] < b[1] end} "
            "for i = 1, #t do t[i] = setmetatable({t[i]}, meta) end "
            "table.sort(wrapped) return count";
        EXPECT_EQ(chunkOutcome(ours, code), chunkOutcome(library.get(), code)) << fill;
    }
}

// os.execute answers as the library's, and a SIGINT that comes while its command runs reaches the
// application's handler (the library's ignores it until the command ends, and it is lost).
TEST_F(LibraryFormsTest, ExecuteAnswersAsTheLibrarysAndLeavesSigintToTheApplication) {
    for (const char* code :
         {"return os.execute()", "return os.execute('true')", "return os.execute('exit 3')",
          "return os.execute('kill -9 $$')", "return os.execute(42)", "return os.execute({})",
          "return os.execute('echo out; echo err >&2')"})
        EXPECT_EQ(chunkOutcome(ours, code), chunkOutcome(library.get(), code)) << code;

    static volatile std::sig_atomic_t heard = 0;
    struct sigaction noting {};
    noting.sa_handler = [](int) { heard = 1; };
    sigemptyset(&noting.sa_mask);
    noting.sa_flags = SA_RESTART;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGINT, &noting, &previous), 0);
    const std::string outcome = chunkOutcome(ours, "return os.execute('kill -INT $PPID; exit 4')");
    ::sigaction(SIGINT, &previous, nullptr);
    EXPECT_EQ(outcome, chunkOutcome(library.get(), "return os.execute('exit 4')"));
    EXPECT_EQ(heard, 1);
}

// Whatever errno holds before the call, or after a wait that a signal broke into, the answer is read from
// the command's wait status alone, as Lua's os.execute reads it.
TEST_F(LibraryFormsTest, ExecuteAnswersFromTheWaitStatusWhateverErrnoHeld) {
    static volatile std::sig_atomic_t heard = 0;
    struct sigaction noting {};
    noting.sa_handler = [](int) { heard = 1; };
    sigemptyset(&noting.sa_mask);
    noting.sa_flags = 0; // the wait is broken into (EINTR), not restarted
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGINT, &noting, &previous), 0);
    const struct {
        const char* code;
        const char* answer;
    } cases[] = {
        {"return os.execute('true')", "boolean:true|string:exit|number:0|"},
        {"return os.execute('exit 3')", "nil:nil|string:exit|number:3|"},
        {"return os.execute('kill -9 $$')", "nil:nil|string:signal|number:9|"},
        {"return os.execute('no-such-command-anywhere 2>/dev/null')", "nil:nil|string:exit|number:127|"},
        {"return os.execute('kill -INT $$')", "nil:nil|string:signal|number:2|"},
        {"return os.execute('kill -INT $PPID; exit 5')", "nil:nil|string:exit|number:5|"},
    };
    for (const auto& [code, answer] : cases)
        for (const int before : {0, ENOENT, EINTR}) {
            errno = before;
            EXPECT_EQ(chunkOutcome(ours, code), answer) << code << " errno " << before;
        }
    ::sigaction(SIGINT, &previous, nullptr);
    EXPECT_EQ(heard, 1);
}

// Lua's own messages name a host object by its type, as they name any userdata whose metatable has a
// "__name", with the variable part and the position Lua gives: a host object of a type without operators
// or calls gives, word for word, what a plain state gives for a userdata named so.
TEST_F(LibraryFormsTest, LuasMessagesNameAHostObjectByItsType) {
    vm->pushUserValue(std::make_shared<Plain>());
    vm->setGlobal("p");
    lua_newuserdatauv(library.get(), 8, 0);
    luaL_newmetatable(library.get(), "Plain");
    lua_setmetatable(library.get(), -2);
    lua_setglobal(library.get(), "p");
    for (const char* code : {
             "p()",
             "local a = p return a()",
             "return string.rep(p)",
             "return ('x'):rep(p)",
             "return math.floor(p)",
             "return string.format('%d', p)",
             "return next(p)",
             "return rawlen(p)",
             "return setmetatable(p, {})",
             "for x in p do end",
             "local a = p return a + 1",
             "local a = p return 1 - a",
             "local t = {p = p} return t.p * 2",
             "return p // 2",
             "return p & 1",
             "return ~p",
             "return -p",
             "return #p",
             "return p .. 's'",
             "return 's' .. p",
             "return p < p",
             "return p <= 1",
             "return p == p",
             "return 's' + p",
             "return 's' - p",
             "return 's' * p",
             "return 's' / p",
             "return 's' % p",
             "return 's' ^ p",
             "return 's' // p",
         })
        EXPECT_EQ(chunkOutcome(ours, code), chunkOutcome(library.get(), code)) << code;
}

} // namespace
} // namespace vimbra::test
