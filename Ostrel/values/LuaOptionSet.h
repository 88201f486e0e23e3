#pragma once

#include "Ostrel/values/LuaValue.h"
#include "Ostrel/values/LuaVirtualMachine.h"
#include "Ostrel/values/StandardValues.h"

#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {

// A bit-set value that Lua sees as a list of option names. A conforming type T has
//   static const R& luaValueMapping();   a range of (name, T) pairs: each option name with its bits
//   bool contains(const T&) const;       whether every bit of the argument is in the set
//   void insert(const T&);               adds the bits
//   T{}                                  the empty set
//   static constexpr std::string_view luaStaticTypeName;
// and gets its LuaValue conformance from here.
template <class T>
concept LuaOptionSetType = std::default_initializable<T> && requires(T set, const T& other) {
    T::luaValueMapping();
    { std::as_const(set).contains(other) } -> std::convertible_to<bool>;
    set.insert(other);
    { T::luaStaticTypeName } -> std::convertible_to<std::string_view>;
};

template <class T>
requires LuaOptionSetType<T>
struct LuaValueTraits<T> {
    static constexpr LuaType luaType = LuaType::Table;

    // A sequence of the names whose whole value the set contains (an entry with the empty value is
    // always listed). The order is that of the mapping and means nothing.
    static void push(LuaVirtualMachine& vm, const T& set) {
        std::vector<std::string_view> names;
        for (const auto& [name, value] : T::luaValueMapping()) {
            if (set.contains(value))
                names.emplace_back(name);
        }
        vm.createTable(static_cast<std::int32_t>(names.size()), 0);
        std::int64_t key = 1;
        for (const auto name : names) {
            vm.pushString(name);
            vm.setElement(-2, key++);
        }
    }

    // A single name, or a list of names (non-strings skipped); unknown names add nothing. Any other kind
    // gives nothing.
    static std::optional<T> get(LuaVirtualMachine& vm, std::int32_t index) {
        T set{};
        if (vm.getType(index) == LuaType::String) {
            if (const auto name = vm.getString(index))
                insertNamed(set, *name);
            return set;
        }
        const auto length = vm.getLength(index);
        if (!length || !vm.isReadableLength(index, *length))
            return std::nullopt;
        for (std::int64_t key = 1; key <= *length; ++key) {
            const AnyLuaValue element = vm.getElement(index, key);
            if (const auto name = element.as<std::string>())
                insertNamed(set, *name);
        }
        return set;
    }

    static std::string typeName() { return std::string(T::luaStaticTypeName); }
    static std::string describe(const T& set, bool) {
        std::string out = "[";
        bool first = true;
        for (const auto& [name, value] : T::luaValueMapping()) {
            if (!set.contains(value))
                continue;
            if (!first)
                out += ", ";
            first = false;
            out += quotedText(name);
        }
        return out + "]";
    }

private:
    static void insertNamed(T& set, std::string_view wanted) {
        for (const auto& [name, value] : T::luaValueMapping()) {
            if (name == wanted) {
                set.insert(value);
                return;
            }
        }
    }
};

} // namespace ostrel
