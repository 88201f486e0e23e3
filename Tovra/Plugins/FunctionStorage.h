#pragma once

#include <cstdint>
#include <string_view>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

// The Lua functions a plug-in hands the host, kept in its own state as the elements of tovra.impl.fn and
// known to the host by an identifier: 1 for the first, then one more for each. Functions stay stored as
// long as the state. Main thread only.
class FunctionStorage {
public:
    // Stores the Lua function at the stack top, pops it and answers its identifier. The caller has checked
    // that the slot holds a Lua function. Runs inside a Lua call: when tovra, tovra.impl or tovra.impl.fn is
    // no longer a table (a script replaced it) it pops the function and raises a Lua error.
    std::int64_t store(ostrel::LuaVirtualMachine& vm);

    // Pushes stored function id; tables are read raw and their kinds checked. A missing function raises
    // "Stored function <id> is missing". Runs inside a Lua call (it may raise).
    static void push(ostrel::LuaVirtualMachine& vm, std::int64_t id);

    std::int64_t nextId() const { return m_nextId; }

private:
    std::int64_t m_nextId = 1;
};

// What a declaration reads its function fields with: the plug-in's state and storage.
struct DslFunctionContext {
    ostrel::LuaVirtualMachine& vm;
    FunctionStorage& functionStorage;

    // The field of the table at the stack top, the declaration's argument, must be a Lua function: stores
    // it and answers its identifier. Anything else raises the argument's error
    // ("bad argument #1 to 'action' (field 'apply': Lua function expected, got nil)").
    std::int64_t requireFunction(std::string_view field) const;
    // As requireFunction, but a value that is no Lua function (a host function included) counts as absent.
    std::int64_t optionalFunction(std::string_view field) const;
};

// An identifier of a stored function that a declaration may leave out.
inline constexpr std::int64_t kNoFunction = 0;

} // namespace tovra
