// stack and value operations.
#include "Vimbra/tests/LuaTestSupport.h"

#include <lua.hpp>

namespace vimbra::test {
namespace {

class StackTest : public LuaTest {};

// The one conversion the getters make is from integer to double. The float 3.0 in slot 1 has an
// exact integer value, yet getInt gives nullopt for it, while the integer in slot 2 reads as 3.0.
TEST_F(StackTest, ReadsAreStrict) {
    vm->pushDouble(3.0);
    vm->pushInt(3);
    vm->pushString("3");
    EXPECT_EQ(vm->getInt(1), std::nullopt);
    EXPECT_EQ(vm->getDouble(2), 3.0);
    EXPECT_EQ(vm->getInt(2), 3);
    EXPECT_EQ(vm->getInt(3), std::nullopt);
    // Lua's own number conversion would accept the string "3"; the getter goes by the slot's type
    // and gives nullopt.
    EXPECT_EQ(vm->getDouble(3), std::nullopt);
    EXPECT_EQ(vm->getString(2), std::nullopt);
    EXPECT_EQ(vm->getType(1), LuaType::Double);
    EXPECT_EQ(vm->getType(2), LuaType::Int);
    EXPECT_EQ(vm->getType(3), LuaType::String);
    // The number slot was not turned into a string by reading it.
    EXPECT_EQ(vm->getType(2), LuaType::Int);
    vm->popSlots(3);
}

TEST_F(StackTest, NilIsNotFalseAndAboveTheTopIsUndefined) {
    vm->pushNil();
    EXPECT_EQ(vm->getBool(1), std::nullopt);
    EXPECT_EQ(vm->getNull(1), LuaNull::instance);
    // With one value on the stack, index 2 is above the top. The empty optional tells that from a
    // real nil, which gives LuaNull.
    EXPECT_EQ(vm->getNull(2), std::nullopt);
    EXPECT_EQ(vm->getType(2), LuaType::Undefined);
    EXPECT_EQ(vm->getType(-2), LuaType::Undefined);
    // getValue does not make that distinction: an index above the top reads as null, just like
    // nil, so a caller who cares must ask getType.
    EXPECT_TRUE(vm->getValue(5).isNull());
    vm->pushBool(false);
    // An empty optional does not equal false, so this also shows that a value was read.
    EXPECT_EQ(vm->getBool(-1), false);
    vm->popSlots(2);
}

// Mend of "text cut at the first zero byte": strings cross by length both ways.
TEST_F(StackTest, StringsKeepZeroBytes) {
    // The length 3 is passed because the constructor without it would stop at the zero byte and
    // keep just "a".
    const std::string text("a\0b", 3);
    vm->pushString(text);
    EXPECT_EQ(vm->getString(-1), text);
    EXPECT_EQ(vm->getData(-1), Bytes(text));
    lua_State* L = stateOf(*vm);
    // Asking Lua itself for the length shows that the push stored three bytes, apart from what the
    // getters return.
    EXPECT_EQ(lua_rawlen(L, -1), 3u);
    vm->pop();
}

TEST_F(StackTest, IllFormedTextIsRepairedButBytesAreKept) {
    // The byte 0xff cannot occur in UTF-8. The span covers two bytes, so the literal's closing
    // zero is left out.
    vm->pushBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("a\xff"), 2), 2);
    // getString puts U+FFFD, encoded as EF BF BD, in place of the bad byte, so two stored bytes
    // come back as four. The stored value does not change, as getData shows next.
    EXPECT_EQ(vm->getString(-1), "a\xEF\xBF\xBD");
    EXPECT_EQ(vm->getData(-1), Bytes(std::string_view("a\xff")));
    vm->pop();
}

TEST_F(StackTest, PushBytesTakesAtMostTheCount) {
    const Bytes bytes(std::string_view("hello"));
    // The count is an upper limit: 100 over five bytes pushes five. A count of 0 still pushes an
    // empty string, and so does an empty Bytes, which is why four slots are popped at the end.
    vm->pushBytes(bytes.value, 100);
    EXPECT_EQ(vm->getString(-1), "hello");
    vm->pushBytes(bytes.value, 0);
    EXPECT_EQ(vm->getString(-1), "");
    vm->pushBytes(bytes.value, 2);
    EXPECT_EQ(vm->getString(-1), "he");
    vm->pushData(Bytes());
    EXPECT_EQ(vm->getString(-1), "");
    vm->popSlots(4);
}

