#include "Vimbra/Internal/Proxies.h"

#include "Ostrel/members/Member.h"
#include "Ostrel/members/SharedMethod.h"
#include "Vimbra/Internal/PluginLibraries.h"
#include "Vimbra/Internal/ScriptCall.h"
#include "Vimbra/Internal/Traceback.h"
#include "Vimbra/LightLuaVirtualMachine.h"

#include <array>
#include <cstdlib>
#include <lua.hpp>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace vimbra::Internal {

using ostrel::AnyLuaValue;
using ostrel::LuaBox;
using ostrel::LuaMembers;

namespace {

constexpr const char* kInvalidProxy = "Invalid proxy object";
constexpr const char* kModifyProxy = "Attempt to modify a proxy metatable";

ProxyBlock* blockOf(lua_State* L, int index) {
    return static_cast<ProxyBlock*>(lua_touserdata(L, index));
}

std::uintptr_t makeSecret() {
    std::random_device device;
    const std::uintptr_t secret = (static_cast<std::uintptr_t>(device()) << 32) ^ device();
    return secret | 1; // never 0, so that a cleared block never matches
}

const std::uintptr_t kSecret = makeSecret();

std::uintptr_t sealOf(const ProxyCell* cell) {
    return reinterpret_cast<std::uintptr_t>(cell) ^ kSecret;
}

void killBlock(ProxyBlock* block) {
    block->cell = nullptr;
    block->seal = 0;
}

void link(StateData* data, ProxyCell* cell) {
    if (!data)
        return;
    CellLinks& head = data->live;
    cell->previous = &head;
    cell->next = head.next;
    head.next->previous = cell;
    head.next = cell;
}

// Unlinks and deletes the cell, and with it the reference to its object.
void destroyCell(ProxyCell* cell) {
    cell->previous->next = cell->next;
    cell->next->previous = cell->previous;
    delete cell;
}

// Releases a cell whose userdata has been killed: at once, or by the last running call.
void releaseCell(ProxyCell* cell) {
    if (cell->busy > 0)
        cell->released = true;
    else
        destroyCell(cell);
}

std::shared_ptr<LuaBox> boxOf(const ProxyCell* cell) {
    return std::static_pointer_cast<LuaBox>(cell->object);
}

// The receiver of a metamethod: the live wrapper proxy at the index, whatever its metatable now is.
std::shared_ptr<LuaBox> receiverBox(lua_State* L, int index) {
    return boxOf(requireCell(L, index, ProxyKind::Wrapper));
}

// Pushes the member of that name for the box's value; nil when the producer pushed nothing.
void pushMember(lua_State* L, LuaVirtualMachineBase& vm, const LuaBox& box, const LuaMembers& members,
                std::string_view name) {
    const int top = lua_gettop(L);
    members.push(name, box.value(), vm);
    if (lua_gettop(L) == top) {
        luaL_checkstack(L, 1, nullptr);
        lua_pushnil(L);
    }
}

// --- Release ----------------------------------------------------------------------------------------

// "__gc" of both metatables. Idempotent: a dead or foreign userdata releases nothing.
int releaseProxy(lua_State* L) {
    ProxyCell* cell = genuineCell(L, 1);
    if (!cell)
        return 0;
    killBlock(blockOf(L, 1));
    releaseCell(cell);
    return 0;
}

// "__newindex" of closure proxies.
int closureGuard(lua_State* L) {
    raiseText(L, kModifyProxy);
}

// --- Wrapper trampolines ---------------------------------------------------------------------------

constexpr std::array<const char*, 16> kBinaryNames = {
    "__add", "__sub",  "__mul", "__div", "__mod",    "__pow", "__idiv", "__band",
    "__bor", "__bxor", "__shl", "__shr", "__concat", "__eq",  "__lt",   "__le",
};

// The name Lua's own messages give the value at the index: a host object's type name ("WindowContext"),
// the "__name" of a table's or userdata's metatable when it is a text (read raw: no script code runs), else
// the name of its kind.
std::string operandTypeName(lua_State* L, int index) {
    if (ProxyCell* cell = wrapperCell(L, index)) {
        if (const auto& value = boxOf(cell)->value())
            return std::string(value->luaTypeName());
    }
    const int type = lua_type(L, index);
    if ((type == LUA_TTABLE || type == LUA_TUSERDATA) && lua_getmetatable(L, index)) {
        luaL_checkstack(L, 1, nullptr);
        lua_pushliteral(L, "__name");
        std::string name;
        if (lua_rawget(L, -2) == LUA_TSTRING) {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            name.assign(text, length);
        }
        lua_pop(L, 2);
        if (!name.empty())
            return name;
    }
    if (type == LUA_TLIGHTUSERDATA)
        return "light userdata";
    return lua_typename(L, type);
}

// Raises the message Lua gives for an operator its operands do not support, with the position of the
// Lua code that applied it, as Lua's own error would.
[[noreturn]] void raiseOperatorError(lua_State* L, std::string_view name) {
    std::string message;
    if (name == "__concat") {
        // Lua blames the first operand that is neither a text nor a number.
        const int blamed = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER ? 2 : 1;
        message = "attempt to concatenate a " + operandTypeName(L, blamed) + " value";
    } else if (name == "__lt" || name == "__le") {
        const std::string first = operandTypeName(L, 1);
        const std::string second = operandTypeName(L, 2);
        message = first == second ? "attempt to compare two " + first + " values"
                                  : "attempt to compare " + first + " with " + second;
    } else if (name == "__len") {
        message = "attempt to get length of a " + operandTypeName(L, 1) + " value";
    } else {
        const bool bitwise = name == "__band" || name == "__bor" || name == "__bxor" || name == "__shl" ||
                             name == "__shr" || name == "__bnot";
        // The first operand that is no number; unary operators have theirs in both slots.
        const int blamed = lua_type(L, 1) == LUA_TNUMBER ? 2 : 1;
        message = std::string(bitwise ? "attempt to perform bitwise operation on a "
                                      : "attempt to perform arithmetic on a ") +
                  operandTypeName(L, blamed) + " value";
    }
    luaL_checkstack(L, 2, nullptr);
    luaL_where(L, 1);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
    lua_error(L);
    std::abort(); // lua_error does not return
}

int binaryOperator(lua_State* L, const char* name) {
    return guarded(L, [&] {
        requireOpen(L);
        lua_settop(L, 2);
        ProxyCell* cell = wrapperCell(L, 1);
        if (!cell)
            cell = wrapperCell(L, 2);
        if (!cell)
            raiseInvalidProxy(L);
        const auto box = boxOf(cell);
        const LuaMembers members = box->members();
        LightLuaVirtualMachine vm(L);
        if (members.has(name)) {
            pushMember(L, vm, *box, members, name);
            luaL_checkstack(L, 2, nullptr);
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
        if (std::string_view(name) == "__eq") {
            lua_pushboolean(L, 0);
            return 1;
        }
        raiseOperatorError(L, name);
    });
}

template <std::size_t N> int binaryTrampoline(lua_State* L) {
    return binaryOperator(L, kBinaryNames[N]);
}

// "__unm", "__bnot", "__len": the library passes the operand twice.
int unaryOperator(lua_State* L, const char* name) {
    return guarded(L, [&] {
        requireOpen(L);
        lua_settop(L, 2);
        const auto box = receiverBox(L, 1);
        const LuaMembers members = box->members();
        if (!members.has(name))
            raiseOperatorError(L, name);
        LightLuaVirtualMachine vm(L);
        pushMember(L, vm, *box, members, name);
        luaL_checkstack(L, 1, nullptr);
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    });
}

int unmTrampoline(lua_State* L) {
    return unaryOperator(L, "__unm");
}
int bnotTrampoline(lua_State* L) {
    return unaryOperator(L, "__bnot");
}
int lenTrampoline(lua_State* L) {
    return unaryOperator(L, "__len");
}

int methodTrampoline(lua_State* L);
void pushWeakRootTable(lua_State* L, StateData& data, HostSlot slot);

void* identityKey(const LuaMembers& members) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(members.identity()));
}

