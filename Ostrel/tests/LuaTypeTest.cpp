/*
 * Pins the texts, hashes and display names of the Lua kinds, and the kind that various C++ types
 * take in Lua. The conversions between LuaType and text must undo each other, and the texts are
 * tied to the order of the enumerators.
 */
#include "Ostrel/values/LuaValues.h"

#include <gtest/gtest.h>
#include <unordered_set>

using namespace ostrel;

TEST(LuaTypeTest, TextsAreTheCaseNamesInOrder) {
    // The loop casts its index to LuaType and indexes this list with it, so the list needs one
    // text for each of the kLuaTypeCount values, in enumerator order.
    const char* expected[] = {"undefined", "null",  "bool",        "lightUserData", "int",      "double",
                              "string",    "table", "luaFunction", "cFunction",     "userData", "thread"};
    for (int i = 0; i < kLuaTypeCount; ++i) {
        EXPECT_EQ(rawValue(static_cast<LuaType>(i)), expected[i]);
        EXPECT_EQ(luaTypeFromRawValue(expected[i]), static_cast<LuaType>(i));
    }
}

TEST(LuaTypeTest, ConstructionFromTextIsExact) {
    EXPECT_EQ(luaTypeFromRawValue("int"), LuaType::Int);
    // Case counts, and a text that names no kind gives nullopt instead of a default kind.
    EXPECT_EQ(luaTypeFromRawValue("Int"), std::nullopt);
    EXPECT_EQ(luaTypeFromRawValue(""), std::nullopt);
    EXPECT_EQ(luaTypeFromRawValue("table"), LuaType::Table);
}

TEST(LuaTypeTest, HashIsTheHashOfTheText) {
    // The hash is taken from the text "table", not from the enumerator's number.
    EXPECT_EQ(std::hash<LuaType>{}(LuaType::Table), std::hash<std::string_view>{}("table"));
    std::unordered_set<LuaType> kinds{LuaType::Int, LuaType::Int, LuaType::Double};
    // The repeated Int collapses into one entry, leaving Int and Double.
    EXPECT_EQ(kinds.size(), 2u);
}

TEST(LuaTypeTest, StaticKindsOfTheStandardTypes) {
    EXPECT_EQ(luaTypeOf<std::int8_t>(), LuaType::Int);
    EXPECT_EQ(luaTypeOf<std::uint64_t>(), LuaType::Int);
    EXPECT_EQ(luaTypeOf<float>(), LuaType::Double);
    EXPECT_EQ(luaTypeOf<std::string>(), LuaType::String);
    // Bytes cross as a Lua string, whereas the vector below is a table.
    EXPECT_EQ(luaTypeOf<Bytes>(), LuaType::String);
    EXPECT_EQ(luaTypeOf<TextEncoding>(), LuaType::Int);
    EXPECT_EQ(luaTypeOf<std::vector<std::string>>(), LuaType::Table);
    EXPECT_EQ((luaTypeOf<std::map<std::string, double>>()), LuaType::Table);
    EXPECT_EQ(luaTypeOf<Rect>(), LuaType::Table);
    EXPECT_EQ(luaTypeOf<LuaNull>(), LuaType::Null);
    EXPECT_EQ(luaTypeOf<LuaCFunction>(), LuaType::CFunction);
    EXPECT_EQ(luaTypeOf<LuaLightUserData>(), LuaType::LightUserData);
}

TEST(LuaTypeTest, FixedDisplayNames) {
    EXPECT_EQ(luaTypeName<std::string>(), "String");
    EXPECT_EQ(luaTypeName<std::int64_t>(), "Int64");
    EXPECT_EQ(luaTypeName<std::uint8_t>(), "UInt8");
    EXPECT_EQ(luaTypeName<double>(), "Double");
    EXPECT_EQ(luaTypeName<bool>(), "Bool");
    // Names of containers are composed from those of their elements, so a changed element name
    // changes these too.
    EXPECT_EQ(luaTypeName<std::vector<std::int64_t>>(), "Array<Int64>");
    EXPECT_EQ((luaTypeName<std::map<std::string, bool>>()), "Dictionary<String, Bool>");
    EXPECT_EQ(luaTypeName<std::optional<double>>(), "Optional<Double>");
    EXPECT_EQ(luaTypeName<AnyLuaValue>(), "LuaValue");
}
