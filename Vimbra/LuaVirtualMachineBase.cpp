/*
 * Carries out the virtual machine interface on the stack of one lua_State: values are read and
 * pushed by index, and loads, calls, table accesses and coroutines work on the slots the caller
 * has prepared. Reads check the index and then the Lua type before they convert, so a mismatch
 * gives an empty result and leaves the slot as it was. Table access takes a raw path for plain
 * tables; other access may run script code, and goes through runScriptCode where a Lua error would
 * have no protected call to catch it. Loads, protected calls and resumes turn Lua's status into a
 * result value and leave the error value on the stack. The slot counts matter throughout, since
 * callers rely on what each operation takes and leaves.
 */
#include "Vimbra/LuaVirtualMachineBase.h"

#include "Platform/Log/Log.h"
#include "Vimbra/ClosureProxy.h"
#include "Vimbra/Internal/MemoryBudget.h"
#include "Vimbra/Internal/Proxies.h"
#include "Vimbra/Internal/RetainedLuaVirtualMachine.h"
#include "Vimbra/Internal/ScriptCall.h"
#include "Vimbra/Internal/TextLoaders.h"
#include "Vimbra/Internal/Traceback.h"
#include "Vimbra/LightLuaVirtualMachine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>

namespace vimbra {

using namespace ostrel;
using Internal::ProxyKind;

namespace {

LoadResult loadResult(LuaVirtualMachineBase& vm, int status) {
    if (status == LUA_OK)
        return LoadSuccess{};
    // Copies the message without popping it: the error value stays on the stack, in the slot where
    // a successful load has its compiled function.
    std::string message = vm.getValue(-1).description();
    switch (status) {
    case LUA_ERRSYNTAX:
        return LoadError{"Syntax error: " + message};
    case LUA_ERRMEM:
        return LoadError{"Memory allocation error: " + message};
    case LUA_ERRFILE:
        return LoadError{"Can't read file: " + message};
    default:
        return LoadError{std::move(message)};
    }
}

LuaErrorCode errorCode(int status) {
    switch (status) {
    case LUA_ERRMEM:
        return LuaErrorCode::MemoryAllocationError;
    case LUA_ERRERR:
        return LuaErrorCode::MessageHandlerError;
    // LUA_ERRRUN lands here, as does any other failing status.
    default:
        return LuaErrorCode::RuntimeError;
    }
}

// The C API does not grow the stack when it pushes, so the slots must be reserved first. A failure
// is raised as a Lua error and does not return to the caller, which may therefore push without a
// further check.
void checkStack(lua_State* L, int slots) {
    if (!lua_checkstack(L, slots)) [[unlikely]]
        luaL_error(L, "stack overflow");
}

// A table without a metatable: reading and writing it runs no script code and cannot fail.
bool isPlainTable(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE)
        return false;
    // lua_getmetatable pushes something only when there is a metatable, so only the other path
    // pops. It needs one free slot, which the callers reserve.
    if (!lua_getmetatable(L, index))
        return true;
    lua_pop(L, 1);
    return false;
}

// Expects table, key as its arguments; lua_gettable replaces the key with the value, which is then
// the one result.
int getTable(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// Expects table, key, value in this order, which is why the assignments below rotate their slots
// before handing them over.
int setTable(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}

int tableLength(lua_State* L) {
    // luaL_len honours __len and raises an error when the result is not an integer, so what the
    // caller reads back is an integer.
    lua_pushinteger(L, luaL_len(L, 1));
    return 1;
}

int callFunction(lua_State* L) {
    // The function is in slot 1 and everything above it is an argument: function, message, level
    // makes a top of 3 and so a call with 2 arguments.
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

std::string errorText(lua_State* L, int index) {
    // An error value may be of any type. One that is neither a string nor a number is described by
    // its type, as in "a table".
    if (const char* text = lua_tostring(L, index))
        return text;
    return std::string("a ") + luaL_typename(L, index);
}

// Runs `fn` with the argCount values on top of L as its arguments; its resultCount results take their
// place. Where a Lua error on L would not be caught (Internal::canRaiseHere), fn runs in a protected call
// on a thread of its own: a failure is logged, the arguments are gone and the answer is false.
bool runScriptCode(lua_State* L, lua_CFunction fn, int argCount, int resultCount, std::string_view what) {
    checkStack(L, 2);
    if (Internal::canRaiseHere(L)) {
        lua_pushcfunction(L, fn);
        // Moves the function below its arguments, as lua_call needs it: table, key, fn becomes fn,
        // table, key for an argCount of 2.
        lua_rotate(L, -(argCount + 1), 1);
        lua_call(L, argCount, resultCount);
        return true;
    }
    lua_State* thread = nullptr;
    {
        // Nothing would catch a memory error here.
        const Internal::HostMemoryReserve reserve(L);
        thread = lua_newthread(L);
    }
    // The thread stays on L below the arguments. That slot is what keeps it from being collected
    // once the arguments have moved over and fn runs.
    lua_rotate(L, -(argCount + 1), 1); // thread, arguments
    lua_pushcfunction(thread, fn);
    // A new thread starts with LUA_MINSTACK free slots, more than the function and the three
    // arguments at most that are passed in this code.
    lua_xmove(L, thread, argCount);
    int status = LUA_OK;
    {
        const Internal::ScriptCall call(thread);
        status = lua_pcall(thread, argCount, resultCount, 0);
    }
    if (status != LUA_OK) {
        const Internal::StateData* data = Internal::stateData(L);
        platform::logWarning((data ? data->logPrefix : std::string()) +
                             "Lua error outside a protected call, in " + std::string(what) + ": " +
                             errorText(thread, -1));
        // The arguments have already left L, so removing the thread leaves nothing of the call
        // behind. A caller that owes its own caller a value must push a substitute.
        lua_pop(L, 1);
        return false;
    }
    lua_xmove(thread, L, resultCount);
    // Brings the thread from below the results to the top, where it can be popped: thread, result
    // becomes result, thread.
    lua_rotate(L, -(resultCount + 1), -1);
    lua_pop(L, 1);
    return true;
}

// The traceback of a coroutine that failed (upvalue-free, run on a thread of its own): (message, coroutine)
// as the debug library's traceback gives it for the coroutine from its failing frame on, with the search for
// names bounded.
int coroutineTraceback(lua_State* L) {
    lua_State* coroutine = lua_tothread(L, 2);
    const char* message = lua_tostring(L, 1);
    if (!message && !lua_isnoneornil(L, 1)) {
        lua_pushvalue(L, 1); // not a text: given back untouched
        return 1;
    }
    Internal::pushTraceback(L, coroutine, message, 0, Internal::OnTimeLimit::StopLooking);
    return 1;
}

} // namespace

inline bool LuaVirtualMachineBase::isValidIndex(std::int32_t index) {
    // The library answers "no value" for positive indices above the top by itself; a negative index below
    // the bottom would make it read outside the frame.
    if (index > 0)
        return true;
    if (index > LUA_REGISTRYINDEX)
        return index != 0 && -index <= lua_gettop(m_state);
    return true; // pseudo-indices
}

LuaVersion LuaVirtualMachineBase::getVersion() {
    const lua_Number number = lua_version(m_state);
    // The range is checked before the cast, because converting a NaN or an out-of-range number to
    // int is undefined.
    if (!std::isfinite(number) || number < 101 || number > 999) {
        platform::logError("Unsupported Lua version number " + std::to_string(number));
        std::abort();
    }
    const int version = static_cast<int>(number);
    // 504 gives 504 / 100 = 5 and 504 % 10 = 4, that is 5.4.
    return {version / 100, version % 10};
}

LoadResult LuaVirtualMachineBase::loadString(std::string_view source, std::string_view chunkName) {
    // Text is handed over up to its first NUL, so that precompiled chunks are never loaded.
    const std::string text(source);
    const std::string name(chunkName);
    checkStack(m_state, 1);
    const int status =
        luaL_loadbufferx(m_state, text.c_str(), std::strlen(text.c_str()), name.c_str(), nullptr);
    return loadResult(*this, status);
}

LoadResult LuaVirtualMachineBase::loadFile(std::string_view path) {
    // Paths are bytes on Linux: the file-system representation is the text itself.
    const std::string file(path);
    checkStack(m_state, 1);
    return loadResult(*this, Internal::loadFileWithoutWaiting(m_state, file.c_str(), "t"));
}

std::int32_t LuaVirtualMachineBase::call(std::int32_t argCount, std::int32_t resultCount) {
    // The height of the stack below the function. With five values, two of them arguments, base is
    // 5 - 2 - 1 = 2; if the top is 6 after a LUA_MULTRET call, there are 6 - 2 = 4 results. A Lua
    // error passes through this method to whatever protected call encloses it.
    const int base = lua_gettop(m_state) - argCount - 1;
    const Internal::ScriptCall scriptCall(m_state);
    lua_callk(m_state, argCount, resultCount, 0, nullptr);
    return resultCount == LUA_MULTRET ? lua_gettop(m_state) - base : resultCount;
}

InvocationResult LuaVirtualMachineBase::protectedCall(std::int32_t argCount, std::int32_t resultCount) {
    checkStack(m_state, 1);
    lua_pushcfunction(m_state, Internal::messageHandler);
    // The handler has to lie below the function, because the call consumes the function and its
    // arguments. With only f, a, b on the stack the rotation gives handler, f, a, b, and the index
    // computed next is 4 - 2 - 1 = 1. It is an absolute index, so it stays right while the call
    // changes the top.
    lua_rotate(m_state, -(argCount + 2), 1);
    const int handler = lua_gettop(m_state) - argCount - 1;
    int status = LUA_OK;
    {
        const Internal::ScriptCall scriptCall(m_state);
        status = lua_pcallk(m_state, argCount, resultCount, handler, 0, nullptr);
    }
    if (status != LUA_OK)
        return CallError{errorCode(status)};
    return CallSuccess{resultCount == LUA_MULTRET ? lua_gettop(m_state) - handler : resultCount};
}

std::int32_t LuaVirtualMachineBase::absoluteIndex(std::int32_t index) {
    return lua_absindex(m_state, index);
}

std::int32_t LuaVirtualMachineBase::getTop() {
    return lua_gettop(m_state);
}

LuaType LuaVirtualMachineBase::getType(std::int32_t index) {
    if (!isValidIndex(index))
        return LuaType::Undefined;
    switch (lua_type(m_state, index)) {
    case LUA_TNIL:
        return LuaType::Null;
    case LUA_TBOOLEAN:
        return LuaType::Bool;
    case LUA_TLIGHTUSERDATA:
        return LuaType::LightUserData;
    case LUA_TNUMBER:
        // Lua has one number type with two subtypes: 3 reads as Int and 3.0 as Double.
        return lua_isinteger(m_state, index) ? LuaType::Int : LuaType::Double;
    case LUA_TSTRING:
        return LuaType::String;
    case LUA_TTABLE:
        return LuaType::Table;
    case LUA_TFUNCTION:
        return lua_iscfunction(m_state, index) ? LuaType::CFunction : LuaType::LuaFunction;
    case LUA_TUSERDATA:
        return LuaType::UserData;
    case LUA_TTHREAD:
        return LuaType::Thread;
    // LUA_TNONE ends here: a slot above the top is Undefined, whereas a slot that holds nil is
    // Null.
    default:
        return LuaType::Undefined;
    }
}

void LuaVirtualMachineBase::pushInt(std::int64_t value) {
    checkStack(m_state, 1);
    lua_pushinteger(m_state, value);
}

std::optional<std::int64_t> LuaVirtualMachineBase::getInt(std::int32_t index) {
    // Goes by the subtype and not by the value: 3.0 and the string "3" both give nullopt.
    if (!isValidIndex(index) || !lua_isinteger(m_state, index))
        return std::nullopt;
    return lua_tointegerx(m_state, index, nullptr);
}

void LuaVirtualMachineBase::pushDouble(double value) {
    checkStack(m_state, 1);
    lua_pushnumber(m_state, value);
}

std::optional<double> LuaVirtualMachineBase::getDouble(std::int32_t index) {
    // Integers are accepted too, so 3 gives 3.0. An integer beyond 2^53 in magnitude may lose its
    // low digits in the conversion.
    if (!isValidIndex(index) || lua_type(m_state, index) != LUA_TNUMBER)
        return std::nullopt;
    return lua_tonumberx(m_state, index, nullptr);
}

void LuaVirtualMachineBase::pushBool(bool value) {
    checkStack(m_state, 1);
    lua_pushboolean(m_state, value ? 1 : 0);
}

std::optional<bool> LuaVirtualMachineBase::getBool(std::int32_t index) {
    if (!isValidIndex(index) || lua_type(m_state, index) != LUA_TBOOLEAN)
        return std::nullopt;
    return lua_toboolean(m_state, index) != 0;
}

void LuaVirtualMachineBase::pushString(std::string_view text) {
    checkStack(m_state, 1);
    lua_pushlstring(m_state, text.data(), text.size());
}

std::optional<std::string> LuaVirtualMachineBase::getString(std::int32_t index) {
    // The type check must come before lua_tolstring, which would turn a number into a string in
    // its slot. For a key on its way to next() that would confuse the traversal.
    if (!isValidIndex(index) || lua_type(m_state, index) != LUA_TSTRING)
        return std::nullopt;
    std::size_t length = 0;
    const char* text = lua_tolstring(m_state, index, &length);
    if (!text)
        return std::nullopt;
    // The text passes through repairUtf8, so strings that hold arbitrary bytes should be read with
    // getData, which copies them as they are.
    return repairUtf8(std::string_view(text, length));
}

void LuaVirtualMachineBase::pushBytes(std::span<const std::uint8_t> bytes, std::size_t count) {
    checkStack(m_state, 1);
    // A count larger than the span is cut to it: 10 asked of a span of 4 pushes 4 bytes.
    const std::size_t length = std::min(count, bytes.size());
    lua_pushlstring(m_state, reinterpret_cast<const char*>(bytes.data()), length);
}

std::optional<Bytes> LuaVirtualMachineBase::getData(std::int32_t index) {
    if (!isValidIndex(index) || lua_type(m_state, index) != LUA_TSTRING)
        return std::nullopt;
    std::size_t length = 0;
    const char* bytes = lua_tolstring(m_state, index, &length);
    if (!bytes)
        return std::nullopt;
    return Bytes(reinterpret_cast<const std::uint8_t*>(bytes), length);
}

void LuaVirtualMachineBase::pushUserValue(std::shared_ptr<LuaUserValue> value) {
    if (!value) {
        pushNil();
        return;
    }
    // The box shares ownership of the value with the host, so the value lives at least as long as
    // the box that the proxy holds.
    Internal::pushProxy(m_state, ProxyKind::Wrapper, std::make_shared<LuaBox>(std::move(value)));
}

std::shared_ptr<LuaBox> LuaVirtualMachineBase::getUserValue(std::int32_t index) {
    if (!isValidIndex(index))
        return nullptr;
    Internal::ProxyCell* cell = Internal::wrapperCell(m_state, index);
    if (!cell)
        return nullptr;
    // The unchecked cast relies on wrapperCell answering only for cells whose object is a LuaBox,
    // as pushUserValue makes them.
    return std::static_pointer_cast<LuaBox>(cell->object);
}

bool LuaVirtualMachineBase::isUserValue(std::int32_t index) {
    return isValidIndex(index) && Internal::wrapperCell(m_state, index) != nullptr;
}

void LuaVirtualMachineBase::pushNil() {
    checkStack(m_state, 1);
    lua_pushnil(m_state);
}

std::optional<LuaNull> LuaVirtualMachineBase::getNull(std::int32_t index) {
    if (!isValidIndex(index) || lua_type(m_state, index) != LUA_TNIL)
        return std::nullopt;
    return LuaNull::instance;
}

void* LuaVirtualMachineBase::newUserData(std::size_t size) {
    checkStack(m_state, 1);
    // The block belongs to Lua's collector: the address holds only while the userdata is reachable
    // from Lua. Its bytes start uninitialized, and it has one user value slot.
    return lua_newuserdatauv(m_state, size, 1);
}

std::optional<void*> LuaVirtualMachineBase::getUserData(std::int32_t index) {
    if (!isValidIndex(index) || lua_type(m_state, index) != LUA_TUSERDATA)
        return std::nullopt;
    return lua_touserdata(m_state, index);
}

void LuaVirtualMachineBase::pushLightUserData(void* address) {
    checkStack(m_state, 1);
    lua_pushlightuserdata(m_state, address);
}

std::optional<void*> LuaVirtualMachineBase::getLightUserData(std::int32_t index) {
    if (!isValidIndex(index) || lua_type(m_state, index) != LUA_TLIGHTUSERDATA)
        return std::nullopt;
    return lua_touserdata(m_state, index);
}

void LuaVirtualMachineBase::pushClosure(LuaClosure fn) {
    Internal::pushClosureFunction(m_state, std::make_shared<ClosureProxyImpl>(std::move(fn)));
}

void LuaVirtualMachineBase::pushThrowingClosure(LuaClosure fn) {
    Internal::pushClosureFunction(m_state, std::make_shared<ThrowableClosureProxyImpl>(std::move(fn)));
}

void LuaVirtualMachineBase::createTable(std::int32_t arrayCount, std::int32_t recordCount) {
    checkStack(m_state, 1);
    lua_createtable(m_state, arrayCount, recordCount);
}

int LuaVirtualMachineBase::next(std::int32_t tableIndex) {
    checkStack(m_state, 2);
    if (lua_type(m_state, tableIndex) != LUA_TTABLE) {
        // Drops the key and answers 0, which is what lua_next does at the end of a table, so a
        // loop over something that is not a table simply ends.
        lua_settop(m_state, -2);
        return 0;
    }
    return lua_next(m_state, tableIndex);
}

std::optional<std::int64_t> LuaVirtualMachineBase::getLength(std::int32_t index) {
    if (!isValidIndex(index) || lua_type(m_state, index) != LUA_TTABLE)
        return std::nullopt;
    checkStack(m_state, 2);
    // Without a metatable there is no __len to honour, so the raw length is the same answer and
    // cannot fail.
    if (isPlainTable(m_state, index))
        return static_cast<std::int64_t>(lua_rawlen(m_state, index));
    if (Internal::canRaiseHere(m_state))
        return luaL_len(m_state, index);
    // runScriptCode consumes its argument, so it gets a copy and the caller's slot remains. A
    // failed call has already removed that copy, which is why the failing path pops nothing.
    lua_pushvalue(m_state, index);
    if (!runScriptCode(m_state, tableLength, 1, 1, "a length"))
        return std::nullopt;
    const std::int64_t length = lua_tointegerx(m_state, -1, nullptr);
    lua_settop(m_state, -2);
    return length;
}

void LuaVirtualMachineBase::pushValue(std::int32_t index) {
    checkStack(m_state, 1);
    lua_pushvalue(m_state, index);
}

AnyLuaValue LuaVirtualMachineBase::getValue(std::int32_t index) {
    if (!isValidIndex(index))
        return LuaNull{};
    // Integers first: the most frequent argument kind, told with one library call.
    if (lua_isinteger(m_state, index))
        return static_cast<std::int64_t>(lua_tointegerx(m_state, index, nullptr));
    switch (lua_type(m_state, index)) {
    case LUA_TBOOLEAN:
        return lua_toboolean(m_state, index) != 0;
    case LUA_TLIGHTUSERDATA:
        return LuaLightUserData{lua_touserdata(m_state, index)};
    case LUA_TNUMBER:
        return static_cast<double>(lua_tonumberx(m_state, index, nullptr));
    case LUA_TSTRING:
        // The type was checked by the switch, so getString has a value here. Tables and functions,
        // by contrast, come back as default-made markers that hold nothing of the value in the
        // slot.
        return *getString(index);
    case LUA_TTABLE:
        return LuaTable{};
    case LUA_TFUNCTION:
        if (lua_iscfunction(m_state, index))
            return LuaCFunction{};
        return LuaFunction{};
    case LUA_TUSERDATA:
        // A host value pushed by pushUserValue is unwrapped from its box; any other userdata gives
        // just its address, which Lua still owns.
        if (Internal::ProxyCell* cell = Internal::wrapperCell(m_state, index))
            return AnyLuaValue(std::static_pointer_cast<LuaBox>(cell->object)->value());
        return LuaUserData{lua_touserdata(m_state, index)};
    default:
        // nil, and the kinds without a host value (a coroutine, no slot) read as nil.
        return LuaNull{};
    }
}

void LuaVirtualMachineBase::copy(std::int32_t fromIndex, std::int32_t toIndex) {
    lua_copy(m_state, fromIndex, toIndex);
}

void LuaVirtualMachineBase::popSlots(std::int32_t count) {
    // A negative top counts from the end: a count of 2 sets the top to -3, which removes two
    // values.
    lua_settop(m_state, -(count + 1));
}

void LuaVirtualMachineBase::remove(std::int32_t index) {
    // Moves the slot to the top and shifts those above it down by one, after which the top can be
    // dropped. The index must name a real stack slot, not a pseudo-index.
    lua_rotate(m_state, index, -1);
    lua_settop(m_state, -2);
}

void LuaVirtualMachineBase::setGlobal(std::string_view name) {
    checkStack(m_state, 2);
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS); // value, globals
    lua_rotate(m_state, -2, 1);                                // globals, value
    // Not raw, so a metatable that a script has set on the globals table takes part. The
    // assignment consumes the value, and the next line removes the globals table.
    setFieldRaw(-2, name, false);
    lua_settop(m_state, -2);
}

void LuaVirtualMachineBase::fetchGlobal(std::string_view name) {
    checkStack(m_state, 1);
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    fetchFieldRaw(-1, name, false);
    lua_remove(m_state, -2);
}

// The non-raw forms honour metamethods. Where those could raise outside any protected call they run in one
// of their own: a read that fails gives nil and a write that fails changes nothing (both are logged).
void LuaVirtualMachineBase::setFieldRaw(std::int32_t tableIndex, std::string_view name, bool raw) {
    // Fixed before anything is pushed, since each push would shift what a negative index refers
    // to: with four values, -2 becomes 3.
    const int table = lua_absindex(m_state, tableIndex);
    checkStack(m_state, 3);
    if (raw || isPlainTable(m_state, table)) {
        // Reached with a non-table only when raw is set, as isPlainTable refuses those. The value
        // is dropped all the same, so every path takes exactly one slot from the caller.
        if (lua_type(m_state, table) != LUA_TTABLE) {
            lua_settop(m_state, -2);
            return;
        }
        lua_pushlstring(m_state, name.data(), name.size());
        lua_rotate(m_state, -2, 1); // key, value
        lua_rawset(m_state, table);
        return;
    }
    // Without raw, a value that is not a table comes this way too: its metatable may supply
    // __newindex, and otherwise Lua raises its usual error.
    if (Internal::canRaiseHere(m_state)) {
        lua_pushlstring(m_state, name.data(), name.size());
        lua_rotate(m_state, -2, 1);
        lua_settable(m_state, table);
        return;
    }
    lua_pushvalue(m_state, table);
    lua_pushlstring(m_state, name.data(), name.size());
    // The value was on the stack before the two pushes, so value, table, key has to become the
    // table, key, value that setTable expects.
    lua_rotate(m_state, -3, -1); // table, key, value
    runScriptCode(m_state, setTable, 3, 0, "a field assignment");
}

void LuaVirtualMachineBase::fetchFieldRaw(std::int32_t tableIndex, std::string_view name, bool raw) {
    const int table = lua_absindex(m_state, tableIndex);
    checkStack(m_state, 3);
    if (raw || isPlainTable(m_state, table)) {
        if (lua_type(m_state, table) != LUA_TTABLE) {
            lua_pushnil(m_state);
            return;
        }
        lua_pushlstring(m_state, name.data(), name.size());
        lua_rawget(m_state, table);
        return;
    }
    if (Internal::canRaiseHere(m_state)) {
        lua_pushlstring(m_state, name.data(), name.size());
        lua_gettable(m_state, table);
        return;
    }
    lua_pushvalue(m_state, table);
    lua_pushlstring(m_state, name.data(), name.size());
    // A failed call leaves nothing on the stack; the nil keeps the promise that a fetch adds
    // exactly one value.
    if (!runScriptCode(m_state, getTable, 2, 1, "a field read"))
        lua_pushnil(m_state);
}

void LuaVirtualMachineBase::setElementRaw(std::int32_t tableIndex, std::int64_t key, bool raw) {
    const int table = lua_absindex(m_state, tableIndex);
    checkStack(m_state, 3);
    if (raw || isPlainTable(m_state, table)) {
        // As with named fields, a raw write to something that is not a table drops the value and a
        // raw read of it gives nil, so the slot count does not depend on the type.
        if (lua_type(m_state, table) != LUA_TTABLE)
            lua_settop(m_state, -2);
        else
            lua_rawseti(m_state, table, key);
        return;
    }
    if (Internal::canRaiseHere(m_state)) {
        lua_seti(m_state, table, key);
        return;
    }
    lua_pushvalue(m_state, table);
    lua_pushinteger(m_state, key);
    lua_rotate(m_state, -3, -1);
    runScriptCode(m_state, setTable, 3, 0, "an element assignment");
}

void LuaVirtualMachineBase::fetchElementRaw(std::int32_t tableIndex, std::int64_t key, bool raw) {
    const int table = lua_absindex(m_state, tableIndex);
    checkStack(m_state, 3);
    if (raw || isPlainTable(m_state, table)) {
        if (lua_type(m_state, table) != LUA_TTABLE)
            lua_pushnil(m_state);
        else
            lua_rawgeti(m_state, table, key);
        return;
    }
    if (Internal::canRaiseHere(m_state)) {
        lua_geti(m_state, table, key);
        return;
    }
    lua_pushvalue(m_state, table);
    lua_pushinteger(m_state, key);
    if (!runScriptCode(m_state, getTable, 2, 1, "an element read"))
        lua_pushnil(m_state);
}

void LuaVirtualMachineBase::raiseErrorValue(const AnyLuaValue& value) {
    // lua_error raises whatever is on top of the stack, so push must leave the value there.
    // Control does not come back from it.
    value.push(*this);
    lua_error(m_state);
}

std::string LuaVirtualMachineBase::typeNameAt(std::int32_t index, std::string_view expected) {
    checkStack(m_state, 2);
    const int type = lua_type(m_state, index);
    // The subtype is named only if the caller expects one: 3.5 where "integer" is expected reads
    // "float", while against any other expectation it goes on to the names below and ends as
    // "number" unless a __name is found.
    if (type == LUA_TNUMBER && (expected == "integer" || expected == "float"))
        return lua_isinteger(m_state, index) ? "integer" : "float";
    // Read raw, as Lua's messages read it: no script code runs.
    if (luaL_getmetafield(m_state, index, "__name") != LUA_TNIL) {
        std::string name;
        if (lua_type(m_state, -1) == LUA_TSTRING)
            name = lua_tostring(m_state, -1);
        // The name is copied before this pop, since Lua may free the string once no slot refers to
        // it. An empty __name, or one that is not a string, falls through to the plain type name.
        lua_pop(m_state, 1);
        if (!name.empty())
            return name;
    }
    if (type == LUA_TLIGHTUSERDATA)
        return "light userdata";
    return luaL_typename(m_state, index);
}

void LuaVirtualMachineBase::raiseArgumentError(std::int32_t index, std::string_view message) {
    const std::string text(message);
    // The absolute index is the argument's number in the message: with two arguments, -1 is
    // reported as argument 2. luaL_argerror does not return.
    luaL_argerror(m_state, lua_absindex(m_state, index), text.c_str());
}

void LuaVirtualMachineBase::traceback(std::int32_t level) {
    checkStack(m_state, 4);
    fetchGlobal("debug");
    if (lua_type(m_state, -1) != LUA_TTABLE) {
        lua_settop(m_state, -2);
        return;
    }
    fetchFieldRaw(-1, "traceback", false);
    if (lua_type(m_state, -1) != LUA_TFUNCTION) {
        // Removes both the field just read and the debug table, so the message is on top again, as
        // it is when debug itself is not a table.
        lua_settop(m_state, -3);
        return;
    }
    // The stack is now message, debug, function, so -3 is the message. With the level pushed next,
    // the top three slots are the function and its two arguments, as callFunction expects them.
    lua_pushvalue(m_state, -3);
    lua_pushinteger(m_state, level);
    // A replaced traceback that fails outside a protected call leaves the message as it was.
    if (!runScriptCode(m_state, callFunction, 3, 1, "debug.traceback"))
        lua_pushvalue(m_state, -2);
}

std::unique_ptr<LuaVirtualMachine> LuaVirtualMachineBase::newThread() {
    checkStack(m_state, 1);
    // The coroutine is also left on this machine's stack. The returned view does not own it, so
    // that slot or another Lua reference must keep it from being collected while the view is in
    // use.
    return std::make_unique<LightLuaVirtualMachine>(lua_newthread(m_state));
}

std::int32_t LuaVirtualMachineBase::yield() {
    // Yields no values and gives no continuation: once resumed, Lua goes on in the function that
    // called the yielding C function.
    return lua_yieldk(m_state, 0, 0, nullptr);
}

std::int32_t LuaVirtualMachineBase::yieldWithContinuation(LuaClosure fn) {
    Internal::yieldWithContinuation(m_state, std::make_shared<ClosureProxyImpl>(std::move(fn)));
}

ResumeResult LuaVirtualMachineBase::resume(LuaVirtualMachine* from, std::int32_t argCount) {
    lua_State* fromState = nullptr;
    if (from) {
        auto* base = dynamic_cast<LuaVirtualMachineBase*>(from);
        if (!base) {
            platform::logError("resume: the resuming machine is not a Vimbra machine");
            std::abort();
        }
        fromState = base->state();
    }
    // Lua refuses a coroutine that is neither suspended nor about to start (dead, closed, running) with a
    // message and touches nothing else: no traceback is added then, whose slots would make a closed
    // coroutine read as suspended.
    lua_Debug frame;
    // Must be worked out before lua_resume changes the status. A coroutine about to start has
    // status LUA_OK, no active frame and its function below the arguments, so with an argCount of
    // 2 it needs at least three values. A running one also has LUA_OK but does have a frame, and a
    // finished one has no function left.
    const bool resumable = lua_status(m_state) == LUA_YIELD ||
                           (lua_status(m_state) == LUA_OK && !lua_getstack(m_state, 0, &frame) &&
                            lua_gettop(m_state) > argCount);
    int results = 0;
    int status = LUA_OK;
    {
        const Internal::ScriptCall scriptCall(m_state);
        status = lua_resume(m_state, fromState, argCount, &results);
    }
    if (status == LUA_OK)
        return CallSuccess{results};
    if (status == LUA_YIELD)
        return ResumeYield{};
    if (!resumable)
        return CallError{errorCode(status)};
    // The error value gets a traceback of the coroutine. It is built in C, on a thread of its own: the
    // coroutine is dead, and no script function (a replaced debug.traceback) runs outside a protected call.
    // Nothing would catch a memory error here, and the state may be full (the error may be Lua's memory
    // error): the thread and the traceback come from the host's reserve.
    const Internal::HostMemoryReserve reserve(m_state);
    if (Internal::pushDebugTable(m_state)) { // error, debug
        checkStack(m_state, 4);
        // Stack: error, debug, thread. From here -3 is the error value, both when it is passed as
        // the message and when it stands in for a failed traceback.
        lua_State* thread = lua_newthread(m_state);
        lua_pushcfunction(thread, coroutineTraceback);
        lua_pushvalue(m_state, -3);
        lua_xmove(m_state, thread, 1);
        // Pushes the coroutine itself as the second argument; coroutineTraceback then reads its
        // frames from another thread.
        lua_pushthread(m_state);
        lua_xmove(m_state, thread, 1);
        int traced = LUA_OK;
        {
            const Internal::RunningThread running(thread);
            traced = lua_pcall(thread, 2, 1, 0);
        }
        if (traced != LUA_OK) {
            lua_pop(thread, 1);
            // If building the traceback fails, its error is dropped and the original error is
            // repeated, so the top slot holds a usable error in both cases.
            lua_pushvalue(m_state, -3);
        } else {
            lua_xmove(thread, m_state, 1);
        }
        lua_remove(m_state, -2); // error, debug, traceback
    }
    return CallError{errorCode(status)};
}

bool LuaVirtualMachineBase::isYieldable() {
    return lua_isyieldable(m_state) != 0;
}

std::int32_t LuaVirtualMachineBase::callThen(std::int32_t argCount, std::int32_t resultCount,
                                             LuaClosure then) {
    return Internal::callWithContinuation(m_state, argCount, resultCount,
                                          std::make_shared<ClosureProxyImpl>(std::move(then)));
}

const void* LuaVirtualMachineBase::getIdentity(std::int32_t index) {
    if (!isValidIndex(index))
        return nullptr;
    // Null also for values without an address, such as nil, booleans and numbers. Lua may reuse an
    // address after a collection, so two identities are comparable only while both objects are
    // alive.
    return lua_topointer(m_state, index);
}

std::shared_ptr<LuaVirtualMachine> LuaVirtualMachineBase::retain() {
    const Internal::StateData* data = Internal::stateData(m_state);
    return std::make_shared<Internal::RetainedLuaVirtualMachine>(m_state, data ? data->life : nullptr);
}

} // namespace vimbra

namespace vimbra {

bool LuaVirtualMachineBase::isWaitingOnUser() const {
    const Internal::StateData* data = Internal::stateData(m_state);
    // The field is a count, so any positive number means waiting; a state without StateData reads
    // as not waiting.
    return data && data->waitingOnUser > 0;
}

} // namespace vimbra
