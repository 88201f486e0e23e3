#pragma once

#include "Ostrel/members/CallableResult.h"
#include "Ostrel/members/CallableSignature.h"
#include "Ostrel/members/Function.h"
#include "Ostrel/members/LuaArgMapping.h"
#include "Ostrel/members/LuaMembers.h"
#include "Ostrel/members/MemberInvocation.h"
#include "Ostrel/members/MutableProperty.h"
#include "Ostrel/members/Procedure.h"
#include "Ostrel/members/RawFunction.h"
#include "Ostrel/members/RawProperty.h"
#include "Ostrel/members/ReadOnlyProperty.h"
#include "Ostrel/members/SharedMethod.h"
#include "Ostrel/values/AnyLuaValue.h"
#include "Ostrel/values/LuaUserValue.h"
#include "Ostrel/values/LuaVirtualMachine.h"

#include <concepts>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ostrel {

// Tag of the addFunction overloads whose host callable may fail: what it throws reaches the script as a
// return value (the failure first), never as a Lua error.
struct Fallible {
    explicit Fallible() = default;
};
inline constexpr Fallible fallible{};

namespace Internal {

// The snake-case alias of a member name: each character with an uppercase or titlecase letter becomes "_"
// and its lowercase form (getChildren → get_children, URL → _u_r_l). Equal to the name when it has none.
std::string snakeCaseAlias(std::string_view name);

// The receiver as a T, or the Lua error "Unexpected receiver type: expected <T>, got <description>".
template <class T>
std::shared_ptr<T> receiverAs(const std::shared_ptr<LuaUserValue>& receiver, LuaVirtualMachine& vm) {
    if constexpr (std::same_as<T, LuaUserValue>) {
        if (receiver)
            return receiver;
    } else {
        if (auto self = std::dynamic_pointer_cast<T>(receiver))
            return self;
    }
    raiseUnexpectedReceiver(vm, T::luaStaticTypeName, receiver.get());
}

// The part of the builder that does not depend on the receiver type.
class LuaMembersBuilderBase {
public:
    // Copies every entry of a built table, replacing entries of the same names. The copied producers keep
    // their own receiver check, so members of a more general type work in the table of a more specific one.
    void addAll(const LuaMembers& members);
    // The table as it is now; later additions do not change it.
    LuaMembers build() const { return LuaMembers(m_members, m_methods); }
    const LuaMembers::Map& members() const { return m_members; }

protected:
    // Files the producer under the name and, unless it is a metamethod ("__…"), under its snake-case
    // alias; either replaces an earlier entry of that name (and its shared method).
    void add(const std::string& name, MemberProducer producer);
    // As add, for a function member that is also a shared method.
    void addMethod(const std::string& name, MemberProducer producer,
                   std::shared_ptr<const SharedMethod> method);

private:
    LuaMembers::Map m_members;
    LuaMembers::Methods m_methods;
};

} // namespace Internal

