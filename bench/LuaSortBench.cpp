// table.sort as plug-ins get it (the host's form, which watches the time limit) beside the sort of the Lua
// library the program links, on the same lists: 1,000,000 integers, the same with an order function written
// in Lua, and 100,000 texts.
//
// Two baselines: the library's sort in a plain state of its own (as the stand-alone interpreter runs it),
// and the library's sort called in the host's state, with the host's count hook, so that only the sort
// differs.
#include "Platform/Dispatch/MainQueue.h"
#include "Vimbra/LuaVirtualMachineBase.h"
#include "Vimbra/LuaVirtualMachineFactory.h"
#include "bench/BenchRatio.h"

#include <cstdlib>
#include <lua.hpp>
#include <memory>
#include <string>

namespace {

using namespace ostrel;

// Defines makeList(kind) (a new list, the same in every state) and the sorting functions sortPlain(list),
// sortWith(list) and sortTexts(list), each calling the global librarySort or table.sort.
constexpr const char* kSetUp = R"lua(
    function makeList(kind)
        local list, x = {}, 12345
        local n = kind == 'texts' and 100000 or 1000000
        for i = 1, n do
            x = (x * 1103515245 + 12345) % 2147483648
            list[i] = kind == 'texts' and string.format('entry %d', x) or x
        end
        return list
    end
    local function before(a, b) return a < b end
    function sortNumbers(sort, list) sort(list) end
    function sortWithFunction(sort, list) sort(list, before) end
    function sortTexts(sort, list) sort(list) end
)lua";

void check(lua_State* L, int status) {
    if (status != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        std::abort();
    }
}

// A state and the way the benchmark calls into it.
class Sorter {
public:
    virtual ~Sorter() = default;
    virtual lua_State* state() = 0;
    // Calls the global function name(sort, list) where sort is the global sortName and list the global
    // "list"; a host state is called as the host calls plug-ins (with the time limit running).
    virtual void call(const char* name, const char* sortName) = 0;

    void prepare(const char* kind) {
        lua_State* L = state();
        lua_getglobal(L, "makeList");
        lua_pushstring(L, kind);
        check(L, lua_pcall(L, 1, 1, 0));
        lua_setglobal(L, "list");
    }
};

class PlainSorter final : public Sorter {
public:
    PlainSorter() : m_state(luaL_newstate()) {
        luaL_openlibs(m_state);
        check(m_state, luaL_dostring(m_state, kSetUp));
        lua_getglobal(m_state, "table");
        lua_getfield(m_state, -1, "sort");
        lua_setglobal(m_state, "librarySort");
        lua_pop(m_state, 1);
    }
    ~PlainSorter() override { lua_close(m_state); }
    lua_State* state() override { return m_state; }
    void call(const char* name, const char* sortName) override {
        lua_getglobal(m_state, name);
        lua_getglobal(m_state, sortName);
        lua_getglobal(m_state, "list");
        check(m_state, lua_pcall(m_state, 2, 0, 0));
    }

private:
    lua_State* m_state;
};

class HostSorter final : public Sorter {
public:
    HostSorter() : m_vm(vimbra::makeLuaVirtualMachine(true)) {
        lua_State* L = state();
        check(L, luaL_dostring(L, kSetUp));
        // The library's own sort, taken from a plain state: the same C function works in any state.
        lua_State* plain = luaL_newstate();
        luaL_openlibs(plain);
        lua_getglobal(plain, "table");
        lua_getfield(plain, -1, "sort");
        lua_pushcfunction(L, lua_tocfunction(plain, -1));
        lua_setglobal(L, "librarySort");
        lua_close(plain);
        lua_getglobal(L, "table");
        lua_getfield(L, -1, "sort");
        lua_setglobal(L, "hostSort");
        lua_pop(L, 1);
    }
    lua_State* state() override { return dynamic_cast<vimbra::LuaVirtualMachineBase&>(*m_vm).state(); }
    void call(const char* name, const char* sortName) override {
        m_vm->fetchGlobal(name);
        m_vm->fetchGlobal(sortName);
        m_vm->fetchGlobal("list");
        if (!std::holds_alternative<CollectedSuccess>(m_vm->safeCallCollect(2, 0)))
            std::abort();
    }

private:
    std::shared_ptr<LuaVirtualMachine> m_vm;
};

void run(benchmark::State& state, Sorter& sorter, const char* kind, const char* function,
         const char* sortName) {
    for (auto _ : state) {
        state.PauseTiming();
        sorter.prepare(kind);
        state.ResumeTiming();
        sorter.call(function, sortName);
    }
}

void LibrarySortNumbers(benchmark::State& state) {
    PlainSorter sorter;
    run(state, sorter, "numbers", "sortNumbers", "librarySort");
}
void LibrarySortNumbersInHostState(benchmark::State& state) {
    HostSorter sorter;
    run(state, sorter, "numbers", "sortNumbers", "librarySort");
}
void HostSortNumbers(benchmark::State& state) {
    HostSorter sorter;
    run(state, sorter, "numbers", "sortNumbers", "hostSort");
}

void LibrarySortWithFunction(benchmark::State& state) {
    PlainSorter sorter;
    run(state, sorter, "numbers", "sortWithFunction", "librarySort");
}
void LibrarySortWithFunctionInHostState(benchmark::State& state) {
    HostSorter sorter;
    run(state, sorter, "numbers", "sortWithFunction", "librarySort");
}
void HostSortWithFunction(benchmark::State& state) {
    HostSorter sorter;
    run(state, sorter, "numbers", "sortWithFunction", "hostSort");
}

void LibrarySortTexts(benchmark::State& state) {
    PlainSorter sorter;
    run(state, sorter, "texts", "sortTexts", "librarySort");
}
void LibrarySortTextsInHostState(benchmark::State& state) {
    HostSorter sorter;
    run(state, sorter, "texts", "sortTexts", "librarySort");
}
void HostSortTexts(benchmark::State& state) {
    HostSorter sorter;
    run(state, sorter, "texts", "sortTexts", "hostSort");
}

} // namespace

BENCHMARK(LibrarySortNumbers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LibrarySortNumbersInHostState)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HostSortNumbers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LibrarySortWithFunction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LibrarySortWithFunctionInHostState)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HostSortWithFunction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LibrarySortTexts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LibrarySortTextsInHostState)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HostSortTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // The host's calls run with the time limit, as on the application's main thread.
    platform::MainQueue::recordMainThread();
    // Target: every Host… at most 1.2 times its Library… baselines (time).
    return bench::runWithRatios(argc, argv,
                                {{"HostSortNumbers", "LibrarySortNumbers", 1.2},
                                 {"HostSortNumbers", "LibrarySortNumbersInHostState", 1.2},
                                 {"HostSortWithFunction", "LibrarySortWithFunction", 1.2},
                                 {"HostSortWithFunction", "LibrarySortWithFunctionInHostState", 1.2},
                                 {"HostSortTexts", "LibrarySortTexts", 1.2},
                                 {"HostSortTexts", "LibrarySortTextsInHostState", 1.2}});
}
