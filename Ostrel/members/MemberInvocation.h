#pragma once

// The steps of a call from Lua into a host function member, shared by every arity and by properties:
// argument count, receiver slot, argument conversion, result conversion and the asynchronous scheme.
// Every check raises a Lua string and does not come back.

#include "Ostrel/members/CallableResult.h"
#include "Ostrel/members/LuaArgMapping.h"
#include "Ostrel/values/AnyLuaValue.h"
#include "Ostrel/values/LuaType.h"
#include "Ostrel/values/LuaVirtualMachine.h"
#include "Ostrel/values/StandardValues.h"

#include <cstdint>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace ostrel::Internal {

[[noreturn]] void raiseArgumentCount(LuaVirtualMachine& vm, std::string_view name, std::int32_t expected,
                                     std::int32_t count);
// The slot at `index` holds no host object: "Receiver is not passed for 'name()'" when it holds nothing
// (nil), else "Unexpected receiver type for 'name()': expected a host object, got <its Lua type>".
[[noreturn]] void raiseMissingReceiver(LuaVirtualMachine& vm, std::string_view name, std::int32_t index);
// As Lua says it: "bad argument #<position> to '<name>' (<expected> expected, got <what the slot at index
// holds>)". Numbers are named "integer" or "float" when a number of the other kind was expected; a value of
// the expected kind that does not convert gives "(invalid value)".
[[noreturn]] void raiseArgumentType(LuaVirtualMachine& vm, std::string_view name, std::int32_t position,
                                    std::string_view expected, std::int32_t index);
[[noreturn]] void raiseReturnType(LuaVirtualMachine& vm, std::string_view name, std::string_view description);
[[noreturn]] void raiseUnexpectedReceiver(LuaVirtualMachine& vm, std::string_view expectedType,
                                          const LuaUserValue* receiver);

// "Unexpected argument count for 'name()': expected n, got count" unless the arguments (the slots less the
// receiver of a method call) number exactly n. Gives the number of slots.
inline std::int32_t checkArgumentCount(LuaVirtualMachine& vm, std::string_view name, bool isMethod,
                                       std::int32_t n) {
    const std::int32_t top = vm.getTop();
    const std::int32_t count = top - (isMethod ? 1 : 0);
    if (count != n) [[unlikely]]
        raiseArgumentCount(vm, name, n, count);
    return top;
}

// The slot below the n arguments (-(n + 1), given here as the absolute `index`) must hold a host object of
// any type; the object found there is not used: the member works on the receiver it was read from.
inline void checkReceiver(LuaVirtualMachine& vm, std::string_view name, std::int32_t index) {
    if (!vm.isUserValue(index)) [[unlikely]]
        raiseMissingReceiver(vm, name, index);
}

// --- Arguments --------------------------------------------------------------------------------------

template <class P> struct IntegerParameter : std::bool_constant<LuaIntegerType<P>> { using Element = P; };
template <class P> struct IntegerParameter<std::optional<P>> : IntegerParameter<P> {};

template <class P> struct IsUserValueParameter : std::bool_constant<isUserValueType<P>> {};
template <class P>
struct IsUserValueParameter<std::shared_ptr<P>> : std::bool_constant<isUserValueType<P>> {};

// What a parameter of type P expects, as Lua's messages name it: a host object by its type name, else the
// Lua type ("integer" and "float" for the two kinds of number, "value" for any value).
template <class P> std::string expectedArgumentName() {
    if constexpr (IsOptional<P>::value) {
        return expectedArgumentName<typename IsOptional<P>::Element>();
    } else if constexpr (IsUserValueParameter<P>::value) {
        return LuaValueTraits<P>::typeName();
    } else {
        constexpr LuaType type = LuaValueTraits<P>::luaType;
        if constexpr (type == LuaType::Undefined)
            return "value";
        else if constexpr (type == LuaType::Double)
            return "float";
        else if constexpr (type == LuaType::LightUserData)
            return "light userdata";
        else
            return std::string(expectedLuaName(type));
    }
}

// The value (null: nothing) as a P: exactly a P; an integer for any fixed-width integer parameter, truncated
// to its low bits; nothing only for an optional P. Anything else raises the argument-type error, which names
// what the argument's slot (`index`) holds.
template <class P>
P convertArgument(LuaVirtualMachine& vm, std::string_view name, std::int32_t position, std::int32_t index,
                  const AnyLuaValue* value) {
    static_assert(LuaValueType<P>, "a parameter of a host function must be a Lua value type");
    if constexpr (IsOptional<P>::value) {
        if (!value)
            return P{};
        if (auto converted = value->as<typename IsOptional<P>::Element>())
            return P(std::move(*converted));
    } else if (value) {
        if (auto converted = value->as<P>())
            return std::move(*converted);
    }
    if constexpr (IntegerParameter<P>::value) {
        if (const auto integer = value ? value->as<std::int64_t>() : std::nullopt)
            return static_cast<typename IntegerParameter<P>::Element>(*integer);
    }
    raiseArgumentType(vm, name, position, expectedArgumentName<P>(), index);
}

