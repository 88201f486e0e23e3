#pragma once

#include "Ostrel/values/LuaValues.h"
#include "Platform/tests/WaitLimit.h"
#include "Vimbra/LightLuaVirtualMachine.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct lua_State;

namespace vimbra::test {

using namespace ostrel;

lua_State* stateOf(LuaVirtualMachine& vm);

// Sets the global rawdebug to the library's own debug library, which plug-ins do not get: tests reach with it
// what only host code could (a C function's upvalues, a C frame's slots, any metatable on a userdata), to
// check the defences beneath the plug-in's debug library.
void exposeRawDebug(LuaVirtualMachine& vm);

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

// Runs a chunk as the body of a coroutine and pumps the main queue until it has finished (asynchronous
// members resume it from there). Its results, or the error message (without traceback); an error also when
// it has not finished within the timeout.
ChunkResult runInCoroutine(LuaVirtualMachine& vm, const std::string& code,
                           std::chrono::milliseconds timeout = platform::test::waitLimit);

// First line of an error description (the message without the traceback).
std::string firstLine(const std::string& text);

// Runs code in L: every result as "type:text|", or "error: " and the message. The stack is left as it was.
std::string chunkOutcome(lua_State* L, const std::string& code);

// Counts live instances, so that tests see exactly when the host releases objects.
struct LiveCount {
    static std::atomic<int>& value();
};

// A scriptable test object: "value" (read and write), "name" (read-only), "add(n)", "fail()" (throws),
// "__eq", "__add", "__idiv", "__unm", "__len", "__concat", "__tostring", "__index" (integer keys: key * 10).
// The operators that may find the object as either operand are raw functions.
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

// A failure that scripts see as an object with "kind", "code" and "description".
class TestError final : public LuaError {
public:
    OSTREL_LUA_TYPE_NAME("TestError")
    TestError(std::string kind, std::int64_t code, std::string description)
        : m_kind(std::move(kind)), m_code(code), m_description(std::move(description)) {}
    const std::string& kind() const override { return m_kind; }
    std::int64_t code() const override { return m_code; }
    const std::string& description() const override { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    std::string m_kind;
    std::int64_t m_code;
    std::string m_description;
};

// What the host side of a Gadget saw; shared by copies, written from any thread.
struct GadgetRecord {
    std::atomic<int> calls{0};         // host calls of the functions and procedures
    std::atomic<int> offMainThread{0}; // of which off the main thread
    // Runs at the start of every asynchronous host call (on whichever thread makes it); set it before the
    // calls are made.
    std::function<void()> onSlowCall;
};

// A scriptable test object made with the member builder:
//   properties "label", "isEmpty", "nothing" (always nil), "URL", "raw" (raw: "raw value"),
//   mutable "level" (Int64) and "noteText" (optional String),
//   raw function "rawArgs" (gives the number of slots and the kinds of the first two),
//   functions "add(a, b)", "twice(n)", "getChildren(n)" (1 … n), "sum5(a, b, c, d, e)", "nothingAtAll()",
//   procedure "reset()" (level = 0), raw function "rawLevel()" (the receiver's level),
//   fallible "parse(text)" ("fail" throws a TestError, "boom" a std::runtime_error, "none" gives nothing,
//   otherwise the length) and fallible procedure "check(flag)" (false throws a TestError),
//   asynchronous "slowAdd(a, b)", "slowParse(text)" (fallible, as parse) and procedure "slowReset()".
class Gadget final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Gadget")

    explicit Gadget(std::string label = "gadget") : label(std::move(label)) {}

    LuaMembers luaMembers() const override;
    std::string luaDescription() const override { return "Gadget(" + label + ")"; }

    void count() const;
    std::optional<std::int64_t> parseOrNothing(const std::string& text) const;

    std::string label;
    std::int64_t level = 0;
    std::optional<std::string> noteText;
    std::shared_ptr<GadgetRecord> record = std::make_shared<GadgetRecord>();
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
