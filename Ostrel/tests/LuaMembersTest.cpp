/*
 * Checks that LuaMembers finds members by exact, case-sensitive name and that its copies refer to
 * one map.
 */
#include "Ostrel/values/LuaValues.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(LuaMembersTest, EmptyTableHasNothing) {
    const LuaMembers members;
    EXPECT_FALSE(members.has("anything"));
    EXPECT_FALSE(members.has(""));
    EXPECT_TRUE(members.members().empty());
}

TEST(LuaMembersTest, CopiesShareTheMap) {
    LuaMembers::Map map;
    map.emplace("x", [](const std::shared_ptr<LuaUserValue>&, LuaVirtualMachine&) { return nullptr; });
    const LuaMembers members(std::move(map));
    const LuaMembers copy = members;
    // Equal addresses, not just equal contents, show that copying the table does not copy its map.
    EXPECT_EQ(&copy.members(), &members.members());
    EXPECT_TRUE(copy.has("x"));
    EXPECT_FALSE(copy.has("X"));
}
