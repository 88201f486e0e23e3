/*
 * Checks the conversion between Lua host values and nodra values in both directions, then the same
 * conversion on the stack of a live virtual machine. A value that has no counterpart becomes null
 * on the way to nodra and an empty result on the way back. Inside objects and lists such entries
 * are left out instead.
 */
#include "TovraApi/Configuration/ConfigurationKey.h"
#include "TovraApi/Configuration/NodraValueConversion.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <gtest/gtest.h>
#include <map>

namespace tovra {
namespace {

using ostrel::AnyLuaValue;
using C = NodraValueConversion;
using LuaMap = std::map<std::string, AnyLuaValue>;

nodra::ValuePtr parseValue(const std::string& text) {
    return nodra::parse(text)->root();
}

TEST(ConfigurationValueConversionTest, ToNodraByHostType) {
    // Expected values are written as text and parsed before comparing. A vector of AnyLuaValue
    // converts element by element, while a vector of plain integers is not a supported host type
    // and gives null. In the map, the nested Lua table is dropped and its neighbours stay.
    const std::pair<AnyLuaValue, const char*> cases[] = {
        {AnyLuaValue("abc"), R"("abc")"},
        {AnyLuaValue(true), "true"},
        {AnyLuaValue(std::int64_t(-3)), "-3"},
        {AnyLuaValue(1.5), "1.5"},
        {AnyLuaValue(2.5f), "2.5"},
        {AnyLuaValue(std::int32_t(7)), "7"},
        {AnyLuaValue(std::uint8_t(200)), "200"},
        {AnyLuaValue(std::uint64_t(9)), "9"},
        {AnyLuaValue(std::uint64_t(UINT64_MAX)), "null"}, // no configuration integer holds it
        {AnyLuaValue(std::vector<std::string>{"a", "b"}), R"(["a", "b"])"},
        {AnyLuaValue(std::vector<AnyLuaValue>{AnyLuaValue("a")}), R"(["a"])"},
        {AnyLuaValue(std::vector<std::int64_t>{1, 2}), "null"},
        {AnyLuaValue(ostrel::LuaNull::instance), "null"},
        {AnyLuaValue(LuaMap{{"s", AnyLuaValue("x")},
                            {"n", AnyLuaValue(std::int64_t(1))},
                            {"t", AnyLuaValue(ostrel::LuaTable{})}}),
         R"({s: "x", n: 1})"},
    };
    for (const auto& [value, expected] : cases) {
        const auto converted = C::convertToNodraValue(value);
        EXPECT_TRUE(converted->equals(*parseValue(expected)))
            << value.debugDescription() << " gave " << converted->render();
    }
}

TEST(ConfigurationValueConversionTest, FromNodraByKind) {
    const auto object =
        C::convertFromNodraValue(*parseValue(R"({a: 1, b: [1, "x", true, 2.5, null, #ff0000], c: id})"));
    ASSERT_TRUE(object);
    const auto map = object->as<LuaMap>();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->size(), 2u); // the identifier converts to nothing and is left out
    EXPECT_EQ(map->at("a").as<std::int64_t>(), 1);
    const auto list = map->at("b").as<std::vector<AnyLuaValue>>();
    ASSERT_TRUE(list);
    // All six elements are there, since a null in a list is kept as a Lua null. It is not treated
    // like the identifier, which vanishes.
    ASSERT_EQ(list->size(), 6u);
    EXPECT_EQ((*list)[1].as<std::string>(), "x");
    EXPECT_EQ((*list)[2].as<bool>(), true);
    EXPECT_EQ((*list)[3].as<double>(), 2.5);
    EXPECT_TRUE((*list)[4].isNull());
    EXPECT_EQ((*list)[5].as<std::int64_t>(), 0xff0000);

    // An element that converts to nothing leaves no gap.
    const auto withGap = C::convertFromNodraValue(*parseValue("[1, id, 2]"))->as<std::vector<AnyLuaValue>>();
    ASSERT_TRUE(withGap);
    EXPECT_EQ(withGap->size(), 2u);
    // With the identifier gone, the 2 moves from index 2 to index 1.
    EXPECT_EQ((*withGap)[1].as<std::int64_t>(), 2);

    EXPECT_FALSE(C::convertFromNodraValue(*parseValue("id")));
    // A whole configuration document, written without braces, converts to a map just as an object
    // does.
    const auto document = nodra::parse("x: 1", nodra::Options::config);
    EXPECT_TRUE(C::convertFromNodraValue(*document)->is<LuaMap>());
}

TEST(ConfigurationValueConversionTest, KeyOfLuaValues) {
    // The two conversion functions serve as the key's writer and reader, so their empty result
    // becomes the key's refusal.
    const ConfigurationKey<AnyLuaValue> key({"core", "x"}, AnyLuaValue(ostrel::LuaNull::instance),
                                            std::nullopt, &C::convertToNodraValue, &C::convertFromNodraValue);
    EXPECT_FALSE(key.deserialize(*parseValue("id")));
    EXPECT_EQ(key.deserialize(*parseValue(R"("v")"))->as<std::string>(), "v");
    // The default is a fixed value that happens to be Lua null, which is not the same as having no
    // fixed default.
    EXPECT_TRUE(key.defaultValue().fixedValue()->isNull());
}

TEST(ConfigurationValueConversionTest, LuaFace) {
    const auto vm = vimbra::makeLuaVirtualMachine(true);
    C::push(*vm, *parseValue(R"({name: "a", sizes: [1, 2]})"));
    // Takes the pushed table off the stack and makes it visible to the script below.
    vm->setGlobal("value");
    C::push(*vm, *parseValue("id"));
    // A value without a counterpart still pushes one nil, so callers can pop exactly one slot
    // whatever was converted.
    EXPECT_EQ(vm->getType(-1), ostrel::LuaType::Null);
    vm->pop();
    // Loading leaves the compiled chunk on the stack, and the call below runs it with no arguments
    // and two results.
    ASSERT_TRUE(std::holds_alternative<ostrel::LoadSuccess>(
        vm->loadString("return value.name .. #value.sizes, {k = 'v', n = 2, f = print, t = {}}", "test")));
    ASSERT_TRUE(std::holds_alternative<ostrel::CallSuccess>(vm->protectedCallClean(0, 2)));
    // The first result lies below the table: the name "a" joined with the length 2 of sizes gives
    // "a2".
    EXPECT_EQ(vm->getString(-2), "a2");
    // A table reads as an object of its convertible entries; nested tables and functions are left out.
    const auto read = C::read(*vm, -1);
    EXPECT_TRUE(read->equals(*parseValue(R"({k: "v", n: 2})"))) << read->render();
    vm->pop();
    vm->pushString("text");
    EXPECT_EQ(C::read(*vm, -1)->asString(), "text");
    vm->pop();
}

} // namespace
} // namespace tovra
