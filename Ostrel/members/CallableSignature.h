#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace ostrel::Internal {

template <class... T> struct TypeList {};

// Result and parameter types of a host callable: a function pointer, a member function pointer (the object
// is its first parameter) or a function object with one call operator (lambdas). Generic lambdas have no
// single signature and are not accepted.
template <class F, class Enable = void> struct CallableSignature;

template <class R, class... P> struct CallableSignature<R (*)(P...)> {
    using Result = R;
    using Parameters = TypeList<P...>;
};
template <class R, class... P>
struct CallableSignature<R (*)(P...) noexcept> : CallableSignature<R (*)(P...)> {};

// Member function pointers, with the object first; `Call` tells whether the object is a parameter.
template <class M> struct MemberFunctionSignature;
#define OSTREL_MEMBER_FUNCTION_SIGNATURE(QUALIFIERS)                                                         \
    template <class R, class C, class... P> struct MemberFunctionSignature<R (C::*)(P...) QUALIFIERS> {      \
        using Result = R;                                                                                    \
        using Object = C;                                                                                    \
        using Arguments = TypeList<P...>;                                                                    \
    };
OSTREL_MEMBER_FUNCTION_SIGNATURE()
OSTREL_MEMBER_FUNCTION_SIGNATURE(const)
OSTREL_MEMBER_FUNCTION_SIGNATURE(&)
OSTREL_MEMBER_FUNCTION_SIGNATURE(const&)
OSTREL_MEMBER_FUNCTION_SIGNATURE(noexcept)
OSTREL_MEMBER_FUNCTION_SIGNATURE(const noexcept)
OSTREL_MEMBER_FUNCTION_SIGNATURE(&noexcept)
OSTREL_MEMBER_FUNCTION_SIGNATURE(const& noexcept)
#undef OSTREL_MEMBER_FUNCTION_SIGNATURE

template <class R, class C, class... P> TypeList<C&, P...> withObject(TypeList<P...>);

template <class M> struct CallableSignature<M, std::enable_if_t<std::is_member_function_pointer_v<M>>> {
    using Result = typename MemberFunctionSignature<M>::Result;
    using Parameters = decltype(withObject<Result, typename MemberFunctionSignature<M>::Object>(
        typename MemberFunctionSignature<M>::Arguments{}));
};

template <class F>
struct CallableSignature<F, std::enable_if_t<std::is_class_v<F>, std::void_t<decltype(&F::operator())>>> {
    using Result = typename MemberFunctionSignature<decltype(&F::operator())>::Result;
    using Parameters = typename MemberFunctionSignature<decltype(&F::operator())>::Arguments;
};

// The parameters after the first (the receiver of a method).
template <class List> struct WithoutFirst;
template <class First, class... Rest> struct WithoutFirst<TypeList<First, Rest...>> {
    using Type = TypeList<Rest...>;
};

// Calls a host method on the receiver: with the shared pointer when the callable takes one, else with the
// object (member function pointers, callables taking T& or const T&).
template <class T, class F, class... Args>
decltype(auto) callOn(const F& fn, const std::shared_ptr<T>& self, Args&&... args) {
    if constexpr (std::is_invocable_v<const F&, const std::shared_ptr<T>&, Args&&...>)
        return std::invoke(fn, self, std::forward<Args>(args)...);
    else
        return std::invoke(fn, *self, std::forward<Args>(args)...);
}

// A host result as an optional: an optional stays what it is, anything else is present.
template <class X> struct OptionalResult {
    using Value = X;
    static std::optional<X> make(X&& value) { return std::optional<X>(std::move(value)); }
};
template <class X> struct OptionalResult<std::optional<X>> {
    using Value = X;
    static std::optional<X> make(std::optional<X>&& value) { return std::move(value); }
};

} // namespace ostrel::Internal
