/*
 * Checks how member names are turned into snake-case aliases and what a LuaMembersBuilder files
 * under them. Widget supplies the owner type and a getter, and the tests inspect the table that
 * build() returns without calling a member from Lua.
 */
#include "Ostrel/values/LuaValues.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace ostrel;

namespace {

class Widget final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Widget")
    LuaMembers luaMembers() const override { return LuaMembers(); }
    int size() const { return 1; }
};

TEST(LuaMembersBuilderTest, SnakeCaseAliases) {
    // Each capital becomes an underscore and its lower-case form, even at the start or in a run,
    // so "URL" gives "_u_r_l" and not "url".
    const std::pair<const char*, const char*> cases[] = {
        {"getChildren", "get_children"},
        {"hasActiveFiles", "has_active_files"},
        {"isEmpty", "is_empty"},
        {"URL", "_u_r_l"},
        {"ABC", "_a_b_c"},
        {"count", "count"}, // no capitals: no alias
        {"a1B2", "a1_b2"},
        {"größeÄndern", "größe_ändern"},  // Unicode uppercase
        {"xǅy", "x_ǆy"},                  // titlecase (Lt)
        {"ÉtatE\u0301", "_état_e\u0301"}, // a character with a combining mark stays one character
    };
    for (const auto& [name, alias] : cases)
        EXPECT_EQ(Internal::snakeCaseAlias(name), alias) << name;
}

TEST(LuaMembersBuilderTest, NamesAreFiledWithTheirAliasesExceptMetamethods) {
    LuaMembersBuilder<Widget> builder;
    builder.addProperty("isEmpty", [](const Widget&) { return true; });
    builder.addProperty("count", &Widget::size);
    builder.addFunction("__tostring", false, std::nullopt, [](const Widget&) { return std::string("w"); });
    // This name has a capital, so it is the leading "__" that keeps the alias away, not a lack of
    // capitals.
    builder.addFunction("__lenOf", false, std::nullopt, [](const Widget&) { return 1; });
    const LuaMembers members = builder.build();
    EXPECT_TRUE(members.has("isEmpty"));
    EXPECT_TRUE(members.has("is_empty"));
    EXPECT_TRUE(members.has("count"));
    EXPECT_TRUE(members.has("__tostring"));
    EXPECT_TRUE(members.has("__lenOf"));
    EXPECT_FALSE(members.has("__len_of"));
    // isEmpty counts twice because of its alias; count, __tostring and __lenOf count once each: 2
    // + 3 = 5.
    EXPECT_EQ(members.members().size(), 5u);
}

TEST(LuaMembersBuilderTest, BuiltTableDoesNotFollowLaterAdditions) {
    LuaMembersBuilder<Widget> builder;
    builder.addProperty("first", &Widget::size);
    // The result is a snapshot, and the builder can be added to and built again afterwards.
    const LuaMembers built = builder.build();
    builder.addProperty("second", &Widget::size);
    LuaMembersBuilder<Widget> other;
    other.addAll(built);
    // "first" arrives a second time here, so addAll has to accept a name that is already filed.
    other.addAll(builder.build());
    EXPECT_FALSE(built.has("second"));
    EXPECT_TRUE(builder.build().has("second"));
    EXPECT_TRUE(other.build().has("first"));
    EXPECT_TRUE(other.build().has("second"));
}

// Its host code works on the Lua stack, so it must never run on a background queue.
TEST(LuaMembersBuilderTest, AsynchronousRawFunctionsAreRefused) {
    LuaMembersBuilder<Widget> builder;
    const auto body = [](const Widget&, LuaVirtualMachine&) { return 0; };
    EXPECT_THROW(builder.addRawFunction("rawWork", true, body), std::invalid_argument);
    // The refused call must leave nothing behind; the same name is then added as a synchronous
    // function.
    EXPECT_FALSE(builder.build().has("rawWork"));
    builder.addRawFunction("rawWork", false, body);
    EXPECT_TRUE(builder.build().has("raw_work"));
    EXPECT_THROW(RawFunction("direct", true, [](LuaVirtualMachine&) { return 0; }), std::invalid_argument);
}

} // namespace
