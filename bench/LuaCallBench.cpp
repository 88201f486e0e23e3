// The forms in which scripts use host objects, 1,000,000 times each, beside two baselines measured in the
// same run: a bare lua_CFunction, and a conventional binding (a userdata whose metatable's __index is a
// method table, each method checking its receiver with luaL_checkudata).
//
// Forms: o:add(s, 1) (a method call as scripts write it), o.level (a property read) and o.level = i (a
// property write) on an object whose type is built with LuaMembersBuilder.
#include "Ostrel/values/LuaValues.h"
#include "Vimbra/LuaVirtualMachineBase.h"
#include "Vimbra/LuaVirtualMachineFactory.h"
#include "bench/BenchRatio.h"

#include <cstdlib>
#include <lua.hpp>
#include <string>

namespace {

using namespace ostrel;

// Also the result each script must return, since every loop adds 1 to its sum per turn.
constexpr int kCalls = 1'000'000;

// --- The host object ------------------------------------------------------------------------------------

class Adder final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Adder")

    LuaMembers luaMembers() const override {
        // The table is built on the first call and kept; later calls hand out the same members
        // without running the builder again.
        static const LuaMembers members = [] {
            LuaMembersBuilder<Adder> builder;
            builder.addFunction("add", false, std::nullopt, &Adder::add);
            builder.addMutableProperty(
                "level", [](const Adder& self) { return self.level; },
                [](Adder& self, std::int64_t value) { self.level = value; }, std::nullopt);
            return builder.build();
        }();
        return members;
    }

    // Uses nothing of the object, so the time measured is nearly all the way from Lua into the
    // method and back.
    std::int64_t add(std::int64_t a, std::int64_t b) const { return a + b; }

    // Must start at 1: the property read loop sums it N times and runLoop() expects exactly N.
    std::int64_t level = 1;
};

// --- The baselines --------------------------------------------------------------------------------------

int bareAdd(lua_State* L) {
    // Called as f(s, 1), without a receiver, so the numbers are arguments 1 and 2.
    const lua_Integer a = luaL_checkinteger(L, 1);
    const lua_Integer b = luaL_checkinteger(L, 2);
    lua_pushinteger(L, a + b);
    return 1;
}

// The registry key of the metatable; creating it and checking a receiver must use the same name,
// or each call raises an error.
constexpr const char* kConventionalName = "Bench.Conventional";

struct Conventional {
    lua_Integer level;
};

int conventionalAdd(lua_State* L) {
    // o:add(s, 1) passes o as argument 1 and moves the numbers to 2 and 3. The returned pointer
    // isn't needed; the call is here for its check, which raises a Lua error for any other
    // receiver.
    luaL_checkudata(L, 1, kConventionalName);
    const lua_Integer a = luaL_checkinteger(L, 2);
    const lua_Integer b = luaL_checkinteger(L, 3);
    lua_pushinteger(L, a + b);
    return 1;
}

// Leaves one new userdata on the stack. The struct lives in memory that Lua owns and has nothing
// to destroy, so no __gc is needed.
void pushConventional(lua_State* L) {
    auto* object = static_cast<Conventional*>(lua_newuserdatauv(L, sizeof(Conventional), 0));
    object->level = 1;
    // Pushes the metatable whether or not it existed, and returns true only when it is new. So the
    // methods are filled in once, and lua_setmetatable below finds its table either way.
    if (luaL_newmetatable(L, kConventionalName)) {
        lua_newtable(L);
        lua_pushcfunction(L, conventionalAdd);
        // The stack is now userdata, metatable, method table, function. This call pops the
        // function into the method table, and the next pops the method table into the metatable as
        // __index.
        lua_setfield(L, -2, "add");
        lua_setfield(L, -2, "__index");
    }
    lua_setmetatable(L, -2);
}

// --- Running --------------------------------------------------------------------------------------------

void runLoop(LuaVirtualMachine& vm, const std::string& loop, benchmark::State& state) {
    // The chunk's "..." receives the pushed count as N. N and s are Lua locals, so the loop spends
    // no time on global lookups for them.
    const std::string code = "local N = ... local s = 0 " + loop + " return s";
    for (auto _ : state) {
        // Loaded again for every iteration, because a call takes the function off the stack.
        // Compiling one line is timed too, but weighs little beside a million turns.
        if (!std::holds_alternative<LoadSuccess>(vm.loadString(code, "=bench")))
            std::abort();
        vm.pushInt(kCalls);
        const CollectedInvocationResult result = vm.safeCallCollect(1, 1);
        const auto* success = std::get_if<CollectedSuccess>(&result);
        // The value is read only after the call is known to have succeeded. A wrong sum ends the
        // benchmark with an error instead of reporting a time for work that wasn't done.
        if (!success || success->values.at(0).as<std::int64_t>() != kCalls) {
            state.SkipWithError("wrong result");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// Each benchmark gets a machine of its own with all three globals, so the level changed by
// PropertyWrite can't reach PropertyRead.
std::shared_ptr<LuaVirtualMachine> machine() {
    auto vm = vimbra::makeLuaVirtualMachine(true);
    // The cast is to a reference, so a machine of another type throws std::bad_cast here.
    lua_State* L = dynamic_cast<vimbra::LuaVirtualMachineBase&>(*vm).state();
    lua_pushcfunction(L, bareAdd);
    lua_setglobal(L, "bareAdd");
    pushConventional(L);
    lua_setglobal(L, "conventional");
    vm->push(Adder());
    vm->setGlobal("adder");
    return vm;
}

void BareCFunction(benchmark::State& state) {
    // The temporary machine lives until the end of the full expression, so it outlasts runLoop(),
    // and making it is outside the timed loop. Copying the global into a local keeps its look-up
    // out of the loop.
    runLoop(*machine(), "local f = bareAdd for i = 1, N do s = f(s, 1) end", state);
}

void ConventionalMethodCall(benchmark::State& state) {
    runLoop(*machine(), "local o = conventional for i = 1, N do s = o:add(s, 1) end", state);
}

void MethodCall(benchmark::State& state) {
    runLoop(*machine(), "local o = adder for i = 1, N do s = o:add(s, 1) end", state);
}

void PropertyRead(benchmark::State& state) {
    runLoop(*machine(), "local o = adder for i = 1, N do s = s + o.level end", state);
}

void PropertyWrite(benchmark::State& state) {
    // The addition has no part in the write; it brings s to N for the check in runLoop(), and its
    // small cost is in the time.
    runLoop(*machine(), "local o = adder for i = 1, N do o.level = i; s = s + 1 end", state);
}

} // namespace

// The count is fixed at three iterations, thus 3,000,000 calls for each form.
BENCHMARK(BareCFunction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ConventionalMethodCall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MethodCall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PropertyRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PropertyWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // Target: MethodCall at most 1.5 times ConventionalMethodCall (CPU time).
    return bench::runWithRatios(argc, argv,
                                {{"MethodCall", "ConventionalMethodCall"},
                                 {"MethodCall", "BareCFunction"},
                                 {"ConventionalMethodCall", "BareCFunction"},
                                 {"PropertyRead", "ConventionalMethodCall"},
                                 {"PropertyWrite", "ConventionalMethodCall"}});
}
