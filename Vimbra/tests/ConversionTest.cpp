// Standard value conversions over a real state.
#include "Vimbra/tests/LuaTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vimbra::test {
namespace {

// Two helpers carry most cases in opposite directions: `read` turns a Lua expression into a host
// value, and `through` pushes a host value for a Lua function to examine. An empty optional from
// `read` means the value was refused, which is not the same as an empty container.
class ConversionTest : public LuaTest {
protected:
    // Evaluates the expression and reads the result as a T; the stack is left as found.
    template <class T> std::optional<T> read(const std::string& expression) {
        // Taken before the chunk is pushed, so once the call has left its single result the stack
        // must stand at `top + 1`. A conversion that left a helper value behind or popped its
        // operand would miss that count.
        const int top = vm->getTop();
        EXPECT_TRUE(std::holds_alternative<LoadSuccess>(vm->load("return " + expression)));
        vm->call(0, 1);
        auto value = get<T>(*vm, -1);
        EXPECT_EQ(vm->getTop(), top + 1) << "a read leaves the stack as it found it";
        vm->pop();
        return value;
    }

    // Pushes the value, hands it to the Lua function, and gives what the function returns.
    AnyLuaValue through(const AnyLuaValue& value, const std::string& function) {
        // This chunk just evaluates the function expression, leaving the function itself below the
        // pushed argument; the second call then consumes both.
        vm->load("return " + function);
        vm->call(0, 1);
        vm->push(value);
        vm->call(1, 1);
        return vm->collect();
    }
};

// Integers out of range are refused, not wrapped: 128 cut to eight bits would read back as -128,
// and -1 taken as unsigned would be the type's maximum.
TEST_F(ConversionTest, IntegerRanges) {
    EXPECT_EQ(read<std::int8_t>("127"), 127);
    EXPECT_EQ(read<std::int8_t>("128"), std::nullopt);
    EXPECT_EQ(read<std::int8_t>("-128"), -128);
    EXPECT_EQ(read<std::int8_t>("-129"), std::nullopt);
    EXPECT_EQ(read<std::uint8_t>("255"), 255);
    EXPECT_EQ(read<std::uint8_t>("-1"), std::nullopt);
    EXPECT_EQ(read<std::uint8_t>("256"), std::nullopt);
    EXPECT_EQ(read<std::int16_t>("32768"), std::nullopt);
    EXPECT_EQ(read<std::uint16_t>("65535"), 65535);
    EXPECT_EQ(read<std::int32_t>("-2147483648"), INT32_MIN);
    EXPECT_EQ(read<std::int32_t>("2147483648"), std::nullopt);
    EXPECT_EQ(read<std::uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(read<std::uint32_t>("4294967296"), std::nullopt);
    EXPECT_EQ(read<std::uint64_t>("-1"), std::nullopt);
    // Lua integers are signed 64-bit, so 2^63 - 1 is the largest value a uint64_t can receive from
    // one.
    EXPECT_EQ(read<std::uint64_t>("math.maxinteger"), static_cast<std::uint64_t>(INT64_MAX));
    EXPECT_EQ(read<std::int64_t>("math.mininteger"), INT64_MIN);
    // The Lua subtype decides, not the numeric value: 3.0 is a float and '3' a string, and neither
    // is coerced although both denote 3.
    EXPECT_EQ(read<std::int64_t>("3.0"), std::nullopt);
    EXPECT_EQ(read<std::int64_t>("'3'"), std::nullopt);
}

TEST_F(ConversionTest, FloatingPoint) {
    // An integer is accepted where a double is asked for, while the reverse is refused in
    // IntegerRanges.
    EXPECT_EQ(read<double>("3"), 3.0);
    EXPECT_EQ(read<double>("2.5"), 2.5);
    EXPECT_EQ(read<float>("0.1"), 0.1f);
    EXPECT_EQ(read<double>("'2.5'"), std::nullopt);
}

TEST_F(ConversionTest, UnsignedValuesBeyondLuaIntegersCrossAsFloats) {
    // 2^63 is one above the largest Lua integer, so pushed as an integer it would turn negative.
    // As a power of two it is exact as a float; 5 fits and stays an integer.
    EXPECT_EQ(through(AnyLuaValue(std::uint64_t{1} << 63), "math.type").as<std::string>(), "float");
    EXPECT_EQ(through(AnyLuaValue(std::uint64_t{5}), "math.type").as<std::string>(), "integer");
}

TEST_F(ConversionTest, Booleans) {
    EXPECT_EQ(read<bool>("true"), true);
    // Lua's truthiness plays no part: nil is not read as false, nor 0 as true.
    EXPECT_EQ(read<bool>("nil"), std::nullopt);
    EXPECT_EQ(read<bool>("0"), std::nullopt);
    vm->pushNil();
    const auto error = runProtected(*vm, [](LuaVirtualMachine& inner) {
        // The protected function has a frame of its own: the nil pushed outside is not counted, so
        // index 1 is this nil and the top is 1. The nullable check accepts it without raising; the
        // plain check on the same slot then raises and ends the lambda.
        inner.pushNil();
        EXPECT_EQ(getNullableCheck<bool>(inner, 1), std::nullopt);
        EXPECT_EQ(inner.getTop(), 1);
        getCheck<bool>(inner, 1);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(firstLine(*error), "bad argument #1 to '?' (boolean expected, got nil)");
    vm->pop();
    // Above the top is not nil.
    const auto above = runProtected(*vm, [](LuaVirtualMachine& inner) { getNullableCheck<bool>(inner, 3); });
    ASSERT_TRUE(above);
    EXPECT_EQ(firstLine(*above), "bad argument #3 to '?' (boolean expected, got no value)");
}

TEST_F(ConversionTest, IntegerOutOfRangeIsAnInvalidValue) {
    const auto error = runProtected(*vm, [](LuaVirtualMachine& inner) {
        // 128 has the right Lua type but does not fit, hence "invalid value" rather than
        // "expected, got". Index -1 is reported as argument #1, its absolute position in a frame
        // holding one value.
        inner.pushInt(128);
        getCheck<std::int8_t>(inner, -1);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(firstLine(*error), "bad argument #1 to '?' (invalid value)");
}

// Mend of "text cut at the first zero byte", end to end: a file's text crosses into Lua and back whole.
TEST_F(ConversionTest, FileTextThroughLuaKeepsItsTail) {
    const auto path = std::filesystem::temp_directory_path() / ("vimbra-nul-" + std::to_string(::getpid()));
    // The length is explicit because construction from the bare literal would stop at the zero
    // byte and keep just `head`. The count is 4 + 1 + 25 = 30.
    const std::string original("head\0tail after the zero byte\n", 30);
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the file is read; binary mode keeps the newline from being translated.
    std::ofstream(path, std::ios::binary) << original;
    std::stringstream contents;
    contents << std::ifstream(path, std::ios::binary).rdbuf();
    const std::string text = contents.str();
    ASSERT_EQ(text.size(), 30u);

    // `#s` is the length as Lua sees it, so a cut on the way in (4 instead of 30) can be told from
    // one on the way out.
    vm->load("return function(s) return #s, s .. '' end");
    vm->call(0, 1);
    vm->push(text);
    const auto values = vm->callCollect(1, 2);
    EXPECT_EQ(values.at(0).as<std::int64_t>(), 30);
    const std::string back = *values.at(1).as<std::string>();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << back;
    std::stringstream reread;
    reread << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(reread.str(), original);
    std::filesystem::remove(path);
}

TEST_F(ConversionTest, BytesKeepEveryByte) {
    // Without the length the view would be empty, since the first byte is already zero.
    const Bytes bytes(std::string_view("\0\1\2\0", 4));
    EXPECT_EQ(through(AnyLuaValue(bytes), "function(s) return #s end").as<std::int64_t>(), 4);
    vm->push(bytes);
    EXPECT_EQ(get<Bytes>(*vm, -1), bytes);
    vm->pop();
}

TEST_F(ConversionTest, ListWithAValueWithoutConversionHasAHole) {
    // An empty optional keeps its position: 3 must land at index 3, not move up to 2.
    const std::vector<std::optional<std::int64_t>> list{1, std::nullopt, 3};
    vm->push(list);
    vm->setGlobal("t");
    const auto result = runChunk(*vm, "return rawget(t, 1), rawget(t, 2), rawget(t, 3), next(t, 3)");
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.values[0].as<std::int64_t>(), 1);
    EXPECT_TRUE(result.values[1].isNull());
    EXPECT_EQ(result.values[2].as<std::int64_t>(), 3);
    EXPECT_TRUE(result.values[3].isNull());
}

TEST_F(ConversionTest, ListReadsKeepOnlyTheElementType) {
    // Elements of another type are left out and the rest close up. The match is stricter than for
    // single values: the integer 1 is dropped from the list of doubles, although
    // `read<double>("3")` succeeds.
    const std::string table = "{1, 2.5, 's'}";
    EXPECT_EQ(read<std::vector<std::int64_t>>(table), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(read<std::vector<double>>(table), (std::vector<double>{2.5}));
    EXPECT_EQ(read<std::vector<std::string>>(table), (std::vector<std::string>{"s"}));
    const auto any = read<std::vector<AnyLuaValue>>(table);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->size(), 3u);
    // A value that is not a table fails the read, whereas a table that reports a length of -3
    // succeeds with an empty list.
    EXPECT_EQ(read<std::vector<std::int64_t>>("'not a table'"), std::nullopt);
    EXPECT_EQ(read<std::vector<std::int64_t>>("setmetatable({}, {__len = function() return -3 end})"),
              std::vector<std::int64_t>{});
    // Index metamethods run for the elements.
    EXPECT_EQ(read<std::vector<std::int64_t>>("setmetatable({}, {__len = function() return 2 end, "
                                              "__index = function(_, k) return k * 10 end})"),
              (std::vector<std::int64_t>{10, 20}));
}

TEST_F(ConversionTest, ListsPushAsSequences) {
    vm->push(std::vector<std::string>{"a", "b"});
    vm->setGlobal("t");
    const auto result = runChunk(*vm, "return #t, t[1], t[2]");
    EXPECT_EQ(result.values[0].as<std::int64_t>(), 2);
    EXPECT_EQ(result.values[2].as<std::string>(), "b");
}

TEST_F(ConversionTest, MapKeysBecomeTexts) {
    using IntMap = std::map<std::string, std::int64_t>;
    // Number keys become their text, 2 as "2" and 1.5 as "1.5". The `true` entry is lost for its
    // key and `b` for its value, which leaves three.
    const auto map = read<IntMap>("{a = 1, [2] = 2, [1.5] = 3, [true] = 4, b = 'x'}");
    ASSERT_TRUE(map);
    const IntMap expected{{"a", 1}, {"2", 2}, {"1.5", 3}};
    EXPECT_EQ(*map, expected);
    const auto any = read<std::unordered_map<std::string, AnyLuaValue>>("{a = 1, b = 'x'}");
    ASSERT_TRUE(any);
    EXPECT_EQ(any->size(), 2u);
    EXPECT_EQ(read<IntMap>("5"), std::nullopt);
    vm->pushInt(0); // a read at a negative index still finds its table
    vm->load("return {k = 5}");
    vm->call(0, 1);
    vm->pushInt(0);
    // The slots are 0, table, 0, so the table is at -2. Walking a table pushes keys and values,
    // which would make an unadjusted negative index point elsewhere.
    EXPECT_EQ(get<IntMap>(*vm, -2), (IntMap{{"k", 5}}));
    EXPECT_EQ(vm->getTop(), 3);
    vm->popSlots(3);
}

TEST_F(ConversionTest, MapsPushAsRecords) {
    vm->push(std::map<std::string, std::optional<double>>{{"x", 1.5}, {"skip", std::nullopt}});
    vm->setGlobal("m");
    // `#m` does not count text keys, hence the loop. `skip` has no value and therefore no key, so
    // the count is 1.
    const auto result = runChunk(*vm, "local n = 0; for _ in pairs(m) do n = n + 1 end; return n, m.x");
    EXPECT_EQ(result.values[0].as<std::int64_t>(), 1);
    EXPECT_EQ(result.values[1].as<double>(), 1.5);
}

TEST_F(ConversionTest, GeometryAndRanges) {
    vm->push(Rect{{1, 2}, {3, 4}});
    vm->setGlobal("r");
    const auto flat = runChunk(
        *vm, "local n = 0; for _ in pairs(r) do n = n + 1 end; return n, r.x, r.y, r.width, r.height");
    EXPECT_EQ(flat.values[0].as<std::int64_t>(), 4);
    EXPECT_EQ(flat.values[1].as<double>(), 1.0);
    EXPECT_EQ(flat.values[4].as<double>(), 4.0);
    EXPECT_EQ(read<Rect>("r"), (Rect{{1, 2}, {3, 4}}));
    // One missing field fails the whole read; it is not filled in with zero.
    EXPECT_EQ(read<Rect>("{x = 1, y = 2, width = 3}"), std::nullopt);
    EXPECT_EQ(read<Size>("{width = 1, height = 2}"), (Size{1, 2}));
    EXPECT_EQ(read<Point>("{x = 1, y = 'no'}"), std::nullopt);

    // A TextRange holds a start and a length, while Lua sees two bounds: 3 and 4 are pushed as
    // from 3, to 3 + 4 = 7, and the read subtracts again.
    vm->push(TextRange{3, 4});
    vm->setGlobal("range");
    const auto range = runChunk(*vm, "return range.from, range.to");
    EXPECT_EQ(range.values[0].as<std::int64_t>(), 3);
    EXPECT_EQ(range.values[1].as<std::int64_t>(), 7);
    EXPECT_EQ(read<TextRange>("range"), (TextRange{3, 4}));
    // Reversed bounds are accepted. IntRange keeps them as given; TextRange derives 2 - 5 = -3, so
    // code that takes one from a script can meet a negative length.
    EXPECT_EQ(read<IntRange>("{from = 5, to = 2}"), (IntRange{5, 2}));
    EXPECT_EQ(read<TextRange>("{from = 5, to = 2}"), (TextRange{5, -3}));
    EXPECT_EQ(read<IntRange>("{from = 5.0, to = 2}"), std::nullopt);
}

TEST_F(ConversionTest, Markers) {
    EXPECT_TRUE(read<LuaTable>("{}"));
    EXPECT_FALSE(read<LuaTable>("1"));
    EXPECT_TRUE(read<LuaFunction>("function() end"));
    // `print` is a C function, and the two function markers do not overlap.
    EXPECT_FALSE(read<LuaFunction>("print"));
    EXPECT_TRUE(read<LuaCFunction>("print"));
    EXPECT_TRUE(read<LuaNull>("nil"));
    EXPECT_FALSE(read<LuaNull>("false"));
    EXPECT_FALSE(read<LuaUserData>("{}"));
    // Markers carry nothing to push: they push nil.
    EXPECT_TRUE(through(AnyLuaValue(LuaTable{}), "function(v) return v end").isNull());
}

TEST_F(ConversionTest, Encodings) {
    // An encoding crosses as its plain integer code. The float 4.0 is refused below even though it
    // equals the code of utf8.
    EXPECT_EQ(through(AnyLuaValue(TextEncoding::utf8), "function(v) return v end").as<std::int64_t>(), 4);
    EXPECT_EQ(read<TextEncoding>("12"), TextEncoding::windowsCP1252);
    EXPECT_EQ(read<TextEncoding>("-1"), std::nullopt);
    EXPECT_EQ(read<TextEncoding>("4.0"), std::nullopt);
    EXPECT_EQ(read<TextEncoding>("12345"), TextEncoding(12345));
}

struct Access {
    static constexpr std::string_view luaStaticTypeName = "Access";
    std::uint32_t bits = 0;
    static const std::vector<std::pair<std::string, Access>>& luaValueMapping() {
        static const std::vector<std::pair<std::string, Access>> mapping = {
            {"read", Access{1}}, {"write", Access{2}}, {"both", Access{3}}, {"none", Access{0}}};
        return mapping;
    }
    // Asks for every bit of `other`, so the empty set is contained in any set. For Access{1}, `1 &
    // 3` is 1 and not 3, which keeps "both" out of its names while "none" is in.
    bool contains(const Access& other) const { return (bits & other.bits) == other.bits; }
    void insert(const Access& other) { bits |= other.bits; }
    bool operator==(const Access&) const = default;
};

TEST_F(ConversionTest, OptionSetsAreListsOfNames) {
    static_assert(LuaOptionSetType<Access>);
    auto namesOf = [&](Access set) {
        vm->push(set);
        auto names = *get<std::vector<std::string>>(*vm, -1);
        vm->pop();
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(namesOf(Access{0}), std::vector<std::string>{"none"});
    EXPECT_EQ(namesOf(Access{3}), (std::vector<std::string>{"both", "none", "read", "write"}));
    EXPECT_EQ(namesOf(Access{1}), (std::vector<std::string>{"none", "read"}));
    EXPECT_EQ(read<Access>("'write'"), Access{2});
    // An unknown name adds nothing and is not an error, whereas a bare number fails the read.
    // Inside a list the stray 5 is skipped, and the names combine to 1 | 2 = 3.
    EXPECT_EQ(read<Access>("'nothing'"), Access{0});
    EXPECT_EQ(read<Access>("5"), std::nullopt);
    EXPECT_EQ(read<Access>("{'read', 5, 'write'}"), Access{3});
    EXPECT_EQ(read<Access>("{}"), Access{0});
    EXPECT_EQ(luaTypeOf<Access>(), LuaType::Table);
}

TEST_F(ConversionTest, AnyValuesRoundTrip) {
    // `math.type` separates the subtypes: 5.0 must stay a float though its value is whole, and a
    // 32-bit integer widens to a Lua integer.
    EXPECT_EQ(through(AnyLuaValue(std::int64_t{5}), "math.type").as<std::string>(), "integer");
    EXPECT_EQ(through(AnyLuaValue(5.0), "math.type").as<std::string>(), "float");
    EXPECT_EQ(through(AnyLuaValue(std::int32_t{5}), "math.type").as<std::string>(), "integer");
    EXPECT_EQ(through(AnyLuaValue(std::vector<AnyLuaValue>{AnyLuaValue("a"), AnyLuaValue(true)}),
                      "function(t) return #t end")
                  .as<std::int64_t>(),
              2);
}

} // namespace
} // namespace vimbra::test