TEST_F(StackTest, LengthOfTablesOnly) {
    vm->pushString("abc");
    EXPECT_EQ(vm->getLength(-1), std::nullopt);
    vm->pop();
    // Both tables are empty, so a raw length would be 0; the answer 17 can come only from __len.
    // The 1.5 has no integer form, so measuring u must raise an error.
    ASSERT_FALSE(runChunk(*vm, "t = setmetatable({}, {__len = function() return 17 end}); "
                               "u = setmetatable({}, {__len = function() return 1.5 end})")
                     .error);
    vm->fetchGlobal("t");
    EXPECT_EQ(vm->getLength(), 17);
    vm->pop();
    // The bad length is raised as a Lua error and not returned as nullopt, so it needs a protected
    // call around it.
    const auto error = runProtected(*vm, [](LuaVirtualMachine& inner) {
        inner.fetchGlobal("u");
        inner.getLength(-1);
    });
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("object length is not an integer"), std::string::npos) << *error;
}

TEST_F(StackTest, RawFieldAssignmentBypassesNewIndex) {
    ASSERT_FALSE(runChunk(*vm,
                          "hits = 0; t = setmetatable({}, {__newindex = function(t, k, v) hits = hits + 1; "
                          "rawset(t, k, v) end})")
                     .error);
    vm->fetchGlobal("t");
    vm->pushInt(1);
    // The table is at -2 because the value lies above it. Setting the field pops the value, which
    // brings the top back to 1.
    vm->setFieldRaw(-2, "a", true);
    EXPECT_EQ(vm->getTop(), 1);
    EXPECT_EQ(vm->getGlobal("hits").as<std::int64_t>(), 0);
    vm->pushInt(2);
    // The key "b" is absent, so __newindex runs and hits becomes 1. The handler's rawset is what
    // really stores the 2 that is fetched below.
    vm->setField(-2, "b");
    EXPECT_EQ(vm->getGlobal("hits").as<std::int64_t>(), 1);
    EXPECT_EQ(vm->getField(-1, "a").as<std::int64_t>(), 1);
    // getField returned a host value and left the stack alone, so -1 is still the table here. This
    // fetch pushes its result, hence the two slots to pop.
    vm->fetchFieldRaw(-1, "b", true);
    EXPECT_EQ(vm->getInt(-1), 2);
    vm->popSlots(2);
}

TEST_F(StackTest, ElementsAndGlobals) {
    vm->newTable();
    vm->pushString("x");
    vm->setElement(-2, 1);
    vm->pushString("y");
    vm->setElementRaw(-2, 2, true);
    vm->setGlobal("list");
    // The first result is the length, so at(1) is the second one, list[2].
    EXPECT_EQ(runChunk(*vm, "return #list, list[2]").values.at(1).as<std::string>(), "y");
    vm->fetchGlobal("list");
    EXPECT_EQ(vm->getElement(-1, 1).as<std::string>(), "x");
    vm->fetchElementRaw(-1, 2, true);
    EXPECT_EQ(vm->getString(-1), "y");
    vm->popSlots(2);
    EXPECT_TRUE(vm->getGlobal("nothing").isNull());
}

TEST_F(StackTest, PopRemoveSwapCopy) {
    for (int i = 1; i <= 4; ++i)
        vm->pushInt(i);
    vm->popSlots(0);
    EXPECT_EQ(vm->getTop(), 4);
    vm->remove(-2); // 1 2 4
    EXPECT_EQ(vm->getInt(-1), 4);
    EXPECT_EQ(vm->getInt(-2), 2);
    vm->swap(); // 1 4 2
    EXPECT_EQ(vm->getInt(-1), 2);
    EXPECT_EQ(vm->getInt(-2), 4);
    EXPECT_EQ(vm->getTop(), 3);
    // Copying overwrites the top slot and adds none, so the top is still 3 until dup makes it 4.
    vm->copy(1, -1); // 1 4 1
    EXPECT_EQ(vm->getInt(-1), 1);
    vm->dup();
    EXPECT_EQ(vm->getTop(), 4);
    EXPECT_EQ(vm->absoluteIndex(-1), 4);
    vm->popSlots(4);
}

TEST_F(StackTest, CollectInStackOrder) {
    vm->load("return 'x', 'y'");
    // The -1 asks for all results. The returned count, 2 here, tells collect how many slots to
    // take, and collect removes them.
    const std::int32_t count = vm->call(0, -1);
    const auto values = vm->collect(count);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].as<std::string>(), "x");
    EXPECT_EQ(values[1].as<std::string>(), "y");
    EXPECT_EQ(vm->getTop(), 0);
    EXPECT_TRUE(vm->collect(0).empty());
}

