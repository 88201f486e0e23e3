// A host function member called from Lua 1,000,000 times, beside the same work as a bare lua_CFunction.
//
// The member takes the steps that the member invocation takes for a two-argument method:
// argument count, receiver slot, each argument read with getValue and converted, the host call, the result
// converted to a Lua value and pushed. Variants: the function read once and called with the object as its
// first argument (the figure the target is about), a bare host closure through the machine interface,
// and obj:add(...) with the member looked up on every
// call (a new Lua function per lookup).
#include "BenchRatio.h"
#include "Ostrel/values/LuaValues.h"
#include "Vimbra/LuaVirtualMachineBase.h"
#include "Vimbra/LuaVirtualMachineFactory.h"

#include <cstdlib>
#include <lua.hpp>
#include <string>

namespace {

using namespace ostrel;

constexpr int kCalls = 1'000'000;

// --- The member ----------------------------------------------------------------------------------------

class AddMember final : public FunctionMember {
public:
    explicit AddMember(std::function<std::int64_t(std::int64_t, std::int64_t)> fn) : m_fn(std::move(fn)) {}
    const std::string& name() const override { return m_name; }
    bool isAsync() const override { return false; }

    void push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>& receiver) const override {
        vm.pushClosure([fn = m_fn, receiver](LuaVirtualMachine& call) -> std::int32_t {
            constexpr std::int32_t n = 2;
            const bool isMethod = receiver != nullptr;
            const std::int32_t count = call.getTop() - (isMethod ? 1 : 0);
            if (count != n)
                call.raiseError(AnyLuaValue("Unexpected argument count for 'add()'"));
            if (isMethod && !call.isUserValue(-(n + 1)))
                call.raiseError(AnyLuaValue("Receiver is not passed for 'add()'"));
            const auto a = call.getValue(1 - n - 1).as<std::int64_t>();
            const auto b = call.getValue(2 - n - 1).as<std::int64_t>();
            if (!a || !b)
                call.raiseError(AnyLuaValue("Unexpected argument type for 'add()'"));
            // The result type is known statically: pushed through its own conversion.
            ostrel::push(call, fn(*a, *b));
            return 1;
        });
    }

private:
    std::string m_name = "add";
    std::function<std::int64_t(std::int64_t, std::int64_t)> m_fn;
};

class Adder final : public LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("Adder")

    LuaMembers luaMembers() const override {
        static const LuaMembers members = [] {
            LuaMembers::Map map;
            map.emplace("add",
                        [](const std::shared_ptr<LuaUserValue>& receiver,
                           LuaVirtualMachine& vm) -> std::shared_ptr<Member> {
                            auto self = std::dynamic_pointer_cast<Adder>(receiver);
                            if (!self)
                                vm.raiseError(AnyLuaValue("Unexpected receiver type: expected Adder"));
                            return std::make_shared<AddMember>(
                                [self](std::int64_t a, std::int64_t b) { return self->add(a, b); });
                        });
            return LuaMembers(std::move(map));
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
