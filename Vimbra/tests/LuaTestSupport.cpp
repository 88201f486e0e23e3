/*
 * Drives Lua chunks and host callbacks on a virtual machine and supplies the scriptable objects
 * that tests hand to them. The chunk helpers load text, run it protected and turn the outcome into
 * either collected values or an error text, leaving the machine's stack balanced. Snippets that
 * call asynchronous members go through a coroutine instead, which reports its outcome in a global
 * while the main queue is pumped. Counter and Gadget each build their member table once and share
 * it between instances, so the callbacks work on the object passed to them. Gadget also records
 * its host calls in a record that its copies share.
 */
#include "Vimbra/tests/LuaTestSupport.h"

#include "Platform/Dispatch/MainQueue.h"

#include <lua.hpp>

namespace vimbra::test {

lua_State* stateOf(LuaVirtualMachine& vm) {
    return dynamic_cast<LuaVirtualMachineBase&>(vm).state();
}

void exposeRawDebug(LuaVirtualMachine& vm) {
    lua_State* L = stateOf(vm);
    luaopen_debug(L);
    lua_setglobal(L, "rawdebug");
}

std::optional<std::string> runProtected(LuaVirtualMachine& vm,
                                        const std::function<void(LuaVirtualMachine&)>& body) {
    const int top = vm.getTop();
    // The closure holds body by reference, which is enough because it is called before this
    // function returns.
    vm.pushClosure([&body](LuaVirtualMachine& inner) {
        body(inner);
        return 0;
    });
    const InvocationResult result = vm.protectedCallClean(0, 0);
    std::optional<std::string> error;
    if (std::holds_alternative<CallError>(result))
        error = vm.collect().description();
    EXPECT_EQ(vm.getTop(), top);
    return error;
}

ChunkResult runChunk(LuaVirtualMachine& vm, const std::string& code) {
    ChunkResult out;
    const LoadResult loaded = vm.loadString(code, "=test");
    if (const auto* error = std::get_if<LoadError>(&loaded)) {
        vm.pop();
        out.error = error->message;
        return out;
    }
    const CollectedInvocationResult result = vm.safeCallCollect(0, -1);
    if (const auto* success = std::get_if<CollectedSuccess>(&result))
        out.values = success->values;
    else
        out.error = std::get<CollectedError>(result).value.description();
    return out;
}

ChunkResult runInCoroutine(LuaVirtualMachine& vm, const std::string& code,
                           std::chrono::milliseconds timeout) {
    ChunkResult out;
    // table.pack keeps the count in n, so nil results survive, and pcall puts its status first:
    // 'return 3, nil' ends up as {true, 3, nil, n = 3}. The line break before 'end' keeps a
    // trailing -- comment in the code from swallowing it.
    const LoadResult loaded =
        vm.loadString("__outcome = table.pack(pcall(function() " + code + "\nend))", "=test");
    if (const auto* error = std::get_if<LoadError>(&loaded)) {
        vm.pop();
        out.error = error->message;
        return out;
    }
    vm.setGlobal("__body");
    {
        auto co = vm.newThread();
        co->fetchGlobal("__body");
        // Errors of the snippet itself are caught by its pcall and arrive through __outcome; a
        // CallError here comes from outside that pcall.
        const ResumeResult started = co->resume(nullptr, 0);
        if (std::holds_alternative<CallError>(started))
            out.error = "the coroutine failed: " + co->getValue(-1).description();
        vm.pop(); // a suspended coroutine is kept by the member that waits
    }
    // After such a failure __outcome would stay nil and the wait below would use up the whole
    // timeout.
    if (out.error)
        return out;
    // Storing __outcome is the last thing the chunk does, so a value there means it has finished.
    // A snippet that never suspends has stored it already.
    const bool finished =
        platform::MainQueue::shared().runUntil([&] { return !vm.getGlobal("__outcome").isNull(); }, timeout);
    if (!finished) {
        out.error = "not finished";
        return out;
    }
    vm.fetchGlobal("__outcome");
    const std::int64_t count = *vm.getField(-1, "n").as<std::int64_t>();
    const bool ok = *vm.getElement(-1, 1).as<bool>();
    // Element 1 is the status, so results start at 2; for n = 3 two values are collected.
    for (std::int64_t i = 2; i <= count; ++i)
        out.values.push_back(vm.getElement(-1, i));
    vm.pop();
    // The global must be nil again, or the next run would take this outcome for its own.
    vm.pushNil();
    vm.setGlobal("__outcome");
    // pcall gives the error object as its second value, which is now the first one collected. The
    // values are then emptied so that a result holds values or an error, not both.
    if (!ok) {
        out.error = out.values.empty() ? std::string("nil") : out.values[0].description();
        out.values.clear();
    }
    return out;
}

std::string firstLine(const std::string& text) {
    // Without a line break find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find('\n'));
}

std::atomic<int>& LiveCount::value() {
    static std::atomic<int> count{0};
    return count;
}

LuaMembers Counter::luaMembers() const {
    static const LuaMembers members = [] {
        LuaMembersBuilder<Counter> builder;
        builder.addMutableProperty(
            "value", &Counter::value, [](Counter& self, std::int64_t value) { self.value = value; },
            std::nullopt);
        builder.addProperty("name", [](const Counter&) { return std::string("counter"); });
        builder.addFunction("add", false, std::nullopt, [](Counter& self, std::int64_t n) {
            self.value += n;
            return self.value;
        });
        builder.addFunction("fail", false, std::nullopt, [](const Counter&) -> std::int64_t {
            throw std::runtime_error("counter failed");
        });
        builder.addRawFunction("__eq", false, [](const Counter&, LuaVirtualMachine& vm) {
            auto a = vm.getWrappedValue<Counter>(1), b = vm.getWrappedValue<Counter>(2);
            vm.pushBool(a && b && a->value == b->value);
            return 1;
        });
        builder.addRawFunction("__add", false, [](const Counter&, LuaVirtualMachine& vm) {
            // Records the operand order: first * 1000 + second.
            auto side = [&](int index) -> std::int64_t {
                if (auto c = vm.getWrappedValue<Counter>(index))
                    return c->value;
                return *getCheck<std::int64_t>(vm, index);
            };
            // Counter(2) + 3 gives 2003 and 3 + Counter(2) gives 3002, so a swapped order shows in
            // the result.
            vm.pushInt(side(1) * 1000 + side(2));
            return 1;
        });
        // C++ division truncates toward zero: a value of -7 divided by 2 gives -3, where Lua's own
        // // gives -4.
        builder.addFunction("__idiv", false, std::nullopt,
                            [](const Counter& self, std::int64_t divisor) { return self.value / divisor; });
        builder.addFunction("__unm", false, std::nullopt, [](const Counter& self) { return -self.value; });
        builder.addFunction("__len", false, std::nullopt, [](const Counter&) { return std::int64_t(42); });
        builder.addRawFunction("__concat", false, [](const Counter&, LuaVirtualMachine& vm) {
            vm.pushString("concat");
            return 1;
        });
        builder.addFunction("__tostring", false, std::nullopt,
                            [](const Counter& self) { return "Counter " + std::to_string(self.value); });
        builder.addFunction("__index", false, std::nullopt,
                            [](const Counter&, std::int64_t key) { return key * 10; });
        return builder.build();
    }();
    return members;
}

void Gadget::count() const {
    ++record->calls;
    if (!platform::MainQueue::isMainThread())
        ++record->offMainThread;
}

std::optional<std::int64_t> Gadget::parseOrNothing(const std::string& text) const {
    count();
    if (text == "fail")
        throw TestError("test", 7, "cannot parse " + text);
    if (text == "boom")
        throw std::runtime_error("boom");
    if (text == "none")
        return std::nullopt;
    return static_cast<std::int64_t>(text.size());
}

LuaMembers Gadget::luaMembers() const {
    static const LuaMembers members = [] {
        LuaMembersBuilder<Gadget> builder;
        builder.addProperty("label", &Gadget::label);
        builder.addProperty("isEmpty", [](const Gadget& self) { return self.label.empty(); });
        builder.addProperty("nothing", [](const Gadget&) { return std::optional<std::string>(); });
        builder.addProperty("URL", [](const Gadget& self) { return "gadget://" + self.label; });
        builder.addRawProperty("raw",
                               [](const Gadget&, LuaVirtualMachine& vm) { vm.pushString("raw value"); });
        builder.addMutableProperty(
            "level", &Gadget::level, [](Gadget& self, std::int64_t value) { self.level = value; },
            std::nullopt);
        // The optional parameter lets a script assign nil to clear the note; level takes no nil.
        builder.addMutableProperty(
            "noteText", &Gadget::noteText,
            [](Gadget& self, std::optional<std::string> value) { self.noteText = std::move(value); },
            std::nullopt);
        builder.addRawFunction("rawArgs", false, [](const Gadget&, LuaVirtualMachine& vm) {
            vm.pushString(std::to_string(vm.getTop()) + ":" + std::string(rawValue(vm.getType(1))) + "," +
                          std::string(rawValue(vm.getType(2))));
            return 1;
        });
        builder.addRawFunction("rawLevel", false, [](const Gadget& self, LuaVirtualMachine& vm) {
            vm.pushInt(self.level);
            return 1;
        });
        builder.addFunction("add", false, std::nullopt,
                            [](const Gadget& self, std::int64_t a, std::int64_t b) {
                                self.count();
                                return a + b;
                            });
        builder.addFunction("twice", false, std::nullopt, [](const Gadget& self, std::int64_t n) {
            self.count();
            return 2 * n;
        });
        builder.addFunction("getChildren", false, std::nullopt, [](const Gadget& self, std::int64_t n) {
            self.count();
            std::vector<std::int64_t> children;
            for (std::int64_t i = 1; i <= n; ++i)
                children.push_back(i);
            return children;
        });
        builder.addFunction("sum5", false, std::nullopt,
                            [](const Gadget& self, std::int64_t a, std::int64_t b, std::int64_t c,
                               std::int64_t d, std::int64_t e) {
                                self.count();
                                return a + b + c + d + e;
                            });
        // An empty optional still gives the script one nil, whereas a void function such as reset
        // gives no result at all.
        builder.addFunction("nothingAtAll", false, std::nullopt, [](const Gadget& self) {
            self.count();
            return std::optional<std::int64_t>();
        });
        builder.addFunction("reset", false, std::nullopt, [](Gadget& self) {
            self.count();
            self.level = 0;
        });
        // A fallible function gives the script the error first and the value second: parse('abcd')
        // gives nil and 4.
        builder.addFunction("parse", false, std::nullopt, fallible, &Gadget::parseOrNothing);
        builder.addFunction("check", false, std::nullopt, fallible, [](const Gadget& self, bool flag) {
            self.count();
            if (!flag)
                throw TestError("test", 8, "check failed");
        });
        builder.addFunction("slowAdd", true, std::nullopt,
                            [](const Gadget& self, std::int64_t a, std::int64_t b) {
                                // An empty std::function throws when called, hence the test. The
                                // hook runs before the call is counted, so a hook that blocks
                                // holds back the count too.
                                if (self.record->onSlowCall)
                                    self.record->onSlowCall();
                                self.count();
                                return a + b;
                            });
        builder.addFunction("slowParse", true, std::nullopt, fallible,
                            [](const Gadget& self, const std::string& text) {
                                // The counting is left to parseOrNothing; counting here too would
                                // record each call twice.
                                if (self.record->onSlowCall)
                                    self.record->onSlowCall();
                                return self.parseOrNothing(text);
                            });
        builder.addFunction("slowReset", true, std::nullopt, [](Gadget& self) {
            if (self.record->onSlowCall)
                self.record->onSlowCall();
            self.count();
            self.level = 0;
        });
        return builder.build();
    }();
    return members;
}

std::string chunkOutcome(lua_State* L, const std::string& code) {
    const int top = lua_gettop(L);
    // The chunk runs only if it loaded; a failure of either step leaves one error value on top.
    if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        // luaL_tolstring also turns error values that are not strings into text and pushes it; the
        // text is copied before settop drops both.
        std::string text = "error: " + std::string(luaL_tolstring(L, -1, nullptr));
        lua_settop(L, top);
        return text;
    }
    std::string text;
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
        text += std::string(lua_typename(L, lua_type(L, i))) + ":" + luaL_tolstring(L, i, nullptr) + "|";
        // Drops the string luaL_tolstring pushed; left there, it would raise the top on each pass
        // and the loop would never end.
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return text;
}

} // namespace vimbra::test
