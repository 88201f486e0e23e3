/*
 * Checks the exact error texts that argument checks raise when a C++ function is called from Lua.
 * run() installs the check as a Lua function, calls it under pcall with an argument written as Lua
 * source, and hands back the message or "ok". The tests then compare that text, so the wording
 * itself is under test.
 */
#include "TovraApi/Core/LuaArgumentChecks.h"

#include "Vimbra/LuaVirtualMachineFactory.h"

#include <functional>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using namespace ostrel;

// Apple and Pear differ only in type and Lua type name, which is all a check needs to tell a right
// argument from a wrong one.
class Apple final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Apple")
    LuaMembers luaMembers() const override { return LuaMembers(); }
};

class Pear final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Pear")
    LuaMembers luaMembers() const override { return LuaMembers(); }
};

class LuaArgumentChecksTest : public testing::Test {
protected:
    // Calls check(vm) from Lua as f(argument) under pcall; the error text, or "ok".
    std::string run(const std::string& argument, std::function<void(LuaVirtualMachine&)> check) {
        // The check is captured by value, because the global f still refers to this closure after
        // run() has returned.
        m_vm->pushClosure([check](LuaVirtualMachine& vm) {
            check(vm);
            return 0;
        });
        m_vm->setGlobal("f");
        m_vm->push(std::make_shared<Apple>());
        m_vm->setGlobal("apple");
        // The argument is pasted in as source, so "{}" makes a table and "apple" names the global
        // set above. When the check raises an error, pcall returns false and the message e becomes
        // the result.
        const std::string code = "local ok, e = pcall(f, " + argument + ") return ok and 'ok' or e";
        if (!std::holds_alternative<LoadSuccess>(m_vm->loadString(code, "test")))
            return "<does not load>";
        const auto result = m_vm->safeCallCollect(0, 1);
        const auto* success = std::get_if<CollectedSuccess>(&result);
        if (!success || success->values.empty())
            return "<no result>";
        return success->values[0].as<std::string>().value_or("<not text>");
    }

    std::shared_ptr<LuaVirtualMachine> m_vm = vimbra::makeLuaVirtualMachine(true);
};

TEST_F(LuaArgumentChecksTest, WrappedValueCheck) {
    std::string name;
    EXPECT_EQ(run("apple",
                  [&](LuaVirtualMachine& vm) {
                      name =
                          std::string(LuaArgumentChecks::getWrappedValueCheck<Apple>(vm, 1)->luaTypeName());
                  }),
              "ok");
    EXPECT_EQ(name, "Apple");
    // A wrapped value of the wrong type is reported under its own Lua type name; the plain table
    // below is reported by its basic Lua type.
    EXPECT_EQ(
        run("apple", [](LuaVirtualMachine& vm) { LuaArgumentChecks::getWrappedValueCheck<Pear>(vm, 1); }),
        "bad argument #1 to 'f' (Pear expected, got Apple)");
    EXPECT_EQ(run("{}", [](LuaVirtualMachine& vm) { LuaArgumentChecks::getWrappedValueCheck<Pear>(vm, 1); }),
              "bad argument #1 to 'f' (Pear expected, got table)");
}

// The parameter number and name in the text are those passed by the caller. f receives a single
// argument here, yet the messages speak of #2 and #3.
TEST_F(LuaArgumentChecksTest, UnexpectedArgumentValueTexts) {
    EXPECT_EQ(run("1",
                  [](LuaVirtualMachine& vm) {
                      LuaArgumentChecks::unexpectedArgumentValueValues(vm, 2, "side", {"left", "right"});
                  }),
              "Unexpected value for parameter #2 'side'. Allowed values: left, right.");
    EXPECT_EQ(run("1",
                  [](LuaVirtualMachine& vm) {
                      LuaArgumentChecks::unexpectedArgumentValueTypes(vm, 1, "file", {"File", "string"});
                  }),
              "Unexpected value for parameter #1 'file'. Allowed types: File, string.");
    EXPECT_EQ(run("1", [](LuaVirtualMachine& vm) { LuaArgumentChecks::unexpectedArgumentValue(vm, 3, "x"); }),
              "Unexpected value for parameter #3 'x'");
}

} // namespace
} // namespace tovra
