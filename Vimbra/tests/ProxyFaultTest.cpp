// Mend of "proxies that scripts can free or forge": scripts can call a proxy metatable's __gc themselves,
// and the library's own debug library (rawdebug here; plug-ins get a narrower one) gives the metatable to a
// userdata that is not a proxy or a proxy to a host function. Release is idempotent and every use checks
// for a live proxy of the right kind: a metamethod raises "Invalid proxy object" and a host read gives no
// value, never a crash. Without the mend each of these tests reads freed or foreign memory (and fails under
// the sanitizers, or crashes).
#include "Vimbra/tests/LuaTestSupport.h"

#include <cstring>

namespace vimbra::test {
namespace {

class ProxyFaultTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        exposeRawDebug(*vm);
    }
    std::string errorOf(const std::string& code) {
        const auto result = runChunk(*vm, code);
        return result.error ? firstLine(*result.error) : std::string("no error");
    }
};

TEST_F(ProxyFaultTest, ReleasedByTheScriptThenUsed) {
    auto counter = std::make_shared<Counter>(5);
    std::weak_ptr<Counter> watch = counter;
    vm->push(counter);
    vm->setGlobal("c");
    counter.reset();
    EXPECT_EQ(errorOf("debug.getmetatable(c).__gc(c)"), "no error");
    EXPECT_TRUE(watch.expired()); // the host object went with the released cell
    EXPECT_EQ(errorOf("debug.getmetatable(c).__gc(c)"), "no error"); // idempotent
    EXPECT_EQ(errorOf("return c.value"), "Invalid proxy object");
    EXPECT_EQ(errorOf("c.value = 1"), "Invalid proxy object");
    EXPECT_EQ(errorOf("return c:add(1)"), "Invalid proxy object");
    EXPECT_EQ(errorOf("return c + 1"), "Invalid proxy object");
    EXPECT_EQ(errorOf("return 1 + c"), "Invalid proxy object");
    EXPECT_EQ(errorOf("return c == c"), "no error"); // primitive equality: no metamethod runs
    EXPECT_EQ(errorOf("return #c"), "Invalid proxy object");
    EXPECT_EQ(errorOf("return tostring(c)"), "Invalid proxy object");
    // Reading it from the host never fails: the dead proxy is no host object, just a userdata.
    vm->fetchGlobal("c");
    EXPECT_EQ(vm->getUserValue(-1), nullptr);
    EXPECT_FALSE(vm->isUserValue(-1));
    EXPECT_TRUE(vm->getValue(-1).as<LuaUserData>());
    vm->pop();
    // The collector's own release later is harmless.
    EXPECT_EQ(errorOf("c = nil; collectgarbage(); collectgarbage()"), "no error");
}

TEST_F(ProxyFaultTest, MethodReadBeforeTheReleaseWorksOnLiveObjects) {
    vm->push(Counter(5));
    vm->setGlobal("c");
    vm->push(Counter(7));
    vm->setGlobal("d");
    // A method is one function for every object of its type: it outlives the released proxy, works on a
    // live one and refuses the released one, which is no host object any more.
    const auto result =
        runChunk(*vm, "local add = c.add; debug.getmetatable(c).__gc(c); collectgarbage(); return add(d, 1)");
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.values.at(0).as<std::int64_t>(), 8);
    EXPECT_EQ(errorOf("local add = d.add; return add(c, 1)"),
              "Unexpected receiver type for 'add()': expected a host object, got userdata");
    EXPECT_EQ(errorOf("return c.add"), "Invalid proxy object");
}

TEST_F(ProxyFaultTest, ForeignUserdataWithTheProxyMetatable) {
    vm->push(Counter(5));
    vm->setGlobal("c");
    // Host userdata whose content is not a proxy's, one of them of a proxy's size.
    for (const char* name : {"junk", "small"}) {
        const std::size_t size = std::string_view(name) == "junk" ? 2 * sizeof(void*) : sizeof(void*);
        void* block = vm->newUserData(size);
        std::memset(block, 0xAB, size);
        vm->setGlobal(name);
    }
    EXPECT_EQ(errorOf("rawdebug.setmetatable(small, rawdebug.getmetatable(c)); return small.value"),
              "Invalid proxy object");
    EXPECT_EQ(errorOf("rawdebug.setmetatable(junk, rawdebug.getmetatable(c)); return junk.value"),
              "Invalid proxy object");
    EXPECT_EQ(errorOf("return junk + 1"), "Invalid proxy object");
    EXPECT_EQ(errorOf("return tostring(junk)"), "Invalid proxy object");
    EXPECT_EQ(errorOf("debug.getmetatable(junk).__gc(junk)"), "no error"); // nothing to release
    // A file handle of the io library.
    EXPECT_EQ(
        errorOf("local f = io.tmpfile(); rawdebug.setmetatable(f, rawdebug.getmetatable(c)); return f.value"),
        "Invalid proxy object");
    // Both die with the collector, which must not free what they hold.
    EXPECT_EQ(errorOf("junk = nil; small = nil; collectgarbage(); collectgarbage()"), "no error");
}

