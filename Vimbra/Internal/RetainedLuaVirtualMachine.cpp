/*
 * Keeps a Lua thread from being collected while views of it exist: the host table holds the thread
 * under its own address, and the state's pins count the views per thread. Construction adds a pin
 * and destruction gives it back. Each view shares the StateLife, whose open flag is tested before
 * the state's data or a Lua stack is touched.
 */
#include "Vimbra/Internal/RetainedLuaVirtualMachine.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Vimbra/Internal/Proxies.h"

#include <lua.hpp>

namespace vimbra::Internal {

namespace {

void unpin(const StateLife& life, lua_State* thread) {
    StateData& data = *life.data;
    const auto found = data.pins.find(thread);
    // With two views of one thread, the first release takes the count from 2 to 1 and stops here;
    // the second reaches 0 and clears the entry.
    if (found == data.pins.end() || --found->second > 0)
        return;
    data.pins.erase(found);
    lua_State* main = life.mainThread;
    if (!lua_checkstack(main, 2))
        return;
    pushHostTable(main, data);
    lua_pushnil(main);
    lua_rawsetp(main, -2, thread);
    lua_pop(main, 1);
}

} // namespace

RetainedLuaVirtualMachine::RetainedLuaVirtualMachine(lua_State* state, std::shared_ptr<StateLife> life)
    : LuaVirtualMachineBase(state), m_life(std::move(life)) {
    if (!m_life || !m_life->open || !lua_checkstack(state, 3))
        return;
    StateData& data = *m_life->data;
    // Written every time: the host table may have been made anew since an earlier pin.
    pushHostTable(state, data);
    lua_pushthread(state);
    lua_rawsetp(state, -2, state);
    lua_pop(state, 1);
    ++data.pins[state];
    m_pinned = true;
}

RetainedLuaVirtualMachine::~RetainedLuaVirtualMachine() {
    if (!m_pinned || !m_life->open)
        return;
    // The queued block copies the life and the thread, since this view is gone when it runs.
    if (platform::MainQueue::isMainThread()) {
        unpin(*m_life, m_state);
        return;
    }
    // The state belongs to the main thread: unpin there, unless it has been closed by then.
    platform::MainQueue::shared().async([life = m_life, state = m_state] {
        if (life->open)
            unpin(*life, state);
    });
}

bool RetainedLuaVirtualMachine::isOpen() const {
    if (!m_pinned || !m_life->open)
        return false;
    // Off the main thread the Lua stack must not be touched, so the flags alone decide.
    if (!platform::MainQueue::isMainThread())
        return true;
    lua_State* main = m_life->mainThread;
    if (!lua_checkstack(main, 2))
        return false;
    pushHostTable(main, *m_life->data);
    lua_rawgetp(main, -1, m_state);
    // A missing entry reads as nil, for which lua_tothread gives null, so the comparison fails.
    const bool held = lua_tothread(main, -1) == m_state;
    lua_pop(main, 2);
    return held;
}

} // namespace vimbra::Internal
