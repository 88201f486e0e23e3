#pragma once

#include "Ostrel/values/Bytes.h"
#include "Ostrel/values/LuaMarkers.h"
#include "Ostrel/values/LuaResults.h"
#include "Ostrel/values/LuaType.h"
#include "Ostrel/values/LuaValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class AnyLuaValue;
class LuaArgMapping;
class LuaBox;
class LuaUserValue;

// Per-argument converters of a host function: entry k converts argument k + 1; a missing list, a short
// list or an absent entry mean the default conversion (see LuaArgMapping.h).
using LuaArgMappings = std::optional<std::vector<std::optional<LuaArgMapping>>>;

// A host callable handed to Lua: runs with a view of the calling state and answers how many results it
// left on top of the stack.
using LuaClosure = std::function<std::int32_t(class LuaVirtualMachine&)>;

struct LuaVersion {
    int major = 0;
    int minor = 0;
    bool operator==(const LuaVersion&) const = default;
};

// The interface of a Lua state: every crossing between host and interpreter is an operation
// on a stack of slots addressed by Lua stack indices (1 = bottom, -1 = top). The one implementation is
// Vimbra (an owning machine and non-owning views); nothing else uses the interpreter directly.
//
// A machine and every view of its state are used from one thread at a time: the main thread. Operations
// that run Lua code (call, non-raw field access, getLength with a metamethod …) may raise Lua errors;
// those unwind to the nearest protectedCall or resume and host code in between does not run on. With
// Debian's C++ build of Lua they unwind as C++ exceptions, so destructors of host frames run.
class LuaVirtualMachine {
public:
    virtual ~LuaVirtualMachine() = default;

    // --- The 48 operations, in declaration order ---------------------------------------------------

    /*  0 */ virtual LuaVersion getVersion() = 0;
    // Compiles the source up to its first zero character. Success pushes the function; failure pushes the
    // error value (left on the stack) and gives the message prefixed by the failure's kind.
    /*  1 */ virtual LoadResult loadString(std::string_view source, std::string_view chunkName) = 0;
    /*  2 */ virtual LoadResult loadFile(std::string_view path) = 0;
    // Unprotected call of the function below the argCount arguments; resultCount -1 keeps all results.
    /*  3 */ virtual std::int32_t call(std::int32_t argCount, std::int32_t resultCount) = 0;
    // Protected call with the traceback message handler. The handler stays in the slot where the function
    // was, below the results or the error value; protectedCallClean() removes it.
    /*  4 */ virtual InvocationResult protectedCall(std::int32_t argCount, std::int32_t resultCount) = 0;
    /*  5 */ virtual std::int32_t absoluteIndex(std::int32_t index) = 0;
    /*  6 */ virtual std::int32_t getTop() = 0;
    /*  7 */ virtual LuaType getType(std::int32_t index) = 0;
    /*  8 */ virtual void pushInt(std::int64_t value) = 0;
    /*  9 */ virtual std::optional<std::int64_t> getInt(std::int32_t index) = 0;
    /* 10 */ virtual void pushDouble(double value) = 0;
    /* 11 */ virtual std::optional<double> getDouble(std::int32_t index) = 0;
    /* 12 */ virtual void pushBool(bool value) = 0;
    /* 13 */ virtual std::optional<bool> getBool(std::int32_t index) = 0;
    // Texts cross by length: zero bytes are kept both ways.
    /* 14 */ virtual void pushString(std::string_view text) = 0;
    // String slots only; ill-formed UTF-8 is replaced by U+FFFD.
    /* 15 */ virtual std::optional<std::string> getString(std::int32_t index) = 0;
    // Pushes the first min(count, bytes.size()) bytes as one Lua string.
    /* 16 */ virtual void pushBytes(std::span<const std::uint8_t> bytes, std::size_t count) = 0;
    /* 17 */ virtual std::optional<Bytes> getData(std::int32_t index) = 0;
    // Pushes a new proxy for the object (nil for a null pointer).
    /* 18 */ virtual void pushUserValue(std::shared_ptr<LuaUserValue> value) = 0;
    // The box of a live proxy made by pushUserValue; null for every other slot. A slot that carries the
    // proxy metatable without being a live proxy raises "Invalid proxy object".
    /* 19 */ virtual std::shared_ptr<LuaBox> getUserValue(std::int32_t index) = 0;
    /* 20 */ virtual void pushNil() = 0;
    /* 21 */ virtual std::optional<LuaNull> getNull(std::int32_t index) = 0;
    /* 22 */ virtual void* newUserData(std::size_t size) = 0;
    /* 23 */ virtual std::optional<void*> getUserData(std::int32_t index) = 0;
    /* 24 */ virtual void pushLightUserData(void* address) = 0;
    /* 25 */ virtual std::optional<void*> getLightUserData(std::int32_t index) = 0;
    // A C++ exception thrown by either kind of closure never reaches Lua: it is raised as a host error
    // object with the members "kind", "code" and "description".
    /* 26 */ virtual void pushClosure(LuaClosure fn) = 0;
    /* 27 */ virtual void pushThrowingClosure(LuaClosure fn) = 0;
    /* 28 */ virtual void createTable(std::int32_t arrayCount, std::int32_t recordCount) = 0;
    /* 29 */ virtual int next(std::int32_t tableIndex) = 0;
    /* 30 */ virtual std::optional<std::int64_t> getLength(std::int32_t index) = 0;
    /* 31 */ virtual void pushValue(std::int32_t index) = 0;
    /* 32 */ virtual AnyLuaValue getValue(std::int32_t index) = 0;
    /* 33 */ virtual void copy(std::int32_t fromIndex, std::int32_t toIndex) = 0;
    /* 34 */ virtual void popSlots(std::int32_t count) = 0;
    /* 35 */ virtual void remove(std::int32_t index) = 0;
    /* 36 */ virtual void setGlobal(std::string_view name) = 0;
    /* 37 */ virtual void fetchGlobal(std::string_view name) = 0;
    /* 38 */ virtual void setFieldRaw(std::int32_t tableIndex, std::string_view name, bool raw) = 0;
    /* 39 */ virtual void fetchFieldRaw(std::int32_t tableIndex, std::string_view name, bool raw) = 0;
    /* 40 */ virtual void setElementRaw(std::int32_t tableIndex, std::int64_t key, bool raw) = 0;
    /* 41 */ virtual void fetchElementRaw(std::int32_t tableIndex, std::int64_t key, bool raw) = 0;
    // Pushes the value and raises it as a Lua error; unwinds to the nearest protectedCall or resume.
    /* 42 */ [[noreturn]] void raiseError(const AnyLuaValue& value) {
        raiseErrorValue(value);
        std::abort(); // never reached: implementations do not return
    }
    /* 43 */ virtual void traceback(std::int32_t level) = 0;
    // Pushes a new coroutine (the slot keeps it alive) and gives a view of its stack.
    /* 44 */ virtual std::unique_ptr<LuaVirtualMachine> newThread() = 0;
    // Both yields are the last thing a host closure does (return vm.yield();): control does not come back.
    /* 45 */ virtual std::int32_t yield() = 0;
    /* 46 */ virtual std::int32_t yieldWithContinuation(LuaClosure fn) = 0;
    // Starts or continues this machine's coroutine; `from` must be a machine of the same implementation.
    /* 47 */ virtual ResumeResult resume(LuaVirtualMachine* from, std::int32_t argCount) = 0;