TEST_F(ProxyFaultTest, ProxiesOfTheOtherKind) {
    vm->push(Counter(5));
    vm->setGlobal("c");
    vm->pushClosure([](LuaVirtualMachine& inner) {
        inner.pushInt(1);
        return 1;
    });
    vm->setGlobal("f");
    // A closure proxy given the wrapper metatable.
    EXPECT_EQ(
        errorOf("local _, u = rawdebug.getupvalue(f, 1); rawdebug.setmetatable(u, rawdebug.getmetatable(c)); "
                "return u.value"),
        "Invalid proxy object");
    const auto forged = runChunk(*vm, "local _, u = rawdebug.getupvalue(f, 1); return u");
    ASSERT_FALSE(forged.error) << *forged.error;
    EXPECT_TRUE(forged.values.at(0).as<LuaUserData>());

    // A wrapper proxy put in place of a closure's proxy.
    vm->pushClosure([](LuaVirtualMachine& inner) {
        inner.pushInt(2);
        return 1;
    });
    vm->setGlobal("g");
    EXPECT_EQ(errorOf("rawdebug.setupvalue(g, 1, c); return g()"), "Invalid proxy object");
    EXPECT_EQ(errorOf("rawdebug.setupvalue(g, 1, 'text'); return g()"), "Invalid proxy object");
}

TEST_F(ProxyFaultTest, ClosureProxyReleasedByTheScript) {
    vm->pushClosure([text = std::string("still here")](LuaVirtualMachine& inner) {
        inner.pushString(text);
        return 1;
    });
    vm->setGlobal("f");
    EXPECT_EQ(errorOf("local _, u = rawdebug.getupvalue(f, 1); debug.getmetatable(u).__gc(u); "
                      "debug.getmetatable(u).__gc(u)"),
              "no error");
    EXPECT_EQ(errorOf("return f()"), "Invalid proxy object");
}

// The closure is released while it runs: the call keeps its own reference, so what the closure holds
// stays valid until it returns.
TEST_F(ProxyFaultTest, ClosureReleasedDuringItsOwnCall) {
    vm->pushClosure(
        [text = std::string("captured text that must outlive the release")](LuaVirtualMachine& inner) {
            inner.pushValue(1);
            inner.call(0, 0);
            inner.pushString(text);
            return 1;
        });
    vm->setGlobal("f");
    const auto result = runChunk(*vm, R"(
        return f(function()
            local _, u = rawdebug.getupvalue(f, 1)
            debug.getmetatable(u).__gc(u)
            collectgarbage()
        end)
    )");
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.values.at(0).as<std::string>(), "captured text that must outlive the release");
}

TEST_F(ProxyFaultTest, MetamethodsCalledWithoutAProxy) {
    vm->push(Counter(5));
    vm->setGlobal("c");
    EXPECT_EQ(errorOf("return debug.getmetatable(c).__index({}, 'value')"), "Invalid proxy object");
    EXPECT_EQ(errorOf("return debug.getmetatable(c).__index()"), "Invalid proxy object");
    EXPECT_EQ(errorOf("return debug.getmetatable(c).__newindex(1, 'value', 2)"), "Invalid proxy object");
    EXPECT_EQ(errorOf("return debug.getmetatable(c).__add(1, 2)"), "Invalid proxy object");
    EXPECT_EQ(errorOf("return debug.getmetatable(c).__len('x')"), "Invalid proxy object");
    EXPECT_EQ(errorOf("return debug.getmetatable(c).__tostring(io.stdout)"), "Invalid proxy object");
    EXPECT_EQ(errorOf("debug.getmetatable(c).__gc({}); debug.getmetatable(c).__gc(); "
                      "debug.getmetatable(c).__gc(io.stdout)"),
              "no error");
    EXPECT_EQ(errorOf("return c.value"), "no error");
}

} // namespace
} // namespace vimbra::test
