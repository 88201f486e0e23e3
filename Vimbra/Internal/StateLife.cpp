/*
 * Maps each state's main thread to its shared life record in one process-wide table, guarded by a
 * mutex, so that the record can be found from any coroutine of the state.
 */
#include "Vimbra/Internal/StateLife.h"

#include <lua.hpp>
#include <mutex>
#include <unordered_map>

namespace vimbra::Internal {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<lua_State*, std::shared_ptr<StateLife>> states;
};

Registry& registry() {
    // Never destroyed: machines may outlive static destruction.
    static auto* instance = new Registry;
    return *instance;
}

lua_State* mainThreadOf(lua_State* L) {
    luaL_checkstack(L, 1, nullptr);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main;
}

} // namespace

std::shared_ptr<StateLife> StateLife::registerState(lua_State* mainThread) {
    auto life = std::make_shared<StateLife>();
    std::lock_guard lock(registry().mutex);
    registry().states[mainThread] = life;
    return life;
}

void StateLife::unregisterState(lua_State* mainThread) {
    std::lock_guard lock(registry().mutex);
    registry().states.erase(mainThread);
}

// The main thread is looked up before locking: the stack check in mainThreadOf may raise a Lua
// error, which must not leave the mutex held.
std::shared_ptr<StateLife> StateLife::find(lua_State* L) {
    lua_State* main = mainThreadOf(L);
    std::lock_guard lock(registry().mutex);
    const auto it = registry().states.find(main);
    // The pointer is copied under the lock, so the record outlives a later unregisterState.
    return it == registry().states.end() ? nullptr : it->second;
}

} // namespace vimbra::Internal
