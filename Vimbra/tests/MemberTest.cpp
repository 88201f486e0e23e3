// Members made with LuaMembersBuilder, called from Lua: properties, raw members, aliases, the checks and
// conversions of a call and what each kind of member returns.
#include "Vimbra/tests/LuaTestSupport.h"

namespace vimbra::test {
namespace {

// One conversion per member: each gives back what its parameter received.
class Sink final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Sink")

    LuaMembers luaMembers() const override {
        static const LuaMembers members = [] {
            LuaMembersBuilder<Sink> builder;
            // Integer arguments are cut to the width of the parameter by wrapping: 300 arrives as
            // 300 - 256 = 44 and -1 as 255. Returning the parameter unchanged lets the script see
            // exactly what the conversion made.
            builder.addFunction("takeUInt8", false, std::nullopt,
                                [](const Sink&, std::uint8_t v) { return v; });
            builder.addFunction("takeUInt32", false, std::nullopt,
                                [](const Sink&, std::uint32_t v) { return v; });
            builder.addFunction("takeInt8", false, std::nullopt,
                                [](const Sink&, std::int8_t v) { return v; });
            builder.addFunction("takeInt", false, std::nullopt, [](const Sink&, int v) { return v; });
            builder.addFunction("takeInt64", false, std::nullopt,
                                [](const Sink&, std::int64_t v) { return v; });
            builder.addFunction("takeDouble", false, std::nullopt, [](const Sink&, double v) { return v; });
            builder.addFunction("takeText", false, std::nullopt,
                                [](const Sink&, const std::string& v) { return v; });
            builder.addFunction("takeBool", false, std::nullopt, [](const Sink&, bool v) { return v; });
            builder.addFunction("takeMaybeInt", false, std::nullopt,
                                [](const Sink&, std::optional<std::int64_t> v) {
                                    return v ? std::to_string(*v) : std::string("absent");
                                });
            // Narrowing happens inside the optional too, so 300 becomes 44; std::to_string
            // promotes the byte to int and prints it as a number, not a character.
            builder.addFunction("takeMaybeUInt8", false, std::nullopt,
                                [](const Sink&, std::optional<std::uint8_t> v) {
                                    return v ? std::to_string(*v) : std::string("absent");
                                });
            builder.addFunction("takeGadget", false, std::nullopt,
                                [](const Sink&, std::shared_ptr<Gadget> v) { return v->label; });
            // Taken by value, the gadget arrives as a copy; the copy still shares the original's
            // record.
            builder.addFunction("takeGadgetValue", false, std::nullopt,
                                [](const Sink&, Gadget v) { return v.label; });
            builder.addFunction("takeAny", false, std::nullopt,
                                [](const Sink&, const AnyLuaValue& v) { return v.typeName(); });
            // Arguments are checked from the first to the last: mix(1, 'two', 3) is refused for
            // its second argument although the third is no string either.
            builder.addFunction(
                "mix", false, std::nullopt,
                [](const Sink&, std::uint8_t a, std::optional<std::int64_t> b, std::string c) {
                    return std::to_string(a) + "|" + (b ? std::to_string(*b) : "nil") + "|" + c;
                });
            // The mapping replaces the strict default: scaled(5) takes the integer and gives 10.0,
            // while takeDouble(5) is refused because it wants a float.
            builder.addFunction("scaled", false, LuaArgMappings{{LuaArgMapping::from<double>()}},
                                [](const Sink&, double v) { return v * 2; });
            // One mapping for two parameters: the second uses the default conversion.
            builder.addFunction("pairShort", false, LuaArgMappings{{LuaArgMapping::from<double>()}},
                                [](const Sink&, double a, double b) { return a + b; });
            // An absent first entry: the first uses the default conversion.
            builder.addFunction("pairAbsent", false,
                                LuaArgMappings{{std::nullopt, LuaArgMapping::from<double>()}},
                                [](const Sink&, double a, double b) { return a + b; });
            return builder.build();
        }();
        return members;
    }
};

// Runs snippets against four globals: gadgets g and h, a Sink s and a Plain p for calls with a
// receiver or argument of the wrong type. The fixture keeps its own pointers to g and h, so a test
// can change the host objects between snippets and check what a script did to them.
class MemberTest : public LuaTest {
protected:
    void SetUp() override {
        // The base must note the live count before the Plain below is made. Noted later, the count
        // would include that object, and the check after the machine is reset would find one too
        // few.
        LuaTest::SetUp();
        vm->push(gadget);
        vm->setGlobal("g");
        vm->push(other);
        vm->setGlobal("h");
        vm->push(std::make_shared<Sink>());
        vm->setGlobal("s");
        vm->push(std::make_shared<Plain>());
        vm->setGlobal("p");
    }