// Pushes the function of the method: its upvalue is the method's position in the state's list.
void pushMethodFunction(lua_State* L, StateData& data,
                        const std::shared_ptr<const ostrel::SharedMethod>& method) {
    auto [found, added] = data.methodPositions.try_emplace(method.get(), data.methods.size());
    if (added) {
        try {
            data.methods.push_back(method);
        } catch (...) {
            data.methodPositions.erase(found);
            throw;
        }
    }
    luaL_checkstack(L, 1, nullptr);
    lua_pushinteger(L, static_cast<lua_Integer>(found->second));
    lua_pushcclosure(L, methodTrampoline, 1);
}

// Pushes the state's table of the functions of the member table's shared methods (made on first use).
void pushMethodTable(lua_State* L, StateData& data, const LuaMembers& members) {
    luaL_checkstack(L, 3, nullptr);
    pushWeakRootTable(L, data, MethodCacheSlot);
    if (lua_rawgetp(L, -1, identityKey(members)) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, -3, identityKey(members));
    }
    lua_remove(L, -2);
}

// Pushes the function of the shared method named by the string at index 2, from the state's method table
// (made and filed there on the first read); false, with the stack as it was, when the name is no shared
// method.
bool pushSharedMethod(lua_State* L, const LuaMembers& members) {
    if (members.methods().empty())
        return false;
    StateData* data = stateData(L);
    if (!data)
        return false;
    luaL_checkstack(L, 4, nullptr);
    pushMethodTable(L, *data, members);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        std::size_t length = 0;
        const char* key = lua_tolstring(L, 2, &length);
        const auto found = members.methods().find(std::string_view(key, length));
        if (found == members.methods().end()) {
            lua_pop(L, 1);
            return false;
        }
        pushMethodFunction(L, *data, found->second);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    return true;
}

