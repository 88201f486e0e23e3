#pragma once

#include "Ostrel/members/CallableResult.h"
#include "Ostrel/members/CallableSignature.h"
#include "Ostrel/members/HostFunctionMember.h"
#include "Ostrel/members/LuaBox.h"
#include "Ostrel/members/MemberInvocation.h"
#include "Ostrel/values/LuaVirtualMachine.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace ostrel {

// A function member as one Lua function for every receiver of its type: the machine pushes it once per
// state, caches it, and each call finds its receiver in the first slot (obj:name(…) passes it there). So a
// method call is a table lookup and one host call, with nothing allocated.
class SharedMethod {
public:
    virtual ~SharedMethod() = default;
    virtual const std::string& name() const = 0;
    // Runs one call: the receiver in slot 1, the arguments after it. `receiver` is the box of the host object
    // in slot 1, or null when slot 1 holds none; the caller keeps it alive until the call returns. Gives the
    // number of results pushed.
    virtual std::int32_t call(LuaVirtualMachine& vm, const LuaBox* receiver) const = 0;
    // As above, reading the receiver itself.
    std::int32_t call(LuaVirtualMachine& vm) const {
        const std::shared_ptr<LuaBox> box = vm.getUserValue(1);
        return call(vm, box.get());
    }
};

namespace Internal {

// The receiver of a shared method's call as a T: a host object in slot 1 (else "Receiver is not passed for
// 'name()'", or the receiver-type error when slot 1 holds something else), of type T (else "Unexpected
// receiver type: …"). An object of exactly the type T is told apart without a dynamic cast.
template <class T> T& sharedReceiver(LuaVirtualMachine& vm, const std::string& name, const LuaBox* box) {
    if (!box) [[unlikely]]
        raiseMissingReceiver(vm, name, 1);
    LuaUserValue* value = box->value().get();
    if constexpr (std::same_as<T, LuaUserValue>) {
        if (value)
            return *value;
    } else if (value) {
        if constexpr (requires { static_cast<T*>(value); }) {
            if (typeid(*value) == typeid(T))
                return *static_cast<T*>(value);
        }
        if (auto* self = dynamic_cast<T*>(value))
            return *self;
    }
    raiseUnexpectedReceiver(vm, T::luaStaticTypeName, value);
}

// Calls a host method on the receiver `self`, which `owner` holds: with a shared pointer when the callable
// takes one, else with the object itself, so that no reference count changes.
template <class T, class F, class... Args>
[[gnu::always_inline]] inline decltype(auto)
callOnReceiver(const F& fn, T& self, const std::shared_ptr<LuaUserValue>& owner, Args&&... args) {
    if constexpr (std::is_invocable_v<const F&, const std::shared_ptr<T>&, Args&&...>)
        return std::invoke(fn, std::shared_ptr<T>(owner, &self), std::forward<Args>(args)...);
    else
        return std::invoke(fn, self, std::forward<Args>(args)...);
}

template <bool mayFail, class Got> struct SharedResult {
    using Type = std::optional<typename OptionalResult<Got>::Value>;
};
template <> struct SharedResult<false, void> { using Type = void; };
template <class Got> struct SharedResult<true, Got> { using Type = std::optional<CallableResult>; };
template <> struct SharedResult<true, void> { using Type = std::optional<std::exception_ptr>; };

// A host callable (curried on the receiver: fn(self, args…)) of one of the four kinds of addFunction.
template <class T, bool mayFail, class HostResult, class Fn, class... A>
class SharedHostMethod final : public SharedMethod {
    using Got = std::remove_cvref_t<HostResult>;
    static constexpr bool kProcedure = !mayFail && std::is_void_v<Got>;
    static constexpr std::int32_t kArity = static_cast<std::int32_t>(sizeof...(A));

public:
    // What one call gives before it is pushed: nothing (procedures), an optional result, a CallableResult
    // (functions that may fail) or the failure (procedures that may fail).
    using Result = typename SharedResult<mayFail, Got>::Type;

    SharedHostMethod(std::shared_ptr<const FunctionInfo> info, Fn fn)
        : m_info(std::move(info)), m_fn(std::move(fn)) {}

    const std::string& name() const override { return m_info->name; }

    using SharedMethod::call;
    std::int32_t call(LuaVirtualMachine& vm, const LuaBox* receiver) const override {
        const FunctionInfo& info = *m_info;
        // The receiver first, as Lua checks argument #1 first: obj.name(a) names the missing receiver.
        T& self = sharedReceiver<T>(vm, info.name, receiver);
        const std::int32_t top = checkArgumentCount(vm, info.name, true, kArity);
        return callWith(vm, self, receiver->value(), top, std::index_sequence_for<A...>{});
    }

