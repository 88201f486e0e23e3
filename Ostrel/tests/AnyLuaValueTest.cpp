/*
 * Pins how AnyLuaValue stores, answers for and describes what it is given, along with number
 * formatting and the repair of ill-formed UTF-8. Two small user types serve as samples: Thing is a
 * plain one, while Failure derives from LuaError and so can also be asked for by that base.
 * Descriptions are compared as exact strings, so a change in formatting or quoting fails here.
 */
#include "Ostrel/values/LuaValues.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

class Thing final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Thing")
    explicit Thing(int id = 0) : id(id) {}
    LuaMembers luaMembers() const override { return LuaMembers(); }
    std::string luaDescription() const override { return "Thing(" + std::to_string(id) + ")"; }
    int id;
};

class Failure final : public LuaError {
public:
    OSTREL_LUA_TYPE_NAME("Failure")
    const std::string& kind() const override { return m_kind; }
    std::int64_t code() const override { return 7; }
    const std::string& description() const override { return m_description; }

private:
    // Held as fields because kind() and description() return references, which a temporary could
    // not back.
    std::string m_kind = "test";
    std::string m_description = "broken";
};

} // namespace

TEST(AnyLuaValueTest, DefaultIsNull) {
    AnyLuaValue value;
    EXPECT_TRUE(value.isNull());
    EXPECT_EQ(value.luaType(), LuaType::Null);
    EXPECT_EQ(value.typeName(), "LuaNull");
    EXPECT_TRUE(value.is<LuaNull>());
}

TEST(AnyLuaValueTest, AsAnswersForExactlyTheHeldType) {
    const AnyLuaValue integer(std::int64_t{5});
    EXPECT_EQ(integer.as<std::int64_t>(), 5);
    // No numeric conversion takes place: a 64-bit 5 is neither a double nor an Int32, although the
    // value would fit both.
    EXPECT_FALSE(integer.is<double>());
    EXPECT_FALSE(integer.is<std::int32_t>());
    EXPECT_EQ(integer.luaType(), LuaType::Int);

    // A UInt8 is not among the inline types, so it is held behind the erased pointer and matched
    // by its typeid. Its Lua kind is still Int, so luaType() alone does not tell which as<T>()
    // succeeds.
    const AnyLuaValue small(std::uint8_t{5});
    EXPECT_EQ(small.as<std::uint8_t>(), 5);
    EXPECT_FALSE(small.is<std::int64_t>());
    EXPECT_EQ(small.typeName(), "UInt8");
    EXPECT_EQ(small.luaType(), LuaType::Int);

    const AnyLuaValue text("abc");
    EXPECT_EQ(text.as<std::string>(), "abc");
    EXPECT_EQ(text.typeName(), "String");

    const AnyLuaValue list(std::vector<std::int64_t>{1, 2});
    EXPECT_EQ(list.as<std::vector<std::int64_t>>(), (std::vector<std::int64_t>{1, 2}));
    // The element type is part of the match, even though both lists would be tables in Lua.
    EXPECT_FALSE(list.is<std::vector<double>>());
    EXPECT_EQ(list.luaType(), LuaType::Table);
    EXPECT_EQ(list.typeName(), "Array<Int64>");
}

TEST(AnyLuaValueTest, UserValuesAnswerForTheirTypeAndBases) {
    const AnyLuaValue thing(Thing(3));
    EXPECT_EQ(thing.luaType(), LuaType::UserData);
    EXPECT_EQ(thing.typeName(), "Thing");
    ASSERT_TRUE(thing.is<Thing>());
    EXPECT_EQ(thing.as<Thing>()->id, 3);
    // Asking for a shared pointer gives the held object itself, while as<Thing>() above gives a
    // copy of it.
    ASSERT_TRUE(thing.is<std::shared_ptr<LuaUserValue>>());
    EXPECT_FALSE(thing.is<std::shared_ptr<LuaError>>());

    const AnyLuaValue failure(Failure{});
    ASSERT_TRUE(failure.is<std::shared_ptr<LuaError>>());
    EXPECT_EQ(failure.as<std::shared_ptr<LuaError>>().value()->code(), 7);

    // An empty pointer is stored as LuaNull, not as a user value without an object.
    const AnyLuaValue none(std::shared_ptr<Thing>{});
    EXPECT_TRUE(none.isNull());
}

TEST(AnyLuaValueTest, OptionalsTakeNilAsAbsent) {
    // The outer optional says whether the value fits, the inner one is the answer. std::in_place
    // makes a filled outer around an empty inner; std::nullopt would leave the outer empty and
    // mean a mismatch.
    EXPECT_EQ(AnyLuaValue().as<std::optional<std::int64_t>>(),
              std::optional<std::optional<std::int64_t>>(std::in_place));
    EXPECT_EQ(AnyLuaValue(std::int64_t{4}).as<std::optional<std::int64_t>>(), std::optional<std::int64_t>(4));
    EXPECT_FALSE(AnyLuaValue("x").is<std::optional<std::int64_t>>());
}