// A key that is no text, for a type without members for such keys.
[[noreturn]] void raiseKeyError(lua_State* L, const LuaBox& box) {
    const std::string message = "Members of " + std::string(box.value()->luaTypeName()) +
                                " are named by strings, got a " + luaL_typename(L, 2) + " key";
    raiseText(L, message.c_str());
}

// Every member but a method already in the method table.
int indexMember(lua_State* L) {
    lua_settop(L, 2);
    return guarded(L, [&] {
        requireOpen(L);
        const auto box = receiverBox(L, 1);
        const LuaMembers members = box->members();
        if (lua_type(L, 2) == LUA_TSTRING && pushSharedMethod(L, members))
            return 1;
        LightLuaVirtualMachine vm(L);
        if (lua_type(L, 2) == LUA_TSTRING) {
            std::size_t length = 0;
            const char* key = lua_tolstring(L, 2, &length);
            pushMember(L, vm, *box, members, std::string_view(key, length));
            return 1;
        }
        if (!members.has("__index"))
            raiseKeyError(L, *box);
        pushMember(L, vm, *box, members, "__index");
        luaL_checkstack(L, 2, nullptr);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        return 1;
    });
}

// "__index" of wrapper proxies. Upvalue 1 is the method table of the metatable's type (nil for the shared
// metatable): a method found there is the whole work of obj:name(…)'s lookup.
int indexTrampoline(lua_State* L) {
    // Slots above the top read as nil, so the key is pushed whatever the number of arguments.
    if (wrapperCell(L, 1) && lua_type(L, lua_upvalueindex(1)) == LUA_TTABLE) {
        lua_pushvalue(L, 2);
        if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL)
            return 1;
        lua_pop(L, 1);
    }
    return indexMember(L);
}

// Whether the table has a member of that name that is no function: a property that cannot be assigned.
bool isProperty(const LuaMembers& members, std::string_view name,
                const std::shared_ptr<ostrel::LuaUserValue>& receiver, LightLuaVirtualMachine& vm) {
    const auto found = members.members().find(name);
    if (found == members.members().end())
        return false;
    const auto member = found->second(receiver, vm);
    return member && !dynamic_cast<const ostrel::FunctionMember*>(member.get());
}

int newIndexTrampoline(lua_State* L) {
    return guarded(L, [&] {
        requireOpen(L);
        lua_settop(L, 3);
        const auto box = receiverBox(L, 1);
        const LuaMembers members = box->members();
        LightLuaVirtualMachine vm(L);
        if (lua_type(L, 2) == LUA_TSTRING) {
            std::size_t length = 0;
            const char* key = lua_tolstring(L, 2, &length);
            const std::string_view name(key, length);
            if (!members.set(name, box->value(), vm)) {
                if (isProperty(members, name, box->value(), vm)) {
                    vm.raiseError(AnyLuaValue("Property '" + std::string(name) + "' of " +
                                              std::string(box->value()->luaTypeName()) + " is read-only"));
                }
                if (members.members().contains(name)) {
                    vm.raiseError(AnyLuaValue("Method '" + std::string(name) + "' of " +
                                              std::string(box->value()->luaTypeName()) + " is read-only"));
                }
                vm.raiseError(AnyLuaValue(std::string(box->value()->luaTypeName()) + " has no member '" +
                                          std::string(name) + "'"));
            }
            return 0;
        }
        if (!members.has("__newindex"))
            raiseKeyError(L, *box);
        pushMember(L, vm, *box, members, "__newindex");
        luaL_checkstack(L, 3, nullptr);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_call(L, 3, 0);
        return 0;
    });
}