    // The outcome of a snippet run in a coroutine: the debug descriptions of its results joined by ", ", or
    // its error message.
    std::string outcome(const std::string& code) {
        // A coroutine is needed because some snippets call asynchronous members, which suspend
        // their caller. Snippets without results give an empty text.
        const ChunkResult result = runInCoroutine(*vm, code);
        if (result.error)
            return "error: " + firstLine(*result.error);
        std::string text;
        for (const auto& value : result.values)
            text += (text.empty() ? "" : ", ") + value.debugDescription();
        return text;
    }

    std::shared_ptr<Gadget> gadget = std::make_shared<Gadget>("one");
    std::shared_ptr<Gadget> other = std::make_shared<Gadget>("two");
};

TEST_F(MemberTest, PropertiesReadAndAssign) {
    // Members answer to their own name and to an alias in which each capital becomes an underscore
    // and the small letter: isEmpty is also is_empty, URL is also _u_r_l.
    EXPECT_EQ(outcome("return g.label, g.isEmpty, g.is_empty, g.nothing, g.URL, g._u_r_l, g.raw"),
              "\"one\", false, false, LuaNull(), \"gadget://one\", \"gadget://one\", \"raw value\"");
    EXPECT_EQ(outcome("g.level = 5; g.note_text = 'hi'; return g.level, g.noteText"), "5, \"hi\"");
    EXPECT_EQ(gadget->level, 5);
    EXPECT_EQ(gadget->noteText, "hi");
    EXPECT_EQ(outcome("g.noteText = nil; return g.note_text"), "LuaNull()");
    EXPECT_EQ(gadget->noteText, std::nullopt);
    // Each read asks the object again.
    gadget->label = "";
    EXPECT_EQ(outcome("return g.label, g.isEmpty"), "\"\", true");
}

TEST_F(MemberTest, AssignmentsThatAreRefused) {
    gadget->level = 3;
    // A value of another type, through the alias too: the message names the camel-case member.
    EXPECT_EQ(outcome("g.level = nil"), "error: bad argument #1 to 'level' (integer expected, got nil)");
    EXPECT_EQ(outcome("g.level = 2.5"), "error: bad argument #1 to 'level' (integer expected, got float)");
    EXPECT_EQ(outcome("g.note_text = 5"),
              "error: bad argument #1 to 'noteText' (string expected, got number)");
    EXPECT_EQ(gadget->level, 3);
    EXPECT_EQ(gadget->noteText, std::nullopt);
    // A read-only property says so, under the name the script wrote; functions and names the object lacks
    // cannot be assigned either, and each refusal says which it is.
    const std::pair<const char*, const char*> cases[] = {
        {"g.label = 'x'", "Property 'label' of Gadget is read-only"},
        {"g.raw = 1", "Property 'raw' of Gadget is read-only"},
        {"g.is_empty = true", "Property 'is_empty' of Gadget is read-only"},
        {"g.rawArgs = 1", "Method 'rawArgs' of Gadget is read-only"},
        {"g.add = 1", "Method 'add' of Gadget is read-only"},
        {"g.missing = 1", "Gadget has no member 'missing'"},
        {"g[1] = 1", "Members of Gadget are named by strings, got a number key"},
        {"g[true] = 1", "Members of Gadget are named by strings, got a boolean key"},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(outcome(code), std::string("error: ") + expected) << code;
}

TEST_F(MemberTest, RawFunctionSeesTheObjectAsItsFirstArgument) {
    // The receiver counts as a slot: with one argument the function sees two, the userdata first.
    EXPECT_EQ(outcome("return g:rawArgs(1)"), "\"2:userData,int\"");
    EXPECT_EQ(outcome("return g.raw_args(h, 1)"), "\"2:userData,int\"");
}

// A script reading g.label passes g itself, so the wrong receiver is handed to the member table
// directly here. The refusal is raised as a Lua error and needs the protected call around it. The
// Plain made for the call must be released as well, or the live count at teardown is off.
TEST_F(MemberTest, ReceiverOfAnotherTypeIsRefusedWhenTheMemberIsRead) {
    const auto error = runProtected(*vm, [&](LuaVirtualMachine& inner) {
        gadget->luaMembers().push("label", std::make_shared<Plain>(), inner);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(firstLine(*error), "Unexpected receiver type: expected Gadget, got Plain");
}

TEST_F(MemberTest, LaterRegistrationsReplaceEarlierOnes) {
    // Has the table push the member for gadget and collects it inside the protected call, because
    // the call itself returns no results.
    const auto read = [&](const LuaMembers& members, const std::string& name) {
        std::string value;
        const auto error = runProtected(*vm, [&](LuaVirtualMachine& inner) {
            members.push(name, gadget, inner);
            value = inner.collect().description();
        });
        return error ? firstLine(*error) : value;
    };
    LuaMembersBuilder<Gadget> base;
    base.addProperty("label", [](const Gadget&) { return std::string("base"); });
    base.addProperty("shared", [](const Gadget&) { return std::string("base"); });

    LuaMembersBuilder<Gadget> builder;
    builder.addProperty("label", [](const Gadget&) { return std::string("first"); });
    builder.addProperty("label", [](const Gadget&) { return std::string("second"); });
    builder.addProperty("is_empty", [](const Gadget&) { return std::string("plain name"); });
    // Registering isEmpty also claims the alias is_empty and so displaces the member just added
    // under that plain name.
    builder.addProperty("isEmpty", [](const Gadget&) { return std::string("camel"); });
    // Adding a whole table follows the same rule as single members, the last one wins: label turns
    // from "second" to "base" here, and shared stays "base" only until the next line.
    builder.addAll(base.build());
    builder.addProperty("shared", [](const Gadget&) { return std::string("own"); });
    const LuaMembers members = builder.build();
    EXPECT_EQ(read(members, "label"), "base");     // addAll after own members replaces them
    EXPECT_EQ(read(members, "shared"), "own");     // own members after addAll replace those
    EXPECT_EQ(read(members, "is_empty"), "camel"); // an alias replaces a member of that name

    // Members of a more general type keep their own receiver check in the table of a more specific one.
    LuaMembersBuilder<LuaUserValue> general;
    general.addProperty("typeName", [](const LuaUserValue& self) { return std::string(self.luaTypeName()); });
    LuaMembersBuilder<Gadget> specific;
    // The getter was registered for LuaUserValue, so its check accepts a Gadget; luaTypeName then
    // answers for the actual object.
    specific.addAll(general.build());
    EXPECT_EQ(read(specific.build(), "type_name"), "Gadget");
}

TEST_F(MemberTest, ArgumentCountAndReceiver) {
    // The receiver is checked before the count, and the count leaves it out. In g.twice(3) the 3
    // stands where the receiver belongs and is refused as one, while g:add(1) passes g and is told
    // that 1 of 2 arguments came. A nil receiver is treated as a missing one, and calls through an
    // alias are reported under the registered name.
    const std::pair<const char*, const char*> cases[] = {
        {"return g.twice(3)", "Unexpected receiver type for 'twice()': expected a host object, got number"},
        {"return g.reset()", "Receiver is not passed for 'reset()'"},
        {"return g:add(1)", "Unexpected argument count for 'add()': expected 2, got 1"},
        {"return g:add(1, 2, 3)", "Unexpected argument count for 'add()': expected 2, got 3"},
        {"return g:get_children()", "Unexpected argument count for 'getChildren()': expected 1, got 0"},
        {"local t = {add = g.add}; return t:add(1, 2)",
         "Unexpected receiver type for 'add()': expected a host object, got table"},
        {"return g.twice(nil, 1)", "Receiver is not passed for 'twice()'"},
        {"return g.twice('x', 1)",
         "Unexpected receiver type for 'twice()': expected a host object, got string"},
        {"return g.twice(io.stdout, 1)",
         "Unexpected receiver type for 'twice()': expected a host object, got userdata"},
    };
    for (const auto& [code, message] : cases)
        EXPECT_EQ(outcome(code), std::string("error: ") + message) << code;
    EXPECT_EQ(gadget->record->calls, 0); // no host call when a check fails
    EXPECT_EQ(outcome("return g:add(1, 2), table.concat(g:get_children(3), ','), g:sum5(1, 2, 3, 4, 5)"),
              "3, \"1,2,3\", 15");
}

TEST_F(MemberTest, MethodRunsOnTheObjectPassedFirst) {
    gadget->level = 5;
    other->level = 7;
    // One function per method and state, shared by every object of the type.
    EXPECT_EQ(outcome("return g.reset == h.reset, g.reset == g.reset, g.twice == g.reset"),
              "true, true, false");
    // The function comes from g but runs on h, since the object is taken from the first argument
    // and not from where the function was read.
    EXPECT_EQ(outcome("local reset = g.reset; reset(h)"), "");
    EXPECT_EQ(gadget->level, 5);
    EXPECT_EQ(other->level, 0);
    EXPECT_EQ(outcome("return g.twice(p, 4)"), "error: Unexpected receiver type: expected Gadget, got Plain");
    // Lua cuts every call but the last in a list to one value, so parse alone shows both its
    // results, the nil error and the length 3.
    EXPECT_EQ(outcome("return g:twice(4), g:slow_add(1, 2), h:parse('abc')"), "8, 3, LuaNull(), 3");
    // A raw function too (its host code reads the stack): it works on the object passed first, or refuses it.
    other->level = 7;
    // With g at 5 and h at 7 each reading shows whose level was used: g.rawLevel(h) gives 7 and
    // h.raw_level(g) gives 5.
    const std::pair<const char*, const char*> raw[] = {
        {"return g.rawLevel == h.rawLevel, g.rawLevel(h), h.raw_level(g), g:rawLevel()", "true, 7, 5, 5"},
        {"return g.rawLevel(p)", "error: Unexpected receiver type: expected Gadget, got Plain"},
        {"return g.rawLevel()", "error: Receiver is not passed for 'rawLevel()'"},
        {"return g.rawLevel(1)",
         "error: Unexpected receiver type for 'rawLevel()': expected a host object, got number"},
    };
    for (const auto& [code, expected] : raw)
        EXPECT_EQ(outcome(code), expected) << code;
}

TEST_F(MemberTest, MethodCallsAllocateNothing) {
    // The first 100 calls let one-time allocations happen before the measurement. The full
    // collection followed by a stop keeps the collector from freeing anything between the two
    // readings, which could hide garbage made by the calls. collectgarbage('count') is in
    // kilobytes, so even one byte kept per call would add about 98 over 100000 calls.
    const auto result = runChunk(*vm, R"(
        local g = g
        for i = 1, 100 do g:add(i, 1) end
        collectgarbage()
        collectgarbage('stop')
        local before = collectgarbage('count')
        for i = 1, 100000 do g:add(i, 1) end
        local after = collectgarbage('count')
        collectgarbage('restart')
        return after - before)");
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.values.at(0).as<double>(), 0.0);
}

TEST_F(MemberTest, ArgumentConversions) {
    // Integers wrap to the width of the parameter, but kinds are not mixed by default: 5 is
    // refused as a float and 2.0 as an integer, even though no digits would be lost. A parameter
    // with an explicit double mapping takes an integer, which is why pairShort(1, 2.5) works and
    // pairShort(1, 2) fails at its second argument.
    const std::pair<const char*, const char*> cases[] = {
        {"s:takeUInt8(300)", "44"},
        {"s:takeUInt8(-1)", "255"},
        {"s:takeUInt32(-1)", "4294967295"},
        {"s:takeInt8(200)", "-56"},
        {"s:takeInt(5)", "5"},
        {"s:takeInt64(-3)", "-3"},
        {"s:takeDouble(2.5)", "2.5"},
        {"s:takeText('abc')", "\"abc\""},
        {"s:takeBool(false)", "false"},
        {"s:takeMaybeInt(nil)", "\"absent\""},
        {"s:takeMaybeInt(4)", "\"4\""},
        {"s:takeMaybeUInt8(300)", "\"44\""},
        {"s:takeGadget(g)", "\"one\""},
        {"s:takeGadgetValue(h)", "\"two\""},
        {"s:takeAny({})", "\"LuaTable\""},
        {"s:scaled(5)", "10.0"},
        {"s:pairShort(1, 2.5)", "3.5"},
        {"s:pairAbsent(1.5, 2)", "3.5"},
        {"s:mix(300, nil, 'x')", "\"44|nil|x\""},
        // Refusals name what was given as Lua does, never a host value's text or address.
        {"s:takeDouble(5)", "error: bad argument #1 to 'takeDouble' (float expected, got integer)"},
        {"s:takeInt64(2.0)", "error: bad argument #1 to 'takeInt64' (integer expected, got float)"},
        {"s:takeInt64(2.5)", "error: bad argument #1 to 'takeInt64' (integer expected, got float)"},
        {"s:takeUInt8('3')", "error: bad argument #1 to 'takeUInt8' (integer expected, got string)"},
        {"s:takeText(nil)", "error: bad argument #1 to 'takeText' (string expected, got nil)"},
        {"s:takeText(io.stdout)", "error: bad argument #1 to 'takeText' (string expected, got userdata)"},
        {"s:takeText(print)", "error: bad argument #1 to 'takeText' (string expected, got function)"},
        {"s:takeBool(1)", "error: bad argument #1 to 'takeBool' (boolean expected, got number)"},
        {"s:takeGadget(p)", "error: bad argument #1 to 'takeGadget' (Gadget expected, got Plain)"},
        {"s:takeGadgetValue({})", "error: bad argument #1 to 'takeGadgetValue' (Gadget expected, got table)"},
        {"s:takeGadgetValue(io.stdout)",
         "error: bad argument #1 to 'takeGadgetValue' (Gadget expected, got userdata)"},
        {"s:takeAny(nil)", "error: bad argument #1 to 'takeAny' (value expected, got nil)"},
        {"s:pairShort(1, 2)", "error: bad argument #2 to 'pairShort' (float expected, got integer)"},
        {"s:pairAbsent(1, 2)", "error: bad argument #1 to 'pairAbsent' (float expected, got integer)"},
        {"s:mix(1, 'two', 3)", "error: bad argument #2 to 'mix' (integer expected, got string)"},
        {"g:sum5(1, 2, 3, 4, 'x')", "error: bad argument #5 to 'sum5' (integer expected, got string)"},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(outcome(std::string("return ") + code), expected) << code;
    // All arguments are converted before the host function is entered, so sum5, refused at its
    // fifth, has not counted a call.
    EXPECT_EQ(gadget->record->calls, 0);
}

TEST_F(MemberTest, ValuesReturnedByEachKind) {
    // The number of results depends on the kind of member, and select('#') counts them, trailing
    // nils included. A void function gives none, an empty optional gives one nil, a fallible
    // function gives two, error then value, and a fallible procedure gives just the error or nil.
    // A thrown std::runtime_error is no LuaError and therefore raises a Lua error instead of being
    // returned.
    const std::pair<const char*, const char*> cases[] = {
        {"return select('#', g:nothingAtAll()), g:nothingAtAll()", "1, LuaNull()"},
        {"return select('#', g:reset())", "0"},
        {"return select('#', g:parse('abcd')), g:parse('abcd')", "2, LuaNull(), 4"},
        {"return select('#', g:parse('none')), g:parse('none')", "2, LuaNull(), LuaNull()"},
        {"local e, v = g:parse('fail'); return v, e.kind, e.code, e.description",
         "LuaNull(), \"test\", 7, \"cannot parse fail\""},
        {"return select('#', g:check(true)), g:check(true)", "1, LuaNull()"},
        {"local e = g:check(false); return e.kind, e.code, e.description", "\"test\", 8, \"check failed\""},
        {"return g:parse('boom')",
         "error: Unexpected return type for 'parse()': expected 'LuaValue' or 'nil', got "
         "std::runtime_error(\"boom\")"},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(outcome(code), expected) << code;
}

TEST_F(MemberTest, FailureReachesTheScriptAsTheThrownObject) {
    // The parentheses cut the results to one, the error object.
    const auto result = runChunk(*vm, "return (g:parse('fail'))");
    ASSERT_FALSE(result.error) << *result.error;
    const auto error = result.values.at(0).as<std::shared_ptr<LuaError>>();
    ASSERT_TRUE(error);
    EXPECT_EQ((*error)->luaTypeName(), "TestError");
    // The cast shows that the C++ object keeps its own type and is not reduced to a plain LuaError
    // carrying the same fields.
    EXPECT_TRUE(dynamic_cast<TestError*>(error->get()));
}

TEST_F(MemberTest, PushedFunctions) {
    // Pushed functions have no receiver: the first argument of the script is the first parameter,
    // and numbering in messages starts there.
    vm->pushFunction(false, std::nullopt, [](std::int64_t a, std::int64_t b) { return a * b; });
    vm->setGlobal("mul");
    std::int64_t seen = 0;
    // The closure stored in the machine refers to a local variable, so store must not be called
    // once this test body has returned.
    vm->pushFunction(false, std::nullopt, [&seen](std::int64_t a) { seen = a; });
    vm->setGlobal("store");
    vm->pushFunction(false, LuaArgMappings{{LuaArgMapping::from<double>()}}, [](double x) { return x / 2; });
    vm->setGlobal("half");
    EXPECT_EQ(outcome("return mul(6, 7)"), "42");
    EXPECT_EQ(outcome("return select('#', store(9))"), "0");
    EXPECT_EQ(seen, 9);
    EXPECT_EQ(outcome("return half(3)"), "1.5");
    // No name was registered, so messages call the function 'fn'.
    EXPECT_EQ(outcome("return mul(6)"), "error: Unexpected argument count for 'fn()': expected 2, got 1");
    EXPECT_EQ(outcome("return mul(6, 'x')"), "error: bad argument #2 to 'fn' (integer expected, got string)");
}

} // namespace
} // namespace vimbra::test