TEST(AnyLuaValueTest, DescriptionsFollowTheHostConventions) {
    EXPECT_EQ(AnyLuaValue(std::int64_t{5}).description(), "5");
    EXPECT_EQ(AnyLuaValue(2.5).description(), "2.5");
    // A whole double gets ".0", which tells it from an integer; 1e+20 already shows an exponent
    // and gets none.
    EXPECT_EQ(AnyLuaValue(2.0).description(), "2.0");
    EXPECT_EQ(AnyLuaValue(1e20).description(), "1e+20");
    EXPECT_EQ(AnyLuaValue(true).description(), "true");
    EXPECT_EQ(AnyLuaValue("a\"b").description(), "a\"b");
    EXPECT_EQ(AnyLuaValue("a\"b").debugDescription(), "\"a\\\"b\"");
    EXPECT_EQ(AnyLuaValue().description(), "LuaNull()");
    EXPECT_EQ(AnyLuaValue(LuaTable{}).description(), "LuaTable()");
    EXPECT_EQ(AnyLuaValue(Thing(2)).description(), "Thing(2)");
    // Texts inside a list are quoted even in the plain description, unlike a text on its own.
    EXPECT_EQ(AnyLuaValue(std::vector<std::string>{"a", "b"}).description(), "[\"a\", \"b\"]");
    EXPECT_EQ(AnyLuaValue(std::optional<std::int64_t>(5)).description(), "Optional(5)");
    // An empty optional stays an optional instead of becoming LuaNull, hence "nil" and not
    // "LuaNull()".
    EXPECT_EQ(AnyLuaValue(std::optional<std::int64_t>()).description(), "nil");
    EXPECT_EQ(AnyLuaValue(IntRange{3, 7}).description(), "3..<7");
    const std::string five = "5";
    EXPECT_EQ(optionalDescription(&five), "Optional(5)");
    EXPECT_EQ(optionalDescription(nullptr), "nil");
}

TEST(AnyLuaValueTest, FormatDoubleIsShortestRoundTrip) {
    EXPECT_EQ(formatDouble(1.5), "1.5");
    EXPECT_EQ(formatDouble(0.1), "0.1");
    EXPECT_EQ(formatDouble(-3.0), "-3.0");
    EXPECT_EQ(formatDouble(1.0 / 0.0), "inf");
    // Needs a conversion of its own for float: widened to double, 0.1f would print as
    // 0.10000000149011612.
    EXPECT_EQ(formatFloat(0.1f), "0.1");
}

TEST(AnyLuaValueTest, Utf8Repair) {
    // Each maximal ill-formed subpart (the longest prefix of a well-formed sequence, at least one byte)
    // becomes one U+FFFD.
    const std::string r = "\xEF\xBF\xBD";
    // A hex escape takes in every hex digit that follows, so "\xff" and "b" must be separate
    // pieces. The text with a zero byte needs its length, 3, or it would end after the "a".
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "abc"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\xff"
         "b",
         "a" + r + "b"},
        {"\xE2\x82", r},                     // truncated at the end
        {"\xF0\x9F\x98", r},                 // truncated four-byte sequence
        {"\xF0\x9F\x41", r + "A"},           // broken after two valid bytes
        {"\xC3\x41", r + "A"},               // lead without its continuation
        {"\xE0\x80\x80", r + r + r},         // overlong: the second byte is no valid prefix
        {"\xED\xA0\x80", r + r + r},         // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r}, // above U+10FFFF
        {"\x80\xBF", r + r},                 // stray continuation bytes
    };
    for (const auto& [bytes, repaired] : cases) {
        EXPECT_EQ(repairUtf8(bytes), repaired) << testing::PrintToString(bytes);
        // A text is well-formed exactly when the repair leaves it unchanged, so this checks the
        // two functions against each other.
        EXPECT_EQ(isWellFormedUtf8(bytes), bytes == repaired) << testing::PrintToString(bytes);
    }
}

TEST(AnyLuaValueTest, LuaErrorMembersAreKindCodeDescription) {
    const LuaMembers members = Failure().luaMembers();
    EXPECT_TRUE(members.has("kind"));
    EXPECT_TRUE(members.has("code"));
    EXPECT_TRUE(members.has("description"));
    EXPECT_TRUE(members.has("__tostring"));
    EXPECT_FALSE(members.has("message"));
    // None of the four names has a capital, so no snake-case alias adds to the count.
    EXPECT_EQ(members.members().size(), 4u);
}