    // --- Additions of this implementation, for work that outlives one Lua call ---------------------

    // Whether getUserValue would give a box for the slot (same checks and errors), without taking a
    // reference to it: the cheap receiver check of member calls.
    virtual bool isUserValue(std::int32_t index) = 0;
    // Whether the running code may yield here (a coroutine, not across a C call boundary).
    virtual bool isYieldable() = 0;
    // Calls the function below the argCount arguments from a host closure so that the code it runs may
    // suspend the closure's coroutine: once the call has returned (at once, or after the coroutine was
    // resumed), `then` runs with the resultCount results (all of them for -1) on top of the stack, and
    // what it gives is what the closure gives. The last thing a host closure does (return
    // vm.callThen(…);). Where the closure cannot yield, a plain call followed by `then`.
    virtual std::int32_t callThen(std::int32_t argCount, std::int32_t resultCount, LuaClosure then) = 0;
    // The identity of the table, function, coroutine, text or userdata at the slot: the same address for the
    // same Lua object while it lives, null for values that are not objects. Lets host code that walks Lua
    // tables notice a table it has met before.
    virtual const void* getIdentity(std::int32_t index) = 0;
    // A view of this machine's state that stays usable after the current callback has returned: while it
    // is held, its coroutine is pinned (cannot be collected), and isOpen() tells whether the interpreter
    // state still exists. Give it up on the main thread or anywhere (the unpinning is posted to the main
    // queue when it is let go elsewhere).
    virtual std::shared_ptr<LuaVirtualMachine> retain() = 0;
    // False once the interpreter state has started closing (only a retained view can observe that).
    virtual bool isOpen() const = 0;
    // True while a host function of the state waits on the user (a modal alert): a suspended coroutine is
    // resumed only after it has returned.
    virtual bool isWaitingOnUser() const { return false; }

    // --- Default operations (built on the 48) -------------------------------------------------------

    LoadResult load(std::string_view source) { return loadString(source, source); }
    LuaType getType() { return getType(-1); }
    std::optional<std::int64_t> getLength() { return getLength(-1); }
    void dup() { pushValue(-1); }
    void newTable() { createTable(0, 0); }
    void pop() { popSlots(1); }
    void swap();
    void setField(std::int32_t index, std::string_view name) { setFieldRaw(index, name, false); }
    void fetchField(std::int32_t index, std::string_view name) { fetchFieldRaw(index, name, false); }
    void setElement(std::int32_t arrayIndex, std::int64_t elementIndex) {
        setElementRaw(arrayIndex, elementIndex, false);
    }
    void fetchElement(std::int32_t arrayIndex, std::int64_t elementIndex) {
        fetchElementRaw(arrayIndex, elementIndex, false);
    }
    AnyLuaValue getGlobal(std::string_view name);
    AnyLuaValue getField(std::int32_t index, std::string_view name);
    AnyLuaValue getElement(std::int32_t arrayIndex, std::int64_t elementIndex);