int toStringTrampoline(lua_State* L) {
    return guarded(L, [&] {
        requireOpen(L);
        lua_settop(L, 1);
        const auto box = receiverBox(L, 1);
        const LuaMembers members = box->members();
        luaL_checkstack(L, 2, nullptr);
        if (!members.has("__tostring")) {
            // Without a text of its own an object is named by its description (its type name by default).
            const std::string description = box->value()->luaDescription();
            lua_pushlstring(L, description.data(), description.size());
            return 1;
        }
        LightLuaVirtualMachine vm(L);
        pushMember(L, vm, *box, members, "__tostring");
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    });
}

// --- Closures ----------------------------------------------------------------------------------------

// Keeps a closure's cell for the duration of a call (also when the call unwinds): the script may release
// the proxy meanwhile.
class BusyCell {
public:
    // Keeps nothing for a null cell.
    explicit BusyCell(ProxyCell* cell) : m_cell(cell) {
        if (m_cell)
            ++m_cell->busy;
    }
    ~BusyCell() {
        if (m_cell && --m_cell->busy == 0 && m_cell->released)
            destroyCell(m_cell);
    }
    BusyCell(const BusyCell&) = delete;
    BusyCell& operator=(const BusyCell&) = delete;

private:
    ProxyCell* m_cell;
};

int closureTrampoline(lua_State* L) {
    return guarded(L, [&] {
        requireOpen(L);
        ProxyCell* cell = requireCell(L, lua_upvalueindex(1), ProxyKind::Closure);
        const BusyCell busy(cell);
        auto* proxy = static_cast<ClosureProxy*>(cell->object.get());
        LightLuaVirtualMachine vm(L);
        const std::int32_t results = proxy->invoke(vm);
        if (results < 0 || results > lua_gettop(L))
            raiseText(L, "Host function reported more results than it pushed");
        return static_cast<int>(results);
    });
}

// The function of a shared method; upvalue 1 is the method's position in the state's list (a script may
// have replaced it: any position in the list names a method, which checks its receiver itself). The
// receiver's cell is kept for the call: the method works on the object in place while a script may release
// the proxy meanwhile.
int methodTrampoline(lua_State* L) {
    return guarded(L, [&] {
        const StateData* data = stateData(L);
        if (data && data->closing) [[unlikely]]
            raiseText(L, kStateClosed);
        int isNumber = 0;
        const lua_Integer position = lua_tointegerx(L, lua_upvalueindex(1), &isNumber);
        if (!data || !isNumber || position < 0 ||
            static_cast<std::uint64_t>(position) >= data->methods.size())
            raiseInvalidProxy(L);
        const ostrel::SharedMethod& method = *data->methods[static_cast<std::size_t>(position)];
        ProxyCell* receiver = wrapperCell(L, 1);
        const BusyCell busy(receiver);
        const auto* box = receiver ? static_cast<const LuaBox*>(receiver->object.get()) : nullptr;
        LightLuaVirtualMachine vm(L);
        const std::int32_t results = method.call(vm, box);
        if (results < 0 || results > lua_gettop(L))
            raiseText(L, "Host function reported more results than it pushed");
        return static_cast<int>(results);
    });
}

int continuation(lua_State* L, int, lua_KContext context) {
    return guarded(L, [&] {
        requireOpen(L);
        const int slot = static_cast<int>(context);
        // The slot must still hold the proxy pushed for this very yield: a script can put another proxy
        // there (debug.setlocal) or release it before it resumes the coroutine.
        ProxyCell* cell = slot <= lua_gettop(L) ? genuineCell(L, slot) : nullptr;
        if (!cell || cell->kind != ProxyKind::Continuation || cell->thread != L || cell->slot != slot)
            raiseInvalidProxy(L);
        const auto proxy = std::static_pointer_cast<ClosureProxy>(cell->object);
        // Release the proxy now: its userdata is garbage from here on.
        killBlock(blockOf(L, slot));
        releaseCell(cell);
        lua_remove(L, slot);
        LightLuaVirtualMachine vm(L);
        const std::int32_t results = proxy->invoke(vm);
        if (results < 0 || results > lua_gettop(L))
            raiseText(L, "Host function reported more results than it pushed");
        return static_cast<int>(results);
    });
}