// Argument `position` (from 1) of n, which sits at index position - n - 1, converted with the member's
// mapping for that position or by default through getValue. nil counts as nothing. `top` is the number of
// slots: the default reads use the absolute index, which the machine checks more cheaply. Always inlined, as
// it is on the path of every method call.
template <class P>
[[gnu::always_inline]] inline P mapArgument(LuaVirtualMachine& vm, std::string_view name, std::int32_t n,
                                            std::int32_t position, const LuaArgMapper& mapper,
                                            std::int32_t top) {
    const std::int32_t index = top - n + position;
    if (const LuaArgMapping* mapping = mapper.mapping(position)) {
        const std::optional<AnyLuaValue> value = mapping->fn(vm, position - n - 1);
        return convertArgument<P>(vm, name, position, index, value && !value->isNull() ? &*value : nullptr);
    }
    if constexpr (std::same_as<P, std::int64_t>) {
        // The most frequent parameter, read without building a value; other slots take the general path.
        if (const auto integer = vm.getInt(index))
            return *integer;
    }
    const AnyLuaValue value = vm.getValue(index);
    return convertArgument<P>(vm, name, position, index, value.isNull() ? nullptr : &value);
}

// --- Results ----------------------------------------------------------------------------------------

// Pushes the failure of a host function: a LuaError as itself (the object that was thrown); any other
// failure has no Lua form and raises the return-type error.
void pushFailure(LuaVirtualMachine& vm, std::string_view name, const std::exception_ptr& failure);

template <class R> void pushValue(LuaVirtualMachine& vm, std::string_view name, const R& value) {
    if constexpr (std::same_as<R, std::exception_ptr>) {
        pushFailure(vm, name, value);
    } else {
        static_assert(LuaValueType<R>, "a result of a host function must be a Lua value type");
        LuaValueTraits<R>::push(vm, value);
    }
}

// Pushes a function member's result: nothing as one nil, a CallableResult as two values (failure first),
// anything else as one value. Gives the number of values pushed.
template <class R>
std::int32_t pushResult(LuaVirtualMachine& vm, std::string_view name, const std::optional<R>& result) {
    if (!result) {
        vm.pushNil();
        return 1;
    }
    if constexpr (std::same_as<R, CallableResult>) {
        if (const auto* error = std::get_if<CallableResult::Error>(&result->result)) {
            pushFailure(vm, name, error->error);
            vm.pushNil();
        } else {
            const auto& value = std::get<CallableResult::Value>(result->result).value;
            vm.pushNil();
            if (value)
                value->push(vm);
            else
                vm.pushNil();
        }
        return 2;
    } else {
        pushValue(vm, name, *result);
        return 1;
    }
}

// Runs the body; gives what it threw, or null. Lua's own unwinding (errors and yields of a Lua call inside
// the body) is not a failure of the host code and passes on.
template <class Body> std::exception_ptr failureOf(Body&& body) {
    try {
        body();
    } catch (void*) {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// --- Asynchronous members -----------------------------------------------------------------------------

// A host call that runs on the global queue while the calling coroutine waits.
class PendingHostCall {
public:
    virtual ~PendingHostCall() = default;
    virtual const std::string& name() const = 0;
    // On the global queue: makes the host call and keeps its result or what it threw.
    virtual void run() = 0;
    // On the main thread, inside the resumed coroutine: pushes the results of the pending Lua call (or
    // raises what the host call threw, as a synchronous call would) and gives their count.
    virtual std::int32_t deliver(LuaVirtualMachine& vm) = 0;

    // Set on the main thread once the host call has ended.
    bool finished = false;
    // Set on the main thread once the waiting coroutine has taken the results.
    bool delivered = false;
};

// Whether an asynchronous member called here goes to the background: only on the main thread, and only
// where the calling coroutine can be suspended. Anywhere else it runs at once, so that the script is never
// told that a call failed whose host side effect still happens.
bool canSuspendHere(LuaVirtualMachine& vm);

// Posts the host call to the global queue and suspends the calling coroutine; the completion resumes it on
// the main queue with the call's results. The coroutine is pinned meanwhile; when its state is closed first
// the results are dropped. Use as the last thing a host closure does (return suspendForHostCall(…);).
std::int32_t suspendForHostCall(LuaVirtualMachine& vm, std::shared_ptr<PendingHostCall> call);

} // namespace ostrel::Internal
