// A host function member called from Lua 1,000,000 times, beside the same work as a bare lua_CFunction.
//
// The member is a two-argument method added with LuaMembersBuilder; each call takes the whole member
// invocation: argument count, receiver slot, each argument converted, the host call, the result pushed.
// Variants: the function read once and called with the object as its first argument (the figure the
// target is about), a bare host closure through the machine interface, and obj:add(...) with the member
// looked up on every call (a new Lua function per lookup).
#include "Ostrel/values/LuaValues.h"
#include "Vimbra/LuaVirtualMachineBase.h"
#include "Vimbra/LuaVirtualMachineFactory.h"
#include "bench/BenchRatio.h"

#include <cstdlib>
#include <lua.hpp>
#include <string>

namespace {

using namespace ostrel;

constexpr int kCalls = 1'000'000;

// --- The member ----------------------------------------------------------------------------------------

class Adder final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Adder")

    LuaMembers luaMembers() const override {
        static const LuaMembers members = [] {
            LuaMembersBuilder<Adder> builder;
            builder.addFunction("add", false, std::nullopt, &Adder::add);
            return builder.build();
        }();
        return members;
    }

    std::int64_t add(std::int64_t a, std::int64_t b) const { return a + b; }
};

// --- The baseline --------------------------------------------------------------------------------------

int bareAdd(lua_State* L) {
    const lua_Integer a = luaL_checkinteger(L, 1);
    const lua_Integer b = luaL_checkinteger(L, 2);
    lua_pushinteger(L, a + b);
    return 1;
}

// --- Running ------------------------------------------------------------------------------------------

void runLoop(LuaVirtualMachine& vm, const std::string& loop, benchmark::State& state) {
    const std::string code = "local N = ... local s = 0 " + loop + " return s";
    for (auto _ : state) {
        if (!std::holds_alternative<LoadSuccess>(vm.loadString(code, "=bench")))
            std::abort();
        vm.pushInt(kCalls);
        const CollectedInvocationResult result = vm.safeCallCollect(1, 1);
        const auto* success = std::get_if<CollectedSuccess>(&result);
        if (!success || success->values.at(0).as<std::int64_t>() != kCalls) {
            state.SkipWithError("wrong result");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

std::shared_ptr<LuaVirtualMachine> machineWithFunctions() {
    auto vm = vimbra::makeLuaVirtualMachine(true);
    lua_State* L = dynamic_cast<vimbra::LuaVirtualMachineBase&>(*vm).state();
    lua_pushcfunction(L, bareAdd);
    lua_setglobal(L, "bareAdd");
    vm->push(Adder());
    vm->setGlobal("adder");
    vm->pushClosure([](LuaVirtualMachine& call) {
        call.pushInt(*call.getInt(1) + *call.getInt(2));
        return 1;
    });
    vm->setGlobal("closureAdd");
    return vm;
}

void BareCFunction(benchmark::State& state) {
    auto vm = machineWithFunctions();
    runLoop(*vm, "local f = bareAdd for i = 1, N do s = f(s, 1) end", state);
}

void HostFunctionMember(benchmark::State& state) {
    auto vm = machineWithFunctions();
    runLoop(*vm, "local o = adder local f = o.add for i = 1, N do s = f(o, s, 1) end", state);
}

void HostMethodLookupEachCall(benchmark::State& state) {
    auto vm = machineWithFunctions();
    runLoop(*vm, "local o = adder for i = 1, N do s = o:add(s, 1) end", state);
}

void HostClosure(benchmark::State& state) {
    auto vm = machineWithFunctions();
    runLoop(*vm, "local f = closureAdd for i = 1, N do s = f(s, 1) end", state);
}

} // namespace

BENCHMARK(BareCFunction)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(HostFunctionMember)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(HostClosure)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(HostMethodLookupEachCall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    // Target: HostFunctionMember under 3 times the bare lua_CFunction.
    return bench::runWithRatios(argc, argv,
                                {{"HostFunctionMember", "BareCFunction"},
                                 {"HostClosure", "BareCFunction"},
                                 {"HostMethodLookupEachCall", "BareCFunction"}});
}