TEST_F(StackTest, KindsOfEverySlot) {
    ASSERT_FALSE(runChunk(*vm, "lf = function() end; co = coroutine.create(lf)").error);
    vm->fetchGlobal("lf");
    vm->fetchGlobal("print");
    vm->fetchGlobal("co");
    int marker = 0;
    vm->pushLightUserData(&marker);
    // The block stays on the stack while its address is compared, which keeps the collector from
    // freeing it.
    void* block = vm->newUserData(16);
    vm->newTable();
    EXPECT_EQ(vm->getType(1), LuaType::LuaFunction);
    EXPECT_EQ(vm->getType(2), LuaType::CFunction);
    EXPECT_EQ(vm->getType(3), LuaType::Thread);
    EXPECT_EQ(vm->getType(4), LuaType::LightUserData);
    EXPECT_EQ(vm->getType(5), LuaType::UserData);
    EXPECT_EQ(vm->getType(6), LuaType::Table);
    EXPECT_TRUE(vm->getValue(1).is<LuaFunction>());
    EXPECT_TRUE(vm->getValue(2).is<LuaCFunction>());
    EXPECT_TRUE(vm->getValue(3).isNull()); // a coroutine has no host value
    EXPECT_EQ(vm->getValue(4).as<LuaLightUserData>(), LuaLightUserData{&marker});
    EXPECT_EQ(vm->getLightUserData(4), std::optional<void*>(&marker));
    EXPECT_EQ(vm->getValue(5).as<LuaUserData>(), LuaUserData{block});
    EXPECT_EQ(vm->getUserData(5), std::optional<void*>(block));
    // Light and full user data are kept apart: each getter refuses the other kind.
    EXPECT_EQ(vm->getUserData(4), std::nullopt);
    EXPECT_EQ(vm->getLightUserData(5), std::nullopt);
    EXPECT_TRUE(vm->getValue(6).is<LuaTable>());
    EXPECT_EQ(vm->getUserValue(5), nullptr);
    vm->popSlots(6);
}

TEST_F(StackTest, NextWalksATable) {
    ASSERT_FALSE(runChunk(*vm, "t = {a = 1, b = 2, 3}").error);
    vm->fetchGlobal("t");
    // A nil key starts the walk at the first pair.
    vm->pushNil();
    int pairs = 0;
    while (vm->next(1) != 0) {
        ++pairs;
        // Only the value is popped, since next needs the key to find the following pair. At the
        // end next takes the last key away and pushes nothing, which leaves the table alone.
        vm->pop();
    }
    EXPECT_EQ(pairs, 3);
    EXPECT_EQ(vm->getTop(), 1);
    vm->pop();
}

TEST_F(StackTest, IdentityTellsObjectsApart) {
    ASSERT_FALSE(runChunk(*vm, "t = {}; u = {}; t.self = t").error);
    vm->fetchGlobal("t");
    vm->fetchGlobal("u");
    // Slot 3 now holds the same table as slot 1, reached through its own field, so their
    // identities must match.
    vm->fetchFieldRaw(1, "self", true);
    EXPECT_NE(vm->getIdentity(1), nullptr);
    EXPECT_EQ(vm->getIdentity(1), vm->getIdentity(3));
    EXPECT_NE(vm->getIdentity(1), vm->getIdentity(2));
    vm->pushInt(7);
    // A number is not an object with an address, so it has no identity.
    EXPECT_EQ(vm->getIdentity(-1), nullptr);
    EXPECT_EQ(vm->getIdentity(9), nullptr); // above the top
    vm->popSlots(4);
}

// Every push ensures stack space: far more pushes than the initial stack holds stay in bounds.
TEST_F(StackTest, PushesGrowTheStack) {
    const auto error = runProtected(*vm, [](LuaVirtualMachine& inner) {
        for (int i = 0; i < 50000; ++i) {
            // The remainder cycles through six ways to push, so each must make room by itself. The
            // default case copies the table pushed just before it.
            switch (i % 6) {
            case 0:
                inner.pushInt(i);
                break;
            case 1:
                inner.pushString("s");
                break;
            case 2:
                inner.pushBool(true);
                break;
            case 3:
                inner.pushNil();
                break;
            case 4:
                inner.newTable();
                break;
            default:
                inner.pushValue(-1);
                break;
            }
        }
        EXPECT_EQ(inner.getTop(), 50000);
        EXPECT_EQ(inner.getInt(1), 0);
        inner.popSlots(50000);
    });
    EXPECT_FALSE(error) << *error;
}

TEST_F(StackTest, ThreadsAndYieldability) {
    // The main state runs outside any coroutine, so there is nothing to yield to.
    EXPECT_FALSE(vm->isYieldable());
    EXPECT_TRUE(vm->isOpen());
}

} // namespace
} // namespace vimbra::test
