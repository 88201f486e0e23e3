#pragma once

#include "Ostrel/values/LuaType.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace ostrel {

class LuaVirtualMachine;
class LuaUserValue;

// The value protocol as a traits template: a type T is a Lua value when
// LuaValueTraits<T> is specialised with
//   static constexpr LuaType luaType;                        the kind values of T take in Lua
//   static void push(LuaVirtualMachine&, const T&);           pushes exactly one slot
//   static std::optional<T> get(LuaVirtualMachine&, int32_t); the slot as a T, or nothing; stack unchanged
//   static std::string typeName();                           fixed display name ("Int64", "String" …)
//   static std::string describe(const T&, bool debug);       description in messages (debug: texts quoted)
// The standard conformances are in StandardValues.h, those of user values and option sets below and in
// LuaOptionSet.h. Include "Ostrel/values/LuaValues.h" to have them all.
template <class T, class Enable = void> struct LuaValueTraits;

template <class T>
concept LuaValueType = requires(LuaVirtualMachine& vm, const T& value, std::int32_t index) {
    { LuaValueTraits<T>::luaType } -> std::convertible_to<LuaType>;
    LuaValueTraits<T>::push(vm, value);
    { LuaValueTraits<T>::get(vm, index) } -> std::same_as<std::optional<T>>;
    { LuaValueTraits<T>::typeName() } -> std::convertible_to<std::string>;
};

template <class T> inline constexpr bool isUserValueType = std::is_base_of_v<LuaUserValue, T>;

template <class T> struct IsSharedUserValue : std::false_type {};
template <class T>
struct IsSharedUserValue<std::shared_ptr<T>> : std::bool_constant<std::is_base_of_v<LuaUserValue, T>> {
    using Element = T;
};

// Fixed display name of a Lua value type, for messages.
template <LuaValueType T> std::string luaTypeName() {
    return LuaValueTraits<T>::typeName();
}

template <LuaValueType T> constexpr LuaType luaTypeOf() {
    return LuaValueTraits<T>::luaType;
}

} // namespace ostrel