void setFunctionField(lua_State* L, const char* name, lua_CFunction fn) {
    lua_pushcfunction(L, fn);
    lua_setfield(L, -2, name);
}

// Fills the new metatable on top of the stack; `methods` is the index of the method table of a wrapper
// metatable's type, or 0. "__metatable" keeps it from scripts: getmetatable gives the name and setmetatable
// is refused. With the member table of the type, a wrapper metatable has only the operators the type
// defines (and "__eq"), so that Lua raises its own error for any other, naming the operand as Lua does
// ("attempt to perform arithmetic on a Path value (local 'p')"); without one it has them all.
void fillMetatable(lua_State* L, ProxyKind kind, int methods = 0, const LuaMembers* members = nullptr) {
    const char* name = kind == ProxyKind::Wrapper ? kWrapperProxyName : kClosureProxyName;
    setFunctionField(L, "__gc", releaseProxy);
    if (kind != ProxyKind::Wrapper) {
        setFunctionField(L, "__newindex", closureGuard);
    } else {
        const std::pair<const char*, lua_CFunction> operators[] = {
            {"__add", binaryTrampoline<0>},     {"__sub", binaryTrampoline<1>},
            {"__mul", binaryTrampoline<2>},     {"__div", binaryTrampoline<3>},
            {"__mod", binaryTrampoline<4>},     {"__pow", binaryTrampoline<5>},
            {"__unm", unmTrampoline},           {"__idiv", binaryTrampoline<6>},
            {"__band", binaryTrampoline<7>},    {"__bor", binaryTrampoline<8>},
            {"__bxor", binaryTrampoline<9>},    {"__bnot", bnotTrampoline},
            {"__shl", binaryTrampoline<10>},    {"__shr", binaryTrampoline<11>},
            {"__concat", binaryTrampoline<12>}, {"__len", lenTrampoline},
            {"__lt", binaryTrampoline<14>},     {"__le", binaryTrampoline<15>},
        };
        for (const auto& [event, function] : operators)
            if (!members || members->has(event))
                setFunctionField(L, event, function);
        setFunctionField(L, "__eq", binaryTrampoline<13>);
        luaL_checkstack(L, 2, nullptr);
        if (methods != 0)
            lua_pushvalue(L, methods);
        else
            lua_pushnil(L);
        lua_pushcclosure(L, indexTrampoline, 1);
        lua_setfield(L, -2, "__index");
        setFunctionField(L, "__newindex", newIndexTrampoline);
        setFunctionField(L, "__tostring", toStringTrampoline);
    }
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__metatable");
    // Its finaliser stays the host's: scripts see the table through a stand-in.
    addHostMetatable(L, -1);
}

// Pushes the table in the slot of the host table, made (by `make`, which pushes it) when the slot holds
// none.
template <class Make> void pushHostSlot(lua_State* L, StateData& data, HostSlot slot, Make make) {
    luaL_checkstack(L, 2, nullptr);
    pushHostTable(L, data);
    if (lua_rawgeti(L, -1, slot) != LUA_TTABLE) {
        lua_pop(L, 1);
        make();
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, slot);
    }
    lua_remove(L, -2);
}

