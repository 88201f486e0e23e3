// The descriptors a plug-in's state holds are counted and capped: every way the io library opens a file or
// a pipe fails at the cap as Lua fails without descriptors, and closing, collecting or closing the state
// gives them back.

#include "Vimbra/LuaVirtualMachineFactory.h"
#include "Vimbra/ScriptDescriptors.h"
#include "Vimbra/tests/LuaTestSupport.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>

namespace vimbra {
namespace {

using namespace ostrel;
using namespace vimbra::test;

int openDescriptors() {
    int count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (::readdir(folder))
            ++count;
        ::closedir(folder);
    }
    return count;
}

// Holds files until the cap: KEEP holds them.
const std::string kFill = "KEEP = {} for i = 1, 100000 do local f = io.open('/proc/self/stat') "
                          "if not f then break end KEEP[#KEEP + 1] = f end return #KEEP";

TEST(DescriptorLimitTest, EveryOpenFailsAtTheCapAsLuaFailsWithoutDescriptors) {
    const int before = openDescriptors();
    const int heldBefore = heldDescriptorsOfAllStates();
    auto vm = makeLuaVirtualMachine(true);
    const auto filled = runChunk(*vm, kFill);
    ASSERT_FALSE(filled.error) << *filled.error;
    EXPECT_EQ(filled.values.at(0).as<std::int64_t>(), kStateDescriptorLimit);
    EXPECT_EQ(heldDescriptors(*vm), kStateDescriptorLimit);
    EXPECT_EQ(openDescriptors(), before + kStateDescriptorLimit);
    // The C library's text for EMFILE, in the locale the tests run in, as Lua's own failure gives it.
    const std::string tooMany = std::strerror(EMFILE);
    const struct {
        std::string code;
        std::string expected;
    } cases[] = {
        {"io.open('/proc/self/stat')", "nil /proc/self/stat: " + tooMany + " 24"},
        {"io.open('/x', 'w')", "nil /x: " + tooMany + " 24"},
        {"io.popen('true')", "nil true: " + tooMany + " 24"},
        {"io.tmpfile()", "nil " + tooMany + " 24"},
        {"pcall(io.lines, '/proc/self/stat')", "false cannot open file '/proc/self/stat' (" + tooMany + ")"},
        {"pcall(io.input, '/proc/self/stat')", "false cannot open file '/proc/self/stat' (" + tooMany + ")"},
        {"pcall(io.output, '/tmp/x')", "false cannot open file '/tmp/x' (" + tooMany + ")"},
        // Lua's own argument errors come first (named as Lua names a function that pcall calls).
        {"pcall(io.open, '/x', 'q')", "false bad argument #2 to 'io.open' (invalid mode)"},
        {"pcall(io.popen, 'true', 'rw')", "false bad argument #2 to 'io.popen' (invalid mode)"},
        // What opens nothing still works.
        {"io.type(io.input())", "file"},
    };
    for (const auto& c : cases) {
        const auto result =
            runChunk(*vm, std::string("local function show(...) local t = {} "
                                      "for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
                                      "return table.concat(t, ' ') end return show(") +
                              c.code + ")");
        ASSERT_FALSE(result.error) << c.code << ": " << *result.error;
        EXPECT_EQ(result.values.at(0).as<std::string>(), c.expected) << c.code;
    }
    // One closed, one collected: two opens again, through lines and popen.
    const auto freed = runChunk(*vm, "KEEP[1]:close() KEEP[2] = nil collectgarbage() collectgarbage() "
                                     "local lines = io.lines('/proc/self/stat') local p = io.popen('true') "
                                     "local extra = io.open('/proc/self/stat') p:close() "
                                     "return io.type(p), extra == nil");
    ASSERT_FALSE(freed.error) << *freed.error;
    EXPECT_EQ(freed.values.at(0).as<std::string>(), "closed file");
    EXPECT_TRUE(freed.values.at(1).as<bool>());
    vm.reset();
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(heldDescriptorsOfAllStates(), heldBefore);
}

// The host's own descriptors for a script count with the state's files.
TEST(DescriptorLimitTest, HostDescriptorsCountWithTheFiles) {
    auto vm = makeLuaVirtualMachine(true);
    auto held = ScriptDescriptor::claim(*vm);
    ASSERT_TRUE(held);
    const auto filled = runChunk(*vm, kFill);
    ASSERT_FALSE(filled.error) << *filled.error;
    EXPECT_EQ(filled.values.at(0).as<std::int64_t>(), kStateDescriptorLimit - 1);
    EXPECT_FALSE(ScriptDescriptor::claim(*vm));
    held.reset();
    EXPECT_TRUE(ScriptDescriptor::claim(*vm));
}

} // namespace
} // namespace vimbra
