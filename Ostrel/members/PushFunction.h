/*
 * Turns a host callable into a Lua function and pushes it. pushFunction takes the result and
 * parameter types from the callable's signature, makeFreeFunction wraps the callable in a
 * Procedure or a Function, and that member then pushes itself.
 */
#pragma once

// LuaVirtualMachine::pushFunction, which needs the function member types.

#include "Ostrel/members/CallableSignature.h"
#include "Ostrel/members/Function.h"
#include "Ostrel/members/Procedure.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace ostrel {

namespace Internal {

template <class HostResult, class Fn, class... P>
std::shared_ptr<Member> makeFreeFunction(std::string name, bool isAsync, LuaArgMappings argMappings, Fn fn,
                                         TypeList<P...>) {
    static_assert(sizeof...(P) <= 5, "a host function takes at most five arguments");
    using Result = std::remove_cvref_t<HostResult>;
    // The result type picks the member: void gives a Procedure, anything else a Function.
    // References and const are stripped, so int(const std::string&) becomes Function<int,
    // std::string> and the wrapper owns its arguments.
    if constexpr (std::is_void_v<Result>) {
        return std::make_shared<Procedure<std::remove_cvref_t<P>...>>(
            std::move(name), isAsync, std::move(argMappings),
            [fn = std::move(fn)](std::remove_cvref_t<P>... args) { std::invoke(fn, std::move(args)...); });
    } else {
        return std::make_shared<Function<Result, std::remove_cvref_t<P>...>>(
            std::move(name), isAsync, std::move(argMappings),
            [fn = std::move(fn)](std::remove_cvref_t<P>... args) -> std::optional<Result> {
                return std::optional<Result>(std::invoke(fn, std::move(args)...));
            });
    }
}

} // namespace Internal

template <class Fn> void LuaVirtualMachine::pushFunction(bool isAsync, LuaArgMappings argMappings, Fn fn) {
    // Callables pushed without a name all share the name "fn".
    pushFunction("fn", isAsync, std::move(argMappings), std::move(fn));
}

template <class Fn>
void LuaVirtualMachine::pushFunction(std::string name, bool isAsync, LuaArgMappings argMappings, Fn fn) {
    using Signature = Internal::CallableSignature<Fn>;
    // The empty Parameters object carries only types, from which P... is deduced.
    const auto member = Internal::makeFreeFunction<typename Signature::Result>(
        std::move(name), isAsync, std::move(argMappings), std::move(fn), typename Signature::Parameters{});
    // A free function has no receiver, hence the null.
    member->push(*this, nullptr);
}

} // namespace ostrel