    // Pushes any Lua value through its own conversion.
    template <LuaValueType T> void push(const T& value) { LuaValueTraits<T>::push(*this, value); }
    void pushData(const Bytes& bytes) { pushBytes(bytes.value, bytes.size()); }

    std::int32_t call(const std::vector<AnyLuaValue>& args, std::int32_t resultCount);
    std::vector<AnyLuaValue> callCollect(const std::vector<AnyLuaValue>& args, std::int32_t resultCount);
    std::vector<AnyLuaValue> callCollect(std::int32_t argCount, std::int32_t resultCount);

    // Protected call that also removes the message handler, so that exactly the results (or the one
    // error value) replace the function and its arguments: the stack never grows per call.
    InvocationResult protectedCallClean(std::int32_t argCount, std::int32_t resultCount);
    // The safe forms use protectedCallClean.
    InvocationResult safeCall(const std::vector<AnyLuaValue>& args, std::int32_t resultCount);
    CollectedInvocationResult safeCallCollect(std::int32_t argCount, std::int32_t resultCount);
    CollectedInvocationResult safeCallCollect(const std::vector<AnyLuaValue>& args, std::int32_t resultCount);

    // Whether a list read may walk elements 1 … length of the table at the index: the table holds at least
    // that many entries (counted without metamethods, no further than the length), or the length is small
    // enough for elements made by an index metamethod (at most 2^20). Bounds the work that a length
    // metamethod can ask of the host.
    bool isReadableLength(std::int32_t index, std::int64_t length);

    // Reads slots -count … -1 in order with getValue, then pops them.
    std::vector<AnyLuaValue> collect(std::int32_t count);
    AnyLuaValue collect();

    CollectedResumeResult resumeCollect(LuaVirtualMachine* from, std::int32_t argCount);
    CollectedResumeResult resumeCollect(LuaVirtualMachine* from, const std::vector<AnyLuaValue>& args);

    // The host object at the slot as a T (a concrete type or an interface it implements), or null.
    // The pointer shares ownership with the proxy's box.
    template <class T> std::shared_ptr<T> getWrappedValue(std::int32_t index);

    // Pushes a host callable of zero to five arguments as a free-standing Lua function: a function member
    // named "fn" without receiver, so every Lua argument counts. A callable that returns void gives no
    // values, any other one its result (see members/PushFunction.h).
    template <class Fn> void pushFunction(bool isAsync, LuaArgMappings argMappings, Fn fn);
    // The same, named name in its errors ("bad argument #1 to 'compare'"): the name the script calls it by.
    template <class Fn> void pushFunction(std::string name, bool isAsync, LuaArgMappings argMappings, Fn fn);

    // Raises Lua's argument error for the argument of the running host function at index: "bad argument
    // #<n> to '<name>' (<message>)", counted and named as Lua counts and names the arguments of its own
    // functions (the receiver of a method call is not counted).
    [[noreturn]] void badArgument(std::int32_t index, std::string_view message);
    // badArgument with "<expected> expected, got <typeNameAt(index)>"; a slot of the expected kind gives
    // "invalid value".
    [[noreturn]] void unexpectedArgument(std::int32_t index, std::string_view expected);
    // The name Lua's messages give the value at the slot: a host object's type name ("PaneContext"), the
    // "__name" of any other value's metatable ("FILE*"), else the name of its kind; for an integer or a
    // float "integer" or "float" where a number of the other kind is expected.
    virtual std::string typeNameAt(std::int32_t index, std::string_view expected = {}) = 0;
    // unexpectedArgument with the kind's name in Lua's words (expectedLuaName).
    [[noreturn]] void unexpectedType(std::int32_t index, LuaType expected);

    // getTop, less one for the receiver of a method call (-1 for a method call on an empty stack).
    std::int32_t getArgumentCount(bool isMethod);
    // True when the count matches; otherwise raises the argument-count error (and so never gives false).
    bool checkArgumentCount(bool isMethod, std::int32_t expected);
    bool checkArgumentCount(bool isMethod, const std::vector<std::int32_t>& expected);
    // "Unexpected argument count: 2 expected, got 3" and "Unexpected argument count: [1, 2] expected, got 3".
    [[noreturn]] void unexpectedArgumentCount(std::int32_t actual, std::int32_t expected);
    [[noreturn]] void unexpectedArgumentCount(std::int32_t actual, const std::vector<std::int32_t>& expected);

protected:
    // raiseError as the implementation provides it (a virtual call is not known not to return, so the
    // public operation wraps it); must not return.
    virtual void raiseErrorValue(const AnyLuaValue& value) = 0;
    // badArgument as the implementation provides it; must not return.
    virtual void raiseArgumentError(std::int32_t index, std::string_view message) = 0;
};

} // namespace ostrel