    [[gnu::always_inline]] static Result invoke(const Fn& fn, T& self,
                                                const std::shared_ptr<LuaUserValue>& owner, A... args) {
        if constexpr (kProcedure) {
            callOnReceiver(fn, self, owner, std::move(args)...);
        } else if constexpr (!mayFail) {
            return OptionalResult<Got>::make(Got(callOnReceiver(fn, self, owner, std::move(args)...)));
        } else if constexpr (std::is_void_v<Got>) {
            std::exception_ptr failure =
                failureOf([&] { callOnReceiver(fn, self, owner, std::move(args)...); });
            if (failure)
                return failure;
            return std::nullopt;
        } else {
            using R = typename OptionalResult<Got>::Value;
            static_assert(LuaValueType<R>, "a result of a host function must be a Lua value type");
            std::optional<R> result;
            std::exception_ptr failure = failureOf([&] {
                result = OptionalResult<Got>::make(Got(callOnReceiver(fn, self, owner, std::move(args)...)));
            });
            if (failure)
                return CallableResult::error(std::move(failure));
            if (!result)
                return CallableResult::value(std::nullopt);
            return CallableResult::value(AnyLuaValue(std::move(*result)));
        }
    }

private:
    class PendingCall;

    // Inlined into call, as are invoke and the argument reads, so that a method call is one host function.
    // `owner` holds `self`; the caller keeps the receiver's box, and with it `owner`, until the call returns
    // (a pending call keeps its own copy).
    template <std::size_t... I>
    [[gnu::always_inline]] std::int32_t
    callWith(LuaVirtualMachine& vm, T& self, const std::shared_ptr<LuaUserValue>& owner,
             [[maybe_unused]] std::int32_t top, std::index_sequence<I...>) const {
        const FunctionInfo& info = *m_info;
        std::tuple<A...> args{
            mapArgument<A>(vm, info.name, kArity, static_cast<std::int32_t>(I) + 1, info.mapper, top)...};
        if (info.isAsync && canSuspendHere(vm))
            return suspendForHostCall(
                vm, std::make_shared<PendingCall>(m_info, m_fn, self, owner, std::move(args)));
        if constexpr (kProcedure) {
            invoke(m_fn, self, owner, std::get<I>(std::move(args))...);
            return 0;
        } else {
            const Result result = invoke(m_fn, self, owner, std::get<I>(std::move(args))...);
            return pushResult(vm, info.name, result);
        }
    }

    std::shared_ptr<const FunctionInfo> m_info;
    Fn m_fn;
};

template <class T, bool mayFail, class HostResult, class Fn, class... A>
class SharedHostMethod<T, mayFail, HostResult, Fn, A...>::PendingCall final : public PendingHostCall {
public:
    PendingCall(std::shared_ptr<const FunctionInfo> info, Fn fn, T& self, std::shared_ptr<LuaUserValue> owner,
                std::tuple<A...> args)
        : m_info(std::move(info)), m_fn(std::move(fn)), m_self(&self), m_owner(std::move(owner)),
          m_args(std::move(args)) {}

    const std::string& name() const override { return m_info->name; }

    void run() override {
        m_failure = failureOf([this] {
            auto call = [this](A... args) { return invoke(m_fn, *m_self, m_owner, std::move(args)...); };
            if constexpr (kProcedure)
                std::apply(call, std::move(m_args));
            else
                m_result = std::apply(call, std::move(m_args));
        });
    }

    std::int32_t deliver(LuaVirtualMachine& vm) override {
        if (m_failure)
            std::rethrow_exception(m_failure);
        if constexpr (kProcedure)
            return 0;
        else
            return pushResult(vm, name(), m_result);
    }

private:
    std::shared_ptr<const FunctionInfo> m_info;
    Fn m_fn;
    T* m_self;
    std::shared_ptr<LuaUserValue> m_owner; // keeps m_self
    std::tuple<A...> m_args;
    std::conditional_t<kProcedure, std::monostate, Result> m_result{};
    std::exception_ptr m_failure;
};

// A raw function (fn(receiver, vm) works on the stack, the receiver in slot 1) as a shared method: it works
// on the object passed first, which must be a T.
template <class T, class Fn> class SharedRawMethod final : public SharedMethod {
public:
    SharedRawMethod(std::string name, Fn fn) : m_name(std::move(name)), m_fn(std::move(fn)) {}

    const std::string& name() const override { return m_name; }

    using SharedMethod::call;
    std::int32_t call(LuaVirtualMachine& vm, const LuaBox* receiver) const override {
        T& self = sharedReceiver<T>(vm, m_name, receiver);
        return std::int32_t(callOnReceiver<T>(m_fn, self, receiver->value(), vm));
    }

private:
    std::string m_name;
    Fn m_fn;
};

} // namespace Internal

} // namespace ostrel
