#pragma once

#include "Ostrel/values/LuaValues.h"
#include "Vimbra/LightLuaVirtualMachine.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <variant>

namespace vimbra::test {

using namespace ostrel;

lua_State* stateOf(LuaVirtualMachine& vm);

// Runs host code inside a protected call (Lua errors raised by it are caught there). Gives the error
// text (the value's description, traceback included) or nothing on success; the stack is as before.
std::optional<std::string> runProtected(LuaVirtualMachine& vm,
                                        const std::function<void(LuaVirtualMachine&)>& body);

// Loads and runs a chunk; its results collected, or the error description.
struct ChunkResult {
    std::vector<AnyLuaValue> values;
    std::optional<std::string> error;
};
ChunkResult runChunk(LuaVirtualMachine& vm, const std::string& code);

// First line of an error description (the message without the traceback).
std::string firstLine(const std::string& text);

// --- Hand-made members (until the member builder exists) -----------------------------------------

class ValueProperty final : public Property<AnyLuaValue> {
public:
    ValueProperty(std::string name, std::function<AnyLuaValue()> get)
        : m_name(std::move(name)), m_get(std::move(get)) {}
    std::optional<AnyLuaValue> fn() const override { return m_get(); }
    const std::string& name() const override { return m_name; }
    void push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) const override {
        m_get().push(vm);
    }

private:
    std::string m_name;
    std::function<AnyLuaValue()> m_get;
};

class SettableProperty final : public Property<AnyLuaValue>, public MutatingMember {
public:
    SettableProperty(std::string name, std::function<AnyLuaValue()> get,
                     std::function<void(LuaVirtualMachine&)> set)
        : m_name(std::move(name)), m_get(std::move(get)), m_set(std::move(set)) {}
    std::optional<AnyLuaValue> fn() const override { return m_get(); }
    const std::string& name() const override { return m_name; }
    void push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>&) const override {
        m_get().push(vm);
    }
    void set(LuaVirtualMachine& vm) const override { m_set(vm); }

private:
    std::string m_name;
    std::function<AnyLuaValue()> m_get;
    std::function<void(LuaVirtualMachine&)> m_set;
};

// A function member: a closure over the body, which gets the calling view and the receiver bound when the
// member was read.
class HostMethod final : public FunctionMember {
public:
    using Body = std::function<std::int32_t(LuaVirtualMachine&, const std::shared_ptr<LuaUserValue>&)>;
    HostMethod(std::string name, Body body) : m_name(std::move(name)), m_body(std::move(body)) {}
    const std::string& name() const override { return m_name; }
    bool isAsync() const override { return false; }
    void push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>& receiver) const override {
        vm.pushThrowingClosure(
            [body = m_body, receiver](LuaVirtualMachine& callVm) { return body(callVm, receiver); });
    }

private:
    std::string m_name;
    Body m_body;
};

// Counts live instances, so that tests see exactly when the host releases objects.
struct LiveCount {
    static std::atomic<int>& value();
};

// A scriptable test object: "value" (read and write), "name" (read-only), "add(n)", "fail()" (throws),
// "__eq", "__add", "__idiv", "__unm", "__len", "__concat", "__tostring", "__index" (integer keys: key * 10).
class Counter final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Counter")

    explicit Counter(std::int64_t value = 0) : value(value) { ++LiveCount::value(); }
    Counter(const Counter& other) : value(other.value) { ++LiveCount::value(); }
    ~Counter() override { --LiveCount::value(); }

    LuaMembers luaMembers() const override;
    std::string luaDescription() const override { return "Counter(" + std::to_string(value) + ")"; }

    std::int64_t value;
};

// An object without members of its own.
class Plain final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Plain")
    Plain() { ++LiveCount::value(); }
    Plain(const Plain&) { ++LiveCount::value(); }
    ~Plain() override { --LiveCount::value(); }
    LuaMembers luaMembers() const override { return LuaMembers(); }
};

class LuaTest : public testing::Test {
protected:
    void SetUp() override { m_liveAtStart = LiveCount::value().load(); }
    void TearDown() override {
        vm.reset();
        EXPECT_EQ(LiveCount::value().load(), m_liveAtStart) << "host objects released exactly once";
    }
    std::shared_ptr<LuaVirtualMachine> vm = makeLuaVirtualMachine(true);

private:
    int m_liveAtStart = 0;
};

} // namespace vimbra::test