// Pushes the metatable of wrapper proxies of values of the type: one for each member table that has shared
// methods, else one for each type name. Its "__name" is the type's name, which Lua's own messages use
// ("attempt to call a WindowContext value", "bad argument #1 to 'rep' (string expected, got Path)").
void pushTypeMetatable(lua_State* L, StateData& data, const LuaMembers& members, std::string_view typeName) {
    luaL_checkstack(L, 6, nullptr);
    pushWeakRootTable(L, data, TypeMetatablesSlot);
    const bool methods = !members.methods().empty();
    if (methods)
        lua_pushlightuserdata(L, identityKey(members));
    else
        lua_pushlstring(L, typeName.data(), typeName.size());
    lua_pushvalue(L, -1);
    if (lua_rawget(L, -3) == LUA_TTABLE) { // cache, key, metatable
        lua_replace(L, -3);
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);
    if (methods)
        pushMethodTable(L, data, members);
    lua_createtable(L, 0, 25);
    lua_pushlstring(L, typeName.data(), typeName.size());
    lua_setfield(L, -2, "__name");
    fillMetatable(L, ProxyKind::Wrapper, methods ? lua_absindex(L, -2) : 0, &members);
    if (methods)
        lua_remove(L, -2);
    // cache, key, metatable
    lua_pushvalue(L, -1);
    lua_insert(L, -3);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

// Pushes the metatable of the kind (for a wrapper, of the boxed value's type). States of the factory keep
// it in the host table; the name entry that luaL_newmetatable makes is only for the library's messages.
void pushMetatable(lua_State* L, ProxyKind kind, const LuaBox* box) {
    StateData* data = stateData(L);
    const bool wrapper = kind == ProxyKind::Wrapper;
    if (data && wrapper && box && box->value()) {
        pushTypeMetatable(L, *data, box->members(), box->value()->luaTypeName());
        return;
    }
    if (!data) {
        if (luaL_newmetatable(L, wrapper ? kWrapperProxyName : kClosureProxyName))
            fillMetatable(L, kind);
        return;
    }
    pushHostSlot(L, *data, wrapper ? WrapperMetatableSlot : ClosureMetatableSlot, [&] {
        lua_createtable(L, 0, wrapper ? 25 : 4);
        lua_pushstring(L, wrapper ? kWrapperProxyName : kClosureProxyName);
        lua_setfield(L, -2, "__name");
        fillMetatable(L, kind);
    });
}

// Pushes the table in the slot: a cache whose values go when nothing else holds them.
void pushWeakRootTable(lua_State* L, StateData& data, HostSlot slot) {
    pushHostSlot(L, data, slot, [&] {
        luaL_checkstack(L, 3, nullptr);
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        lua_pushstring(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    });
}

} // namespace

void attachStateData(lua_State* L, StateData* data) {
    // Threads copy the main thread's extra space when they are made, so every thread finds the data.
    *static_cast<StateData**>(lua_getextraspace(L)) = data;
    luaL_checkstack(L, 2, nullptr);
    for (const ProxyKind kind : {ProxyKind::Wrapper, ProxyKind::Closure}) {
        const bool wrapper = kind == ProxyKind::Wrapper;
        // Under its name too, as luaL_newmetatable records it.
        luaL_newmetatable(L, wrapper ? kWrapperProxyName : kClosureProxyName);
        fillMetatable(L, kind);
        pushHostTable(L, *data);
        lua_rotate(L, -2, 1);
        lua_rawseti(L, -2, wrapper ? WrapperMetatableSlot : ClosureMetatableSlot);
        lua_pop(L, 1);
    }
}

void pushWeakRegistryTable(lua_State* L, const void* key) {
    luaL_checkstack(L, 3, nullptr);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) == LUA_TTABLE)
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

void pushHostTable(lua_State* L, StateData& data) {
    luaL_checkstack(L, 2, nullptr);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &data) == LUA_TTABLE)
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &data);
}

void requireOpen(lua_State* L) {
    const StateData* data = stateData(L);
    if (data && data->closing) [[unlikely]]
        raiseText(L, kStateClosed);
}

void releaseRemainingCells(StateData& data) {
    while (data.live.next != &data.live) {
        auto* cell = static_cast<ProxyCell*>(data.live.next);
        cell->busy = 0;
        destroyCell(cell);
    }
}

StateData* stateData(lua_State* L) {
    return *static_cast<StateData**>(lua_getextraspace(L));
}

ProxyCell* pushProxy(lua_State* L, ProxyKind kind, std::shared_ptr<ostrel::LuaProxy> object) {
    luaL_checkstack(L, 3, nullptr);
    auto cell = std::make_unique<ProxyCell>();
    cell->kind = kind;
    cell->object = std::move(object);
    auto* block = static_cast<ProxyBlock*>(lua_newuserdatauv(L, sizeof(ProxyBlock), 1));
    killBlock(block);
    // Everything that can fail (allocate) comes before the cell is handed over, so a memory error leaves
    // a dead userdata and no leak.
    pushMetatable(L, kind, kind == ProxyKind::Wrapper ? &static_cast<const LuaBox&>(*cell->object) : nullptr);
    lua_setmetatable(L, -2);
    block->seal = sealOf(cell.get());
    block->cell = cell.release();
    link(stateData(L), block->cell);
    return block->cell;
}

