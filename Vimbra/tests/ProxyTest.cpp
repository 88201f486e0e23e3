// Member tables, boxes and proxies of host objects and closures.
#include "Vimbra/tests/LuaTestSupport.h"

namespace vimbra::test {
namespace {

// Checks how host objects and closures look to scripts, how the host reads them back, and how long
// they live. Typically a test pushes a value, names it with setGlobal and then drives it with
// small chunks through valueOf or errorOf; globals persist between chunks because the fixture's vm
// is the same throughout a test. The lifetime tests give up their own shared_ptr first and then
// watch a weak_ptr, so that what remains is owned by the Lua state. Tests of the member tables
// work on LuaMembers directly inside runProtected, which hands a raised error back as a value.
class ProxyTest : public LuaTest {
protected:
    // Reduces a run to one comparable text: the first line of the error, without any lines that
    // follow it, or "no error". Results of the chunk are dropped.
    std::string errorOf(const std::string& code) {
        const auto result = runChunk(*vm, code);
        return result.error ? firstLine(*result.error) : std::string("no error");
    }
    // Gives just the first result of the chunk, or a null value if it returned nothing. An error
    // is recorded as a failure but does not stop the test, so the caller's own comparison then
    // runs on whatever came back.
    AnyLuaValue valueOf(const std::string& code) {
        const auto result = runChunk(*vm, code);
        EXPECT_FALSE(result.error) << *result.error;
        return result.values.empty() ? AnyLuaValue() : result.values[0];
    }
};

TEST_F(ProxyTest, UserValuesAreUserData) {
    // Types without a Lua counterpart of their own count as userdata, and a shared_ptr to a host
    // object does too.
    EXPECT_EQ(luaTypeOf<Counter>(), LuaType::UserData);
    EXPECT_EQ(luaTypeOf<std::shared_ptr<LuaError>>(), LuaType::UserData);
    vm->push(Counter(5));
    EXPECT_EQ(vm->getType(-1), LuaType::UserData);
    vm->pop();
}

TEST_F(ProxyTest, PropertiesAndMethods) {
    // The test keeps its own reference to the pushed object, so it can see on the host side what
    // scripts do to it: value goes from 5 to 8 by add(3), then to 20 by assignment.
    auto counter = std::make_shared<Counter>(5);
    vm->push(counter);
    vm->setGlobal("c");
    EXPECT_EQ(valueOf("return c.value").as<std::int64_t>(), 5);
    EXPECT_EQ(valueOf("return c.name").as<std::string>(), "counter");
    EXPECT_EQ(valueOf("return c:add(3)").as<std::int64_t>(), 8);
    EXPECT_EQ(counter->value, 8);
    EXPECT_EQ(errorOf("c.value = 20"), "no error");
    EXPECT_EQ(counter->value, 20);
    // Reading an unknown member gives nil, as with a table, while writing one below raises an
    // error.
    EXPECT_TRUE(valueOf("return c.missing").isNull());
    EXPECT_EQ(errorOf("c.missing = 1"), "Counter has no member 'missing'");
    EXPECT_EQ(errorOf("c.name = 'x'"), "Property 'name' of Counter is read-only");
    EXPECT_EQ(errorOf("c.add = 1"), "Method 'add' of Counter is read-only");
    // The type is checked before the property is changed, so value is still 20 on the next line.
    EXPECT_EQ(errorOf("c.value = 'text'"), "bad argument #1 to 'value' (integer expected, got string)");
    EXPECT_EQ(counter->value, 20);
    EXPECT_EQ(valueOf("return debug.getmetatable(c).__name").as<std::string>(), "Counter");
    // Scripts see the metatable's name in its place.
    EXPECT_EQ(valueOf("return getmetatable(c)").as<std::string>(), "Vimbra.WrapperProxy");
}

TEST_F(ProxyTest, NonStringKeysGoToTheIndexMembers) {
    vm->push(Counter(1));
    vm->setGlobal("c");
    vm->push(Plain());
    vm->setGlobal("p");
    // Counter has members that accept keys other than strings, so the number 3 reaches them and
    // gives 30; Plain has none.
    EXPECT_EQ(valueOf("return c[3]").as<std::int64_t>(), 30);
    // A type without such members refuses other keys and says why.
    EXPECT_EQ(errorOf("return p[1]"), "Members of Plain are named by strings, got a number key");
    EXPECT_EQ(errorOf("p[1] = 2"), "Members of Plain are named by strings, got a number key");
    // The key is named by its Lua type, userdata, even though it is a Plain itself.
    EXPECT_EQ(errorOf("return p[p]"), "Members of Plain are named by strings, got a userdata key");
}

TEST_F(ProxyTest, Operators) {
    vm->push(Counter(7));
    vm->setGlobal("c");
    vm->push(Counter(7));
    vm->setGlobal("d");
    vm->push(Plain());
    vm->setGlobal("p");
    // These are two separate host objects, so the equality comes from Counter's own __eq member.
    EXPECT_EQ(valueOf("return c == d").as<bool>(), true);
    EXPECT_EQ(valueOf("return p == p").as<bool>(), true); // the same Lua value
    // The result shows the operand order: left times 1000 plus right, so 2 + c gives 2007 and c +
    // 2 gives 7002. A metamethod that swapped its operands when the object stands on the right
    // would fail here.
    EXPECT_EQ(valueOf("return 2 + c").as<std::int64_t>(), 2007);
    EXPECT_EQ(valueOf("return c + 2").as<std::int64_t>(), 7002);
    EXPECT_EQ(valueOf("return c // 2").as<std::int64_t>(), 3);
    EXPECT_EQ(valueOf("return -c").as<std::int64_t>(), -7);
    EXPECT_EQ(valueOf("return #c").as<std::int64_t>(), 42);
    // Lua looks for the metamethod on either operand, so both orders must end in the same member.
    EXPECT_EQ(valueOf("return c .. 'x'").as<std::string>(), "concat");
    EXPECT_EQ(valueOf("return 'x' .. c").as<std::string>(), "concat");
    EXPECT_EQ(valueOf("return tostring(c)").as<std::string>(), "Counter 7");
    // Without a text of its own an object is named by its type.
    EXPECT_EQ(valueOf("return tostring(p)").as<std::string>(), "Plain");
}

// An operator the type has no member for fails with Lua's own message, naming the object by its type and
// any other operand as Lua names it, at the line that applied it.
TEST_F(ProxyTest, OperatorsWithoutMembersFailAsLuaSays) {
    vm->push(Plain());
    vm->setGlobal("p");
    vm->push(Plain());
    vm->setGlobal("q");
    // Which operand is blamed follows Lua's rules. For arithmetic and bitwise operators it is the
    // first one that is not a number: 1 - p blames p, and {} % p blames the table, which has no
    // variable name to show. Lua evaluates a > b as b < a, so p > io.stdout names FILE* first, and
    // p >= print names the function first.
    const std::pair<const char*, const char*> cases[] = {
        {"return p + 1", "attempt to perform arithmetic on a Plain value (global 'p')"},
        {"return 1 - p", "attempt to perform arithmetic on a Plain value (global 'p')"},
        {"return 2.5 * p", "attempt to perform arithmetic on a Plain value (global 'p')"},
        {"return p / {}", "attempt to perform arithmetic on a Plain value (global 'p')"},
        {"return {} % p", "attempt to perform arithmetic on a table value"},
        {"return p ^ 2", "attempt to perform arithmetic on a Plain value (global 'p')"},
        {"return p // p", "attempt to perform arithmetic on a Plain value (global 'p')"},
        {"return -p", "attempt to perform arithmetic on a Plain value (global 'p')"},
        {"return p & 1", "attempt to perform bitwise operation on a Plain value (global 'p')"},
        {"return 1 | p", "attempt to perform bitwise operation on a Plain value (global 'p')"},
        {"return p ~ true", "attempt to perform bitwise operation on a Plain value (global 'p')"},
        {"return 1 << p", "attempt to perform bitwise operation on a Plain value (global 'p')"},
        {"return p >> 1", "attempt to perform bitwise operation on a Plain value (global 'p')"},
        {"return ~p", "attempt to perform bitwise operation on a Plain value (global 'p')"},
        {"return p .. 'x'", "attempt to concatenate a Plain value (global 'p')"},
        {"return 1 .. p", "attempt to concatenate a Plain value (global 'p')"},
        {"return p .. {}", "attempt to concatenate a Plain value (global 'p')"},
        {"return #p", "attempt to get length of a Plain value (global 'p')"},
        {"return p < 1", "attempt to compare Plain with number"},
        {"return 1.5 <= p", "attempt to compare number with Plain"},
        {"return p < q", "attempt to compare two Plain values"},
        {"return p > io.stdout", "attempt to compare FILE* with Plain"},
        {"return p >= print", "attempt to compare function with Plain"},
    };
    // The prefix is the chunk name and line, which shows that the error is placed at the script's
    // expression.
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(errorOf(code), std::string("test:1: ") + expected) << code;
    // With a text on the left, the string library's arithmetic finds no operator on the right and says so.
    EXPECT_EQ(errorOf("return 'a' + p"), "test:1: attempt to add a 'string' with a 'userdata'");
    // '10' would convert to a number, but p does not, so the message is the same as for 'a'. This
    // one comes from the string library, which names the raw type userdata instead of Plain.
    EXPECT_EQ(errorOf("return '10' + p"), "test:1: attempt to add a 'string' with a 'userdata'");
    // Equality still answers without an error.
    EXPECT_EQ(valueOf("return p == 1").as<bool>(), false);
}

// Both globals refer to one host object through two separate userdata. Without an __eq member Lua
// compares the userdata themselves, so the answer is false.
TEST_F(ProxyTest, EqualityWithoutAnEqMemberIsFalse) {
    auto plain = std::make_shared<Plain>();
    vm->push(plain);
    vm->setGlobal("a");
    vm->push(plain);
    vm->setGlobal("b");
    EXPECT_EQ(valueOf("return a == b, rawequal(a, b)").as<bool>(), false);
}

TEST_F(ProxyTest, TwoPushesOfOneObjectGiveTwoProxiesOfTheSameObject) {
    auto counter = std::make_shared<Counter>(1);
    vm->push(counter);
    vm->push(counter);
    // Each push makes a new userdata with its own box, but both boxes hold the same object, so
    // identity has to be checked on the held value and not on the proxy.
    EXPECT_NE(vm->getUserData(-1), vm->getUserData(-2));
    EXPECT_NE(vm->getUserValue(-1), vm->getUserValue(-2)); // two boxes
    EXPECT_EQ(vm->getUserValue(-1)->value(), vm->getUserValue(-2)->value());
    EXPECT_EQ(vm->getWrappedValue<Counter>(-1), counter);
    const auto value = vm->getValue(-1);
    ASSERT_NE(value.userValue(), nullptr);
    EXPECT_EQ(value.userValue()->get(), counter.get());
    // setGlobal takes the value from the top, so a becomes the second push and b the first.
    vm->setGlobal("a");
    vm->setGlobal("b");
    // A write through one proxy is seen through the other, 1 becoming 9, because neither holds a
    // copy.
    ASSERT_FALSE(runChunk(*vm, "a.value = 9").error);
    EXPECT_EQ(valueOf("return b.value").as<std::int64_t>(), 9);
    EXPECT_EQ(valueOf("return rawequal(a, b)").as<bool>(), false);
}

TEST_F(ProxyTest, ReadingBackByType) {
    vm->push(Counter(3));
    EXPECT_EQ(get<Counter>(*vm, -1)->value, 3);
    // Asking for the wrong host type gives an empty result and raises nothing, both here and in
    // getWrappedValue below.
    EXPECT_EQ(get<Plain>(*vm, -1), std::nullopt);
    EXPECT_TRUE(get<std::shared_ptr<LuaUserValue>>(*vm, -1));
    EXPECT_EQ(vm->getWrappedValue<Plain>(-1), nullptr);
    EXPECT_TRUE(vm->isUserValue(-1));
    // The table now sits at -1 and the counter at -2, so the same reads are repeated on a value
    // that is no host object; both slots are popped at the end.
    vm->newTable();
    EXPECT_FALSE(vm->isUserValue(-1));
    EXPECT_EQ(get<Counter>(*vm, -1), std::nullopt);
    EXPECT_EQ(vm->getUserValue(-1), nullptr);
    vm->popSlots(2);
}

TEST_F(ProxyTest, HostObjectIsReleasedOnlyWhenLuaCollectsItsProxy) {
    auto counter = std::make_shared<Counter>(1);
    std::weak_ptr<Counter> watch = counter;
    vm->push(counter);
    vm->setGlobal("c");
    // From here on the proxy holds the remaining reference, so the weak pointer tells when Lua
    // lets go.
    counter.reset();
    ASSERT_FALSE(runChunk(*vm, "collectgarbage()").error);
    EXPECT_FALSE(watch.expired());
    // Clearing the global makes the proxy unreachable but does not run its finalizer. The object
    // goes with the full collection two lines further on.
    ASSERT_FALSE(runChunk(*vm, "c = nil").error);
    EXPECT_FALSE(watch.expired());
    ASSERT_FALSE(runChunk(*vm, "collectgarbage()").error);
    EXPECT_TRUE(watch.expired());
}

TEST_F(ProxyTest, ClosingTheStateReleasesEverythingExactlyOnce) {
    auto shared = std::make_shared<Counter>(1);
    std::weak_ptr<Counter> watch = shared;
    {
        // The state lives in an inner block so that closing it can be observed from outside.
        auto local = makeLuaVirtualMachine(true);
        // Each round leaves four values on the stack. Only two of them bring a new Counter, the
        // boxed copy and the one the throwing closure holds; the others share the first object.
        for (int i = 0; i < 10; ++i) {
            local->push(shared);
            local->push(Counter(i));
            local->pushClosure([held = shared](LuaVirtualMachine&) { return 0; });
            local->pushThrowingClosure([held = Counter(i)](LuaVirtualMachine&) { return 0; });
        }
        // Names the last closure pushed; the remaining values stay on the stack, so closing the
        // state must release values held there as well as those in globals and tables.
        local->setGlobal("kept");
        ASSERT_FALSE(runChunk(*local, "t = {}; for i = 1, 10 do t[i] = kept end").error);
        EXPECT_EQ(LiveCount::value().load(), 1 + 10 + 10); // shared, boxed copies, copies held by closures
        // The test's own reference goes, yet the object lives on through the state's proxies and
        // closures.
        shared.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
    // The count covers the boxed copies and captured ones too, which the weak pointer does not
    // watch; 21 live counters must come down to 0.
    EXPECT_EQ(LiveCount::value().load(), 0);
}

TEST_F(ProxyTest, ClosuresLiveAsLongAsTheirFunction) {
    auto counter = std::make_shared<Counter>(1);
    std::weak_ptr<Counter> watch = counter;
    vm->pushClosure([counter](LuaVirtualMachine& inner) {
        inner.pushInt(counter->value);
        return 1;
    });
    // The copy captured by the closure is now what keeps the counter alive.
    counter.reset();
    vm->setGlobal("f");
    EXPECT_EQ(valueOf("return f()").as<std::int64_t>(), 1);
    exposeRawDebug(*vm);
    // The closure sits in a proxy of its own, kept as the function's first upvalue. getupvalue
    // returns a name and then the value, hence select(2, ...).
    EXPECT_EQ(
        valueOf("return debug.getmetatable(select(2, rawdebug.getupvalue(f, 1))).__name").as<std::string>(),
        "Vimbra.ClosureProxy");
    EXPECT_EQ(errorOf("local _, u = rawdebug.getupvalue(f, 1); u.x = 1"),
              "Attempt to modify a proxy metatable");
    // The host reads a closure's proxy back as plain userdata, not as a host object.
    EXPECT_TRUE(valueOf("local _, u = rawdebug.getupvalue(f, 1); return u").is<LuaUserData>());
    // Dropping the function makes its upvalue unreachable too, so one full collection frees the
    // closure and with it the counter.
    ASSERT_FALSE(runChunk(*vm, "f = nil; collectgarbage()").error);
    EXPECT_TRUE(watch.expired());
}

TEST_F(ProxyTest, MembersOfTheTable) {
    const auto counter = std::make_shared<Counter>(4);
    const LuaMembers members = counter->luaMembers();
    EXPECT_TRUE(members.has("value"));
    EXPECT_FALSE(members.has("Value"));
    // The table is used directly, without a proxy. The protected call starts with an empty stack,
    // which the checks of getTop rely on.
    const auto error = runProtected(*vm, [&](LuaVirtualMachine& inner) {
        // An unknown name still pushes one value, nil, so the stack grows by one in either case.
        members.push("absent", counter, inner);
        EXPECT_EQ(inner.getTop(), 1);
        EXPECT_EQ(inner.getType(-1), LuaType::Null);
        inner.pushInt(12);
        // Neither a read-only nor an unknown member raises here: set reports false and leaves the
        // value on the stack.
        EXPECT_FALSE(members.set("name", counter, inner));
        EXPECT_FALSE(members.set("absent", counter, inner));
        EXPECT_TRUE(members.set("value", counter, inner));
        EXPECT_EQ(inner.getInt(-1), 12); // the value stays on the stack
        // Removes the 12 and the nil from the first push.
        inner.popSlots(2);
        LuaMembers().push("x", counter, inner);
        EXPECT_EQ(inner.getType(-1), LuaType::Null);
        inner.pop();
        EXPECT_FALSE(LuaMembers().set("x", counter, inner));

        inner.newTable();
        // Fills the table on top of the stack and leaves it there. Operators are installed from
        // the members, but __index and __newindex are left out, as are ordinary members such as
        // value.
        members.initMetaTable(counter, inner);
        EXPECT_EQ(inner.getTop(), 1);
        for (const char* name : {"__eq", "__tostring", "__add", "__len"})
            EXPECT_EQ(inner.getField(-1, name).luaType(), LuaType::CFunction) << name;
        for (const char* name : {"__index", "__newindex", "value", "add", "name"})
            EXPECT_TRUE(inner.getField(-1, name).isNull()) << name;
        inner.pop();
    });
    EXPECT_FALSE(error) << *error;
    // The one successful set changed 4 to 12.
    EXPECT_EQ(counter->value, 12);
}

TEST_F(ProxyTest, InitMetaTableInstallsOnlyMetamethodsAndStopsAtANullProducer) {
    const auto plain = std::make_shared<Plain>();
    // Builds a producer whose member always reads as its own name, so a field found in the
    // metatable shows which entry it came from. The name is captured as a pointer, which is fine
    // for the string literals passed here.
    auto constant = [](const char* name) -> MemberProducer {
        return [name](const std::shared_ptr<LuaUserValue>&, LuaVirtualMachine&) -> std::shared_ptr<Member> {
            return std::make_shared<ReadOnlyProperty<std::string>>(name,
                                                                   [name] { return std::string(name); });
        };
    };
    LuaMembers::Map map;
    // The double underscore must be at the start: a__b is not taken for a metamethod, __call is,
    // and __index is excluded although it has the prefix.
    map.emplace("a__b", constant("a__b"));
    map.emplace("__call", constant("__call"));
    map.emplace("__index", constant("__index"));
    const LuaMembers members(std::move(map));
    const auto error = runProtected(*vm, [&](LuaVirtualMachine& inner) {
        inner.newTable();
        members.initMetaTable(plain, inner);
        EXPECT_EQ(inner.getField(-1, "__call").as<std::string>(), "__call");
        EXPECT_TRUE(inner.getField(-1, "a__b").isNull());
        EXPECT_TRUE(inner.getField(-1, "__index").isNull());
        inner.pop();

        // A producer may return null instead of a member. Then nothing is added to the stack,
        // unlike an unknown name, for which push gives nil.
        LuaMembers::Map withNull;
        withNull.emplace("__gone",
                         [](const std::shared_ptr<LuaUserValue>&, LuaVirtualMachine&) { return nullptr; });
        const LuaMembers nothing(std::move(withNull));
        inner.newTable();
        nothing.initMetaTable(plain, inner);
        EXPECT_EQ(inner.getTop(), 1);
        nothing.push("__gone", plain, inner); // pushes nothing
        EXPECT_EQ(inner.getTop(), 1);
        // set works on the value at the top, so one has to be there even though the call is
        // expected to return false.
        inner.pushInt(1);
        EXPECT_FALSE(nothing.set("__gone", plain, inner));
        inner.popSlots(2);
    });
    EXPECT_FALSE(error) << *error;
}

TEST_F(ProxyTest, AProducerRejectsAReceiverOfAnotherType) {
    const auto plain = std::make_shared<Plain>();
    // The name exists in Counter's table, but the receiver is a Plain. The producer raises a Lua
    // error that names both types, and the protected call returns it.
    const auto error = runProtected(
        *vm, [&](LuaVirtualMachine& inner) { Counter().luaMembers().push("value", plain, inner); });
    ASSERT_TRUE(error);
    EXPECT_EQ(firstLine(*error), "Unexpected receiver type: expected Counter, got Plain");
}

TEST_F(ProxyTest, BoxHoldsAWritableValue) {
    // The member table follows the value now in the box: after setValue puts a Plain in place of
    // the Counter, add is gone and the type name changes.
    auto box = std::make_shared<LuaBox>(std::make_shared<Counter>(1));
    EXPECT_TRUE(box->members().has("add"));
    box->setValue(std::make_shared<Plain>());
    EXPECT_FALSE(box->members().has("add"));
    EXPECT_EQ(box->valueRef().luaTypeName(), "Plain");
}

TEST_F(ProxyTest, MethodFailuresReachTheScriptAsObjects) {
    vm->push(Counter(1));
    vm->setGlobal("c");
    // pcall needs the function and its receiver separately, hence c.fail, c. The caught error is
    // an object with kind and description, and runChunk is used directly because results after the
    // first are needed.
    const auto result = runChunk(*vm, "local ok, e = pcall(c.fail, c); return ok, e.kind, e.description");
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.values[1].as<std::string>(), "std::runtime_error");
    EXPECT_EQ(result.values[2].as<std::string>(), "counter failed");
}

} // namespace
} // namespace vimbra::test
