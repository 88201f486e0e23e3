#pragma once

#include "Ostrel/members/Member.h"
#include "Ostrel/members/MemberInvocation.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace ostrel::Internal {

// What is fixed when a function member is added, shared by every member value made from it.
struct FunctionInfo {
    std::string name;
    bool isAsync = false;
    LuaArgMapper mapper;
};

// The common body of Function and Procedure: a host callable of zero to five arguments that becomes a
// Lua function. Result is std::optional<R> for functions and void for procedures. A member value is a
// plain copyable value; copies share the callable and the mappings.
template <class Result, class... A> class HostFunctionMember : public FunctionMember {
    static_assert(sizeof...(A) <= 5, "a host function takes at most five arguments");
    static_assert((std::is_same_v<A, std::remove_cvref_t<A>> && ...), "parameters are declared by value");

public:
    using Callable = std::function<Result(A...)>;

    HostFunctionMember(std::shared_ptr<const FunctionInfo> info, Callable fn)
        : m_data(std::make_shared<const Data>(Data{std::move(info), std::move(fn)})) {}
    HostFunctionMember(std::string name, bool isAsync, LuaArgMappings argMappings, Callable fn)
        : HostFunctionMember(std::make_shared<const FunctionInfo>(FunctionInfo{
                                 std::move(name), isAsync, LuaArgMapper{std::move(argMappings)}}),
                             std::move(fn)) {}

    const std::string& name() const override { return m_data->info->name; }
    bool isAsync() const override { return m_data->info->isAsync; }
    const LuaArgMapper& mapper() const { return m_data->info->mapper; }
    const Callable& fn() const { return m_data->fn; }

    // A Lua function that runs the member invocation; with a receiver every call is a method call whose
    // first slot holds the object.
    void push(LuaVirtualMachine& vm, const std::shared_ptr<LuaUserValue>& receiver) const override {
        vm.pushClosure([data = m_data, isMethod = receiver != nullptr](LuaVirtualMachine& callVm) {
            return invoke(data, callVm, isMethod);
        });
    }

private:
    static constexpr std::int32_t kArity = static_cast<std::int32_t>(sizeof...(A));

    struct Data {
        std::shared_ptr<const FunctionInfo> info;
        Callable fn;
    };

    class PendingCall;

    static std::int32_t invoke(const std::shared_ptr<const Data>& data, LuaVirtualMachine& vm,
                               bool isMethod) {
        const FunctionInfo& info = *data->info;
        const std::int32_t top = checkArgumentCount(vm, info.name, isMethod, kArity);
        if (isMethod)
            checkReceiver(vm, info.name, top - kArity);
        return invokeWith(data, vm, top, std::index_sequence_for<A...>{});
    }

    template <std::size_t... I>
    static std::int32_t invokeWith(const std::shared_ptr<const Data>& data, LuaVirtualMachine& vm,
                                   [[maybe_unused]] std::int32_t top, std::index_sequence<I...>) {
        const FunctionInfo& info = *data->info;
        // Braced initialisation converts the arguments in order; the first that fails raises.
        std::tuple<A...> args{
            mapArgument<A>(vm, info.name, kArity, static_cast<std::int32_t>(I) + 1, info.mapper, top)...};
        if (info.isAsync && canSuspendHere(vm))
            return suspendForHostCall(vm, std::make_shared<PendingCall>(data, std::move(args)));
        if constexpr (std::is_void_v<Result>) {
            std::apply(data->fn, std::move(args));
            return 0;
        } else {
            const Result result = std::apply(data->fn, std::move(args));
            return pushResult(vm, info.name, result);
        }
    }

    std::shared_ptr<const Data> m_data;
};

template <class Result, class... A>
class HostFunctionMember<Result, A...>::PendingCall final : public PendingHostCall {
public:
    PendingCall(std::shared_ptr<const Data> data, std::tuple<A...> args)
        : m_data(std::move(data)), m_args(std::move(args)) {}

    const std::string& name() const override { return m_data->info->name; }

    void run() override {
        m_failure = failureOf([this] {
            if constexpr (std::is_void_v<Result>)
                std::apply(m_data->fn, std::move(m_args));
            else
                m_result = std::apply(m_data->fn, std::move(m_args));
        });
    }

    std::int32_t deliver(LuaVirtualMachine& vm) override {
        if (m_failure)
            std::rethrow_exception(m_failure);
        if constexpr (std::is_void_v<Result>)
            return 0;
        else
            return pushResult(vm, name(), m_result);
    }

private:
    std::shared_ptr<const Data> m_data;
    std::tuple<A...> m_args;
    std::conditional_t<std::is_void_v<Result>, std::monostate, Result> m_result{};
    std::exception_ptr m_failure;
};

} // namespace ostrel::Internal
