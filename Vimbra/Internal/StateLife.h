#pragma once

#include <atomic>

struct lua_State;

namespace vimbra::Internal {

struct StateData;

// Whether an interpreter state made by the factory is still open, shared by the owning machine and every
// retained view. Cleared the moment closing starts, before any finaliser runs; the fields below it are
// valid only while it is set. Host-side: no script can reach or change it.
struct StateLife {
    StateLife(lua_State* mainThread, StateData* data) : mainThread(mainThread), data(data) {}

    std::atomic<bool> open{true};
    lua_State* const mainThread;
    StateData* const data;
};

} // namespace vimbra::Internal
