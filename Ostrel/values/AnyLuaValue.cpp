/*
 * Tells what an AnyLuaValue is, pushes it to Lua and words it for messages, each time by visiting
 * the variant that holds it. Inline alternatives are handled directly or through their
 * LuaValueTraits, user values through their own virtual methods, and other types through the
 * ErasedLuaValue interface. A new alternative needs its own case in luaType() and push(); the
 * other visitors have a generic case that relies on its traits.
 */
#include "Ostrel/values/AnyLuaValue.h"

#include "Ostrel/values/LuaValues.h"

namespace ostrel {

namespace {
// Merges lambdas into one visitor whose call operators overload each other. An exact match wins,
// so a bool does not fall into the integer or double case.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// Lets the braces deduce the lambda types, which have no names to write out.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;
} // namespace

// UserData has two sources, the marker and a held host object. An erased value answers through its
// model, so a UInt8 gives Int.
LuaType AnyLuaValue::luaType() const {
    return std::visit(
        Overloaded{
            [](const LuaNull&) { return LuaType::Null; },
            [](bool) { return LuaType::Bool; },
            [](std::int64_t) { return LuaType::Int; },
            [](double) { return LuaType::Double; },
            [](const std::string&) { return LuaType::String; },
            [](const LuaLightUserData&) { return LuaType::LightUserData; },
            [](const LuaUserData&) { return LuaType::UserData; },
            [](const LuaTable&) { return LuaType::Table; },
            [](const LuaFunction&) { return LuaType::LuaFunction; },
            [](const LuaCFunction&) { return LuaType::CFunction; },
            [](const UserValuePtr&) { return LuaType::UserData; },
            [](const std::shared_ptr<const Internal::ErasedLuaValue>& value) { return value->luaType(); },
        },
        m_storage);
}

// A null user pointer arrives here as LuaNull, because makeStorage converts it, and so is pushed
// as nil.
void AnyLuaValue::push(LuaVirtualMachine& vm) const {
    std::visit(Overloaded{
                   [&](const LuaNull&) { vm.pushNil(); },
                   [&](bool value) { vm.pushBool(value); },
                   [&](std::int64_t value) { vm.pushInt(value); },
                   [&](double value) { vm.pushDouble(value); },
                   [&](const std::string& value) { vm.pushString(value); },
                   [&](const LuaLightUserData& value) { vm.pushLightUserData(value.ptr); },
                   // Markers carry no reference to a Lua value: nothing to push but nil.
                   [&](const LuaUserData&) { vm.pushNil(); },
                   [&](const LuaTable&) { vm.pushNil(); },
                   [&](const LuaFunction&) { vm.pushNil(); },
                   [&](const LuaCFunction&) { vm.pushNil(); },
                   [&](const UserValuePtr& value) { vm.pushUserValue(value); },
                   [&](const std::shared_ptr<const Internal::ErasedLuaValue>& value) { value->push(vm); },
               },
               m_storage);
}

// The order of the cases does not matter: a plain lambda beats the generic one when both match
// exactly. The first case asks the object itself, so a held Thing is named "Thing" and not after
// the pointer type.
std::string AnyLuaValue::typeName() const {
    return std::visit(
        Overloaded{
            [](const UserValuePtr& value) { return std::string(value->luaTypeName()); },
            [](const std::shared_ptr<const Internal::ErasedLuaValue>& value) { return value->typeName(); },
            [](const auto& value) { return LuaValueTraits<std::decay_t<decltype(value)>>::typeName(); },
        },
        m_storage);
}

namespace {
// The debug flag reaches the traits, where it decides, for example, between abc and "abc" for a
// text. User values give the same wording either way, since luaDescription() takes no flag.
std::string describe(const auto& storage, bool debug) {
    return std::visit(Overloaded{
                          [](const AnyLuaValue::UserValuePtr& value) { return value->luaDescription(); },
                          [debug](const std::shared_ptr<const Internal::ErasedLuaValue>& value) {
                              return value->describe(debug);
                          },
                          [debug](const auto& value) {
                              return LuaValueTraits<std::decay_t<decltype(value)>>::describe(value, debug);
                          },
                      },
                      storage);
}
} // namespace

std::string AnyLuaValue::description() const {
    return describe(m_storage, false);
}

std::string AnyLuaValue::debugDescription() const {
    return describe(m_storage, true);
}

} // namespace ostrel
