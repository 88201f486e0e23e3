#pragma once

#include "Ostrel/members/HostFunctionMember.h"

#include <optional>

namespace ostrel {

// A host callable with a result that Lua calls as a function: A... are its argument types, R its result
// type (fn gives an optional R; nothing reaches Lua as nil). A function that may fail is a Function whose
// result is a CallableResult (two values, failure first); a procedure that may fail is one whose result is
// the failure (std::exception_ptr), nothing on success.
template <class R, class... A>
class Function final : public Internal::HostFunctionMember<std::optional<R>, A...> {
public:
    using Internal::HostFunctionMember<std::optional<R>, A...>::HostFunctionMember;
};

template <class R> using Function0 = Function<R>;
template <class A1, class R> using Function1 = Function<R, A1>;
template <class A1, class A2, class R> using Function2 = Function<R, A1, A2>;
template <class A1, class A2, class A3, class R> using Function3 = Function<R, A1, A2, A3>;
template <class A1, class A2, class A3, class A4, class R> using Function4 = Function<R, A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5, class R>
using Function5 = Function<R, A1, A2, A3, A4, A5>;

} // namespace ostrel
