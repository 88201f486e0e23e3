#pragma once

#include "Ostrel/members/HostFunctionMember.h"

namespace ostrel {

// A host callable without a result that Lua calls as a function: A... are its argument types; a call
// returns no values at all.
template <class... A> class Procedure final : public Internal::HostFunctionMember<void, A...> {
public:
    using Internal::HostFunctionMember<void, A...>::HostFunctionMember;
};

using Procedure0 = Procedure<>;
template <class A1> using Procedure1 = Procedure<A1>;
template <class A1, class A2> using Procedure2 = Procedure<A1, A2>;
template <class A1, class A2, class A3> using Procedure3 = Procedure<A1, A2, A3>;
template <class A1, class A2, class A3, class A4> using Procedure4 = Procedure<A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5> using Procedure5 = Procedure<A1, A2, A3, A4, A5>;

} // namespace ostrel