// Assembles the member table of one receiver type T (a concrete type or an interface). Each scriptable type
// builds its table once, on first use:
//
//     static const LuaMembers members = [] {
//         LuaMembersBuilder<File> builder;
//         builder.addAll(Base::members());
//         builder.addProperty("name", &File::name);
//         builder.addFunction("readText", true, std::nullopt, fallible, &File::readText);
//         return builder.build();
//     }();
//
// Host callables take the receiver first: member function pointers, or callables whose first parameter is
// a T (by reference) or a std::shared_ptr<T>. Members reached through the alias are the same members: their
// messages name the camel-case name.
template <class T> class LuaMembersBuilder : public Internal::LuaMembersBuilderBase {
    static_assert(std::is_base_of_v<LuaUserValue, T>, "the receiver type must be a LuaUserValue");

public:
    // A read-only property; the getter gives a Lua value, or an optional one (nothing reads as nil).
    template <class Get> void addProperty(const std::string& name, Get get) {
        using Got = std::remove_cvref_t<decltype(Internal::callOn(get, std::declval<std::shared_ptr<T>>()))>;
        using R = typename Internal::OptionalResult<Got>::Value;
        add(name,
            [name, get = std::move(get)](const std::shared_ptr<LuaUserValue>& receiver,
                                         LuaVirtualMachine& vm) -> std::shared_ptr<Member> {
                auto self = Internal::receiverAs<T>(receiver, vm);
                return std::make_shared<ReadOnlyProperty<R>>(name, [self = std::move(self), get] {
                    return Internal::OptionalResult<Got>::make(Got(Internal::callOn(get, self)));
                });
            });
    }

    // A property whose host code pushes its value itself: fn(receiver, vm) pushes exactly one value.
    template <class Fn> void addRawProperty(const std::string& name, Fn fn) {
        add(name,
            [fn = std::move(fn)](const std::shared_ptr<LuaUserValue>& receiver,
                                 LuaVirtualMachine& vm) -> std::shared_ptr<Member> {
                auto self = Internal::receiverAs<T>(receiver, vm);
                return std::make_shared<RawProperty>([self = std::move(self), fn](LuaVirtualMachine& pushVm) {
                    Internal::callOn(fn, self, pushVm);
                });
            });
    }

    // A readable and writable property. The setter's value parameter is the property's type R; the first
    // entry of argMappings, when present, converts the assigned Lua value.
    template <class Get, class Set>
    void addMutableProperty(const std::string& name, Get get, Set set, LuaArgMappings argMappings) {
        using Parameters = typename Internal::CallableSignature<Set>::Parameters;
        addMutable(name, std::move(get), std::move(set), LuaArgMapper{std::move(argMappings)},
                   typename Internal::WithoutFirst<Parameters>::Type{});
    }

    // A function whose host code works on the stack: fn(receiver, vm) reads the arguments (the receiver is
    // slot 1), pushes the results and gives their count; called as a method, it works on the object passed
    // first. isAsync must be false: such host code cannot run off the main thread, so an asynchronous raw
    // function is refused (std::invalid_argument).
    template <class Fn> void addRawFunction(const std::string& name, bool isAsync, Fn fn) {
        // Made once, so that a refused flag fails here rather than at the first call.
        const RawFunction checked(name, isAsync, nullptr);
        auto method = std::make_shared<const Internal::SharedRawMethod<T, Fn>>(name, fn);
        addMethod(
            name,
            [name, fn = std::move(fn)](const std::shared_ptr<LuaUserValue>& receiver,
                                       LuaVirtualMachine& vm) -> std::shared_ptr<Member> {
                auto self = Internal::receiverAs<T>(receiver, vm);
                return std::make_shared<RawFunction>(
                    name, false, [self = std::move(self), fn](LuaVirtualMachine& callVm) {
                        return std::int32_t(Internal::callOn(fn, self, callVm));
                    });
            },
            std::move(method));
    }

    // A function (fn gives a value: one result, nil for nothing) or a procedure (fn gives void: no results)
    // of zero to five arguments, called from Lua as obj:name(…).
    template <class Fn>
    void addFunction(const std::string& name, bool isAsync, LuaArgMappings argMappings, Fn fn) {
        addTyped<false>(name, isAsync, std::move(argMappings), std::move(fn));
    }

    // As above for a host callable that may fail (throws): a function returns (nil, result) or (failure,
    // nil); a procedure returns nil or the failure. A failure that is a LuaError reaches the script as that
    // object; any other raises the return-type error.
    template <class Fn>
    void addFunction(const std::string& name, bool isAsync, LuaArgMappings argMappings, Fallible, Fn fn) {
        addTyped<true>(name, isAsync, std::move(argMappings), std::move(fn));
    }

private:
    template <class Get, class Set, class R>
    void addMutable(const std::string& name, Get get, Set set, LuaArgMapper mapper, Internal::TypeList<R>) {
        using Value = std::remove_cvref_t<R>;
        using Got = std::remove_cvref_t<decltype(Internal::callOn(get, std::declval<std::shared_ptr<T>>()))>;
        add(name,
            [name, get = std::move(get), set = std::move(set),
             mapper = std::move(mapper)](const std::shared_ptr<LuaUserValue>& receiver,
                                         LuaVirtualMachine& vm) -> std::shared_ptr<Member> {
                auto self = Internal::receiverAs<T>(receiver, vm);
                return std::make_shared<MutableProperty<Value>>(
                    name,
                    [self, get]() -> std::optional<Value> {
                        if constexpr (std::same_as<Got, std::optional<Value>>)
                            return Internal::callOn(get, self);
                        else
                            return std::optional<Value>(Value(Internal::callOn(get, self)));
                    },
                    [self, set](Value value) { Internal::callOn(set, self, std::move(value)); }, mapper);
            });
    }

    template <bool mayFail, class Fn>
    void addTyped(const std::string& name, bool isAsync, LuaArgMappings argMappings, Fn fn) {
        using Signature = Internal::CallableSignature<Fn>;
        addWithSignature<mayFail, typename Signature::Result>(
            name, isAsync, std::move(argMappings), std::move(fn),
            typename Internal::WithoutFirst<typename Signature::Parameters>::Type{});
    }

    template <bool mayFail, class HostResult, class Fn, class... P>
    void addWithSignature(const std::string& name, bool isAsync, LuaArgMappings argMappings, Fn fn,
                          Internal::TypeList<P...>) {
        static_assert(sizeof...(P) <= 5, "a host function takes at most five arguments");
        auto info = std::make_shared<const Internal::FunctionInfo>(
            Internal::FunctionInfo{name, isAsync, LuaArgMapper{std::move(argMappings)}});
        auto method = std::make_shared<
            const Internal::SharedHostMethod<T, mayFail, HostResult, Fn, std::remove_cvref_t<P>...>>(info,
                                                                                                     fn);
        addMethod(
            name,
            [info = std::move(info), fn = std::move(fn)](const std::shared_ptr<LuaUserValue>& receiver,
                                                         LuaVirtualMachine& vm) -> std::shared_ptr<Member> {
                auto self = Internal::receiverAs<T>(receiver, vm);
                return makeMember<mayFail, HostResult, std::remove_cvref_t<P>...>(info, std::move(self), fn);
            },
            std::move(method));
    }

    template <bool mayFail, class HostResult, class... A, class Fn>
    static std::shared_ptr<Member> makeMember(const std::shared_ptr<const Internal::FunctionInfo>& info,
                                              std::shared_ptr<T> self, const Fn& fn) {
        using Got = std::remove_cvref_t<HostResult>;
        if constexpr (!mayFail && std::is_void_v<Got>) {
            return std::make_shared<Procedure<A...>>(info, [self = std::move(self), fn](A... args) {
                Internal::callOn(fn, self, std::move(args)...);
            });
        } else if constexpr (!mayFail) {
            using R = typename Internal::OptionalResult<Got>::Value;
            return std::make_shared<Function<R, A...>>(info, [self = std::move(self), fn](A... args) {
                return Internal::OptionalResult<Got>::make(
                    Got(Internal::callOn(fn, self, std::move(args)...)));
            });
        } else if constexpr (std::is_void_v<Got>) {
            return std::make_shared<Function<std::exception_ptr, A...>>(
                info, [self = std::move(self), fn](A... args) -> std::optional<std::exception_ptr> {
                    std::exception_ptr failure =
                        Internal::failureOf([&] { Internal::callOn(fn, self, std::move(args)...); });
                    if (failure)
                        return failure;
                    return std::nullopt;
                });
        } else {
            using R = typename Internal::OptionalResult<Got>::Value;
            static_assert(LuaValueType<R>, "a result of a host function must be a Lua value type");
            return std::make_shared<Function<CallableResult, A...>>(
                info, [self = std::move(self), fn](A... args) -> std::optional<CallableResult> {
                    std::optional<R> result;
                    std::exception_ptr failure = Internal::failureOf([&] {
                        result = Internal::OptionalResult<Got>::make(
                            Got(Internal::callOn(fn, self, std::move(args)...)));
                    });
                    if (failure)
                        return CallableResult::error(std::move(failure));
                    if (!result)
                        return CallableResult::value(std::nullopt);
                    return CallableResult::value(AnyLuaValue(std::move(*result)));
                });
        }
    }
};

} // namespace ostrel
