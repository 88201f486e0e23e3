#pragma once

#include <atomic>
#include <memory>

struct lua_State;

namespace vimbra::Internal {

// Whether an interpreter state made by the factory is still open. The owning machine registers its state
// and marks it closed before closing it; retained views hold the token.
struct StateLife {
    std::atomic<bool> open{true};

    static std::shared_ptr<StateLife> registerState(lua_State* mainThread);
    static void unregisterState(lua_State* mainThread);
    // The token of the state that `L` belongs to; null for a state not made by the factory.
    static std::shared_ptr<StateLife> find(lua_State* L);
};

} // namespace vimbra::Internal