ProxyCell* genuineCell(lua_State* L, int index) {
    // Light userdata give an address too, but a raw length of 0.
    auto* block = static_cast<ProxyBlock*>(lua_touserdata(L, index));
    if (!block || lua_rawlen(L, index) != sizeof(ProxyBlock))
        return nullptr;
    ProxyCell* cell = block->cell;
    if (!cell || block->seal != sealOf(cell))
        return nullptr;
    return cell;
}

ProxyCell* wrapperCell(lua_State* L, int index) {
    ProxyCell* cell = genuineCell(L, index);
    return cell && cell->kind == ProxyKind::Wrapper ? cell : nullptr;
}

ProxyCell* requireCell(lua_State* L, int index, ProxyKind kind) {
    ProxyCell* cell = genuineCell(L, index);
    if (!cell || cell->kind != kind)
        raiseInvalidProxy(L);
    return cell;
}

bool canRaiseHere(lua_State* L) {
    lua_Debug frame;
    return lua_status(L) == LUA_OK && lua_getstack(L, 0, &frame) != 0;
}

void raiseInvalidProxy(lua_State* L) {
    raiseText(L, kInvalidProxy);
}

void raiseText(lua_State* L, const char* text) {
    luaL_checkstack(L, 1, nullptr);
    lua_pushstring(L, text);
    lua_error(L);
    std::abort(); // lua_error does not return
}

void pushClosureFunction(lua_State* L, std::shared_ptr<ClosureProxy> proxy) {
    pushProxy(L, ProxyKind::Closure, std::move(proxy));
    lua_pushcclosure(L, closureTrampoline, 1);
}

void yieldWithContinuation(lua_State* L, std::shared_ptr<ClosureProxy> proxy) {
    // The proxy rides on the coroutine's own stack while it is suspended: a coroutine that is never resumed
    // is collected with its stack, and the proxy with it.
    ProxyCell* cell = pushProxy(L, ProxyKind::Continuation, std::move(proxy));
    const int slot = lua_gettop(L);
    cell->thread = L;
    cell->slot = slot;
    lua_yieldk(L, 0, static_cast<lua_KContext>(slot), continuation);
    std::abort(); // a yield from a C function does not return
}

int callWithContinuation(lua_State* L, int argCount, int resultCount, std::shared_ptr<ClosureProxy> proxy) {
    const int slot = lua_gettop(L) - argCount;
    ProxyCell* cell = pushProxy(L, ProxyKind::Continuation, std::move(proxy));
    lua_rotate(L, slot, 1); // proxy, function, arguments
    cell->thread = L;
    cell->slot = slot;
    lua_callk(L, argCount, resultCount, static_cast<lua_KContext>(slot), continuation);
    return continuation(L, LUA_OK, static_cast<lua_KContext>(slot));
}

// Pushes the debug library's table when the globals (looked up raw, as every registry value the host reads
// is checked for its type) still hold one with a traceback function; false, with nothing pushed, otherwise.
bool pushDebugTable(lua_State* L) {
    if (!lua_checkstack(L, 3))
        return false;
    if (lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS) != LUA_TTABLE) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushliteral(L, "debug");
    if (lua_rawget(L, -2) != LUA_TTABLE) {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    lua_pushliteral(L, "traceback");
    const bool function = lua_rawget(L, -2) == LUA_TFUNCTION;
    lua_pop(L, 1);
    if (!function)
        lua_pop(L, 1);
    return function;
}

int messageHandler(lua_State* L) {
    // Past the time limit the error came from the hook, which leaves hooks off: no script code (a replaced
    // debug.traceback) may run now.
    if (timeLimitExpired(L) || !pushDebugTable(L))
        return 1;
    luaL_checkstack(L, 3, nullptr);
    lua_pushliteral(L, "traceback");
    lua_rawget(L, -2);
    if (lua_tocfunction(L, -1) == boundedTraceback) {
        // The host's own, called here so that its search for names stops at the limit rather than raise in
        // the handler. Level 1 is the function that raised: the handler's own frame is left out, as the
        // traceback of a failed coroutine has none.
        lua_settop(L, 1);
        const char* message = lua_tostring(L, 1);
        if (!message && !lua_isnil(L, 1))
            return 1; // not a text: given back untouched
        pushTraceback(L, L, message, 1, OnTimeLimit::StopLooking);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

void raiseHostFailure(lua_State* L, std::exception_ptr failure) {
    const LuaErrorImpl error = LuaErrorImpl::from(std::move(failure));
    LightLuaVirtualMachine vm(L);
    vm.raiseError(AnyLuaValue(error));
}

} // namespace vimbra::Internal
